#pragma once

#include "ascii.hpp"
#include "distmat_matrix.hpp"
#include "mapped_text.hpp"
#include "matrix_memory.hpp"
#include "matrix_value.hpp"
#include "phylip_matrix.hpp"
#include "spirit_helper.hpp"
#include "tMatrix.hpp"
#include "text_error.hpp"
#include "text_stepping.hpp"

#include <algorithm>
#include <boost/spirit/include/classic_core.hpp>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Reads a square matrix of distances between named taxa, as the pairSens tool and the distance
// subcommand print it: a line holding the count n, then one line per taxon with its name and n
// values.
//
//     3
//     A 0 1 2
//     B 1 0 3
//     C 2 3 0
//
// Blanks are spaces and tabs; a line break is LF, CR or CR LF, and every line, the last one
// included, ends with one; no line may be empty. A value is a number: an optional sign, digits,
// an optional fraction (a point and digits) and an optional exponent ("e" or "E", an optional
// sign and digits), such as 11, -2 and 1.07326e-01. A whole number (without fraction or
// exponent) must fit in 32 bits, any other must lie within 1e38 in magnitude (BIONJ works in
// single precision, see largest_matrix_value) and not so close to 0 that only 0 would stand
// for it. The diagonal need not be 0 and
// the matrix need not be symmetric.
//
// A row's values are its last n blank-separated fields, and its name is everything before them
// but the blanks around it, so a name may hold any byte but a line break: hyphens, "=", words
// of digits only (a row "x -1 0 1 2" of a 3 by 3 matrix is named "x -1"), bytes above 127, and
// blanks inside, kept as they stand. A name may be empty. A row whose last fields are fewer
// than n numbers takes the numbers it has as its values and the rest as its name, and fails the
// column check; but when the field before those numbers starts as a number that is cut off by
// a character other than a letter or "_" (12-250, 0.5.1), or is a number too large (a whole
// number beyond 32 bits, any other beyond 1e38 or so small it would be 0), it is taken for a
// damaged value and reading stops there with the syntax error; for a number out of range, the
// message ends in a line saying so.
//
// A text that does not fit this layout is read as a PHYLIP matrix (phylip_matrix.hpp: rows
// wrapped over lines, lower- or upper-triangular, names in a field of 10 characters), or as
// EMBOSS distmat writes it (distmat_matrix.hpp); the messages below are those of this layout,
// given when the text fits none.
//
// Fills `matrix` (n by n) and `names` (n entries) only when the whole file is valid; after a
// failure both are left as they were. Throws std::runtime_error with one of these messages:
// - a text that does not fit the format: the syntax-error message with line, column (tab stops
//   every 4), the at most 20 bytes before the stop and a dash line pointing at it. The stop is
//   where the header or the first row stops making sense, or the start of a later row that
//   does not fit;
// - "Invalid number of rows" when the rows are not n (a negative n never fits);
// - "invalid number of columns" when a row does not hold n values;
// - a path that is not a readable regular file, or a matrix larger than half of the
//   physical memory (see phylokit::refuse_oversized_matrix).
// The count reserves room for the values only when the file is long enough to hold them (every
// value takes two bytes at least, a digit and a blank or a line break), so a huge count in a
// small file cannot exhaust memory.
inline void parse_distance_matrix(const std::string& path, tMatrix<double>& matrix,
                                  std::vector<std::string>& names);

namespace detail {

// What the grammar collects: the count, and per row its name and how many values it holds.
struct collected_rows {
    long long count = 0;
    std::vector<std::string> names;
    std::vector<std::size_t> row_ends; // end of each row's values in `values`
    std::vector<double> values;
    std::string current_name;
    // Why the last row tried holds a damaged value, when it is a number out of range.
    std::string problem;

