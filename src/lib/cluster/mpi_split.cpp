#include "mpi_split.hpp"

// Only MPI's C interface is used.
#define OMPI_SKIP_MPICXX 1
#define MPICH_SKIP_MPICXX 1
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mpi.h>
#include <stdexcept>

namespace phylokit {

namespace {

constexpr std::size_t piece_bytes = std::size_t(1) << 30;
constexpr int size_tag = 1;
constexpr int piece_tag = 2;

int as_count(std::size_t bytes)
{
    return static_cast<int>(std::min(bytes, piece_bytes));
}

void send_text(const std::string& text, int to)
{
    std::uint64_t size = text.size();
    MPI_Send(&size, 1, MPI_UINT64_T, to, size_tag, MPI_COMM_WORLD);
    for (std::size_t at = 0; at < text.size(); at += piece_bytes)
        MPI_Send(text.data() + at, as_count(text.size() - at), MPI_BYTE, to, piece_tag,
                 MPI_COMM_WORLD);
}

std::string received_text(int from)
{
    std::uint64_t size = 0;
    MPI_Recv(&size, 1, MPI_UINT64_T, from, size_tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    std::string text(size, '\0');
    for (std::size_t at = 0; at < text.size(); at += piece_bytes)
        MPI_Recv(text.data() + at, as_count(text.size() - at), MPI_BYTE, from, piece_tag,
                 MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return text;
}

} // namespace

bool launched_as_job_rank()
{
    for (const char* variable : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"})
        if (std::getenv(variable) != nullptr)
            return true;
    return false;
}

mpi_split::mpi_split(int& argc, char**& argv)
{
    int provided = 0;
    if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS)
        throw std::runtime_error("MPI could not be started");
    int rank = 0, ranks = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    rank_ = static_cast<unsigned>(rank);
    ranks_ = static_cast<unsigned>(ranks);
}

mpi_split::~mpi_split()
{
    MPI_Finalize();
}

std::vector<std::string> mpi_split::gather(std::string part)
{
    std::vector<std::string> parts;
    if (rank_ != 0) {
        send_text(part, 0);
        return parts;
    }
    parts.push_back(std::move(part));
    for (unsigned from = 1; from < ranks_; ++from)
        parts.push_back(received_text(static_cast<int>(from)));
    return parts;
}

std::string mpi_split::broadcast(std::string text)
{
    std::uint64_t size = text.size();
    MPI_Bcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
    text.resize(size);
    for (std::size_t at = 0; at < text.size(); at += piece_bytes)
        MPI_Bcast(text.data() + at, as_count(text.size() - at), MPI_BYTE, 0, MPI_COMM_WORLD);
    return text;
}

int mpi_split::highest(int value)
{
    int top = value;
    MPI_Allreduce(&value, &top, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return top;
}

} // namespace phylokit
