#pragma once

#include "cbcs.hpp"
#include "count_triangle.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iomanip>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace phylokit {

// Writes `counts` with one name per record ([first, last), in record order) to `out` as the
// text that print_distance_matrix writes for the same counts in an n by n matrix of doubles, with
// `integer_values` and `aligned` set, on a fresh stream: the record count on a line, then per
// record its name (blanks turned into underscores) right-justified to the longest name and its
// n counts, each after one blank and right-justified to the digits of the largest count.
//
// The text goes out in blocks of about 64 KiB as the rows are formatted; no n by n matrix and no
// whole text is made. Every allocation comes before the first block, so std::bad_alloc leaves
// the stream untouched. A stream error stops the writing and stays in the stream's state.
template <class NameIterator>
std::ostream& write_count_matrix(std::ostream& out, const count_triangle& counts,
                                 NameIterator first, NameIterator last);

// The same text as a string, made in place at its full size.
template <class NameIterator>
std::string count_matrix_text(const count_triangle& counts, NameIterator first, NameIterator last);

namespace detail {

// The counts as print_distance_matrix formats them on a fresh stream: below a million, a blank
// and the digits right-justified to the common width; from a million on, a blank and what the
// stream writes in general notation with 6 significant digits, which may be wider.
class count_cells {
  public:
    explicit count_cells(count_triangle::count largest)
    {
        const double digits = std::log10(static_cast<double>(largest));
        if (std::isfinite(digits) && digits > 0)
            digits_ += static_cast<std::size_t>(digits);
        // The cells of the smaller counts, each in a slot that is copied whole, so that no cell
        // needs a copy of its own length.
        if (digits_ + 1 <= slot_) {
            tabled_ = std::min<count_triangle::count>(largest, 65535) + 1;
            table_.assign(static_cast<std::size_t>(tabled_) * slot_, ' ');
            for (count_triangle::count v = 0; v < tabled_; ++v)
                format(v, table_.data() + static_cast<std::size_t>(v) * slot_);
        }
    }

    // The characters of a cell below a million.
    std::size_t width() const { return digits_ + 1; }

    // The most characters of any cell.
    std::size_t longest() const { return 1 + std::max<std::size_t>(digits_, 12); }

    // Bytes that a cell may write beyond its end.
    static constexpr std::size_t slack = 16;

    // Writes the cell of `value` at `to` and returns its end.
    char* put(count_triangle::count value, char* to) const
    {
        if (value < tabled_) {
            std::memcpy(to, table_.data() + static_cast<std::size_t>(value) * slot_, slot_);
            return to + digits_ + 1;
        }
        return format(value, to);
    }

  private:
    char* format(count_triangle::count value, char* to) const
    {
        *to++ = ' ';
        if (value >= 1000000) {
            std::ostringstream stream;
            stream << std::setw(static_cast<int>(digits_)) << static_cast<double>(value);
            // A string stream swallows a failed allocation and holds a cut number.
            if (!stream)
                throw std::bad_alloc();
            const std::string text = stream.str();
            return std::copy(text.begin(), text.end(), to);
        }
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const auto length = static_cast<std::size_t>(end - digits);
        if (length < digits_) {
            std::memset(to, ' ', digits_ - length);
            to += digits_ - length;
        }
        return std::copy(digits, digits + length, to);
    }

    static constexpr std::size_t slot_ = 8;
    std::size_t digits_ = 1;
    count_triangle::count tabled_ = 0;
    std::vector<char> table_;
};

// The rows are written in bands of this many, for which the counts left of the diagonal (a
// column of the triangle each) are gathered first, a piece of each row of the triangle at a
// time: row by row, every one of them would be a read from another part of memory.
constexpr unsigned long count_band_rows = 128;

// The text of write_count_matrix, with everything it needs allocated up front.
class count_matrix_writer {
  public:
    template <class NameIterator>
    count_matrix_writer(const count_triangle& counts, NameIterator first, NameIterator last)
        : counts_(counts), cells_(counts.largest())
    {
        for (NameIterator name = first; name != last; ++name) {
            name_width_ = std::max(name_width_, get_size(*name));
            names_.push_back(printed_name(*name));
        }
        const unsigned long n = counts.size();
        assert(names_.size() == n && "one name per record");
        const std::size_t longest_row = name_width_ + n * cells_.longest() + 1;
        block_.resize(block_size + longest_row + count_cells::slack);
        band_.resize(static_cast<std::size_t>(std::min(count_band_rows, n)) * n);
    }