    // Takes the count from the header of a text of `text_size` bytes; room for the rows is made
    // at once when the text can hold them, so that the values are neither moved nor grown.
    void expect(long long n, std::size_t text_size)
    {
        count = n;
        if (n <= 0 ||
            static_cast<unsigned long long>(n) > text_size / 2 / static_cast<unsigned long long>(n))
            return;
        const auto rows = static_cast<std::size_t>(n);
        names.reserve(rows);
        row_ends.reserve(rows);
        values.reserve(rows * rows);
    }
};

// The first line break (LF or CR) in [first, last), or `last`: rows are long, so the library's
// search, which takes many bytes a step, looks for each of the two.
inline const char* first_line_break(const char* first, const char* last)
{
    const void* lf = std::memchr(first, '\n', static_cast<std::size_t>(last - first));
    const char* end = lf ? static_cast<const char*>(lf) : last;
    const void* cr = std::memchr(first, '\r', static_cast<std::size_t>(end - first));
    return cr ? static_cast<const char*>(cr) : end;
}

// One data row from its first non-blank character up to its line break: the name, then n
// values, where n is the count read before (at least one value, whatever the count). A name may
// end in words that look like numbers, so the row cannot be told from the left: the line is
// scanned to its break once and the values are taken from its end, n fields at most. On a row
// that does not fit, the scanner is left where the row stops making sense (see
// parse_distance_matrix) and nothing matches.
struct matrix_row_parser : public boost::spirit::classic::parser<matrix_row_parser> {
    using self_t = matrix_row_parser;
    template <class Scanner> struct result {
        using type =
            typename boost::spirit::classic::match_result<Scanner,
                                                          boost::spirit::classic::nil_t>::type;
    };

    explicit matrix_row_parser(collected_rows& r) : rows(&r) {}

    template <class Scanner>
    typename boost::spirit::classic::parser_result<self_t, Scanner>::type
    parse(const Scanner& scan) const
    {
        using char_class::is_blank;
        rows->problem.clear();
        const char* const start = scan.first;
        const char* const line_end = first_line_break(start, scan.last);
        const char* field_end = line_end;
        while (field_end != start && is_blank(field_end[-1]))
            --field_end;
        if (field_end == start)
            return scan.no_match();

        // The values go straight to the end of the others, last one first, and are turned round
        // once the row has been read.
        std::vector<double>& values = rows->values;
        const std::size_t row_start = values.size();
        const std::size_t wanted = rows->count > 0 ? static_cast<std::size_t>(rows->count) : 1;
        // The name ends where the values begin, less the blanks between them.
        const char* name_end = field_end;
        while (values.size() - row_start < wanted && name_end != start) {
            const char* field_start = name_end;
            while (field_start != start && !is_blank(field_start[-1]))
                --field_start;
            double value = 0;
            if (!matrix_value(field_start, name_end, value)) {
                if (const char* stop = damaged_value_stop(field_start, name_end)) {
                    values.resize(row_start);
                    rows->problem = value_problem(field_start, number_end(field_start, name_end));
                    scan.first = stop;
                    return scan.no_match();
                }
                break;
            }
            values.push_back(value);
            name_end = field_start;
            while (name_end != start && is_blank(name_end[-1]))
                --name_end;
        }
        if (values.size() == row_start) {
            // A row without any value: it stops making sense where one was due.
            scan.first = line_end;
            return scan.no_match();
        }

        rows->current_name.assign(start, name_end);
        std::reverse(values.begin() + static_cast<std::ptrdiff_t>(row_start), values.end());
        scan.first = line_end;
        return scan.create_match(static_cast<std::size_t>(line_end - start),
                                 boost::spirit::classic::nil_t(), start, line_end);
    }

