#pragma once

#include "alignment_pairs.hpp"
#include "column_selection.hpp"
#include "count_cell.hpp"
#include "count_triangle.hpp"
#include "matrix_memory.hpp"
#include "pair_column_codes.hpp"
#include "parallel_rows.hpp"
#include "progress_update.hpp"
#include "tMatrix.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace phylokit {

// Counts the compensatory base changes between every two records of an alignment: records i and
// j are compared on the base pairs both structures hold at the same two columns, each such pair
// is rated by classifier(i's base at the opening column, i's base at the closing column, j's
// base there, j's base there) with i the earlier record, and every rating of 1 adds one to both
// (i, j) and (j, i) of `matrix`, which is replaced by an n by n matrix (diagonal 0).
//
// Base pairs are those of get_next_brace_pair, but each record's are enumerated once; the
// classifier is asked once per combination of bases that occurs and its answers are looked up,
// for the CBC classifiers with every record coded once as one byte per pair column. Large inputs
// are counted on all cores; the result is the same as on one. A record without structure pieces
// has no base pairs, and a pair with a column beyond its record's sequence text is not compared.
//
// `view` is a pairwise_view (or any view with its operations). Throws text_error when the
// matrix would not fit in half of the machine's physical memory, std::bad_alloc when memory runs
// out otherwise. The classifier is only ever called on the caller's thread.
template <class View, class Classifier>
void compute_distance(const View& view, tMatrix<double>& matrix, const Classifier& classifier);

// The same, telling `progress` on the caller's thread how many of the n (n - 1) / 2 pairs of
// records are counted, rising to all of them. When it answers false the counting stops soon and
// quietly, and `matrix` is left empty.
template <class View, class Classifier>
void compute_distance(const View& view, tMatrix<double>& matrix, const Classifier& classifier,
                      ProgressSink& progress);

// The counts of compute_distance, each pair of records held once in a `Cell`: in 32 bits an
// eighth of the memory of the matrix. A narrower Cell must hold most_counted_pairs(view,
// columns), as with_count_cell chooses it. Throws as compute_distance does, for the triangle's
// size; reports to `progress` as it does and, when that answers false, returns an empty
// triangle.
template <class Cell = std::uint32_t, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts(const View& view, const Classifier& classifier);
template <class Cell = std::uint32_t, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts(const View& view, const Classifier& classifier,
                                           ProgressSink& progress);

// The same counts over the base pairs whose two columns are both in `columns` only.
template <class Cell = std::uint32_t, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts(const View& view, const Classifier& classifier,
                                           const column_selection& columns, ProgressSink& progress);

// The same counts in the narrowest cells that hold the most base pairs of a record
// (most_counted_pairs, with_count_cell), found as the records' base pairs are enumerated for the
// counting: most often one byte a pair of records. Throws and reports as pairwise_counts does,
// for the triangle in those cells.
template <class View, class Classifier>
any_count_triangle narrowest_pairwise_counts(const View& view, const Classifier& classifier,
                                             const column_selection& columns,
                                             ProgressSink& progress);

// The most base pairs of one record of `view` whose two columns are both in `columns`: no count
// of two records (of CBCs, of hemi-CBCs, of base pairs compared, by any classifier) exceeds it,
// as every shared base pair adds at most one. Known before counting, it chooses the cells of the
// triangle (with_count_cell).
template <class View>
std::size_t most_counted_pairs(const View& view, const column_selection& columns);

// The counts of two classifiers over the same base pairs, `first`'s and `second`'s, as two calls
// of pairwise_counts would make them but in one pass over the records where both classifiers'
// ratings fall into few classes together (as those of a CBC classifier and of
// compared_pair_sensor do). Throws as pairwise_counts does; reports to `progress` as it does
// and, when that answers false, returns two empty triangles.
template <class Cell = std::uint32_t, class View, class First, class Second>
std::pair<basic_count_triangle<Cell>, basic_count_triangle<Cell>>
pairwise_counts_of_both(const View& view, const First& first, const Second& second,
                        const column_selection& columns, ProgressSink& progress);

