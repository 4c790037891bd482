#pragma once

#include "progress_update.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

namespace phylokit {
namespace detail {

// The number of threads worth starting for `work`, in units of which one thread should have at
// least `work_per_thread` (a few milliseconds' worth): one per core at most.
inline unsigned thread_count(double work, double work_per_thread)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(
        std::min<double>(cores, std::max(1.0, std::floor(work / work_per_thread))));
}

// Calls row(i, worker) for every i below n, the rows of an upper triangle (row i covers the
// n - 1 - i cells right of its diagonal), on up to `threads` threads (the caller's included).
// `worker` tells the threads apart, so that each may use scratch space of its own: 0 on the
// caller's thread, 1 to threads - 1 on the others. Rows are handed out one at a time, so the long
// first rows and the short last ones even out. If a thread cannot be started, the others do its
// rows. row must not throw.
//
// After each row it finishes, the caller's thread tells `progress` how many cells of the
// triangle all threads have finished, and the whole count once every row is done. When
// `progress` answers false no further row is started and false is returned.
template <class Row>
bool for_each_row(unsigned long n, unsigned threads, const Row& row, ProgressSink& progress)
{
    std::atomic<unsigned long> cells_done{0};
    std::atomic<bool> stop{false};
    unsigned long reported = 0;
    const auto report = [&] {
        const unsigned long done = cells_done.load();
        if (done == reported)
            return;
        reported = done;
        if (!progress.update(done, ""))
            stop.store(true);
    };
    const auto finish = [&](unsigned long i, unsigned worker) {
        row(i, worker);
        cells_done.fetch_add(n - 1 - i);
    };

    if (threads <= 1 || n < 2) {
        for (unsigned long i = 0; i < n && !stop.load(); ++i) {
            finish(i, 0);
            report();
        }
        return !stop.load();
    }
    std::atomic<unsigned long> next{0};
    auto take = [&next, &stop, n](unsigned long& i) {
        if (stop.load())
            return false;
        i = next.fetch_add(1);
        return i < n;
    };
    auto helper = [&take, &finish](unsigned worker) {
        for (unsigned long i; take(i);)
            finish(i, worker);
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(helper, t);
    }
    catch (const std::exception&) {
        // Fewer helpers than hoped; the rows still all get done.
    }
    for (unsigned long i; take(i);) {
        finish(i, 0);
        report();
    }
    for (std::thread& thread : helpers)
        thread.join();
    if (!stop.load())
        report();
    return !stop.load();
}

} // namespace detail
} // namespace phylokit