    collected_rows* rows;
};

// The matrix format has a line-break rule of its own: "\r\n" is one break, but "\n\r" is two.
inline std::string syntax_error(const std::string& path, const char* begin, const char* stop)
{
    unsigned long line = 1, column = 1;
    for (const char* p = begin; p != stop; ++p) {
        if (*p == '\r') {
            if (p + 1 != stop && p[1] == '\n')
                ++p;
            ++line;
            column = 1;
        }
        else if (*p == '\n') {
            ++line;
            column = 1;
        }
        else if (*p == '\t') {
            column += text_stepping::tab_width - (column - 1) % text_stepping::tab_width;
        }
        else {
            ++column;
        }
    }
    const char* from = stop - begin > 20 ? stop - 20 : begin;
    std::string excerpt(from, stop);
    return "Could not read the matrix file '" + path + "'. Syntax error happend in line " +
           std::to_string(line) + " column " + std::to_string(column) + " :\n" + excerpt + "\n" +
           std::string(excerpt.size(), '-') + "^\n";
}

// Matches the whole text; returns where matching stopped and whether the text fitted.
inline bool match(const char* begin, const char* end, collected_rows& rows, const char*& stop)
{
    namespace sp = boost::spirit::classic;
    using rule = sp::rule<sp::scanner<const char*>>;

    const auto on_count = [&rows, size = static_cast<std::size_t>(end - begin)](int n) {
        rows.expect(n, size);
    };
    const auto on_row = [&rows](const char*, const char*) {
        rows.names.push_back(std::move(rows.current_name));
        rows.row_ends.push_back(rows.values.size());
    };

    const sp::int_parser<int> int32_p;
    rule blank = sp::ch_p(' ') | sp::ch_p('\t');
    rule line_break = sp::str_p("\r\n") | sp::ch_p('\n') | sp::ch_p('\r');
    rule row = (*blank >> matrix_row_parser(rows) >> line_break >> *blank)[on_row];
    rule header = *blank >> int32_p[on_count] >> *blank >> line_break;
    rule whole = header >> +row >> sp::end_p;

    sp::parse_info<const char*> info = sp::parse(begin, end, whole);
    stop = info.stop;
    return info.full;
}

} // namespace detail

namespace detail {

// Why the text does not fit the reader's own layout, or "" when it fits; then `rows` holds it.
inline std::string own_layout_failure(const std::string& path, const mapped_text& text,
                                      collected_rows& rows)
{
    const char* stop = text.begin();
    if (!match(text.begin(), text.end(), rows, stop)) {
        // A count out of range stops the header where it starts.
        const char* count_end = number_end(stop, text.end());
        if (rows.names.empty() && rows.problem.empty() && count_end != stop &&
            std::all_of(text.begin(), stop, char_class::is_blank))
            rows.problem = value_problem(stop, count_end);
        return syntax_error(path, text.begin(), stop) + rows.problem;
    }
    if (rows.count < 0 || rows.names.size() != static_cast<unsigned long long>(rows.count))
        return "Invalid number of rows";
    const std::size_t n = rows.names.size();
    for (std::size_t i = 0, from = 0; i < n; from = rows.row_ends[i++]) {
        if (rows.row_ends[i] - from != n)
            return "invalid number of columns";
    }
    return "";
}

} // namespace detail

inline void parse_distance_matrix(const std::string& path, tMatrix<double>& matrix,
                                  std::vector<std::string>& names)
{
    using namespace detail;

    collected_rows rows;
    named_cells other;
    {
        // Only a regular file is mapped; a FIFO or a device would block or fail oddly.
        std::unique_ptr<const mapped_text> text;
        try {
            text = std::make_unique<const mapped_text>(path);
        }
        catch (const std::runtime_error&) {
            throw text_error("Could not open the matrix file '" + path + "'");
        }
        // A text that is not in the own layout may be in one of PHYLIP's or in distmat's; when
        // it is in none, the message says why it is not in the own layout, which is the one
        // users write by hand.
        const std::string failure = own_layout_failure(path, *text, rows);
        if (!failure.empty()) {
            if (!read_phylip_matrix(text->begin(), text->end(), other) &&
                !read_distmat_matrix(text->begin(), text->end(), other))
                throw text_error(failure);
            matrix.rows = other.names.size();
            matrix.columns = other.names.size();
            matrix.cells = std::move(other.cells);
            names = std::move(other.names);
            return;
        }
    }

    const std::size_t n = rows.names.size();
    phylokit::refuse_oversized_matrix(n, sizeof(double), "taxa");
    // The values are the cells, row by row: they become the matrix as they stand.
    matrix.rows = n;
    matrix.columns = n;
    matrix.cells = std::move(rows.values);
    names = std::move(rows.names);
}
