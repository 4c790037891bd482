#pragma once

#include "ascii.hpp"
#include "matrix_value.hpp"
#include "phylip_matrix.hpp"
#include "spirit_helper.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Distance matrices as EMBOSS distmat writes them, which the matrix reader tries on a text that
// is in neither its own layout nor PHYLIP's:
//
//     Distance Matrix
//     ---------------
//
//     Using the Kimura correction method
//     ...
//
//         1       2       3
//       0.00   10.73   17.04       Taxon_00 1
//              0.00   19.04        Taxon_01 2
//                      0.00        Taxon_02 3
//
// The first line is "Distance Matrix"; the first line after it that holds only the numbers 1,
// 2, ... n (two at least) gives the count. Then n rows, each the upper triangle's values from
// the diagonal on (n - i in row i, counted from 0), the name and the row's number; blank or
// empty lines may follow. The triangle is mirrored. Values are taken as distmat writes them,
// which is in substitutions per 100 sites: the tree has their scale. A name is one word.

namespace detail {

namespace distmat {

// The blank-separated fields of [p, end).
inline std::vector<std::pair<const char*, const char*>> fields(const char* p, const char* end)
{
    std::vector<std::pair<const char*, const char*>> found;
    for (;;) {
        while (p != end && char_class::is_blank(*p))
            ++p;
        if (p == end)
            return found;
        const char* field_end = p;
        while (field_end != end && !char_class::is_blank(*field_end))
            ++field_end;
        found.emplace_back(p, field_end);
        p = field_end;
    }
}

inline bool is_number(const std::pair<const char*, const char*>& field, std::size_t number)
{
    return std::string(field.first, field.second) == std::to_string(number);
}

} // namespace distmat

// Reads [begin, end) as distmat's matrix; false, leaving `out` unspecified, when it is none.
inline bool read_distmat_matrix(const char* begin, const char* end, named_cells& out)
{
    using distmat::fields;
    // The lines, each without its line break; every line ends with one.
    std::vector<std::pair<const char*, const char*>> lines;
    for (const char* p = begin; p != end;) {
        const char* line_end = p;
        while (line_end != end && *line_end != '\n' && *line_end != '\r')
            ++line_end;
        if (line_end == end)
            return false;
        lines.emplace_back(p, line_end);
        p = line_end + (*line_end == '\r' && line_end + 1 != end && line_end[1] == '\n' ? 2 : 1);
    }
    const auto title =
        lines.empty() ? decltype(fields(begin, end))() : fields(lines[0].first, lines[0].second);
    if (title.size() != 2 || std::string(title[0].first, title[0].second) != "Distance" ||
        std::string(title[1].first, title[1].second) != "Matrix")
        return false;

    std::size_t at = 1;
    std::size_t n = 0;
    for (; at < lines.size() && n == 0; ++at) {
        const auto numbers = fields(lines[at].first, lines[at].second);
        std::size_t k = 0;
        while (k < numbers.size() && distmat::is_number(numbers[k], k + 1))
            ++k;
        if (k >= 2 && k == numbers.size())
            n = k;
    }
    if (n == 0 || lines.size() - at < n)
        return false;

    phylokit::refuse_oversized_matrix(n, sizeof(double), "taxa");
    std::vector<std::string> names;
    std::vector<double> cells(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i, ++at) {
        const auto row = fields(lines[at].first, lines[at].second);
        if (row.size() != n - i + 2 || !distmat::is_number(row.back(), i + 1))
            return false;
        const auto& name = row[row.size() - 2];
        if (!phylip::plausible_name(name.first, name.second))
            return false;
        names.emplace_back(name.first, name.second);
        for (std::size_t k = 0; k < n - i; ++k) {
            double value = 0;
            if (!matrix_value(row[k].first, row[k].second, value))
                return false;
            cells[i * n + i + k] = cells[(i + k) * n + i] = value;
        }
    }
    for (; at < lines.size(); ++at)
        if (!fields(lines[at].first, lines[at].second).empty())
            return false;
    out.names = std::move(names);
    out.cells = std::move(cells);
    return true;
}

} // namespace detail
