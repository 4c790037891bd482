#pragma once

#include "pairwise_counts.hpp"

#include <cstdint>
#include <limits>
#include <vector>

namespace phylokit {

// The rows of the triangle of pairwise_counts one at a time, for outputs that need each pair of
// records once but not all of them at once: memory grows with the records, not with their
// pairs. Counting runs on all cores, with the counts of pairwise_counts.
//
// prepare(threads) is called first, on the caller's thread, with the number of threads that
// will count; then for every row i that wanted(i) accepts, take(i, worker, row) is called on the
// thread `worker` (below threads) that counted it, with `row` holding the counts of records i
// and j at [j - i - 1] for j from i + 1 to n - 1 in cells of `Cell` (which must hold
// most_counted_pairs), valid during the call only. Rows are taken in blocks of about
// `block_cells` pairs of records, in any order within a block; after each block finished(first,
// last) is called on the caller's thread for its rows [first, last), in row order. The pairs of
// records counted are reported to `progress`. Returns false, having stopped soon, when `progress`
// or `finished` answered false.
template <class Cell = std::uint32_t, class View, class Classifier, class Prepare, class Wanted,
          class Take, class Finished>
bool for_each_counted_row(const View& view, const Classifier& classifier,
                          const column_selection& columns, unsigned long block_cells,
                          ProgressSink& progress, const Prepare& prepare, const Wanted& wanted,
                          const Take& take, const Finished& finished)
{
    bool counted = false;
    detail::with_alignment_pairs(
        view, columns, detail::gap_free_positions::skip, [&](const auto& all) {
            const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
            counted = detail::with_row_counter(
                all, classifier, 0, [&](const auto& count_row, unsigned threads) {
                    prepare(threads);
                    std::vector<Cell> rows(static_cast<std::size_t>(threads) * n);
                    return detail::for_each_row_in_blocks(
                        n, threads, block_cells,
                        [&](unsigned long i, unsigned worker) {
                            if (!wanted(i))
                                return;
                            Cell* row = rows.data() + static_cast<std::size_t>(worker) * n;
                            std::fill(row, row + (n - 1 - i), 0);
                            count_row(i, worker, row);
                            take(i, worker, static_cast<const Cell*>(row));
                        },
                        finished, progress);
                });
        });
    return counted;
}

// The same for two classifiers over the same base pairs (see pairwise_counts_of_both):
// take(i, worker, row, second_row) receives row i of both.
template <class Cell = std::uint32_t, class View, class First, class Second, class Prepare,
          class Wanted, class Take, class Finished>
bool for_each_counted_row_of_both(const View& view, const First& first, const Second& second,
                                  const column_selection& columns, unsigned long block_cells,
                                  ProgressSink& progress, const Prepare& prepare,
                                  const Wanted& wanted, const Take& take, const Finished& finished)
{
    bool counted = false;
    detail::with_alignment_pairs(
        view, columns, detail::gap_free_positions::skip, [&](const auto& all) {
            const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
            counted = detail::with_both_counter(
                all, first, second, 0, [&](const auto& count_rows, unsigned threads) {
                    prepare(threads);
                    std::vector<Cell> rows(2 * static_cast<std::size_t>(threads) * n);
                    return detail::for_each_row_in_blocks(
                        n, threads, block_cells,
                        [&](unsigned long i, unsigned worker) {
                            if (!wanted(i))
                                return;
                            Cell* row = rows.data() + 2 * static_cast<std::size_t>(worker) * n;
                            Cell* second_row = row + n;
                            std::fill(row, row + (n - 1 - i), 0);
                            std::fill(second_row, second_row + (n - 1 - i), 0);
                            count_rows(i, worker, row, second_row);
                            take(i, worker, static_cast<const Cell*>(row),
                                 static_cast<const Cell*>(second_row));
                        },
                        finished, progress);
                });
        });
    return counted;
}

// A block size for for_each_counted_row when blocks need not end: every row in one.
constexpr unsigned long one_block = std::numeric_limits<unsigned long>::max();

} // namespace phylokit
