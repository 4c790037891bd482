#include "matrix_memory.hpp"

#include "text_error.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace phylokit {

namespace {

std::string megabytes(long double bytes)
{
    const long double mb = bytes / (1024.0L * 1024.0L);
    return std::to_string(static_cast<unsigned long long>(mb + 0.5L)) + " MB";
}

} // namespace

std::size_t detail::physical_memory_bytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    const auto total =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
    if (total > std::numeric_limits<std::size_t>::max())
        return std::numeric_limits<std::size_t>::max();
    return static_cast<std::size_t>(total);
}

std::size_t usable_memory_bytes()
{
    std::size_t usable = detail::physical_memory_bytes() / 2;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // The address space in use, from the kernel's own count.
        unsigned long long in_use = 0;
        std::ifstream status("/proc/self/status");
        std::string key;
        while (status >> key) {
            if (key == "VmSize:") {
                status >> in_use;
                in_use *= 1024;
                break;
            }
            status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        }
        const unsigned long long room = limit.rlim_cur > in_use ? limit.rlim_cur - in_use : 0;
        if (usable == 0 || room < usable)
            usable = static_cast<std::size_t>(std::max(room, 1ULL));
    }
    return usable;
}

std::size_t thread_reservation_bytes()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    // glibc gives a new thread an arena of 64 MB of address space; its stack is as large as the
    // stack limit says (8 MB where it says nothing).
    constexpr std::size_t arena = std::size_t(64) << 20;
    rlimit stack{};
    std::size_t stack_bytes = std::size_t(8) << 20;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        stack_bytes = static_cast<std::size_t>(stack.rlim_cur);
    return arena + stack_bytes;
}

unsigned long workers_that_fit(unsigned long wanted, long double each, long double shared,
                               std::size_t memory)
{
    if (memory == 0)
        return wanted;
    const long double room = static_cast<long double>(memory) - shared;
    if (room < each)
        return 0;
    if (each <= 0)
        return wanted;
    const long double fit = std::floor(room / each);
    return fit >= static_cast<long double>(wanted) ? wanted : static_cast<unsigned long>(fit);
}

unsigned long workers_that_fit(unsigned long wanted, long double each, long double shared)
{
    return workers_that_fit(wanted, each, shared, usable_memory_bytes());
}

namespace {

// refuse_oversized_matrix for cells of `cell_size` bytes, which may be a fraction.
void refuse_needed(unsigned long n, long double cell_size, const char* items, std::size_t memory)
{
    if (memory == 0)
        return;
    // In long double, so that the product cannot overflow.
    const long double needed =
        static_cast<long double>(n) * static_cast<long double>(n) * cell_size;
    const long double allowed = static_cast<long double>(memory) / 2;
    if (needed <= allowed)
        return;
    throw oversized_matrix("The input holds " + std::to_string(n) + " " + items + "; their " +
                           std::to_string(n) + " by " + std::to_string(n) + " matrix would need " +
                           megabytes(needed) + " of memory, more than half of this machine's " +
                           megabytes(static_cast<long double>(memory)) + ".");
}

void refuse_needed(unsigned long n, long double cell_size, const char* items)
{
    const std::size_t physical = detail::physical_memory_bytes();
    const std::size_t usable = usable_memory_bytes();
    if (physical == 0 || usable >= physical / 2) {
        refuse_needed(n, cell_size, items, physical);
        return;
    }
    // The address-space limit leaves less than half of the machine.
    const long double needed =
        static_cast<long double>(n) * static_cast<long double>(n) * cell_size;
    if (needed <= static_cast<long double>(usable))
        return;
    throw oversized_matrix("The input holds " + std::to_string(n) + " " + items + "; their " +
                           std::to_string(n) + " by " + std::to_string(n) + " matrix would need " +
                           megabytes(needed) + " of memory, more than the " +
                           megabytes(static_cast<long double>(usable)) +
                           " that this process may still take (ulimit -v).");
}

} // namespace

void refuse_oversized_matrix(unsigned long n, std::size_t cell_size, const char* items)
{
    refuse_needed(n, static_cast<long double>(cell_size), items);
}

void refuse_oversized_matrix(unsigned long n, std::size_t cell_size, const char* items,
                             std::size_t memory)
{
    refuse_needed(n, static_cast<long double>(cell_size), items, memory);
}

void refuse_oversized_triangle(unsigned long n, std::size_t cell_size, const char* items)
{
    refuse_needed(n, static_cast<long double>(cell_size) / 2, items);
}

} // namespace phylokit
