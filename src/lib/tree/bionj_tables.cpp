#include "bionj_tables.hpp"

#include "bionj_state.hpp"
#include "fresh_memory.hpp"
#include "parallel_for.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace phylokit {

namespace detail {

page_buffer::page_buffer(std::size_t count)
{
    constexpr std::size_t huge_page = std::size_t(1) << 21;
    std::size_t bytes = std::max<std::size_t>(count * sizeof(double), 1);
    std::size_t align = bytes >= huge_page ? huge_page : alignof(std::max_align_t);
    bytes = (bytes + align - 1) / align * align;
    data_ = static_cast<double*>(std::aligned_alloc(align, bytes));
    if (!data_)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (align == huge_page)
        madvise(data_, bytes, MADV_HUGEPAGE);
#endif
}

page_buffer& page_buffer::operator=(page_buffer&& other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

page_buffer::~page_buffer()
{
    std::free(data_);
}

} // namespace detail

bionj_tables::bionj_tables(std::size_t n)
    : taxa_(n), dist_(detail::row_start(n)), var_(detail::row_start(n))
{
    // The reader fills the tables on one thread, and the first touch of a page costs a page of
    // zeros, which one core clears about as slowly as it reads the text: the pages are mapped in
    // on all usable cores first.
    const std::size_t bytes = detail::row_start(n) * sizeof(double);
    prepare_fresh_memory(dist_.data(), bytes, usable_cores());
    prepare_fresh_memory(var_.data(), bytes, usable_cores());
}

void bionj_tables::set_row(std::size_t p, const double* row)
{
    std::copy(row, row + p, dist_.data() + detail::row_start(p));
    for (std::size_t q = 0; q < p; ++q)
        detail::bionj_state::note_magnitude(largest_, row[q]);
    std::copy(row + p + 1, row + taxa_, var_.data() + detail::bionj_state::upper_start(p, taxa_));
}

} // namespace phylokit
