#pragma once

#include "range_text.hpp"
#include "tMatrix.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <ios>
#include <iterator>
#include <locale>
#include <ostream>
#include <string>
#include <system_error>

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

// Whether the stream prints every whole value below a bound as its plain decimal digits, padded
// on the left with blanks: general notation, no forced point or sign, blanks as fill, not left
// adjusted, the classic locale (no digit grouping). Returns the bound, or 0 when it does not.
inline double plain_integer_bound(const std::ostream& out)
{
    const auto flags = out.flags();
    if ((flags & std::ios::floatfield) != std::ios::fmtflags() ||
        (flags & (std::ios::showpoint | std::ios::showpos)) ||
        (flags & std::ios::adjustfield) == std::ios::left || out.fill() != ' ' ||
        out.getloc() != std::locale::classic())
        return 0;
    const std::streamsize digits = std::min<std::streamsize>(out.precision(), 15);
    return digits < 1 ? 0 : std::pow(10.0, static_cast<double>(digits));
}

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
// Whole values that the stream would print as plain digits are formatted here, row by row, for
// speed; the text is the same as the stream's.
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

    const double plain_below = detail::plain_integer_bound(out);
    const unsigned long n = matrix.rows;
    out << n << '\n';
    std::string line;
    unsigned long r = 0;
    for (NameIterator name = first; name != last; ++name, ++r) {
        assert(r < n && "one name per matrix row");
        line.clear();
        const std::string text = printed_name(*name);
        if (text.size() < name_width)
            line.append(name_width - text.size(), ' ');
        line += text;
        const double* row = matrix.cells.data() + r * matrix.columns;
        for (unsigned long c = 0; c < n; ++c) {
            const double value = row[c];
            if (value >= 0 && value < plain_below && value == std::floor(value) &&
                !std::signbit(value)) {
                char digits[24];
                const char* digits_end = std::to_chars(digits, digits + sizeof digits,
                                                       static_cast<unsigned long long>(value))
                                             .ptr;
                const int length = static_cast<int>(digits_end - digits);
                line += ' ';
                if (length < value_width)
                    line.append(static_cast<std::size_t>(value_width - length), ' ');
                line.append(digits, static_cast<std::size_t>(length));
            }
            else {
                out.write(line.data(), static_cast<std::streamsize>(line.size()));
                line.clear();
                out << ' ' << std::setw(value_width) << value;
            }
        }
        line += '\n';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    return out;
}

} // namespace phylokit
