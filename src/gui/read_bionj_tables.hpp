#pragma once

#include "bionj_tables.hpp"
#include "mapped_text.hpp"
#include "matrix_memory.hpp"
#include "matrix_value.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// Reads a distance matrix straight into BIONJ's tables, in one pass over the mapped text, and
// gives the text's pages back to the system behind the reading position, so that neither the
// text nor an n by n matrix stays in memory beside the tables. It takes only the plain form of
// what parse_distance_matrix reads (parse_distance_matrix.hpp), the form that pairSens and the
// distance subcommand print: a count n of at least 3, then n rows, each a name without blanks
// and n values, nothing else on a line, no empty line. Of that form it makes exactly what
// parse_distance_matrix makes: the same names, the same values (matrix_value), cell by cell.
//
// Returns false, with `tables` and `names` left empty, for any text it does not take: one that
// does not open, one in another layout, one with anything off. parse_distance_matrix then
// reads that text and says what is wrong with it, so that every message stays its own. Throws
// std::bad_alloc when the tables find no room.
inline bool read_bionj_tables(const std::string& path, phylokit::bionj_tables& tables,
                              std::vector<std::string>& names);

namespace detail {

constexpr bool little_endian_words()
{
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
}

inline bool is_field_end(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline const char* skip_blanks(const char* p, const char* end)
{
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}

// Past the line break at p (CR LF, LF or CR), or nullptr when there is none.
inline const char* past_line_break(const char* p, const char* end)
{
    if (p == end)
        return nullptr;
    if (*p == '\n')
        return p + 1;
    if (*p == '\r')
        return p + 1 != end && p[1] == '\n' ? p + 2 : p + 1;
    return nullptr;
}

// The count of leading digits of the 8 bytes at p (8 when all are), and in `digits` their
// value when fewer than 8. Eight bytes are read at once and looked at side by side: a byte is a
// digit when its high half is 3 and stays 3 with 6 added. A carry out of a byte above "9" can
// only spoil the bytes after it, which lie past the first one that is no digit.
inline unsigned leading_digits(const char* p, std::uint64_t& digits)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if constexpr (!little_endian_words())
        word = __builtin_bswap64(word);
    const std::uint64_t high = word & (0xf0 * ones);
    const std::uint64_t shifted = ((word + 0x06 * ones) & (0xf0 * ones)) >> 4;
    const std::uint64_t other = (high | shifted) ^ (0x33 * ones);
    if (other == 0)
        return 8;
    const unsigned count = static_cast<unsigned>(__builtin_ctzll(other)) / 8;
    if (count == 0)
        return 0;
    // The digits moved to the top of the word, first digit lowest, zeros below them, and
    // gathered by pairs, fours and eights.
    std::uint64_t v = ((word - 0x30 * ones) & ((std::uint64_t(1) << (8 * count)) - 1))
                      << (64 - 8 * count);
    v = v * 10 + (v >> 8);
    v = ((v & 0x000000ff000000ffu) * (100 + (1000000ull << 32)) +
         (((v >> 16) & 0x000000ff000000ffu) * (1 + (10000ull << 32)))) >>
        32;
    digits = v;
    return count;
}

// The value of the field at p, and the end of the field; nullptr when the field is no matrix
// value. A whole number, which nearly every matrix holds, is read in the pass that finds its
// end, up to 7 digits eight bytes at a time; anything else goes through matrix_value.
inline const char* read_field_value(const char* p, const char* end, double& value)
{
    if (end - p >= 9) {
        const bool minus = *p == '-';
        std::uint64_t digits = 0;
        const unsigned count = leading_digits(p + minus, digits);
        const char* q = p + minus + count;
        if (count > 0 && count < 8 && is_field_end(*q)) {
            const auto whole = static_cast<long long>(digits);
            value = static_cast<double>(minus ? -whole : whole);
            return q;
        }
    }
    const char* q = p;
    const bool negative = q != end && *q == '-';
    if (negative)
        ++q;
    const char* const digits = q;
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long whole = 0;
    for (; q != end && ascii::is_digit(*q); ++q) {
        if (whole <= limit)
            whole = whole * 10 + (*q - '0');
    }
    if (q != digits && (q == end || is_field_end(*q)) && whole <= limit) {
        value = static_cast<double>(negative ? -whole : whole);
        return q;
    }
    while (q != end && !is_field_end(*q))
        ++q;
    return matrix_value(p, q, value) ? q : nullptr;
}

// Gives the pages of a mapped text back as reading passes them, a few MiB at a time so that the
// system calls cost nothing to speak of. The mapping stays valid: a page touched again is read
// anew from the file.
class text_release {
  public:
    explicit text_release(const mapped_text& text)
        : page_(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE))),
          released_(reinterpret_cast<std::uintptr_t>(text.begin()))
    {
#ifdef MADV_SEQUENTIAL
        if (text.size() > 0)
            madvise(const_cast<char*>(text.begin()), text.size(), MADV_SEQUENTIAL);
#endif
    }

    // Everything before `reached` has been read for good.
    void passed(const char* reached)
    {
        constexpr std::uintptr_t step = std::uintptr_t(8) << 20;
        const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(reached) / page_ * page_;
        if (to >= released_ + step) {
            madvise(reinterpret_cast<void*>(released_), to - released_, MADV_DONTNEED);
            released_ = to;
        }
    }

  private:
    std::uintptr_t page_;
    std::uintptr_t released_; // a page boundary; the pages before it are given back
};

