#include "bionj_team.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

namespace phylokit::detail {

namespace {

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// How long a helper spins for the next loop before it goes to sleep: a join step hands out its
// loops microseconds apart, and the steps follow each other within a millisecond or so. Waking
// the helpers costs the calling thread tens of microseconds each time.
constexpr std::chrono::microseconds spin_time{500};

constexpr std::uint64_t most_ranges = 0xffff;

std::uint32_t loop_of(std::uint64_t ticket)
{
    return static_cast<std::uint32_t>(ticket >> 32);
}

} // namespace

step_team::step_team(unsigned threads)
{
    try {
        for (unsigned t = 1; t < threads; ++t)
            helpers_.emplace_back([this] { serve(); });
    }
    catch (const std::exception&) {
        // Fewer helpers than hoped; every loop still runs whole.
    }
}

step_team::~step_team()
{
    {
        const std::lock_guard<std::mutex> lock(sleep_mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void step_team::run(std::size_t count, std::size_t grain, job_call call, const void* job)
{
    grain = std::max(grain, (count + most_ranges - 1) / most_ranges);
    const std::uint64_t ranges = (count + grain - 1) / grain;
    call_ = call;
    job_ = job;
    count_ = count;
    grain_ = grain;
    done_.store(0, std::memory_order_relaxed);
    const std::uint32_t loop = loop_of(ticket_.load(std::memory_order_relaxed)) + 1;
    // Sequentially consistent, as a sleeping helper's count and check are: either this sees it
    // asleep and wakes it, or it sees the new loop before it sleeps.
    ticket_.store(std::uint64_t(loop) << 32 | ranges << 16);
    if (sleepers_.load() > 0) {
        // A helper counts itself asleep holding the lock, which it lets go only as it waits:
        // taking the lock once makes sure that it waits by now, and so hears the call.
        sleep_mutex_.lock();
        sleep_mutex_.unlock();
        wake_.notify_all();
    }
    take_ranges(loop);
    // A helper still at a range may have lost its core to another thread: yielding now and
    // then lets it have one back soon on a busy machine.
    for (unsigned spins = 1; done_.load(std::memory_order_acquire) != ranges; ++spins) {
        pause();
        if (spins % 64 == 0)
            std::this_thread::yield();
    }
}

void step_team::take_ranges(std::uint32_t loop)
{
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        const std::uint64_t next = ticket & 0xffff, ranges = ticket >> 16 & 0xffff;
        if (loop_of(ticket) != loop || next == ranges)
            return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire))
            continue;
        const std::size_t begin = next * grain_;
        call_(job_, begin, std::min(begin + grain_, count_));
        done_.fetch_add(1, std::memory_order_release);
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void step_team::serve()
{
    std::uint32_t seen = 0;
    for (;;) {
        const auto waiting_since = std::chrono::steady_clock::now();
        for (unsigned spins = 1; loop_of(ticket_.load(std::memory_order_acquire)) == seen;
             ++spins) {
            if (stopping_.load(std::memory_order_relaxed))
                return;
            pause();
            if (spins % 64 != 0)
                continue;
            std::this_thread::yield();
            if (std::chrono::steady_clock::now() - waiting_since > spin_time) {
                std::unique_lock<std::mutex> lock(sleep_mutex_);
                sleepers_.fetch_add(1);
                wake_.wait(lock,
                           [&] { return stopping_.load() || loop_of(ticket_.load()) != seen; });
                sleepers_.fetch_sub(1);
            }
        }
        seen = loop_of(ticket_.load(std::memory_order_acquire));
        take_ranges(seen);
    }
}

} // namespace phylokit::detail
