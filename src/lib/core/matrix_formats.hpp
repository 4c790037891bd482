#pragma once

#include "printf_numbers.hpp"
#include "row_block_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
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

inline void append_value(std::string& text, std::uint32_t value, matrix_format)
{
    char digits[std::numeric_limits<std::uint32_t>::digits10 + 1];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

inline void append_value(std::string& text, double value, matrix_format format)
{
    char digits[fixed_text_size];
    text.append(digits, format == matrix_format::phylip
                            ? put_fixed(value, 6, digits)
                            : std::to_chars(digits, digits + sizeof digits, value).ptr);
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

// About the most characters of a value in either layout: a count's digits, or a distance in six
// decimals or as the shortest text of a double.
constexpr std::size_t value_bytes = 24;

} // namespace detail

// Writes the n by n matrix whose cell (i, j) is `cell(i, j)` (a std::uint32_t count or a
// double distance), with `names[i]` for record i, in PHYLIP's layout. The rows are formatted in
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
    write_row_blocks(out, n, 11 + n * (detail::value_bytes + 1), 0, [&] {
        return [&](unsigned long first, unsigned long end, std::string& block) {
            for (unsigned long i = first; i < end; ++i) {
                block += names[i];
                block.append(10 - names[i].size(), ' ');
                for (std::size_t j = 0; j < n; ++j) {
                    block += ' ';
                    detail::append_value(block, cell(i, j), matrix_format::phylip);
                }
                block += '\n';
            }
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
                    detail::append_value(block, cell(i, j), matrix_format::csv);
                }
                block += '\n';
            }
        };
    });
}

} // namespace phylokit
