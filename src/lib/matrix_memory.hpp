#pragma once

#include <cstddef>

namespace phylokit {

// Refuses an n by n matrix of `cell_size`-byte cells that would not fit in half of `memory`
// bytes (the machine's physical memory by default; 0 means unknown and refuses nothing), before
// anyone tries to allocate it: an input of half a million tiny records would otherwise ask for
// terabytes. Throws text_error (a std::runtime_error) naming the count of `items` ("records",
// "taxa") and the memory the matrix would need.
void refuse_oversized_matrix(unsigned long n, std::size_t cell_size, const char* items);
void refuse_oversized_matrix(unsigned long n, std::size_t cell_size, const char* items,
                             std::size_t memory);

namespace detail {

// The machine's physical memory in bytes, 0 when it cannot be told.
std::size_t physical_memory_bytes();

} // namespace detail
} // namespace phylokit
