#pragma once

#include "ascii.hpp"
#include "matrix_memory.hpp"
#include "matrix_value.hpp"
#include "spirit_helper.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Distance matrices in the layouts of PHYLIP (dnadist writes them, neighbor and fitch read
// them), which the matrix reader tries on a text that does not fit its own layout:
//
//     5
//     Turkey
//     Salmo gair 0.381603
//     H. Sapiens 0.929779 0.731592
//     Chimp      1.578372 0.843131 -1.000000
//     Gorilla    5.597287 1.264066  2.166705  0.229819
//
// A line holding the count n, then n rows, each starting at the beginning of a line: its name
// and its values, which may go on over further lines that start with a blank (dnadist wraps
// rows of many values so). A row holds either n values (the square matrix), or only those below
// the diagonal (lower-triangular: the first row none, the last n - 1), or only those above it
// (upper-triangular: the first row n - 1, the last none); the triangular ones are mirrored and
// get 0 on the diagonal. The layout is told by how many values the rows hold. There are two
// taxa at least: the rows of one would hold no value in the triangular layouts.
//
// The name is the first 10 characters of its line, without the blanks that pad it, as PHYLIP
// takes it: it may hold blanks, and the first value may follow it without one
// ("Homo_sapie0.0472"). When the rows do not read so, the name is the first word of the line,
// of any length, as other programs write PHYLIP matrices. No word of a name may read as a
// number. Values are numbers as the matrix
// reader reads them. The line rules are those of the reader's own layout: every line ends with
// a line break (LF, CR or CR LF), and no line is empty or holds only blanks.

namespace detail {

// A matrix read in a layout of another program: its names and its cells, row by row.
struct named_cells {
    std::vector<std::string> names;
    std::vector<double> cells;
};

namespace phylip {

// A row as it stands in the text: its first line and the lines that continue it.
struct row_lines {
    const char* first;
    const char* first_end; // the first line's end, before its line break
    std::vector<std::pair<const char*, const char*>> more;
};

// The lines of [begin, end) after the count line, grouped into rows; false when a line is empty
// or blank, the last line has no line break, or the text starts with a continuation.
inline bool split_rows(const char* p, const char* end, std::vector<row_lines>& rows)
{
    while (p != end) {
        const char* line_end = p;
        while (line_end != end && *line_end != '\n' && *line_end != '\r')
            ++line_end;
        if (line_end == end)
            return false;
        const char* content_end = line_end;
        while (content_end != p && char_class::is_blank(content_end[-1]))
            --content_end;
        if (content_end == p)
            return false;
        if (char_class::is_blank(*p)) {
            if (rows.empty())
                return false;
            rows.back().more.emplace_back(p, line_end);
        }
        else {
            rows.push_back({p, line_end, {}});
        }
        p = line_end + (*line_end == '\r' && line_end + 1 != end && line_end[1] == '\n' ? 2 : 1);
    }
    return true;
}

// Appends the blank-separated values of [p, end) to `values`; false at a field that is no
// value.
inline bool append_values(const char* p, const char* end, std::vector<double>& values)
{
    for (;;) {
        while (p != end && char_class::is_blank(*p))
            ++p;
        if (p == end)
            return true;
        const char* field_end = p;
        while (field_end != end && !char_class::is_blank(*field_end))
            ++field_end;
        double value = 0;
        if (!matrix_value(p, field_end, value))
            return false;
        values.push_back(value);
        p = field_end;
    }
}

enum class layout { square, lower, upper };

// The layout whose rows hold the counts of values that `ends` marks (the end of each row's
// values in the list of all), if any.
inline bool layout_of(const std::vector<std::size_t>& ends, layout& found)
{
    const std::size_t n = ends.size();
    bool square = true, lower = true, upper = true;
    for (std::size_t i = 0, from = 0; i < n; from = ends[i++]) {
        const std::size_t count = ends[i] - from;
        square = square && count == n;
        lower = lower && count == i;
        upper = upper && count == n - 1 - i;
    }
    if (square)
        found = layout::square;
    else if (lower)
        found = layout::lower;
    else if (upper)
        found = layout::upper;
    return square || lower || upper;
}

// Whether [first, last) may be a name: no word of it reads as a value or as a damaged one, so
// that a row whose values the name field took, or whose value is damaged, is not taken for a
// row of fewer values.
inline bool plausible_name(const char* p, const char* last)
{
    for (;;) {
        while (p != last && char_class::is_blank(*p))
            ++p;
        if (p == last)
            return true;
        const char* word_end = p;
        while (word_end != last && !char_class::is_blank(*word_end))
            ++word_end;
        double ignored = 0;
        if (matrix_value(p, word_end, ignored) || damaged_value_stop(p, word_end))
            return false;
        p = word_end;
    }
}

// Reads the rows with names cut by `name_end`, which returns where a row's name field ends in
// its first line and its values start.
template <class NameEnd>
bool read_rows(const std::vector<row_lines>& rows, NameEnd name_end, named_cells& out)
{
    const std::size_t n = rows.size();
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<std::size_t> ends;
    for (const row_lines& row : rows) {
        const char* const cut = name_end(row);
        const char* name_last = cut;
        while (name_last != row.first && char_class::is_blank(name_last[-1]))
            --name_last;
        if (!plausible_name(row.first, name_last))
            return false;
        names.emplace_back(row.first, name_last);
        if (!append_values(cut, row.first_end, values))
            return false;
        for (const auto& line : row.more)
            if (!append_values(line.first, line.second, values))
                return false;
        if (values.size() > n * n)
            return false;
        ends.push_back(values.size());
    }
    layout found = layout::square;
    if (!layout_of(ends, found))
        return false;

    phylokit::refuse_oversized_matrix(n, sizeof(double), "taxa");
    if (found == layout::square) {
        out.cells = std::move(values);
    }
    else {
        out.cells.assign(n * n, 0.0);
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t from = found == layout::lower ? 0 : i + 1;
            const std::size_t to = found == layout::lower ? i : n;
            for (std::size_t j = from; j < to; ++j, ++k)
                out.cells[i * n + j] = out.cells[j * n + i] = values[k];
        }
    }
    out.names = std::move(names);
    return true;
}

} // namespace phylip