namespace detail {

// The most pairs of one record of `all` (see most_counted_pairs).
template <class Column> std::size_t most_pairs_of_a_record(const alignment_pairs<Column>& all)
{
    std::size_t most = 0;
    for (std::size_t r = 0; r + 1 < all.first.size(); ++r)
        most = std::max(most, all.first[r + 1] - all.first[r]);
    return most;
}

// Calls body(count_row, threads) with a function that counts one row of the triangle of the
// enumerated pairs, count_row(i, worker, row): record i against every later record into `row`
// (n - 1 - i cells right of i's diagonal, which hold 0, of any unsigned type that holds
// most_pairs_of_a_record), with `worker` below `threads` telling the threads apart (see
// for_each_row). `threads` 0 lets the size of the work decide. Returns what body returns.
//
// The records are coded by pair column and counted by lookup (see pair_column_codes) when the
// classifier's ratings fall into few enough classes, as those of the CBC classifiers do; else
// the lists of pairs of every two records are merged and the ratings looked up per shared pair,
// or, with more codes than a table takes, asked of the classifier one by one (on one thread).
template <class Column, class Classifier, class Body>
bool with_row_counter(const alignment_pairs<Column>& all, const Classifier& classifier,
                      unsigned threads, const Body& body)
{
    const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
    const std::size_t codes = all.bases.size();

    // The classifier is called on this thread only.
    const std::vector<unsigned char> table =
        rating_table(all, [&classifier](char x1, char x2, char y1, char y2) {
            return classifier(x1, x2, y1, y2) == 1;
        });
    if (codes <= max_table_codes) {
        std::vector<unsigned char> bit, mask;
        pair_column_codes coded;
        if (pair_classes(table, codes, bit, mask) && code_pair_columns(all, bit, mask, coded)) {
            if (threads == 0)
                threads = threads_for(pair_column_work(coded), 3e7);
            std::vector<unsigned char> tallies(static_cast<std::size_t>(threads) * n);
            return body(
                [&](unsigned long i, unsigned worker, auto* row) {
                    count_pair_column_row(coded, i, row,
                                          tallies.data() + static_cast<std::size_t>(worker) * n);
                },
                threads);
        }
    }

    // Counts never exceed the pairs of one record, which the row's cells hold.
    const coded_pair<Column>* pairs = all.pairs.data();
    const std::size_t* first = all.first.data();
    const auto rows_with = [&](const auto& rate) {
        return [&, rate](unsigned long i, unsigned, auto* row) {
            using cell = std::remove_pointer_t<decltype(row)>;
            for (unsigned long j = i + 1; j < n; ++j)
                row[j - i - 1] =
                    static_cast<cell>(count_shared(pairs + first[i], pairs + first[i + 1],
                                                   pairs + first[j], pairs + first[j + 1], rate));
        };
    };
    if (codes <= max_table_codes) {
        if (threads == 0)
            threads =
                threads_for(static_cast<double>(n) * static_cast<double>(all.pairs.size()), 4e6);
        const unsigned char* rated = table.data();
        return body(rows_with([rated, codes](std::uint32_t x, std::uint32_t y) {
                        return static_cast<unsigned long>(rated[x * codes + y]);
                    }),
                    threads);
    }
    const auto& bases = all.bases;
    return body(rows_with([&bases, &classifier](std::uint32_t x, std::uint32_t y) {
                    return static_cast<unsigned long>(classifier(bases[x].first, bases[x].second,
                                                                 bases[y].first,
                                                                 bases[y].second) == 1);
                }),
                1u);
}

// Fills `counts` (zeros) from the enumerated pairs, as with_row_counter counts them. Reports
// the pairs of records counted to `progress`; returns false, with the counts half made, when it
// answered false.
template <class Column, class Cell, class Classifier>
bool count_cbcs(const alignment_pairs<Column>& all, basic_count_triangle<Cell>& counts,
                const Classifier& classifier, unsigned threads, ProgressSink& progress)
{
    const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
    return with_row_counter(all, classifier, threads, [&](const auto& count_row, unsigned t) {
        return for_each_row(
            n, t, [&](unsigned long i, unsigned worker) { count_row(i, worker, counts.row(i)); },
            progress);
    });
}

// with_row_counter for two classifiers: body(count_rows, threads) with count_rows(i, worker,
// row, second_row) counting row i by `first` into `row` and by `second` into `second_row`.
// When their ratings fall into few enough classes together, each record is coded once and both
// rows are counted in one pass; else each row is counted on its own.
template <class Column, class First, class Second, class Body>
bool with_both_counter(const alignment_pairs<Column>& all, const First& first, const Second& second,
                       unsigned threads, const Body& body)
{
    const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
    const std::size_t codes = all.bases.size();
    if (codes <= max_table_codes) {
        // Bit 1 of an entry is the first classifier's rating, bit 2 the second's.
        const std::vector<unsigned char> table =
            rating_table(all, [&first, &second](char x1, char x2, char y1, char y2) {
                return (first(x1, x2, y1, y2) == 1 ? 1 : 0) | (second(x1, x2, y1, y2) == 1 ? 2 : 0);
            });
        std::vector<unsigned char> bit, mask, second_mask;
        pair_column_codes coded;
        if (pair_classes(table, codes, bit, mask, 1) &&
            pair_classes(table, codes, bit, second_mask, 2) &&
            code_pair_columns(all, bit, mask, coded, max_pair_column_bytes, &second_mask)) {
            if (threads == 0)
                threads = threads_for(2 * pair_column_work(coded), 3e7);
            std::vector<unsigned char> tallies(2 * static_cast<std::size_t>(threads) * n);
            return body(
                [&](unsigned long i, unsigned worker, auto* row, auto* second_row) {
                    unsigned char* tally =
                        tallies.data() + 2 * static_cast<std::size_t>(worker) * n;
                    count_pair_column_rows(coded, i, row, second_row, tally, tally + n);
                },
                threads);
        }
    }
    return with_row_counter(all, first, threads, [&](const auto& count_first, unsigned t1) {
        return with_row_counter(all, second, t1, [&](const auto& count_second, unsigned t2) {
            return body(
                [&](unsigned long i, unsigned worker, auto* row, auto* second_row) {
                    count_first(i, worker, row);
                    count_second(i, worker, second_row);
                },
                std::min(t1, t2));
        });
    });
}

// count_cbcs for two classifiers, into `counts` and `second_counts` (zeros), as
// with_both_counter counts them.
template <class Column, class Cell, class First, class Second>
bool count_both(const alignment_pairs<Column>& all, basic_count_triangle<Cell>& counts,
                basic_count_triangle<Cell>& second_counts, const First& first, const Second& second,
                unsigned threads, ProgressSink& progress)
{
    const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
    return with_both_counter(all, first, second, threads, [&](const auto& count_rows, unsigned t) {
        return for_each_row(
            n, t,
            [&](unsigned long i, unsigned worker) {
                count_rows(i, worker, counts.row(i), second_counts.row(i));
            },
            progress);
    });
}

// pairwise_counts on at most `threads` threads (0: as many as the work is worth).
template <class Cell, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts_on(const View& view, const Classifier& classifier,
                                              unsigned threads, ProgressSink& progress,
                                              const column_selection& columns = column_selection())
{
    const unsigned long n = view.get_num_sequences();
    phylokit::refuse_oversized_triangle(n, sizeof(Cell), "records");
    basic_count_triangle<Cell> counts(n);
    bool counted = false;
    with_alignment_pairs(view, columns, gap_free_positions::skip, [&](const auto& all) {
        assert(most_pairs_of_a_record(all) <= std::numeric_limits<Cell>::max() &&
               "cells that hold every count");
        counted = count_cbcs(all, counts, classifier, threads, progress);
    });
    if (!counted)
        counts = basic_count_triangle<Cell>();
    return counts;
}

// compute_distance on at most `threads` threads (0: as many as the work is worth).
template <class View, class Classifier>
void compute_distance_on(const View& view, tMatrix<double>& matrix, const Classifier& classifier,
                         unsigned threads, ProgressSink& progress)
{
    const unsigned long n = view.get_num_sequences();
    phylokit::refuse_oversized_matrix(n, sizeof(double), "records");
    matrix = tMatrix<double>();
    const count_triangle counts =
        pairwise_counts_on<std::uint32_t>(view, classifier, threads, progress);
    if (counts.size() != n)
        return;
    matrix = tMatrix<double>(n, n);
    for (unsigned long i = 0; i < n; ++i) {
        const count_triangle::count* row = counts.row(i);
        for (unsigned long j = i + 1; j < n; ++j)
            matrix.cells[i * n + j] = matrix.cells[j * n + i] = row[j - i - 1];
    }
}

template <class View, class Classifier>
void compute_distance_on(const View& view, tMatrix<double>& matrix, const Classifier& classifier,
                         unsigned threads)
{
    ProgressSink ignored;
    compute_distance_on(view, matrix, classifier, threads, ignored);
}

} // namespace detail

