#pragma once

#include "text_error.hpp"

#include <cstddef>

namespace phylokit {

// The refusal of a matrix too large for the machine: no fault of the input's syntax, so the
// runs report it like any other resource failure.
class oversized_matrix : public text_error {
  public:
    using text_error::text_error;
};

// Refuses an n by n matrix of `cell_size`-byte cells that would not fit in half of `memory`
// bytes (by default the machine's physical memory, or the room the address-space limit leaves
// when that is less; 0 means unknown and refuses nothing), before
// anyone tries to allocate it: an input of half a million tiny records would otherwise ask for
// terabytes. Throws oversized_matrix naming the count of `items` ("records",
// "taxa") and the memory the matrix would need.
void refuse_oversized_matrix(unsigned long n, std::size_t cell_size, const char* items);
void refuse_oversized_matrix(unsigned long n, std::size_t cell_size, const char* items,
                             std::size_t memory);

// The same for the cells right of the diagonal of an n by n matrix, as a triangle of counts holds
// them: half of its n by n cells, told as the memory of that matrix.
void refuse_oversized_triangle(unsigned long n, std::size_t cell_size, const char* items);

// The memory a run may take, in bytes: half of the machine's physical memory, or the room that
// the process's address-space limit (ulimit -v) leaves beside what it holds, when that is less.
// 0 when neither can be told.
std::size_t usable_memory_bytes();

// How many of `wanted` workers, each holding `each` bytes, fit beside `shared` bytes in
// `memory` bytes (usable_memory_bytes() by default; 0 means unknown and lets all work). At
// least 1 when one fits, 0 when not even one does.
unsigned long workers_that_fit(unsigned long wanted, long double each, long double shared,
                               std::size_t memory);
unsigned long workers_that_fit(unsigned long wanted, long double each, long double shared);

// The address space a thread started beside the calling one reserves before it allocates
// anything (its stack and its allocation arena): counted only under an address-space limit,
// where it takes room, and 0 without one.
std::size_t thread_reservation_bytes();

namespace detail {

// The machine's physical memory in bytes, 0 when it cannot be told.
std::size_t physical_memory_bytes();

} // namespace detail
} // namespace phylokit
