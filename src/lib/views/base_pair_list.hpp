#pragma once

#include "bracket_kinds.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace phylokit {
namespace detail {

// One base pair of a record: the columns of its brackets and the bases at those columns.
template <class Column> struct base_pair {
    Column open;
    Column close;
    char open_base;
    char close_base;
};

// Appends the base pairs that a record's `partners` list: column c (from 0) pairs with column
// p - 1 when its entry p is above c + 1. Alignment records whose structure the reader paired
// (Stockholm, with its pseudoknot letters) carry them; their pairs cross freely. A pair whose
// column lies beyond the record's sequence text is left out, as below. `close_index` is scratch
// space. Returns false, having appended nothing, when a column does not fit in Column.
template <class View, class Column>
bool append_partner_pairs(const View& view, const typename View::const_record_iterator& record,
                          std::vector<base_pair<Column>>& pairs,
                          std::vector<std::size_t>& close_index)
{
    const std::vector<unsigned long>& partners = record->partners;
    if (partners.size() - 1 > std::numeric_limits<Column>::max())
        return false;
    const std::size_t first = pairs.size();
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    close_index.assign(partners.size(), none);
    auto bases = view.sequence_begin(record);
    const auto bases_end = view.sequence_end(record);
    std::size_t column = 0;
    for (; column < partners.size() && bases != bases_end; ++column, ++bases) {
        const unsigned long partner = partners[column];
        if (partner > column + 1 && partner <= partners.size()) {
            close_index[partner - 1] = pairs.size();
            pairs.push_back(
                {static_cast<Column>(column), static_cast<Column>(partner - 1), *bases, '\0'});
        }
        else if (close_index[column] != none)
            pairs[close_index[column]].close_base = *bases;
    }
    // Pairs still waiting for their closing base lie partly beyond the sequence.
    std::size_t to = first;
    for (std::size_t i = first; i < pairs.size(); ++i)
        if (pairs[i].close < column)
            pairs[to++] = pairs[i];
    pairs.resize(to);
    return true;
}

// Appends the base pairs of one record to `pairs`, in order of opening column: exactly the pairs
// that get_next_brace_pair enumerates, found in one pass with a stack of open brackets per kind
// instead of a forward scan per bracket (linear, however deep the nesting). As with that scan
// each kind pairs with its own kind, a surplus closing bracket is skipped, and the first opening
// bracket without a partner ends the list, so pairs opening after it are dropped. A pair whose
// opening or closing column lies beyond the record's sequence text has no bases there and is
// left out. `stack` is scratch space for "("; the kinds of crossing pairs, rarer, have stacks
// of their own.
// Records that carry `partners` give their pairs from them instead (append_partner_pairs).
// Returns false, having appended nothing, when a column does not fit in Column.
template <class View, class Column>
bool append_base_pairs(const View& view, const typename View::const_record_iterator& record,
                       std::vector<base_pair<Column>>& pairs, std::vector<std::size_t>& stack)
{
    if (!record->partners.empty())
        return append_partner_pairs(view, record, pairs, stack);
    const std::size_t first = pairs.size();
    // Pairs with a column past the sequence, marked for removal once the walk is done.
    bool missing_bases = false;
    std::vector<bool> no_base;

    stack.clear();
    std::vector<std::size_t> crossing[brackets::kinds - 1];
    const auto open_of = [&stack, &crossing](int kind) -> std::vector<std::size_t>& {
        return kind == 0 ? stack : crossing[kind - 1];
    };
    auto structure = view.brace_begin(record);
    const auto structure_end = view.brace_end(record);
    auto bases = view.sequence_begin(record);
    const auto bases_end = view.sequence_end(record);
    Column column = 0;
    for (; structure != structure_end; ++structure, ++column) {
        if (column == std::numeric_limits<Column>::max()) {
            pairs.resize(first);
            return false;
        }
        const bool has_base = bases != bases_end;
        const char base = has_base ? *bases : '\0';
        const char c = *structure;
        if (const int open = brackets::opening_kind(c); open >= 0) {
            open_of(open).push_back(pairs.size() - first);
            pairs.push_back({column, column, base, '\0'});
            if (!has_base)
                missing_bases = true;
            no_base.push_back(!has_base);
        }
        else if (const int close = brackets::closing_kind(c);
                 close >= 0 && !open_of(close).empty()) {
            std::vector<std::size_t>& still_open = open_of(close);
            const std::size_t entry = still_open.back();
            still_open.pop_back();
            base_pair<Column>& pair = pairs[first + entry];
            pair.close = column;
            pair.close_base = base;
            if (!has_base) {
                missing_bases = true;
                no_base[entry] = true;
            }
        }
        if (has_base)
            ++bases;
    }
    // The bottom of each stack is the first opening bracket of its kind that found no partner.
    std::size_t kept = pairs.size() - first;
    for (int kind = 0; kind < brackets::kinds; ++kind)
        if (!open_of(kind).empty())
            kept = std::min(kept, open_of(kind).front());
    pairs.resize(first + kept);
    if (missing_bases) {
        std::size_t to = first;
        for (std::size_t entry = 0; entry < kept; ++entry)
            if (!no_base[entry])
                pairs[to++] = pairs[first + entry];
        pairs.resize(to);
    }
    return true;
}

} // namespace detail
} // namespace phylokit
