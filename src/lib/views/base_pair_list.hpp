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

// Appends the base pairs of one record to `pairs`, in order of opening column: exactly the pairs
// that get_next_brace_pair enumerates, found in one pass with a stack of open brackets per kind
// instead of a forward scan per bracket (linear, however deep the nesting). As with that scan
// each kind pairs with its own kind, a surplus closing bracket is skipped, and the first opening
// bracket without a partner ends the list, so pairs opening after it are dropped. A pair whose
// opening or closing column lies beyond the record's sequence text has no bases there and is
// left out. `stack` is scratch space for "("; the kinds of crossing pairs, rarer, have stacks
// of their own.
// Returns false, having appended nothing, when a column does not fit in Column.
template <class View, class Column>
bool append_base_pairs(const View& view, const typename View::const_record_iterator& record,
                       std::vector<base_pair<Column>>& pairs, std::vector<std::size_t>& stack)
{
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
