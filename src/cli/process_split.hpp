#pragma once

#include "work_split.hpp"

#include <memory>

// The processes that this run of helixor-cli shares its work with: the ranks of the mpirun or
// srun job that started it, when the program was built with MPI and started so; otherwise this
// process alone, exactly as without a cluster. Made once, at the start of main, and kept until
// its end. On every rank but the first, standard output and standard error go nowhere: only
// rank 0 writes the output and the messages.
class process_group {
  public:
    process_group(int& argc, char**& argv);
    ~process_group();
    process_group(const process_group&) = delete;
    process_group& operator=(const process_group&) = delete;

  private:
    std::unique_ptr<phylokit::work_split> ranks_;
};

// The split of the living process_group, or phylokit::serial_split() when there is none.
phylokit::work_split& process_split();
