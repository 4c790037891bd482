#pragma once

#include <cstddef>
#include <vector>

namespace phylokit {

// Makes the memory [data, data + bytes), just allocated and not yet written, ready for use on
// up to `threads` threads: the kernel is asked to back it with huge pages (one fault and one
// cleared page for 512 small ones, and as many fewer entries of the address cache later) and
// to map it in, a part per thread. A fresh page is otherwise faulted in and cleared by the
// kernel at its first write, all on the one thread that zeroes the table. Only a hint to the
// kernel: where it cannot do either, the memory is left as it was and is faulted in when
// written.
void prepare_fresh_memory(void* data, std::size_t bytes, unsigned threads);

// `count` value-initialised elements (zeros for numbers) in memory made ready as above on up to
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
