// The distance-matrix reader against a small hand-written matcher of the same format, which
// also tells where matching stops: on success the matrix and names must be what the text says;
// on failure the message must be the one for the matcher's verdict, and for a syntax error its
// line, column, excerpt and dash line must agree with a recount from the stop, and a number out
// of range there must add the line naming the bound it breaks. A text that the matcher rejects
// must be read as PHYLIP's layouts or distmat's say, when it is in one of them. The plain reading
// into BIONJ's tables must agree with the reader wherever it takes a text.

#include "bionj_clean.hpp"
#include "fuzz_input.hpp"
#include "newick_writer.hpp"
#include "parse_distance_matrix.hpp"
#include "read_bionj_tables.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct reference_result {
    bool full = false;
    size_t stop = 0;
    long long count = 0;
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    // The line that ends a syntax error at a number out of range, saying which bound it breaks.
    std::string problem;
};

class reference_matcher {
  public:
    explicit reference_matcher(const std::string& text) : t_(text) {}

    reference_result run()
    {
        reference_result r;
        size_t p = 0;
        if (!header(p, r.count, r.problem)) {
            r.stop = p;
            return r;
        }
        std::string name;
        std::vector<double> values;
        if (!row(p, r.count, name, values, r.problem)) {
            r.stop = p;
            return r;
        }
        r.names.push_back(name);
        r.rows.push_back(values);
        for (;;) {
            size_t q = p;
            if (!row(q, r.count, name, values, r.problem))
                break;
            p = q;
            r.names.push_back(name);
            r.rows.push_back(values);
        }
        r.stop = p;
        r.full = p == t_.size();
        return r;
    }

    // PHYLIP's layouts, tried on a text that is not in the own one: true, with the names and
    // the n by n cells, when the text is in one of them.
    bool phylip(std::vector<std::string>& names, std::vector<double>& cells) const
    {
        size_t p = 0;
        blanks(p);
        const size_t digits = p;
        long long n = 0;
        while (digit(p) && n <= 2147483647LL)
            n = n * 10 + (t_[p++] - '0');
        if (p == digits || n < 2 || n > 2147483647LL)
            return false;
        blanks(p);
        if (!line_break(p))
            return false;
        // Each row as its lines: the first, then those that start with a blank.
        std::vector<std::vector<std::pair<size_t, size_t>>> rows;
        while (p < t_.size()) {
            size_t e = p;
            while (e < t_.size() && t_[e] != '\n' && t_[e] != '\r')
                ++e;
            if (e == t_.size() || fields(p, e).empty())
                return false;
            if (blank(p)) {
                if (rows.empty())
                    return false;
                rows.back().emplace_back(p, e);
            }
            else {
                rows.push_back({{p, e}});
            }
            if (rows.size() > static_cast<size_t>(n))
                return false;
            p = e;
            line_break(p);
        }
        const size_t count = static_cast<size_t>(n);
        if (rows.size() != count)
            return false;
        for (int rule = 0; rule < 2; ++rule) {
            names.clear();
            std::vector<std::vector<double>> values;
            bool readable = true;
            for (const auto& row : rows) {
                const size_t from = row[0].first, to = row[0].second;
                size_t cut = std::min(from + 10, to);
                if (rule == 1)
                    for (cut = from; cut < to && !blank(cut);)
                        ++cut;
                size_t name_end = cut;
                while (name_end > from && blank(name_end - 1))
                    --name_end;
                for (const auto& word : fields(from, name_end)) {
                    double ignored = 0;
                    if (whole_value(word.first, word.second, ignored) ||
                        damaged(word.first, word.second) != std::string::npos)
                        readable = false;
                }
                names.push_back(t_.substr(from, name_end - from));
                values.emplace_back();
                const auto take = [&](size_t a, size_t b) {
                    for (const auto& field : fields(a, b)) {
                        double v = 0;
                        if (whole_value(field.first, field.second, v))
                            values.back().push_back(v);
                        else
                            readable = false;
                    }
                };
                take(cut, to);
                for (size_t k = 1; k < row.size(); ++k)
                    take(row[k].first, row[k].second);
            }
            if (!readable)
                continue;
            bool square = true, lower = true, upper = true;
            for (size_t i = 0; i < count; ++i) {
                square = square && values[i].size() == count;
                lower = lower && values[i].size() == i;
                upper = upper && values[i].size() == count - 1 - i;
            }
            if (!square && !lower && !upper)
                continue;
            cells.assign(count * count, 0.0);
            for (size_t i = 0; i < count; ++i)
                for (size_t j = 0; j < count; ++j) {
                    if (square)
                        cells[i * count + j] = values[i][j];
                    else if (lower && j < i)
                        cells[i * count + j] = cells[j * count + i] = values[i][j];
                    else if (upper && j > i)
                        cells[i * count + j] = cells[j * count + i] = values[i][j - i - 1];
                }
            return true;
        }
        return false;
    }