template <class View, class Classifier>
void compute_distance(const View& view, tMatrix<double>& matrix, const Classifier& classifier)
{
    detail::compute_distance_on(view, matrix, classifier, 0);
}

template <class View, class Classifier>
void compute_distance(const View& view, tMatrix<double>& matrix, const Classifier& classifier,
                      ProgressSink& progress)
{
    detail::compute_distance_on(view, matrix, classifier, 0, progress);
}

template <class Cell, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts(const View& view, const Classifier& classifier)
{
    ProgressSink ignored;
    return detail::pairwise_counts_on<Cell>(view, classifier, 0, ignored);
}

template <class Cell, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts(const View& view, const Classifier& classifier,
                                           ProgressSink& progress)
{
    return detail::pairwise_counts_on<Cell>(view, classifier, 0, progress);
}

template <class Cell, class View, class Classifier>
basic_count_triangle<Cell> pairwise_counts(const View& view, const Classifier& classifier,
                                           const column_selection& columns, ProgressSink& progress)
{
    return detail::pairwise_counts_on<Cell>(view, classifier, 0, progress, columns);
}

template <class View, class Classifier>
any_count_triangle narrowest_pairwise_counts(const View& view, const Classifier& classifier,
                                             const column_selection& columns,
                                             ProgressSink& progress)
{
    const unsigned long n = view.get_num_sequences();
    any_count_triangle counts;
    detail::with_alignment_pairs(
        view, columns, detail::gap_free_positions::skip, [&](const auto& all) {
            with_count_cell(detail::most_pairs_of_a_record(all), [&](auto cell) {
                using Cell = decltype(cell);
                phylokit::refuse_oversized_triangle(n, sizeof(Cell), "records");
                basic_count_triangle<Cell> narrow(n);
                if (detail::count_cbcs(all, narrow, classifier, 0, progress))
                    counts = std::move(narrow);
            });
        });
    return counts;
}