// Reads [begin, end) as a PHYLIP matrix; false, leaving `out` unspecified, when it is none.
inline bool read_phylip_matrix(const char* begin, const char* end, named_cells& out)
{
    using namespace phylip;
    const char* p = begin;
    while (p != end && char_class::is_blank(*p))
        ++p;
    long long count = 0;
    const char* digits = p;
    for (; p != end && ascii::is_digit(*p) && count <= 2147483647LL; ++p)
        count = count * 10 + (*p - '0');
    while (p != end && char_class::is_blank(*p))
        ++p;
    if (p == digits || count < 2 || count > 2147483647LL || p == end || (*p != '\n' && *p != '\r'))
        return false;
    p += *p == '\r' && p + 1 != end && p[1] == '\n' ? 2 : 1;

    std::vector<row_lines> rows;
    // A row takes at least two bytes, its name and a line break.
    if (static_cast<unsigned long long>(count) > static_cast<std::size_t>(end - p) / 2)
        return false;
    rows.reserve(static_cast<std::size_t>(count));
    if (!split_rows(p, end, rows) || rows.size() != static_cast<std::size_t>(count))
        return false;

    const auto ten_columns = [](const row_lines& row) {
        return row.first_end - row.first > 10 ? row.first + 10 : row.first_end;
    };
    const auto first_word = [](const row_lines& row) {
        const char* cut = row.first;
        while (cut != row.first_end && !char_class::is_blank(*cut))
            ++cut;
        return cut;
    };
    return read_rows(rows, ten_columns, out) || read_rows(rows, first_word, out);
}

} // namespace detail
