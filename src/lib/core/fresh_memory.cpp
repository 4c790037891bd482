#include "fresh_memory.hpp"

#include "parallel_for.hpp"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace phylokit {

namespace {

// A part mapped in by one thread at a time.
constexpr std::uintptr_t part_bytes = std::uintptr_t(8) << 20;

// Older kernels do not know the request (and answer EINVAL), which leaves the pages to be
// faulted in when written.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

} // namespace

void prepare_fresh_memory(void* data, std::size_t bytes, unsigned threads)
{
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (page_size <= 0 || bytes < 2 * part_bytes)
        return;
    // Only the whole pages inside the range: the pages at its ends may hold other data. Mapping
    // a page in leaves its content as it is.
    const auto page = static_cast<std::uintptr_t>(page_size);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t last = (start + bytes) / page * page;
    const std::uintptr_t parts = (last - first + part_bytes - 1) / part_bytes;
    parallel_for(parts, threads, [&] {
        return [&](unsigned long part, loop_state&) {
            const std::uintptr_t from = first + part * part_bytes;
            const std::uintptr_t to = std::min(last, from + part_bytes);
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
        };
    });
}

} // namespace phylokit