// The rows of the text [p, end) after the count line, into `tables` and `names`; false at the
// first thing off.
inline bool read_table_rows(const char* p, const char* end, std::size_t n, text_release& release,
                            phylokit::bionj_tables& tables, std::vector<std::string>& names)
{
    std::vector<double> row(n);
    for (std::size_t r = 0; r < n; ++r) {
        p = skip_blanks(p, end);
        const char* name = p;
        while (p != end && !is_field_end(*p))
            ++p;
        if (p == name)
            return false;
        names.emplace_back(name, p);
        for (std::size_t c = 0; c < n; ++c) {
            const char* field = skip_blanks(p, end);
            if (field == p || field == end || *field == '\n' || *field == '\r')
                return false;
            p = read_field_value(field, end, row[c]);
            if (!p)
                return false;
        }
        p = past_line_break(skip_blanks(p, end), end);
        if (!p)
            return false;
        tables.set_row(r, row.data());
        release.passed(p);
    }
    return skip_blanks(p, end) == end;
}

// The count of the first line, or 0 when it is not a plain count of at least 3 with room in
// the text for its values (every value takes two bytes at least).
inline std::size_t read_table_count(const char*& p, const char* end)
{
    p = skip_blanks(p, end);
    unsigned long long n = 0;
    const char* const digits = p;
    for (; p != end && ascii::is_digit(*p) && n <= 2147483647ULL; ++p)
        n = n * 10 + static_cast<unsigned long long>(*p - '0');
    if (p == digits || n < 3 || n > 2147483647ULL)
        return 0;
    const std::size_t size = static_cast<std::size_t>(end - p);
    if (n > size / 2 / n)
        return 0;
    p = past_line_break(skip_blanks(p, end), end);
    return p ? static_cast<std::size_t>(n) : 0;
}

} // namespace detail

inline bool read_bionj_tables(const std::string& path, phylokit::bionj_tables& tables,
                              std::vector<std::string>& names)
{
    using namespace detail;

    tables = phylokit::bionj_tables();
    names.clear();
    std::unique_ptr<const mapped_text> text;
    try {
        text = std::make_unique<const mapped_text>(path);
    }
    catch (const std::runtime_error&) {
        return false;
    }
    text_release release(*text);
    const char* p = text->begin();
    const std::size_t n = read_table_count(p, text->end());
    if (n == 0)
        return false;
    try {
        phylokit::refuse_oversized_matrix(n, sizeof(double), "taxa");
    }
    catch (const phylokit::oversized_matrix&) {
        return false;
    }
    tables = phylokit::bionj_tables(n);
    names.reserve(n);
    if (!read_table_rows(p, text->end(), n, release, tables, names)) {
        tables = phylokit::bionj_tables();
        names = std::vector<std::string>();
        return false;
    }
    return true;
}
