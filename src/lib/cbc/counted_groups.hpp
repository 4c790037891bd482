#pragma once

#include "cbc_groups.hpp"
#include "compared_pair_sensor.hpp"
#include "counted_rows.hpp"
#include "record_sets.hpp"

#include <vector>

namespace phylokit {

// The groups of zero_cbc_groups and what cbc_groups_text tells of them.
struct counted_groups {
    std::vector<std::vector<unsigned long>> groups;
    std::vector<group_differences> differences; // one per group
};

// The groups of the records of `view` joined by pairs without a CBC by `classifier` on
// `columns`, and with `min_compared` above 0 only by pairs compared on at least that many base
// pairs (see compared_pair_sensor), as zero_cbc_groups makes them from the whole triangle, but
// without holding it: the rows are counted on all cores, each thread joins the pairs of its rows
// in sets of its own, and the sets are joined at the end. The pairs of records that differ
// within a group are then counted again, on the rows of those groups only. Memory grows with the
// number of records. Reports the first pass to `progress`; returns false, with `out`
// unspecified, when it answered false.
template <class View, class Classifier>
bool count_zero_cbc_groups(const View& view, const Classifier& classifier,
                           const column_selection& columns, count_triangle::count min_compared,
                           ProgressSink& progress, counted_groups& out)
{
    using count = count_triangle::count;
    const unsigned long n = view.get_num_sequences();
    std::vector<record_sets> sets;
    // Per record i, its pairs with later records that have no CBC and join: all of them are
    // pairs within a group.
    std::vector<unsigned long> joining(n, 0);
    const auto prepare = [&](unsigned threads) { sets.assign(threads, record_sets(n)); };
    const auto all_rows = [](unsigned long) { return true; };
    const auto go_on = [](unsigned long, unsigned long) { return true; };
    bool counted = false;
    if (min_compared == 0)
        counted = for_each_counted_row(
            view, classifier, columns, one_block, progress, prepare, all_rows,
            [&](unsigned long i, unsigned worker, const count* row) {
                record_sets& own = sets[worker];
                for (unsigned long j = i + 1; j < n; ++j)
                    if (row[j - i - 1] == 0) {
                        own.join(i, j);
                        ++joining[i];
                    }
            },
            go_on);
    else
        counted = for_each_counted_row_of_both(
            view, classifier, compared_pair_sensor(), columns, one_block, progress, prepare,
            all_rows,
            [&](unsigned long i, unsigned worker, const count* row, const count* compared) {
                record_sets& own = sets[worker];
                for (unsigned long j = i + 1; j < n; ++j)
                    if (row[j - i - 1] == 0 && compared[j - i - 1] >= min_compared)
                        own.join(i, j);
            },
            go_on);
    if (!counted)
        return false;
    record_sets joined(n);
    for (record_sets& own : sets)
        joined.join_all(own);
    sets.clear();
    out.groups = groups_of_sets(joined);

    // Pairs of a group that differ: all its pairs but the joining ones, where every pair without
    // a CBC joins. Only groups with such pairs are counted again.
    const unsigned long none = n;
    std::vector<unsigned long> group_of(n, none), place(n, 0);
    out.differences.assign(out.groups.size(), group_differences());
    for (std::size_t g = 0; g < out.groups.size(); ++g) {
        const std::vector<unsigned long>& group = out.groups[g];
        unsigned long long pairs = 0, joining_pairs = 0;
        pairs = static_cast<unsigned long long>(group.size()) * (group.size() - 1) / 2;
        for (const unsigned long r : group)
            joining_pairs += joining[r];
        if (pairs == 0 || (min_compared == 0 && joining_pairs == pairs))
            continue;
        for (std::size_t k = 0; k < group.size(); ++k) {
            group_of[group[k]] = static_cast<unsigned long>(g);
            place[group[k]] = static_cast<unsigned long>(k);
        }
    }
    joining.clear();
    joining.shrink_to_fit();

    // Per record, its first differing pairs with later records of its group and how many.
    std::vector<group_differences> of_record(n);
    ProgressSink unreported;
    for_each_counted_row(
        view, classifier, columns, one_block, unreported, [](unsigned) {},
        [&](unsigned long i) { return group_of[i] != none; },
        [&](unsigned long i, unsigned, const count* row) {
            const std::vector<unsigned long>& group = out.groups[group_of[i]];
            group_differences& found = of_record[i];
            for (std::size_t k = place[i] + 1; k < group.size(); ++k) {
                const count cbcs = row[group[k] - i - 1];
                if (cbcs == 0)
                    continue;
                if (found.first.size() < group_differences::named)
                    found.first.push_back({i, group[k], cbcs});
                ++found.pairs;
            }
        },
        go_on);
    for (std::size_t g = 0; g < out.groups.size(); ++g) {
        group_differences& found = out.differences[g];
        for (const unsigned long r : out.groups[g]) {
            for (const group_differences::pair& p : of_record[r].first)
                if (found.first.size() < group_differences::named)
                    found.first.push_back(p);
            found.pairs += of_record[r].pairs;
        }
    }
    return true;
}

} // namespace phylokit