    // The length of the text; with counts of a million or more, which may take more than the
    // common width, the least it can be.
    std::size_t size() const
    {
        const unsigned long n = counts_.size();
        return std::to_string(n).size() + 1 + n * (name_width_ + n * cells_.width() + 1);
    }

    // Writes the text to write(data, size), which answers false to stop the writing.
    template <class Write> void write(Write&& write)
    {
        const unsigned long n = counts_.size();
        const unsigned long band_rows = std::min(count_band_rows, n);
        char* at = std::to_chars(block_.data(), block_.data() + 24, n).ptr;
        *at++ = '\n';
        for (unsigned long band_first = 0; band_first < n; band_first += band_rows) {
            const unsigned long band_end = std::min(n, band_first + band_rows);
            gather_band(band_first, band_end, band_rows);
            for (unsigned long r = band_first; r < band_end; ++r) {
                at = put_row(r, band_.data() + (r - band_first), band_rows, at);
                const auto used = static_cast<std::size_t>(at - block_.data());
                if (used >= block_size) {
                    if (!write(static_cast<const char*>(block_.data()), used))
                        return;
                    at = block_.data();
                }
            }
        }
        const auto used = static_cast<std::size_t>(at - block_.data());
        if (used > 0)
            write(static_cast<const char*>(block_.data()), used);
    }

  private:
    static constexpr std::size_t block_size = 1 << 16;

    // band_[c * band_rows + r - band_first] = the count of c and r, for every c < r of the band:
    // a piece of row c of the triangle, copied whole.
    void gather_band(unsigned long band_first, unsigned long band_end, unsigned long band_rows)
    {
        for (unsigned long c = 0; c + 1 < band_end; ++c) {
            const unsigned long from = std::max(c + 1, band_first);
            const count_triangle::count* row = counts_.row(c) + (from - c - 1);
            std::copy(row, row + (band_end - from),
                      band_.data() + c * band_rows + (from - band_first));
        }
    }

    // Writes row r at `at`, its counts left of the diagonal taken from left[c * stride].
    char* put_row(unsigned long r, const count_triangle::count* left, unsigned long stride,
                  char* at) const
    {
        const unsigned long n = counts_.size();
        const std::string& name = names_[r];
        if (name.size() < name_width_) {
            std::memset(at, ' ', name_width_ - name.size());
            at += name_width_ - name.size();
        }
        at = std::copy(name.begin(), name.end(), at);
        for (unsigned long c = 0; c < r; ++c)
            at = cells_.put(left[c * stride], at);
        at = cells_.put(0, at);
        const count_triangle::count* right = counts_.row(r);
        for (unsigned long c = r + 1; c < n; ++c)
            at = cells_.put(right[c - r - 1], at);
        *at++ = '\n';
        return at;
    }

    const count_triangle& counts_;
    count_cells cells_;
    std::vector<std::string> names_;
    std::size_t name_width_ = 0;
    std::vector<char> block_;
    std::vector<count_triangle::count> band_;
};

} // namespace detail

template <class NameIterator>
std::ostream& write_count_matrix(std::ostream& out, const count_triangle& counts,
                                 NameIterator first, NameIterator last)
{
    detail::count_matrix_writer writer(counts, first, last);
    writer.write([&out](const char* data, std::size_t size) {
        out.write(data, static_cast<std::streamsize>(size));
        return static_cast<bool>(out);
    });
    return out;
}

template <class NameIterator>
std::string count_matrix_text(const count_triangle& counts, NameIterator first, NameIterator last)
{
    detail::count_matrix_writer writer(counts, first, last);
    std::string text;
    text.reserve(writer.size());
    writer.write([&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    });
    return text;
}

} // namespace phylokit