    // EMBOSS distmat's layout: true, with the names and the n by n cells, when the text is in
    // it.
    bool distmat(std::vector<std::string>& names, std::vector<double>& cells) const
    {
        std::vector<std::pair<size_t, size_t>> lines;
        for (size_t p = 0; p < t_.size();) {
            size_t e = p;
            while (e < t_.size() && t_[e] != '\n' && t_[e] != '\r')
                ++e;
            if (e == t_.size())
                return false;
            lines.emplace_back(p, e);
            p = e;
            line_break(p);
        }
        const auto text_of = [this](std::pair<size_t, size_t> f) {
            return t_.substr(f.first, f.second - f.first);
        };
        if (lines.empty())
            return false;
        const auto title = fields(lines[0].first, lines[0].second);
        if (title.size() != 2 || text_of(title[0]) != "Distance" || text_of(title[1]) != "Matrix")
            return false;
        size_t at = 1, n = 0;
        for (; at < lines.size() && n == 0; ++at) {
            const auto numbers = fields(lines[at].first, lines[at].second);
            bool counting = numbers.size() >= 2;
            for (size_t k = 0; k < numbers.size(); ++k)
                counting = counting && text_of(numbers[k]) == std::to_string(k + 1);
            if (counting)
                n = numbers.size();
        }
        if (n == 0 || lines.size() - at < n)
            return false;
        names.clear();
        cells.assign(n * n, 0.0);
        for (size_t i = 0; i < n; ++i, ++at) {
            const auto row = fields(lines[at].first, lines[at].second);
            if (row.size() != n - i + 2 || text_of(row.back()) != std::to_string(i + 1))
                return false;
            const auto name = row[row.size() - 2];
            double v = 0;
            if (whole_value(name.first, name.second, v) ||
                damaged(name.first, name.second) != std::string::npos)
                return false;
            names.push_back(text_of(name));
            for (size_t k = 0; k < n - i; ++k) {
                if (!whole_value(row[k].first, row[k].second, v))
                    return false;
                cells[i * n + i + k] = cells[(i + k) * n + i] = v;
            }
        }
        for (; at < lines.size(); ++at)
            if (!fields(lines[at].first, lines[at].second).empty())
                return false;
        return true;
    }

