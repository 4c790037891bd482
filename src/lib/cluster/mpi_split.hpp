#pragma once

#include "work_split.hpp"

namespace phylokit {

// Whether this process was started as a rank of a job by mpirun, mpiexec or srun, which tell
// their ranks so in the environment. A program started by hand starts no MPI at all, and so
// runs exactly as it does without a cluster.
bool launched_as_job_rank();

// The ranks of the job this process belongs to, through MPI: started with the object (MPI is
// called from the thread that made it only) and ended when it goes. Texts of any length are
// carried, in pieces of at most 1 GiB.
class mpi_split : public work_split {
  public:
    mpi_split(int& argc, char**& argv);
    ~mpi_split() override;
    mpi_split(const mpi_split&) = delete;
    mpi_split& operator=(const mpi_split&) = delete;

    unsigned rank() const override { return rank_; }
    unsigned ranks() const override { return ranks_; }
    std::vector<std::string> gather(std::string part) override;
    std::string broadcast(std::string text) override;
    int highest(int value) override;

  private:
    unsigned rank_ = 0;
    unsigned ranks_ = 1;
};

} // namespace phylokit
