/*
 * Checks how parallel_for hands out jobs, reports failures and stops early. Each test passes a
 * factory that makes a worker, and the worker is called with a job's index and the loop_state
 * through which it can cancel or ask whether to stop. The call returns true when all jobs ran and
 * false after a cancel, and it rethrows a job's exception. Counters shared between threads are
 * atomic, and the tests read the results once the call has ended.
 */
#include "parallel_for.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using phylokit::loop_state;
using phylokit::parallel_for;

TEST(ParallelFor, EveryJobRunsOnceWithItsOwnWorker)
{
    for (unsigned threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(threads);
        // Atomics can be neither copied nor moved, so the vector gets its full size at once; its
        // counters start at zero.
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<int> workers{0};
        std::atomic<int> on_caller{0};
        const bool finished = parallel_for(runs.size(), threads, [&] {
            // Counts calls of the factory: at least one worker is made, and no more than there are
            // threads.
            ++workers;
            return [&](unsigned long i, loop_state& state) {
                ++runs[i];
                if (state.on_calling_thread())
                    ++on_caller;
            };
        });
        EXPECT_TRUE(finished);
        for (const std::atomic<int>& r : runs)
            EXPECT_EQ(r.load(), 1);
        EXPECT_GE(workers.load(), 1);
        EXPECT_LE(workers.load(), static_cast<int>(threads));
        // Helpers may well take every job before the calling thread gets to one.
        if (threads == 1) {
            EXPECT_EQ(on_caller.load(), 1000);
        }
    }
    // A loop without jobs counts as finished.
    EXPECT_TRUE(parallel_for(0, 2, [] { return [](unsigned long, loop_state&) {}; }));
}

TEST(ParallelFor, TheFailureOfTheSmallestIndexIsRethrownWhateverTheThreads)
{
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(200);
        try {
            parallel_for(runs.size(), threads, [&] {
                return [&](unsigned long i, loop_state&) {
                    ++runs[i];
                    // With several threads job 61 or 170 may fail before job 60 does, yet the
                    // error of job 60 must come out. Jobs after 60 may or may not have run, so
                    // their counts are not checked.
                    if (i == 170 || i == 60 || i == 61)
                        throw std::runtime_error("job " + std::to_string(i));
                };
            });
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "job 60");
        }
        // Everything before the failure ran.
        for (unsigned long i = 0; i <= 60; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
    }
}

TEST(ParallelFor, AJobAboveAFailureIsToldToStop)
{
    // Job 0 fails once job 1 runs on the other thread; job 1 runs until told to stop.
    std::atomic<bool> second_started{false};
    std::atomic<bool> told{false};
    const auto make_worker = [&] {
        return [&](unsigned long i, loop_state& state) {
            if (i == 0) {
                while (!second_started)
                    std::this_thread::yield();
                throw std::runtime_error("first");
            }
            second_started = true;
            // Job 1 asks with its own index, which lies above the failed job 0. Without that
            // signal it would spin forever and the test would hang.
            while (!state.should_stop(i))
                std::this_thread::yield();
            told = true;
        };
    };
    // Two threads are needed, as job 0 waits for job 1 to start and job 1 waits for job 0 to fail.
    EXPECT_THROW(parallel_for(2, 2, make_worker), std::runtime_error);
    EXPECT_TRUE(told.load());
}

TEST(ParallelFor, CancellingStartsNoFurtherJob)
{
    // Plain ints are enough, since the loop has a single thread.
    std::vector<int> runs(10);
    const bool finished = parallel_for(runs.size(), 1, [&] {
        return [&](unsigned long i, loop_state& state) {
            ++runs[i];
            if (i == 3)
                state.cancel();
            // Cancelling does not end the running job: job 3 still gets here and already sees the
            // request, while jobs 0 to 2 saw none.
            EXPECT_EQ(state.should_stop(i), i >= 3);
        };
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(runs, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
}

// A job knows that it runs inside a loop, on every thread and however many threads the loop
// has, also in a loop that a job runs; outside any loop nothing says so.
TEST(ParallelFor, AJobKnowsItRunsInALoop)
{
    EXPECT_FALSE(phylokit::in_parallel_job());
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        std::atomic<int> inside{0};
        parallel_for(20, threads, [&] {
            return [&](unsigned long, loop_state&) {
                inside += phylokit::in_parallel_job();
                parallel_for(2, 2, [&] {
                    return
                        [&](unsigned long, loop_state&) { inside += phylokit::in_parallel_job(); };
                });
                // Asked again because the end of the inner loop must not clear the mark of the job
                // around it.
                inside += phylokit::in_parallel_job();
            };
        });
        // Each of the 20 outer jobs adds 1 before the inner loop, 2 in it and 1 after it: 20 * 4 =
        // 80.
        EXPECT_EQ(inside.load(), 80);
        EXPECT_FALSE(phylokit::in_parallel_job());
    }
}

} // namespace
