#pragma once

#include "range_text.hpp"
#include "row_block_writer.hpp"
#include "printf_numbers.hpp"
#include "tMatrix.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iomanip>
#include <ios>
#include <iterator>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace phylokit {
namespace detail {

// The number of characters of a name range.
template <class Range> std::size_t get_size(const Range& name)
{
    return static_cast<std::size_t>(std::distance(name.first, name.second));
}

// Orders names by length, for finding the longest.
template <class Range> bool compare_pair_length(const Range& a, const Range& b)
{
    return get_size(a) < get_size(b);
}

// The characters of a name range, unchanged (NUL bytes included).
template <class Range> std::string prepare_for_print(const Range& name)
{
    return range_text(name);
}

// The cells of a matrix row as a stream writes them: a blank, then the value padded on the left
// to `width`, in the stream's number format. The formats print_distance_matrix uses (general
// notation on a fresh stream, or scientific notation with a set precision) are formatted here
// with std::to_chars, which gives the same text as the stream's printf-style conversion in the
// classic locale; any other format goes through a string stream with the stream's settings.
class value_cells {
  public:
    value_cells(const std::ostream& out, int width) : width_(width > 0 ? width : 0)
    {
        prototype_.copyfmt(out);
        prototype_.width(0);
        const auto flags = out.flags();
        const bool plain = !(flags & (std::ios::showpos | std::ios::uppercase)) &&
                           (flags & std::ios::adjustfield) != std::ios::left &&
                           (flags & std::ios::adjustfield) != std::ios::internal &&
                           out.getloc() == std::locale::classic();
        const std::streamsize precision = out.precision();
        fill_ = out.fill();
        if (!plain || precision < 0 || precision > 40)
            return;
        precision_ = static_cast<int>(precision);
        const auto floatfield = flags & std::ios::floatfield;
        if (floatfield == std::ios::scientific &&
            (precision_ > 0 || !(flags & std::ios::showpoint)))
            kind_ = kind::scientific;
        else if (floatfield == std::ios::fmtflags() && !(flags & std::ios::showpoint)) {
            kind_ = kind::general;
            // The stream writes a whole value of fewer digits than its precision as those digits.
            whole_below_ = std::pow(10.0, static_cast<double>(std::clamp(precision_, 1, 15)));
        }
    }

    // Made on every thread that formats, from the one made on the stream's thread.
    value_cells(const value_cells& other)
        : width_(other.width_), fill_(other.fill_), kind_(other.kind_),
          precision_(other.precision_), whole_below_(other.whole_below_)
    {
        prototype_.copyfmt(other.prototype_);
    }
    value_cells& operator=(const value_cells&) = delete;

    // Room for the text of a cell without padding, in the formats done here.
    static constexpr std::size_t cell_room = 32;

    // Whether the cells are formatted here, put(value, to) writing at most longest() characters
    // a cell, and leaving the next `slack` characters changed; else through the string stream,
    // put(value, line).
    bool direct() const { return kind_ != kind::stream && precision_ <= scientific_text_precision; }
    std::size_t longest() const { return 1 + std::max<std::size_t>(width_, cell_room); }
    static constexpr std::size_t slack = 2 * cell_room;

    // Writes the cell of `value` at `to` and returns its end; for direct() cells.
    char* put(double value, char* to) const
    {
        char cell[cell_room + scientific_text_size];
        char* end = nullptr;
        if (kind_ == kind::scientific)
            end = put_scientific(value, precision_, cell);
        else if (value >= 0 && value < whole_below_ && value == std::floor(value) &&
                 !std::signbit(value))
            end = std::to_chars(cell, cell + cell_room, static_cast<unsigned long long>(value)).ptr;
        else
            end =
                std::to_chars(cell, cell + cell_room, value, std::chars_format::general, precision_)
                    .ptr;
        const auto length = static_cast<std::size_t>(end - cell);
        const std::size_t padding = length < static_cast<std::size_t>(width_)
                                        ? static_cast<std::size_t>(width_) - length
                                        : 0;
        // Copies of fixed length are a few stores each; what they write beyond the cell is the
        // room of the next one.
        *to++ = ' ';
        if (padding <= cell_room) {
            std::memset(to, fill_, cell_room);
            std::memcpy(to + padding, cell, cell_room);
        }
        else {
            std::memset(to, fill_, padding);
            std::memcpy(to + padding, cell, length);
        }
        return to + padding + length;
    }

