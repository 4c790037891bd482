#pragma once

#include "cbcs.hpp"
#include "count_triangle.hpp"
#include "row_block_writer.hpp"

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
// The rows are formatted in blocks on all cores and written in order as they are done
// (write_row_blocks); no n by n matrix and no whole text is made. A stream error stops the
// writing and stays in the stream's state.
template <class Cell, class NameIterator>
std::ostream& write_count_matrix(std::ostream& out, const basic_count_triangle<Cell>& counts,
                                 NameIterator first, NameIterator last);

// The same text as a string, made in place at its full size.
template <class Cell, class NameIterator>
std::string count_matrix_text(const basic_count_triangle<Cell>& counts, NameIterator first,
                              NameIterator last);

namespace detail {

// The counts as print_distance_matrix formats them on a fresh stream: below a million, a blank
// and the digits right-justified to the common width; from a million on, a blank and what the
// stream writes in general notation with 6 significant digits, which may be wider.
class count_cells {
  public:
    explicit count_cells(count_triangle::count largest) : below_a_million_(largest < 1000000)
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
    std::size_t longest() const
    {
        return below_a_million_ ? width() : 1 + std::max<std::size_t>(digits_, 12);
    }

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
    bool below_a_million_;
    std::size_t digits_ = 1;
    count_triangle::count tabled_ = 0;
    std::vector<char> table_;
};

// The text of write_count_matrix. The counts left of the diagonal of a row are a column of the
// triangle each; a block of rows gathers them first, a piece of each row of the triangle at a
// time, as row by row every one of them would be a read from another part of memory.
template <class Cell> class count_matrix_writer {
  public:
    template <class NameIterator>
    count_matrix_writer(const basic_count_triangle<Cell>& counts, NameIterator first,
                        NameIterator last)
        : counts_(counts), cells_(counts.largest())
    {
        for (NameIterator name = first; name != last; ++name) {
            name_width_ = std::max(name_width_, get_size(*name));
            names_.push_back(printed_name(*name));
        }
        assert(names_.size() == counts.size() && "one name per record");
    }

    // The count line.
    std::string count_line() const { return std::to_string(counts_.size()) + '\n'; }

    // The most characters of a row: with counts below a million, the length of every row.
    std::size_t longest_row() const { return name_width_ + counts_.size() * cells_.longest() + 1; }

    // The length of the text; with counts of a million or more, which may take more than the
    // common width, the least it can be.
    std::size_t size() const
    {
        const unsigned long n = counts_.size();
        return count_line().size() + n * (name_width_ + n * cells_.width() + 1);
    }

    // Appends rows first ... end - 1 to `text`; `band` is scratch space of the formatting thread.
    void append_rows(unsigned long first, unsigned long end, std::vector<Cell>& band,
                     std::string& text) const
    {
        const unsigned long rows = end - first;
        band.resize(static_cast<std::size_t>(rows) * end);
        // band[c * rows + r - first] = the count of c and r, for every c < r of the block.
        for (unsigned long c = 0; c + 1 < end; ++c) {
            const unsigned long from = std::max(c + 1, first);
            const Cell* row = counts_.row(c) + (from - c - 1);
            std::copy(row, row + (end - from), band.data() + c * rows + (from - first));
        }
        const std::size_t start = text.size();
        text.resize(start + rows * longest_row() + count_cells::slack);
        char* at = text.data() + start;
        for (unsigned long r = first; r < end; ++r)
            at = put_row(r, band.data() + (r - first), rows, at);
        text.resize(static_cast<std::size_t>(at - text.data()));
    }

  private:
    // Writes row r at `at`, its counts left of the diagonal taken from left[c * stride].
    char* put_row(unsigned long r, const Cell* left, unsigned long stride, char* at) const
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
        const Cell* right = counts_.row(r);
        for (unsigned long c = r + 1; c < n; ++c)
            at = cells_.put(right[c - r - 1], at);
        *at++ = '\n';
        return at;
    }

    const basic_count_triangle<Cell>& counts_;
    count_cells cells_;
    std::vector<std::string> names_;
    std::size_t name_width_ = 0;
};

} // namespace detail

template <class Cell, class NameIterator>
std::ostream& write_count_matrix(std::ostream& out, const basic_count_triangle<Cell>& counts,
                                 NameIterator first, NameIterator last)
{
    const detail::count_matrix_writer<Cell> writer(counts, first, last);
    const std::string count_line = writer.count_line();
    out.write(count_line.data(), static_cast<std::streamsize>(count_line.size()));
    write_row_blocks(out, counts.size(), writer.longest_row(), 0, [&writer] {
        return [&writer, band = std::vector<Cell>()](unsigned long first_row, unsigned long end_row,
                                                     std::string& text) mutable {
            writer.append_rows(first_row, end_row, band, text);
        };
    });
    return out;
}

template <class Cell, class NameIterator>
std::string count_matrix_text(const basic_count_triangle<Cell>& counts, NameIterator first,
                              NameIterator last)
{
    const detail::count_matrix_writer<Cell> writer(counts, first, last);
    std::string text;
    text.reserve(writer.size());
    text = writer.count_line();
    std::vector<Cell> band;
    std::string block;
    const unsigned long n = counts.size();
    const unsigned long block_rows = rows_per_block(writer.longest_row());
    for (unsigned long row = 0; row < n; row += block_rows) {
        block.clear();
        writer.append_rows(row, std::min(n, row + block_rows), band, block);
        text += block;
    }
    return text;
}

} // namespace phylokit
