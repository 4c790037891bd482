#pragma once

#include <cstddef>
#include <vector>

namespace phylokit {

// Maps in the memory [data, data + bytes), just allocated and not yet written, on up to
// `threads` threads, a part per thread at a time. A fresh page is otherwise faulted in and
// cleared by the kernel at its first write, and a large table zeroed on one thread pays for all
// of its pages one after another (50,000 faults for a matrix of 5,000 x 5,000 doubles). Only a
// request to the kernel: where it cannot do it, the pages are faulted in when written. Ranges
// of less than a few megabytes are left alone.
void prepare_fresh_memory(void* data, std::size_t bytes, unsigned threads);

// `count` value-initialised elements (zeros for numbers) in memory mapped in as above on up to
// `threads` threads before the elements are written.
template <class T> std::vector<T> zeroed_vector(std::size_t count, unsigned threads)
{
    std::vector<T> cells;
    cells.reserve(count);
    prepare_fresh_memory(cells.data(), count * sizeof(T), threads);
    cells.resize(count);
    return cells;
}

} // namespace phylokit
