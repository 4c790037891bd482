#pragma once

#include "progress_update.hpp"
#include "work_split.hpp"

#include <string>

// What a tool run shares with its front end while it works: its progress, and the answer to a
// question the run cannot decide alone (foldConv's partial-read question).
//
// Once the run knows how much work lies ahead it calls `begin` with the number of work units
// (pairs of records for pairSens, BIONJ steps for pairGrove, replicates for the bootstrap); then
// ProgressSink::update with the units done so far, rising to that number. An update answered
// false cancels the run, which then ends by throwing run_cancelled. Until `begin`, the run is
// reading its input and cannot say how far it got. Progress calls come from the thread that
// called the run.
//
// A run may also tell the user something beside its output that the output cannot say (how
// many distances were capped, the rate matrix it estimated): a whole text without a final line
// break, told before the output is written.
//
// Once a run has read its input it says how many records (sequences, or the taxa of a matrix)
// it holds, so that a front end can tell the user what was read.
//
// The runs that can share their work among the processes of a cluster job (bootstrap, cbctree,
// pnj, pairSens, distance) learn from `split` which share is theirs; its progress and notices
// are those of this process. The base class ignores the progress, never cancels, answers every
// question no, drops what it is told and runs alone (phylokit::serial_split).
class run_context : public ProgressSink {
  public:
    virtual void records_read(unsigned long records);
    virtual void begin(unsigned long total);
    // Gets the question's whole text and answers it; may also end the run by throwing.
    virtual bool ask(const std::string& question);
    virtual void tell(const std::string& notice);

    phylokit::work_split& split() const { return *split_; }
    void share_work(phylokit::work_split& split) { split_ = &split; }

  private:
    phylokit::work_split* split_ = &phylokit::serial_split();
};

// Hands the updates of one computation on to a run's context and remembers a false answer, so
// that the run knows afterwards that the computation stopped early because it was cancelled.
class progress_relay : public ProgressSink {
  public:
    explicit progress_relay(ProgressSink& to) : to_(to) {}
    bool update(unsigned long step, const std::string& message) override;
    bool cancelled() const { return cancelled_; }

  private:
    ProgressSink& to_;
    bool cancelled_ = false;
};
