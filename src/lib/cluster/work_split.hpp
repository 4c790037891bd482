#pragma once

#include <string>
#include <vector>

namespace phylokit {

// How the work of one run is shared among the processes of a cluster job (the ranks of an
// mpirun or srun job), and how their results come together. Every process runs the same run on
// the same input; each does only its share (work_share.hpp) of the replicates or rows, and the
// first process, rank 0, gathers the others' parts and alone writes the result.
//
// This base class is the single process of a run without a cluster: its share is all the work,
// gathering hands back its own part and broadcasting its own text. gather, broadcast and
// highest are collective: every process of the job calls them, in the same order.
class work_split {
  public:
    virtual ~work_split() = default;

    // This process, from 0, and the number of processes.
    virtual unsigned rank() const { return 0; }
    virtual unsigned ranks() const { return 1; }
    bool is_first() const { return rank() == 0; }

    // On rank 0, every process's `part` in rank order; on the others, nothing.
    virtual std::vector<std::string> gather(std::string part);
    // Rank 0's `text`, on every process; the others' `text` is not looked at.
    virtual std::string broadcast(std::string text);
    // The largest `value` of all processes, on every process.
    virtual int highest(int value) { return value; }
};

// The split of a run without a cluster, shared by every such run.
work_split& serial_split();

} // namespace phylokit
