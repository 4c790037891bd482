#include "fresh_memory.hpp"

#include "parallel_for.hpp"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

namespace phylokit {

namespace {

constexpr std::uintptr_t huge_page_bytes = std::uintptr_t(1) << 21;
// A part mapped in by one thread at a time: a few huge pages.
constexpr std::uintptr_t part_bytes = 4 * huge_page_bytes;

// Older kernels do not know the request (and answer EINVAL), which leaves the pages to be
// faulted in when written.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

} // namespace

void prepare_fresh_memory(void* data, std::size_t bytes, unsigned threads)
{
    // Only whole huge pages inside the range: the pages at its ends may hold other data.
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
    const std::uintptr_t last = (start + bytes) & ~(huge_page_bytes - 1);
    if (last <= first)
        return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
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
