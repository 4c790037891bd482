#pragma once

#include "printf_numbers.hpp"
#include "row_block_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// The layouts a distance matrix is written in for other programs, beside the tools' own one
// (the count line, then per record its name and values, aligned):
//
// - PHYLIP's square layout, which neighbor, fitch and kitsch read: the count right-justified in
//   5 columns, then per record its name left-justified in a field of 10 characters and its
//   values, each after one blank, on one line. A name must have 1 to 10 characters and no blank,
//   as the field holds no more and PHYLIP takes blanks as part of the name.
// - CSV: a header row of an empty cell and the names, then per record its name and its values.
//   A name holding a comma, a double quote or a line break is quoted, its quotes doubled.
//
// Values are written as numbers that every locale and program reads alike: whole numbers as
// digits, other values as PHYLIP's programs write them (six decimals) in PHYLIP's layout and as
// the shortest text that reads back to the same double in CSV.
namespace phylokit {

enum class matrix_format { own, phylip, csv };

// The format named "helixor", "phylip" or "csv"; false for any other name.
inline bool matrix_format_named(const std::string& name, matrix_format& format)
{
    if (name == "helixor")
        format = matrix_format::own;
    else if (name == "phylip")
        format = matrix_format::phylip;
    else if (name == "csv")
        format = matrix_format::csv;
    else
        return false;
    return true;
}

// Throws std::runtime_error, naming the first name that PHYLIP's name field cannot hold and
// pointing to CSV, which holds any name.
inline void check_phylip_names(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        if (name.empty() || name.size() > 10 || name.find_first_of(" \t") != std::string::npos)
            throw std::runtime_error(
                "The name '" + name +
                "' does not fit PHYLIP's name field of 1 to 10 characters without blanks; "
                "use --format csv for such names");
}

namespace detail {

// The most characters of a value in CSV: a count's digits, or the shortest text of a double (a
// sign, 17 digits, the point and an exponent of up to "e-324").
constexpr std::size_t value_bytes = 24;

inline void append_value(std::string& text, std::uint32_t value)
{
    char digits[std::numeric_limits<std::uint32_t>::digits10 + 1];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

inline void append_value(std::string& text, double value)
{
    char digits[value_bytes];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

inline void append_csv_field(std::string& text, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        text += field;
        return;
    }
    text += '"';
    for (char c : field) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

inline void write_text(std::ostream& out, std::string& text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

// The most characters put_phylip_cell writes.
constexpr std::size_t phylip_cell_room = 1 + fixed_text_size;

// The cells of the counts below 1000, each a blank and the digits, its length in its last byte:
// copied whole, a cell takes no branch on its number of digits, which would guess wrong often in
// a matrix of small counts.
struct phylip_count_cells {
    static constexpr unsigned below = 1000;
    char cells[below][8] = {};

    constexpr phylip_count_cells()
    {
        for (unsigned v = 0; v < below; ++v) {
            const unsigned digits = v < 10 ? 1 : v < 100 ? 2 : 3;
            cells[v][0] = ' ';
            for (unsigned d = digits, rest = v; d > 0; --d, rest /= 10)
                cells[v][d] = static_cast<char>('0' + rest % 10);
            cells[v][7] = static_cast<char>(1 + digits);
        }
    }
};
inline constexpr phylip_count_cells phylip_counts{};

// Writes a cell of PHYLIP's layout at `to`, a blank and the value (a count's digits or a
// distance in six decimals), and returns its end; [to, to + phylip_cell_room) must be free.
template <class Value> char* put_phylip_cell(Value value, char* to)
{
    static_assert(std::is_unsigned_v<Value> || std::is_floating_point_v<Value>,
                  "a count or a distance");
    if constexpr (std::is_unsigned_v<Value>) {
        if (value < phylip_count_cells::below) {
            const char* cell = phylip_counts.cells[value];
            std::memcpy(to, cell, 8);
            return to + cell[7];
        }
        *to++ = ' ';
        return std::to_chars(to, to + std::numeric_limits<Value>::digits10 + 2, value).ptr;
    }
    else {
        *to++ = ' ';
        return put_fixed(value, 6, to);
    }
}

// The cells of rows first ... end - 1 of an n by n matrix, row by row, into `values`, a few
// hundred columns at a time for all the rows: a triangle of counts holds the cells left of its
// diagonal each in another of its rows, and a piece of such a row, read once, then serves every
// row of the block, where row by row it would be read from memory again for each.
template <class Cell, class Value>
void gather_rows(const Cell& cell, unsigned long first, unsigned long end, std::size_t n,
                 std::vector<Value>& values)
{
    constexpr std::size_t columns = 256;
    values.resize(static_cast<std::size_t>(end - first) * n);
    for (std::size_t column = 0; column < n; column += columns) {
        const std::size_t last = std::min(n, column + columns);
        for (unsigned long i = first; i < end; ++i) {
            Value* row = values.data() + (i - first) * n;
            for (std::size_t j = column; j < last; ++j)
                row[j] = cell(i, j);
        }
    }
}

} // namespace detail

// Writes the n by n matrix whose cell (i, j) is `cell(i, j)` (an unsigned count or a double
// distance), with `names[i]` for record i, in PHYLIP's layout. The rows are formatted in
// blocks on all cores and written in order (write_row_blocks), so `cell` is called from several
// threads at once and no whole text is made. Throws std::runtime_error before writing anything
// when a name does not fit the layout (check_phylip_names). A stream error stops the writing and
// stays in the stream's state.
template <class Cell>
void write_phylip_matrix(std::ostream& out, const std::vector<std::string>& names, Cell cell)
{
    check_phylip_names(names);
    const std::size_t n = names.size();
    const std::string count = std::to_string(n);
    std::string text(count.size() < 5 ? 5 - count.size() : 0, ' ');
    text += count;
    text += '\n';
    detail::write_text(out, text);
    using cell_value = std::decay_t<decltype(cell(0, 0))>;
    // About the characters of a row, with a blank and one or two digits a count, or a distance
    // below 10. Blocks of this many rows gather the cells left of the diagonal of a triangle
    // from a piece of each of its rows: the more rows a block has, the more of each piece read
    // is used.
    const std::size_t row_bytes = 11 + n * (std::is_integral_v<cell_value> ? 3 : 9);
    write_row_blocks(out, n, row_bytes, 0, [&] {
        return [&, values = std::vector<cell_value>()](unsigned long first, unsigned long end,
                                                       std::string& block) mutable {
            detail::gather_rows(cell, first, end, n, values);
            // Room for rows of the usual length; a longer one makes more.
            std::size_t used = block.size();
            block.resize(used + (end - first) * row_bytes + detail::phylip_cell_room);
            char* at = block.data() + used;
            const auto make_room = [&](std::size_t bytes) {
                if (static_cast<std::size_t>(block.data() + block.size() - at) >= bytes)
                    return;
                used = static_cast<std::size_t>(at - block.data());
                block.resize(std::max(2 * block.size(), used + bytes));
                at = block.data() + used;
            };
            for (unsigned long i = first; i < end; ++i) {
                make_room(11);
                at = std::copy(names[i].begin(), names[i].end(), at);
                const std::size_t blanks = 10 - names[i].size();
                std::memset(at, ' ', blanks);
                at += blanks;
                const cell_value* row = values.data() + (i - first) * n;
                for (std::size_t j = 0; j < n; ++j) {
                    make_room(detail::phylip_cell_room + 1);
                    at = detail::put_phylip_cell(row[j], at);
                }
                *at++ = '\n';
            }
            block.resize(static_cast<std::size_t>(at - block.data()));
        };
    });
}

// The same matrix as CSV, in the same way; any name is written.
template <class Cell>
void write_csv_matrix(std::ostream& out, const std::vector<std::string>& names, Cell cell)
{
    const std::size_t n = names.size();
    std::string text;
    std::size_t longest_name = 0;
    for (const std::string& name : names) {
        text += ',';
        detail::append_csv_field(text, name);
        longest_name = std::max(longest_name, name.size());
    }
    text += '\n';
    detail::write_text(out, text);
    write_row_blocks(out, n, longest_name + 2 + n * (detail::value_bytes + 1), 0, [&] {
        return [&](unsigned long first, unsigned long end, std::string& block) {
            for (unsigned long i = first; i < end; ++i) {
                detail::append_csv_field(block, names[i]);
                for (std::size_t j = 0; j < n; ++j) {
                    block += ',';
                    detail::append_value(block, cell(i, j));
                }
                block += '\n';
            }
        };
    });
}

} // namespace phylokit
