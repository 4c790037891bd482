#include "bionj_tables.hpp"

#include "bionj_state.hpp"
#include "parallel_for.hpp"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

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

namespace {

// Touches every page of the `count` doubles at each of `arrays` on all usable cores. The first
// touch of a page costs the system a page of zeros, which on one core takes about as long as
// reading the text that fills it; the cores share it out in blocks. With one core the reader's
// copy touches the pages as it goes, and nothing is done here.
void fault_in(std::initializer_list<double*> arrays, std::size_t count)
{
    constexpr std::size_t block = std::size_t(16) << 20;
    const std::size_t bytes = count * sizeof(double);
    const std::size_t blocks = (bytes + block - 1) / block;
    const unsigned threads = threads_for(static_cast<double>(blocks * arrays.size()), 4);
    if (threads < 2)
        return;
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    parallel_for(blocks * arrays.size(), threads, [&] {
        return [&](unsigned long job, loop_state&) {
            char* const start = reinterpret_cast<char*>(arrays.begin()[job / blocks]);
            const std::size_t from = job % blocks * block;
            const std::size_t to = std::min(from + block, bytes);
            for (std::size_t at = from; at < to; at += page)
                *reinterpret_cast<volatile char*>(start + at) = 0;
        };
    });
}

} // namespace

} // namespace detail

bionj_tables::bionj_tables(std::size_t n)
    : taxa_(n), dist_(detail::row_start(n)), var_(detail::row_start(n))
{
    detail::fault_in({dist_.data(), var_.data()}, detail::row_start(n));
}

void bionj_tables::set_row(std::size_t p, const double* row)
{
    std::copy(row, row + p, dist_.data() + detail::row_start(p));
    for (std::size_t q = 0; q < p; ++q)
        detail::bionj_state::note_magnitude(largest_, row[q]);
    std::copy(row + p + 1, row + taxa_, var_.data() + detail::bionj_state::upper_start(p, taxa_));
}

} // namespace phylokit
