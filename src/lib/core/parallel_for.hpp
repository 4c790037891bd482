#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

// Loops over independent jobs on several threads whose outcome does not depend on the number
// of threads: every job writes only its own results, and a failure is always the one that a
// single thread would have met first.
namespace phylokit {

namespace parallel_detail {

// How many jobs of parallel_for the thread is running (more than one when a job runs a loop).
inline thread_local unsigned running_jobs = 0;

// Counts a job as running on its thread for as long as it lives.
class job_mark {
  public:
    job_mark() { ++running_jobs; }
    ~job_mark() { --running_jobs; }
    job_mark(const job_mark&) = delete;
    job_mark& operator=(const job_mark&) = delete;
};

} // namespace parallel_detail

// True on a thread while it runs a job of parallel_for, whatever the loop's number of threads:
// the loop already uses the cores it was given, so work done there should start no threads of
// its own.
inline bool in_parallel_job()
{
    return parallel_detail::running_jobs > 0;
}

// What a job of parallel_for can learn about, and do to, the loop it runs in. Shared by all
// threads of one loop.
class loop_state {
  public:
    // True when the job for `index` should give up soon: the loop was cancelled, or a job for a
    // smaller index failed (that failure is the one the loop reports).
    bool should_stop(unsigned long index) const
    {
        return cancelled_.load(std::memory_order_relaxed) ||
               index > first_failure_.load(std::memory_order_relaxed);
    }
    // Ends the loop early: no further job starts, and parallel_for returns false.
    void cancel() { cancelled_.store(true); }
    bool cancelled() const { return cancelled_.load(); }
    // True on the thread that called parallel_for, the only one on which a job may report
    // progress.
    bool on_calling_thread() const { return std::this_thread::get_id() == caller_; }

  private:
    template <class MakeWorker>
    friend bool parallel_for(unsigned long count, unsigned threads, const MakeWorker& make_worker);

    void fail(unsigned long index, std::exception_ptr e)
    {
        const std::lock_guard<std::mutex> lock(failure_mutex_);
        if (index < first_failure_.load()) {
            first_failure_.store(index);
            failure_ = std::move(e);
        }
    }

    const std::thread::id caller_ = std::this_thread::get_id();
    std::atomic<bool> cancelled_{false};
    std::atomic<unsigned long> first_failure_{std::numeric_limits<unsigned long>::max()};
    std::mutex failure_mutex_;
    std::exception_ptr failure_;
};

// Runs the jobs 0 ... count - 1 on up to `threads` threads, the calling thread included. Each
// thread first makes its own worker with make_worker() (a place for per-thread scratch space)
// and then calls worker(index, state) for the indices it takes; indices are handed out one at a
// time in increasing order. A helper thread that cannot be started, or whose worker cannot be
// made, simply leaves its share to the others.
//
// When a job throws, no index above it is handed out any more, jobs above it may give up
// (state.should_stop), jobs below it run to their end, and once every thread has stopped the
// exception of the smallest index that threw is rethrown. Returns false when a job cancelled the
// loop, true when every job ran.
template <class MakeWorker>
bool parallel_for(unsigned long count, unsigned threads, const MakeWorker& make_worker)
{
    loop_state state;
    std::atomic<unsigned long> next{0};
    auto work = [&](auto& worker) {
        for (;;) {
            if (state.cancelled())
                return;
            const unsigned long index = next.fetch_add(1);
            if (index >= count || index > state.first_failure_.load())
                return;
            try {
                const parallel_detail::job_mark running;
                worker(index, state);
            }
            catch (...) {
                state.fail(index, std::current_exception());
            }
        }
    };

    auto own_worker = make_worker();
    std::vector<std::thread> helpers;
    const unsigned long wanted = std::min<unsigned long>(threads, count);
    try {
        for (unsigned long t = 1; t < wanted; ++t)
            helpers.emplace_back([&] {
                try {
                    auto worker = make_worker();
                    work(worker);
                }
                catch (...) {
                    // No worker for this thread: the others take its share.
                }
            });
    }
    catch (const std::exception&) {
        // Fewer helpers than hoped; every job still runs.
    }
    work(own_worker);
    for (std::thread& helper : helpers)
        helper.join();
    if (state.failure_)
        std::rethrow_exception(state.failure_);
    return !state.cancelled();
}

// The cores this process may run on: those of its CPU affinity (as taskset, or mpirun binding
// each rank to its cores, sets it), else every core of the machine; at least one.
inline unsigned usable_cores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The number of threads worth starting for `work` units: one per usable core, but no more than
// one per `per_thread` units, and at least one.
inline unsigned threads_for(double work, double per_thread)
{
    const unsigned cores = usable_cores();
    return static_cast<unsigned>(
        std::min<double>(cores, std::max(1.0, std::floor(work / per_thread))));
}

} // namespace phylokit
