#pragma once

#include "countedsets.hpp"
#include "parallel_for.hpp"
#include "run_context.hpp"

#include <atomic>
#include <list>
#include <mutex>

// What the threads of a loop of replicates share: each worker counts the splits of its
// replicates' trees in sets of its own (counts add up the same in any order), and the number of
// finished replicates is told to the run's context from the calling thread only.
class replicate_tally {
  public:
    // `replicates`: how many the loop draws, the total of the context's progress.
    replicate_tally(run_context& context, unsigned long replicates)
        : context_(context), replicates_(replicates)
    {
    }

    // The sets of a new worker; any thread may ask.
    phylokit::CountedSets& worker_sets()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return sets_.emplace_back();
    }

    // One more replicate done; on the calling thread the context hears of it, and the loop is
    // cancelled when it answers no.
    void finish_one(phylokit::loop_state& state)
    {
        const unsigned long finished = done_.fetch_add(1) + 1;
        if (!state.on_calling_thread())
            return;
        reported_ = finished;
        if (!context_.update(finished, ""))
            state.cancel();
    }

    // After the loop: the helpers may have finished the last replicates, which the context then
    // hears of now. Returns its answer (true when it had heard of all already).
    bool tell_all_done() { return reported_ == replicates_ || context_.update(replicates_, ""); }

    // The counts of every worker's sets, added up; the workers' sets are emptied.
    phylokit::CountedSets take_all()
    {
        phylokit::CountedSets all;
        for (const phylokit::CountedSets& sets : sets_)
            for (const auto& [set, count] : sets)
                all.add_set(set, count);
        sets_.clear();
        return all;
    }

  private:
    run_context& context_;
    const unsigned long replicates_;
    std::list<phylokit::CountedSets> sets_;
    std::mutex mutex_;
    std::atomic<unsigned long> done_{0};
    unsigned long reported_ = 0;
};
