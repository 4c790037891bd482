/*
 * Holds the work split that the whole program shares, set up by process_group when an MPI job
 * launched the process and handed out by process_split.
 */
#include "process_split.hpp"

#ifdef HELIXOR_MPI
#include "mpi_split.hpp"
#endif

#include <fcntl.h>
#include <unistd.h>

namespace {

phylokit::work_split* living = nullptr;

// Points standard output and standard error at /dev/null.
void silence()
{
    const int nowhere = ::open("/dev/null", O_WRONLY);
    if (nowhere < 0)
        return;
    ::dup2(nowhere, STDOUT_FILENO);
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
}

} // namespace

process_group::process_group([[maybe_unused]] int& argc, [[maybe_unused]] char**& argv)
{
#ifdef HELIXOR_MPI
    if (phylokit::launched_as_job_rank()) {
        ranks_ = std::make_unique<phylokit::mpi_split>(argc, argv);
        living = ranks_.get();
        if (!ranks_->is_first())
            silence();
    }
#endif
}

process_group::~process_group()
{
    // ranks_ is destroyed only after this body, so the pointer never outlives its object.
    living = nullptr;
}

phylokit::work_split& process_split()
{
    return living ? *living : phylokit::serial_split();
}