template <class View>
std::size_t most_counted_pairs(const View& view, const column_selection& columns)
{
    std::size_t most = 0;
    detail::with_alignment_pairs(
        view, columns, detail::gap_free_positions::skip,
        [&most](const auto& all) { most = detail::most_pairs_of_a_record(all); });
    return most;
}

template <class Cell, class View, class First, class Second>
std::pair<basic_count_triangle<Cell>, basic_count_triangle<Cell>>
pairwise_counts_of_both(const View& view, const First& first, const Second& second,
                        const column_selection& columns, ProgressSink& progress)
{
    using triangle = basic_count_triangle<Cell>;
    const unsigned long n = view.get_num_sequences();
    // Two halves of the n by n cells.
    phylokit::refuse_oversized_matrix(n, sizeof(Cell), "records");
    std::pair<triangle, triangle> counts{triangle(n), triangle(n)};
    bool counted = false;
    detail::with_alignment_pairs(
        view, columns, detail::gap_free_positions::skip, [&](const auto& all) {
            assert(detail::most_pairs_of_a_record(all) <= std::numeric_limits<Cell>::max() &&
                   "cells that hold every count");
            counted =
                detail::count_both(all, counts.first, counts.second, first, second, 0, progress);
        });
    if (!counted)
        counts = {triangle(), triangle()};
    return counts;
}

} // namespace phylokit