  private:
    bool at(size_t p, char c) const { return p < t_.size() && t_[p] == c; }
    bool blank(size_t p) const { return at(p, ' ') || at(p, '\t'); }
    bool digit(size_t p) const { return p < t_.size() && t_[p] >= '0' && t_[p] <= '9'; }
    bool letter(size_t p) const
    {
        return p < t_.size() && ((t_[p] >= 'a' && t_[p] <= 'z') || (t_[p] >= 'A' && t_[p] <= 'Z'));
    }
    void blanks(size_t& p) const
    {
        while (blank(p))
            ++p;
    }
    bool line_break(size_t& p) const
    {
        if (at(p, '\r') && at(p + 1, '\n'))
            p += 2;
        else if (at(p, '\n') || at(p, '\r'))
            ++p;
        else
            return false;
        return true;
    }
    // A signed 32-bit integer; gives back everything on failure.
    bool integer(size_t& p, long long& value) const
    {
        size_t q = p;
        bool negative = false;
        if (at(q, '+') || at(q, '-'))
            negative = t_[q++] == '-';
        if (!digit(q))
            return false;
        long long v = 0;
        for (; digit(q); ++q) {
            v = v * 10 + (t_[q] - '0');
            if (v > (negative ? 2147483648LL : 2147483647LL))
                return false;
        }
        value = negative ? -v : v;
        p = q;
        return true;
    }
    // The fields of [from, to), blank-separated: (start, end) of each.
    std::vector<std::pair<size_t, size_t>> fields(size_t from, size_t to) const
    {
        std::vector<std::pair<size_t, size_t>> found;
        for (size_t p = from; p < to;) {
            if (blank(p)) {
                ++p;
                continue;
            }
            size_t e = p;
            while (e < to && !blank(e))
                ++e;
            found.emplace_back(p, e);
            p = e;
        }
        return found;
    }
    // The end of the number at p: sign, digits, then a fraction and an exponent when whole;
    // p itself without digits. `whole` is false once a fraction or an exponent was taken.
    size_t number(size_t p, size_t last, bool& whole) const
    {
        whole = true;
        size_t q = p;
        if (q < last && (at(q, '+') || at(q, '-')))
            ++q;
        if (q >= last || !digit(q))
            return p;
        while (q < last && digit(q))
            ++q;
        if (q + 1 < last && at(q, '.') && digit(q + 1)) {
            q += 2;
            while (q < last && digit(q))
                ++q;
            whole = false;
        }
        if (q < last && (at(q, 'e') || at(q, 'E'))) {
            size_t e = q + 1;
            if (e < last && (at(e, '+') || at(e, '-')))
                ++e;
            if (e < last && digit(e)) {
                while (e < last && digit(e))
                    ++e;
                q = e;
                whole = false;
            }
        }
        return q;
    }
    // A whole field that is a value: a 32-bit integer, or a real number within 1e38 in
    // magnitude that a double holds as other than 0 (unless it is 0).
    bool whole_value(size_t first, size_t last, double& value) const
    {
        bool whole = true;
        if (first == last || number(first, last, whole) != last)
            return false;
        if (whole) {
            long long v = 0;
            size_t q = first;
            if (!integer(q, v) || q != last)
                return false;
            value = static_cast<double>(v);
            return true;
        }
        const std::string digits = t_.substr(first, last - first);
        errno = 0;
        const double v = std::strtod(digits.c_str(), nullptr);
        if (std::isinf(v) || std::fabs(v) > 1e38 || (errno == ERANGE && v == 0))
            return false;
        value = v;
        return true;
    }
    // For the number at the start of [first, last) when it is out of range, the line that says
    // which bound it breaks; "" for a value or for no number.
    std::string range_problem(size_t first, size_t last) const
    {
        bool whole = true;
        const size_t end = number(first, last, whole);
        if (end == first)
            return "";
        const std::string digits = t_.substr(first, end - first);
        if (whole) {
            size_t q = first;
            long long ignored = 0;
            if (integer(q, ignored) && q == end)
                return "";
            return "The value " + digits +
                   " is a whole number beyond 32 bits (from -2147483648 to 2147483647).\n";
        }
        errno = 0;
        const double v = std::strtod(digits.c_str(), nullptr);
        if (std::isinf(v) || std::fabs(v) > 1e38)
            return "The value " + digits +
                   " is beyond 1e38 in magnitude, the most BIONJ can work with in single "
                   "precision.\n";
        if (errno == ERANGE && v == 0)
            return "The value " + digits + " is so close to 0 that it would be read as 0.\n";
        return "";
    }
    // Where a field that is no value fails as a damaged value, or npos for a name word.
    size_t damaged(size_t first, size_t last) const
    {
        bool whole = true;
        const size_t end = number(first, last, whole);
        if (end == first)
            return std::string::npos;
        double ignored = 0;
        if (end == last || !whole_value(first, end, ignored))
            return first;
        return letter(end) || at(end, '_') ? std::string::npos : end;
    }
    bool header(size_t& p, long long& count, std::string& problem) const
    {
        blanks(p);
        if (!integer(p, count)) {
            problem = range_problem(p, t_.size());
            return false;
        }
        blanks(p);
        return line_break(p);
    }
    // A row: blanks, then fields up to the line break, of which the last n (at least one) are
    // the values and the text before them, less its outer blanks, the name; fewer numbers
    // than that are the values when the field before them is a name word. `problem` says why
    // a damaged value that stops the row is out of range, if it is.
    bool row(size_t& p, long long count, std::string& name, std::vector<double>& values,
             std::string& problem) const
    {
        values.clear();
        problem.clear();
        blanks(p);
        size_t line_end = p;
        while (line_end < t_.size() && t_[line_end] != '\n' && t_[line_end] != '\r')
            ++line_end;
        const auto row_fields = fields(p, line_end);
        if (row_fields.empty())
            return false;
        const size_t wanted = count > 0 ? static_cast<size_t>(count) : 1;
        size_t taken = 0;
        while (taken < wanted && taken < row_fields.size()) {
            const auto& f = row_fields[row_fields.size() - 1 - taken];
            double v = 0;
            if (!whole_value(f.first, f.second, v)) {
                const size_t stop = damaged(f.first, f.second);
                if (stop != std::string::npos) {
                    problem = range_problem(f.first, f.second);
                    p = stop;
                    return false;
                }
                break;
            }
            values.insert(values.begin(), v);
            ++taken;
        }
        if (taken == 0) {
            p = line_end;
            return false;
        }
        const size_t name_fields = row_fields.size() - taken;
        name =
            name_fields == 0 ? std::string() : t_.substr(p, row_fields[name_fields - 1].second - p);
        p = line_end;
        if (!line_break(p))
            return false;
        blanks(p);
        return true;
    }

