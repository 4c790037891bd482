#pragma once

#include "parallel_for.hpp"
#include "progress_update.hpp"

#include <atomic>

namespace phylokit {
namespace detail {

// The rows of for_each_row (below) in blocks of consecutive rows of about `block_cells` cells
// each (at least one row): the rows of a block are counted on up to `threads` threads, then
// finished(first, last) is called on the caller's thread for the block's rows [first, last),
// blocks in row order, so that what the rows made can be written in order while only one block
// of it is held. Stops, returning false, when `progress` or `finished` answers false.
template <class Row, class Finished>
bool for_each_row_in_blocks(unsigned long n, unsigned threads, unsigned long block_cells,
                            const Row& row, const Finished& finished, ProgressSink& progress)
{
    unsigned long cells_before = 0;
    for (unsigned long first = 0; first < n;) {
        unsigned long last = first, cells = 0;
        while (last < n && (last == first || cells < block_cells))
            cells += n - 1 - last++;
        std::atomic<unsigned long> cells_done{0};
        unsigned long reported = 0;
        const auto report = [&] {
            const unsigned long done = cells_done.load();
            if (done == reported)
                return true;
            reported = done;
            return progress.update(cells_before + done, "");
        };
        std::atomic<unsigned> next_worker{0};
        const bool counted = parallel_for(last - first, threads, [&] {
            return [&, worker = next_worker.fetch_add(1)](unsigned long k, loop_state& state) {
                row(first + k, worker);
                cells_done.fetch_add(n - 1 - (first + k));
                if (state.on_calling_thread() && !report())
                    state.cancel();
            };
        });
        if (!counted || !report() || !finished(first, last))
            return false;
        cells_before += cells;
        first = last;
    }
    return true;
}

// Calls row(i, worker) for every i below n, the rows of an upper triangle (row i covers the
// n - 1 - i cells right of its diagonal), on up to `threads` threads (the caller's included),
// through parallel_for. `worker` tells the threads apart, so that each may use scratch space of
// its own: 0 on the caller's thread, 1 to threads - 1 on the others. Rows are handed out one at
// a time, so the long first rows and the short last ones even out. If a thread cannot be
// started, the others do its rows.
//
// After each row it finishes, the caller's thread tells `progress` how many cells of the
// triangle all threads have finished, and the whole count once every row is done. When
// `progress` answers false no further row is started and false is returned.
template <class Row>
bool for_each_row(unsigned long n, unsigned threads, const Row& row, ProgressSink& progress)
{
    // One block of every row, with nothing to write after it.
    return for_each_row_in_blocks(
        n, threads, static_cast<unsigned long>(-1), row,
        [](unsigned long, unsigned long) { return true; }, progress);
}

} // namespace detail
} // namespace phylokit
