#pragma once

#include "cbc_groups.hpp"
#include "compared_pair_sensor.hpp"
#include "counted_rows.hpp"
#include "packed_part.hpp"
#include "record_sets.hpp"
#include "work_share.hpp"
#include "work_split.hpp"

#include <string>
#include <vector>

namespace phylokit {

// The groups of zero_cbc_groups and what cbc_groups_text tells of them.
struct counted_groups {
    std::vector<std::vector<unsigned long>> groups;
    std::vector<group_differences> differences; // one per group
};

namespace detail {

// Joins on rank 0 the sets that every process of `split` joined on its rows and sums the
// joining pairs of each row, then hands both to every process.
inline void join_shared_sets(work_split& split, const index_range& rows, record_sets& joined,
                             std::vector<unsigned long>& joining)
{
    const unsigned long n = joined.size();
    part_writer mine;
    mine.values(joined.known_by().data(), n);
    mine.values(joining.data() + rows.first, rows.size());
    std::vector<std::string> parts = split.gather(std::move(mine.written()));
    part_writer all;
    if (split.is_first()) {
        unsigned long row = 0;
        for (const std::string& text : parts) {
            part_reader part(text);
            std::vector<unsigned long> known, counts;
            part.values<unsigned long>(known);
            part.values<unsigned long>(counts);
            joined.join_known(known);
            for (const unsigned long c : counts)
                joining[row++] = c;
        }
        all.values(joined.known_by().data(), n);
        all.values(joining.data(), n);
    }
    const std::string told = split.broadcast(std::move(all.written()));
    part_reader part(told);
    std::vector<unsigned long> known;
    part.values<unsigned long>(known);
    joined = record_sets(n);
    joined.join_known(known);
    joining.clear();
    part.values<unsigned long>(joining);
}

// Brings to rank 0 what every process found on its rows in the second pass; true on rank 0.
inline bool gather_shared_differences(work_split& split, const index_range& rows,
                                      std::vector<group_differences>& of_record)
{
    part_writer mine;
    for (unsigned long i = rows.first; i < rows.last; ++i) {
        const group_differences& found = of_record[i];
        mine.number(found.pairs);
        mine.number(found.first.size());
        for (const group_differences::pair& p : found.first) {
            mine.number(p.earlier);
            mine.number(p.later);
            mine.number(p.cbcs);
        }
    }
    std::vector<std::string> parts = split.gather(std::move(mine.written()));
    if (!split.is_first())
        return false;
    unsigned long i = 0;
    for (const std::string& text : parts) {
        part_reader part(text);
        for (; !part.at_end(); ++i) {
            group_differences& found = of_record[i];
            found.pairs = part.number();
            found.first.clear();
            for (auto named = part.number(); named > 0; --named) {
                group_differences::pair p{};
                p.earlier = part.number();
                p.later = part.number();
                p.cbcs = static_cast<count_triangle::count>(part.number());
                found.first.push_back(p);
            }
        }
    }
    return true;
}

} // namespace detail

// The groups of the records of `view` joined by pairs without a CBC by `classifier` on
// `columns`, and with `min_compared` above 0 only by pairs compared on at least that many base
// pairs (see compared_pair_sensor), as zero_cbc_groups makes them from the whole triangle, but
// without holding it: the rows are counted on all cores, each thread joins the pairs of its rows
// in sets of its own, and the sets are joined at the end. The pairs of records that differ
// within a group are then counted again, on the rows of those groups only. Memory grows with the
// number of records. Reports the first pass to `progress`; returns false, with `out`
// unspecified, when it answered false.
//
// Shared among the processes of `split`, each counts its rows (triangle_share) in both passes;
// rank 0 joins the sets of all and tells every process the groups, and gathers what the second
// pass found. `out` is then complete on rank 0 only (the others know the groups alone); the
// result is the same as on one process.
template <class View, class Classifier>
bool count_zero_cbc_groups(const View& view, const Classifier& classifier,
                           const column_selection& columns, count_triangle::count min_compared,
                           ProgressSink& progress, counted_groups& out,
                           work_split& split = serial_split())
{
    using count = count_triangle::count;
    const unsigned long n = view.get_num_sequences();
    const index_range rows = triangle_share(n, split.rank(), split.ranks());
    const auto own_row = [&rows](unsigned long i) { return i >= rows.first && i < rows.last; };
    std::vector<record_sets> sets;
    // Per record i, its pairs with later records that have no CBC and join: all of them are
    // pairs within a group.
    std::vector<unsigned long> joining(n, 0);
    const auto prepare = [&](unsigned threads) { sets.assign(threads, record_sets(n)); };
    const auto go_on = [](unsigned long, unsigned long) { return true; };
    bool counted = false;
    if (min_compared == 0)
        counted = for_each_counted_row(
            view, classifier, columns, one_block, progress, prepare, own_row,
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
            own_row,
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
    if (split.ranks() > 1)
        detail::join_shared_sets(split, rows, joined, joining);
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
        [&](unsigned long i) { return own_row(i) && group_of[i] != none; },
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
    if (split.ranks() > 1 && !detail::gather_shared_differences(split, rows, of_record))
        return true;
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