    // Appends the cell of `value` to `line`, in any format.
    void put(double value, std::string& line)
    {
        if (direct()) {
            const std::size_t start = line.size();
            line.resize(start + longest() + slack);
            line.resize(static_cast<std::size_t>(put(value, line.data() + start) - line.data()));
            return;
        }
        line += ' ';
        prototype_.str(std::string());
        prototype_ << std::setw(width_) << value;
        line += prototype_.str();
    }

  private:
    enum class kind { general, scientific, stream };

    int width_;
    char fill_ = ' ';
    kind kind_ = kind::stream;
    int precision_ = 6;
    double whole_below_ = 0;
    std::ostringstream prototype_;
};

} // namespace detail

// A record's name as print_distance_matrix writes it, before padding: every blank (" ") turned
// into an underscore, nothing else changed.
template <class Range> std::string printed_name(const Range& name)
{
    std::string text = detail::prepare_for_print(name);
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Writes a square matrix with one name per row: the row count on a line, then per row the name
// (blanks turned into underscores) and the row's values, each after one blank. With `aligned`,
// names are right-justified to the longest name and values to a common width: the digits of the
// largest value when `integer_values` is set (the stream's number format is left alone), else
// 12 characters in scientific notation with precision 5, a format that stays on the stream.
// [first, last) must hold exactly one name per row of `matrix`. Stream errors are left in the
// stream's state.
//
// The rows are formatted in blocks on all cores and written in order (write_row_blocks); the
// values are formatted as the stream would write them, so the text is the stream's.
template <class NameIterator>
std::ostream& print_distance_matrix(std::ostream& out, const tMatrix<double>& matrix,
                                    NameIterator first, NameIterator last, bool integer_values,
                                    bool aligned)
{
    using range_type = typename std::iterator_traits<NameIterator>::value_type;
    std::size_t name_width = 0;
    int value_width = 0;
    if (aligned) {
        const NameIterator longest =
            std::max_element(first, last, detail::compare_pair_length<range_type>);
        if (longest != last)
            name_width = detail::get_size(*longest);
        if (integer_values) {
            value_width = 1;
            if (!matrix.cells.empty()) {
                const double largest = *std::max_element(matrix.cells.begin(), matrix.cells.end());
                const double digits = std::log10(largest);
                if (std::isfinite(digits) && digits > 0)
                    value_width += static_cast<int>(digits);
            }
        }
        else {
            out << std::scientific << std::showpoint << std::right << std::setprecision(5);
            value_width = 12;
        }
    }

    const unsigned long n = matrix.rows;
    out << n << '\n';
    std::vector<std::string> names;
    for (NameIterator name = first; name != last; ++name)
        names.push_back(printed_name(*name));
    assert(names.size() <= n && "one name per matrix row");
    const detail::value_cells cells(out, value_width);
    const std::size_t row_bytes = name_width + n * cells.longest() + 1;
    write_row_blocks(out, names.size(), row_bytes, 0, [&] {
        return [&, row_cells = cells](unsigned long first_row, unsigned long end_row,
                                      std::string& text) mutable {
            for (unsigned long r = first_row; r < end_row; ++r) {
                const std::string& name = names[r];
                if (name.size() < name_width)
                    text.append(name_width - name.size(), ' ');
                text += name;
                const double* row = matrix.cells.data() + r * matrix.columns;
                if (row_cells.direct()) {
                    const std::size_t start = text.size();
                    text.resize(start + n * row_cells.longest() + detail::value_cells::slack);
                    char* at = text.data() + start;
                    for (unsigned long c = 0; c < n; ++c)
                        at = row_cells.put(row[c], at);
                    text.resize(static_cast<std::size_t>(at - text.data()));
                }
                else
                    for (unsigned long c = 0; c < n; ++c)
                        row_cells.put(row[c], text);
                text += '\n';
            }
        };
    });
    return out;
}

} // namespace phylokit
