#pragma once

#include "alignment_pairs.hpp"
#include "column_selection.hpp"
#include "hemi_pair_sensor.hpp"
#include "work_share.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace phylokit {

// What became of a base pair that two records share, as seen from the earlier record.
enum class pair_change : unsigned char { none, cbc, hemi_cbc };

// One CBC or hemi-CBC between two records.
struct located_change {
    unsigned long earlier; // record indices in list order, earlier < later
    unsigned long later;
    pair_change kind;
    unsigned long long open; // the pair's columns, counted from 0
    unsigned long long close;
    // Where the pair's bases lie in each record's sequence without gaps, counted from 1.
    unsigned long long earlier_open_position;
    unsigned long long earlier_close_position;
    unsigned long long later_open_position;
    unsigned long long later_close_position;
    char earlier_open_base; // the bases as the records hold them, not normalised
    char earlier_close_base;
    char later_open_base;
    char later_close_base;
};

// Calls visit(change) for every CBC and every hemi-CBC between two records of `view`, as long as
// visit returns true: the pairs of records in the order (0, 1), (0, 2), ..., (1, 2), ..., and
// within a pair of records in increasing order of opening column. A shared pair is a CBC when
// `classifier` rates it 1 (with the earlier record's bases first), so the CBCs of two records are
// exactly those that compute_distance counts with the same classifier; otherwise it is a hemi-CBC
// when hemi_pair_sensor rates it 1.
//
// `view` is a pairwise_view (or any view with its operations). Every allocation is made before
// the first call of visit: std::bad_alloc, when memory runs out, comes before any change.
// Everything runs on the caller's thread, and the classifiers are asked once per combination
// of bases that occurs.
template <class View, class Classifier, class Visit>
void for_each_pair_change(const View& view, const Classifier& classifier, Visit&& visit);

// The same over the base pairs whose two columns are both in `columns` only.
template <class View, class Classifier, class Visit>
void for_each_pair_change(const View& view, const Classifier& classifier,
                          const column_selection& columns, Visit&& visit);

// The same for the pairs of records whose earlier record lies in `rows` only.
template <class View, class Classifier, class Visit>
void for_each_pair_change(const View& view, const Classifier& classifier,
                          const column_selection& columns, const index_range& rows, Visit&& visit);

namespace detail {

template <class Column, class Classifier, class Visit>
void visit_pair_changes(const alignment_pairs<Column>& all, const Classifier& classifier,
                        const index_range& rows, Visit& visit)
{
    const hemi_pair_sensor hemi;
    const auto kind_of = [&classifier, &hemi](char x1, char x2, char y1, char y2) {
        if (classifier(x1, x2, y1, y2) == 1)
            return pair_change::cbc;
        return hemi(x1, x2, y1, y2) == 1 ? pair_change::hemi_cbc : pair_change::none;
    };
    const std::vector<unsigned char> table = rating_table(all, kind_of);
    const std::size_t codes = all.bases.size();
    const auto kind = [&](std::uint32_t x, std::uint32_t y) {
        if (!table.empty())
            return static_cast<pair_change>(table[x * codes + y]);
        return kind_of(all.bases[x].first, all.bases[x].second, all.bases[y].first,
                       all.bases[y].second);
    };

    const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
    const coded_pair<Column>* pairs = all.pairs.data();
    const std::size_t* first = all.first.data();
    const auto position_of = [&all, pairs](const coded_pair<Column>& p) {
        return all.positions[static_cast<std::size_t>(&p - pairs)];
    };
    located_change change{};
    bool going = true;
    for (unsigned long i = rows.first; i < std::min(n, rows.last) && going; ++i) {
        change.earlier = i;
        for (unsigned long j = i + 1; j < n && going; ++j) {
            change.later = j;
            for_each_shared_pair(pairs + first[i], pairs + first[i + 1], pairs + first[j],
                                 pairs + first[j + 1],
                                 [&](const coded_pair<Column>& x, const coded_pair<Column>& y) {
                                     change.kind = kind(x.bases, y.bases);
                                     if (change.kind == pair_change::none || !going)
                                         return;
                                     change.open = x.open;
                                     change.close = x.close;
                                     change.earlier_open_base = all.bases[x.bases].first;
                                     change.earlier_close_base = all.bases[x.bases].second;
                                     change.later_open_base = all.bases[y.bases].first;
                                     change.later_close_base = all.bases[y.bases].second;
                                     const auto earlier = position_of(x);
                                     const auto later = position_of(y);
                                     change.earlier_open_position = earlier.first;
                                     change.earlier_close_position = earlier.second;
                                     change.later_open_position = later.first;
                                     change.later_close_position = later.second;
                                     going = visit(static_cast<const located_change&>(change));
                                 });
        }
    }
}

} // namespace detail

template <class View, class Classifier, class Visit>
void for_each_pair_change(const View& view, const Classifier& classifier,
                          const column_selection& columns, const index_range& rows, Visit&& visit)
{
    detail::with_alignment_pairs(view, columns, detail::gap_free_positions::collect,
                                 [&classifier, &rows, &visit](const auto& all) {
                                     detail::visit_pair_changes(all, classifier, rows, visit);
                                 });
}

template <class View, class Classifier, class Visit>
void for_each_pair_change(const View& view, const Classifier& classifier,
                          const column_selection& columns, Visit&& visit)
{
    for_each_pair_change(view, classifier, columns,
                         index_range{0, static_cast<unsigned long>(view.get_num_sequences())},
                         visit);
}

template <class View, class Classifier, class Visit>
void for_each_pair_change(const View& view, const Classifier& classifier, Visit&& visit)
{
    for_each_pair_change(view, classifier, column_selection(), visit);
}

} // namespace phylokit
