#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace phylokit::detail {

// A team of threads that stays up for a whole BIONJ run, for the work of each join step that is
// independent per row: scanning rows, updating every other row of a join. A step hands out
// several such loops, thousands of times a run, each taking microseconds; starting threads for
// each would cost more than the loop.
//
// A loop's outcome never depends on the number of threads: each index writes only what belongs
// to that index, and whatever combines the results (a sum, a smallest value) runs afterwards on
// the calling thread, in index order.
//
// The calling thread takes part in every loop and never waits for a helper that has not yet
// started on it: a loop ends when its last range is done, by whichever threads took them.
// Between loops the helpers wait spinning for a short while, in case the next loop comes soon,
// and then sleep; a helper that comes late to a loop finds nothing left and waits again.
//
// The class is private to the library and hidden from its exported symbols.
class __attribute__((visibility("hidden"))) step_team {
  public:
    // A team of `threads` threads, the calling thread among them: threads - 1 helpers are
    // started. A helper that cannot be started leaves its share to the others.
    explicit step_team(unsigned threads);
    ~step_team();
    step_team(const step_team&) = delete;
    step_team& operator=(const step_team&) = delete;

    unsigned size() const { return static_cast<unsigned>(helpers_.size()) + 1; }

    // Calls job(begin, end) for consecutive ranges of about `grain` indices that together cover
    // [0, count), on the threads of the team, and returns once all have run. With one thread,
    // or no more than `grain` indices, the calling thread runs job(0, count) itself. The job
    // must not throw.
    template <class Job> void for_each_range(std::size_t count, std::size_t grain, const Job& job)
    {
        if (helpers_.empty() || count <= grain) {
            if (count > 0)
                job(std::size_t(0), count);
            return;
        }
        run(count, grain, &call_job<Job>, &job);
    }

  private:
    using job_call = void (*)(const void* job, std::size_t begin, std::size_t end);

    template <class Job> static void call_job(const void* job, std::size_t begin, std::size_t end)
    {
        (*static_cast<const Job*>(job))(begin, end);
    }

    void run(std::size_t count, std::size_t grain, job_call call, const void* job);
    void take_ranges(std::uint32_t loop);
    void serve();

    std::vector<std::thread> helpers_;
    // The loop being run. A thread reads it only once it holds a range of the loop, which the
    // calling thread does not change until every range is done.
    job_call call_ = nullptr;
    const void* job_ = nullptr;
    std::size_t count_ = 0;
    std::size_t grain_ = 0;
    // The number of the loop (high 32 bits), its count of ranges (the next 16) and the next
    // range to hand out (the low 16), in one word, so that a range is only ever taken from the
    // loop it belongs to.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<std::uint32_t> done_{0}; // ranges of the current loop that have run
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> sleepers_{0};
    std::mutex sleep_mutex_;
    std::condition_variable wake_;
};

} // namespace phylokit::detail