    const std::string& t_;
};

// Line and column of the byte at `stop`: LF, CR and CR LF end a line; tabs stop every 4.
std::string expected_syntax_error(const std::string& path, const std::string& text, size_t stop)
{
    unsigned long line = 1, column = 1;
    for (size_t p = 0; p < stop;) {
        if (text[p] == '\r' && p + 1 < stop && text[p + 1] == '\n') {
            p += 2;
            ++line;
            column = 1;
            continue;
        }
        if (text[p] == '\n' || text[p] == '\r') {
            ++line;
            column = 1;
        }
        else if (text[p] == '\t')
            column = (column - 1) / 4 * 4 + 5;
        else
            ++column;
        ++p;
    }
    const size_t from = stop > 20 ? stop - 20 : 0;
    const std::string excerpt = text.substr(from, stop - from);
    return "Could not read the matrix file '" + path + "'. Syntax error happend in line " +
           std::to_string(line) + " column " + std::to_string(column) + " :\n" + excerpt + "\n" +
           std::string(excerpt.size(), '-') + "^\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string& path = file.write(data, size);

    const reference_result expected = reference_matcher(text).run();

    // Results from an earlier use, which a failure must leave alone.
    tMatrix<double> matrix(1, 1);
    matrix.cells[0] = 42;
    std::vector<std::string> names{"earlier"};
    std::string message;
    bool success = true;
    try {
        parse_distance_matrix(path, matrix, names);
    }
    catch (const std::runtime_error& e) {
        success = false;
        message = full_message(e);
    }

    std::vector<std::string> other_names;
    std::vector<double> other_cells;
    const auto in_other_layout = [&] {
        const reference_matcher other(text);
        if (!other.phylip(other_names, other_cells) && !other.distmat(other_names, other_cells))
            return false;
        FUZZ_CHECK(success);
        FUZZ_CHECK(matrix.rows == other_names.size() && matrix.columns == other_names.size());
        FUZZ_CHECK(names == other_names && matrix.cells == other_cells);
        return true;
    };

    if (!expected.full) {
        if (!in_other_layout()) {
            FUZZ_CHECK(!success);
            FUZZ_CHECK(message ==
                       expected_syntax_error(path, text, expected.stop) + expected.problem);
        }
    }
    else if (expected.count < 0 || static_cast<size_t>(expected.count) != expected.rows.size()) {
        if (!in_other_layout())
            FUZZ_CHECK(!success && message == "Invalid number of rows");
    }
    else {
        const size_t n = expected.rows.size();
        bool columns_fit = true;
        for (const auto& row : expected.rows)
            columns_fit = columns_fit && row.size() == n;
        if (!columns_fit) {
            if (!in_other_layout())
                FUZZ_CHECK(!success && message == "invalid number of columns");
        }
        else {
            FUZZ_CHECK(success);
            FUZZ_CHECK(matrix.rows == n && matrix.columns == n && matrix.cells.size() == n * n);
            FUZZ_CHECK(names == expected.names);
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j)
                    FUZZ_CHECK(matrix(i, j) == expected.rows[i][j]);
        }
    }
    if (!success) {
        FUZZ_CHECK(matrix.rows == 1 && matrix.columns == 1 && matrix.cells.size() == 1 &&
                   matrix.cells[0] == 42);
        FUZZ_CHECK(names.size() == 1 && names[0] == "earlier");
    }

    // The plain reading straight into BIONJ's tables takes a text only when the full reader
    // takes it, and then makes the same names and, cell for cell, the same tree.
    phylokit::bionj_tables tables;
    std::vector<std::string> table_names;
    if (read_bionj_tables(path, tables, table_names)) {
        FUZZ_CHECK(success);
        FUZZ_CHECK(table_names == names && tables.taxa() == names.size());
        ProgressSink sink;
        std::vector<std::uint32_t> taxa;
        std::ostringstream by_matrix, by_tables;
        phylokit::write_newick(by_matrix, phylokit::bionj(matrix, names, taxa, sink));
        phylokit::write_newick(by_tables,
                               phylokit::bionj(std::move(tables), table_names, taxa, sink));
        FUZZ_CHECK(by_matrix.str() == by_tables.str());
    }
    return 0;
}
