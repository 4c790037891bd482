#pragma once

#include "base_pair_list.hpp"
#include "column_selection.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace phylokit {
namespace detail {

// A base pair of one record with its two bases replaced by a code for that pair of bases.
template <class Column> struct coded_pair {
    Column open;
    Column close;
    std::uint32_t bases;
};

// The base pairs of every record, enumerated once, record after record.
template <class Column> struct alignment_pairs {
    std::vector<coded_pair<Column>> pairs;
    // Record r's pairs are pairs[first[r]] up to pairs[first[r + 1]].
    std::vector<std::size_t> first;
    // The two bases behind each code, in order of first occurrence.
    std::vector<std::pair<char, char>> bases;
    // When collected: the places of each pair's two bases in its record's sequence without
    // gaps, counted from 1, parallel to `pairs`.
    std::vector<std::pair<Column, Column>> positions;
};

// Whether collect_alignment_pairs finds where the bases of each pair lie in the sequence without
// gaps, which takes a second walk over every sequence.
enum class gap_free_positions { skip, collect };

// A gap in a sequence: "-", or "." as some alignment formats write it.
constexpr bool is_gap(char c)
{
    return c == '-' || c == '.';
}

// Fills `place` with the position of every column of the record's sequence in the sequence
// without gaps: the number of bases up to and including that column.
template <class View, class Column>
void gap_free_places(const View& view, const typename View::const_record_iterator& record,
                     std::vector<Column>& place)
{
    place.clear();
    Column bases = 0;
    for (auto c = view.sequence_begin(record), end = view.sequence_end(record); c != end; ++c) {
        if (!is_gap(*c))
            ++bases;
        place.push_back(bases);
    }
}

// Collects the pairs of `view` whose two columns are both in `columns`. Returns false when some
// column does not fit in Column.
template <class View, class Column>
bool collect_alignment_pairs(const View& view, alignment_pairs<Column>& out,
                             const column_selection& columns = column_selection(),
                             gap_free_positions positions = gap_free_positions::skip)
{
    std::vector<std::int32_t> code_of(1u << 16, -1);
    std::vector<base_pair<Column>> record_pairs;
    std::vector<std::size_t> stack;
    std::vector<Column> place;
    out.first.assign(1, 0);
    for (auto record = view.begin(); record != view.end(); ++record) {
        record_pairs.clear();
        if (!append_base_pairs(view, record, record_pairs, stack))
            return false;
        if (positions == gap_free_positions::collect)
            gap_free_places(view, record, place);
        for (const base_pair<Column>& p : record_pairs) {
            if (!columns.selects_all() && !(columns.contains(p.open) && columns.contains(p.close)))
                continue;
            const unsigned key = static_cast<unsigned>(static_cast<unsigned char>(p.open_base))
                                     << 8 |
                                 static_cast<unsigned char>(p.close_base);
            if (code_of[key] < 0) {
                code_of[key] = static_cast<std::int32_t>(out.bases.size());
                out.bases.emplace_back(p.open_base, p.close_base);
            }
            out.pairs.push_back({p.open, p.close, static_cast<std::uint32_t>(code_of[key])});
            // Pairs have bases at both columns, so both columns lie within the sequence.
            if (positions == gap_free_positions::collect)
                out.positions.emplace_back(place[p.open], place[p.close]);
        }
        out.first.push_back(out.pairs.size());
    }
    return true;
}

// Calls on_shared(x, y) for every pair that both lists hold at the same two columns, x from the
// first list and y from the second, in increasing order of opening column. Both lists are in
// increasing order of opening column.
template <class Column, class OnShared>
void for_each_shared_pair(const coded_pair<Column>* a, const coded_pair<Column>* a_end,
                          const coded_pair<Column>* b, const coded_pair<Column>* b_end,
                          OnShared&& on_shared)
{
    while (a != a_end && b != b_end) {
        if (a->open < b->open)
            ++a;
        else if (b->open < a->open)
            ++b;
        else {
            if (a->close == b->close)
                on_shared(*a, *b);
            ++a;
            ++b;
        }
    }
}

// The shared pairs of two records rated CBC: `rate(x, y)` rates the earlier record's bases x
// against the later record's bases y.
template <class Column, class Rate>
unsigned long count_shared(const coded_pair<Column>* a, const coded_pair<Column>* a_end,
                           const coded_pair<Column>* b, const coded_pair<Column>* b_end,
                           const Rate& rate)
{
    unsigned long count = 0;
    for_each_shared_pair(a, a_end, b, b_end,
                         [&count, &rate](const coded_pair<Column>& x, const coded_pair<Column>& y) {
                             count += rate(x.bases, y.bases);
                         });
    return count;
}

// Tables up to this many codes squared are built; more distinct pairs of bases than this (only
// possible for sequence text outside the readers' nucleotide letters) are rated one by one.
constexpr std::size_t max_table_codes = 1024;

// The answer of classify(x's bases, y's bases) for every two codes x and y of `all`, at
// x * codes + y; empty when there are more codes than max_table_codes. classify answers a
// small number (at most 255): the classifier is asked once per combination of two pairs of
// bases, never per shared pair.
template <class Column, class Classify>
std::vector<unsigned char> rating_table(const alignment_pairs<Column>& all,
                                        const Classify& classify)
{
    const std::size_t codes = all.bases.size();
    std::vector<unsigned char> table;
    if (codes > max_table_codes)
        return table;
    table.resize(codes * codes);
    for (std::size_t x = 0; x < codes; ++x)
        for (std::size_t y = 0; y < codes; ++y)
            table[x * codes + y] = static_cast<unsigned char>(classify(
                all.bases[x].first, all.bases[x].second, all.bases[y].first, all.bases[y].second));
    return table;
}

// Calls use(all) with the base pairs of every record of `view` whose columns are both in
// `columns`, enumerated once, with columns of 32 bits unless some structure has four billion
// columns or more.
template <class View, class Use>
void with_alignment_pairs(const View& view, const column_selection& columns,
                          gap_free_positions positions, const Use& use)
{
    {
        alignment_pairs<std::uint32_t> narrow;
        if (collect_alignment_pairs(view, narrow, columns, positions)) {
            use(narrow);
            return;
        }
    }
    alignment_pairs<unsigned long long> wide;
    collect_alignment_pairs(view, wide, columns, positions);
    use(wide);
}

template <class View, class Use> void with_alignment_pairs(const View& view, const Use& use)
{
    with_alignment_pairs(view, column_selection(), gap_free_positions::skip, use);
}

} // namespace detail
} // namespace phylokit
