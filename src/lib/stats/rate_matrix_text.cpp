/*
 * Turns the text of a 4-base or 12-state rate matrix into a checked matrix on the distance scale,
 * and writes a 4-base matrix back as plain numbers. Parsing first collects the numbers, skipping
 * titles, headings and row names, then checks their count, signs and row sums, and last hands the
 * matrix to to_distance_scale. One set of templates serves both sizes, with rate_alphabet
 * supplying names and message text. Refusals are sentence fragments without a subject, which the
 * file readers complete with the path.
 */
#include "rate_matrix_text.hpp"

#include "ascii.hpp"
#include "rate_scale.hpp"
#include "structure_states.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace phylokit {

namespace {

// How the rows of an N x N matrix are named and what its layouts are.
template <std::size_t N> struct rate_alphabet;

template <> struct rate_alphabet<4> {
    static constexpr const char* names[4] = {"A", "C", "G", "T"};
    static constexpr const char* layouts = "a rate matrix is 16 numbers row by row (A, C, G, T), "
                                           "after the whole number 4 or without it";
};

template <> struct rate_alphabet<12> {
    // The position of a name in this array is its row number, so the order in
    // structure_state_names decides which row a label may stand on.
    static constexpr const char* const* names = structure_state_names.data();
    static constexpr const char* layouts =
        "a 12-state rate matrix is 144 numbers row by row (A(, C(, G(, U(, A), C), G), U), A., "
        "C., G., U.), after the whole number 12 or without it";
};

[[noreturn]] void refuse(const std::string& reason)
{
    throw std::runtime_error(reason);
}

// The text is kept beside the value because messages quote it as the user wrote it and the leading
// dimension is compared as text.
struct written_number {
    std::string text;
    double value = 0.0;
    // Half a unit of the last digit that the text is taken as exact to.
    double rounding = 0.0;
};

// Printers write 4 significant digits or more, dropping trailing zeros: "-1" for -1.000.
constexpr int assumed_digits = 4;

// Half a unit of the last digit of a decimal number as written, or of its 4th significant
// digit where it shows fewer.
double rounding_of(const std::string& text, double value)
{
    // A zero counts as exact and adds nothing to the tolerance of its row.
    if (value == 0)
        return 0.0;
    int fraction_digits = 0;
    int significant = 0;
    bool in_fraction = false;
    bool leading = true;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.')
            in_fraction = true;
        else if (ascii::is_digit(c)) {
            // Zeros before the first other digit are not significant, but those after the point
            // still move the last place: "0.05" has 1 significant digit and 2 fraction digits.
            if (c != '0' || !leading) {
                leading = false;
                ++significant;
            }
            if (in_fraction)
                ++fraction_digits;
        }
    }
    const int exponent = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
    int last = exponent - fraction_digits; // the power of ten of the last written digit
    // Short numbers are treated as if padded to 4 digits: "-1" has last = 0 - 3, a rounding of
    // 0.0005, while "0.1667" has last = -4, a rounding of 0.00005.
    if (significant < assumed_digits)
        last -= assumed_digits - significant;
    return 0.5 * std::pow(10.0, last);
}

// A row name as written, in upper case and with U for T, so that either spelling matches.
std::string label_key(const std::string& name)
{
    std::string key;
    for (const char c : name) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        key += upper == 'T' ? 'U' : upper;
    }
    return key;
}

// The row that `token` names, or N when it names none.
template <std::size_t N> std::size_t row_named(const std::string& token)
{
    const std::string key = label_key(token);
    for (std::size_t row = 0; row < N; ++row)
        if (key == label_key(rate_alphabet<N>::names[row]))
            return row;
    return N;
}

template <std::size_t N> written_number read_number(const std::string& token)
{
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for one.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // The whole token must be consumed, so "0.1x" is refused; the test of the first character also
    // refuses "nan" and "inf", which strtod would accept.
    if (end != token.c_str() + token.size() || token.empty() ||
        std::strchr("+-.0123456789", token[0]) == nullptr)
        refuse("holds '" + token + "', which is no number; " + rate_alphabet<N>::layouts);
    // A range error with a small value is underflow, which is let through as a number near or
    // equal to 0. The finite test also stops "-inf", whose sign gets it past the check above.
    if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1))
        refuse("holds the number " + token + ", which is beyond the range of a rate");
    return {token, value, rounding_of(token, value)};
}

// The numbers of the text, with row names, a title line and a heading of row names left out.
template <std::size_t N> std::vector<written_number> numbers_of(std::string_view text)
{
    std::vector<written_number> numbers;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;)
            tokens.push_back(token);
        if (tokens.empty())
            continue;
        // A title such as IQ-TREE's "Rate matrix Q:" before the first number.
        if (numbers.empty() && tokens.back().back() == ':')
            continue;
        // A line made up of row names alone is skipped wherever it stands, not just at the top.
        bool heading = true;
        for (const std::string& token : tokens)
            heading = heading && row_named<N>(token) < N;
        if (heading)
            continue;
        std::size_t first = 0;
        if (const std::size_t named = row_named<N>(tokens[0]); named < N) {
            const std::size_t row = numbers.size() / N;
            // A label must open the row it names: "C" is row 1 and fits only after exactly 4
            // numbers of a 4 x 4 matrix. A dimension before labelled rows shifts the count by one,
            // so that mix is refused.
            const bool in_place = numbers.size() % N == 0 && row < N && named == row;
            if (!in_place)
                refuse("labels a row '" + tokens[0] + "' after " + std::to_string(numbers.size()) +
                       " numbers; " + rate_alphabet<N>::layouts);
            first = 1;
        }
        for (std::size_t i = first; i < tokens.size(); ++i)
            numbers.push_back(read_number<N>(tokens[i]));
    }
    return numbers;
}

// Six significant digits keep a tiny row sum visible in the message, where std::to_string would
// print 0.00000002 as 0.000000.
std::string number_text(double value)
{
    std::ostringstream out;
    out << std::setprecision(6) << value;
    return out.str();
}

// The N x N matrix of `text`, checked and scaled (see parse_rate_matrix).
template <std::size_t N> fixed_matrix<double, N, N> parsed_rates(std::string_view text)
{
    const char* const* names = rate_alphabet<N>::names;
    const char* const layouts = rate_alphabet<N>::layouts;
    const std::string dimension = std::to_string(N);
    std::vector<written_number> numbers = numbers_of<N>(text);
    // One number too many can only be the dimension. It is matched as text, so "4" is accepted and
    // "4.0" is not, and it is removed so that index r * N + c finds the rates.
    if (numbers.size() == N * N + 1) {
        if (numbers[0].text != dimension)
            refuse("holds " + std::to_string(N * N + 1) + " numbers, and the first, " +
                   numbers[0].text + ", is not the whole number " + dimension +
                   " that may stand before the " + std::to_string(N * N) + " rates; " + layouts);
        numbers.erase(numbers.begin());
    }
    if (numbers.size() != N * N)
        refuse("holds " + std::to_string(numbers.size()) +
               (numbers.size() == 1 ? " number; " : " numbers; ") + layouts);

    fixed_matrix<double, N, N> rates;
    bool all_zero = true;
    for (std::size_t r = 0; r < N; ++r) {
        double sum = 0.0;
        double size = 0.0;
        double rounding = 0.0;
        double off_diagonal = 0.0;
        for (std::size_t c = 0; c < N; ++c) {
            const written_number& n = numbers[r * N + c];
            if (r != c && n.value < 0)
                refuse("holds the negative rate " + n.text + " from " + names[r] + " to " +
                       names[c] + "; only the diagonal may be negative");
            rates(r, c) = n.value;
            all_zero = all_zero && n.value == 0;
            sum += n.value;
            size += std::fabs(n.value);
            rounding += n.rounding;
            if (r != c)
                off_diagonal += n.value;
        }
        // The allowance is the summed rounding of the row's numbers, plus a relative term for
        // floating-point error. For -1 0.1667 0.6667 0.1667 the sum is 0.0001 and the allowance
        // about 0.00065, so the row passes.
        if (std::fabs(sum) > rounding + 1e-9 * size)
            refuse("has a row " + std::string(names[r]) + " that sums to " + number_text(sum) +
                   ", not 0; every row of a rate matrix sums to 0");
        // The written diagonal serves only for the check above; the stored one comes from the
        // other entries, here -1.0001 instead of -1.
        rates(r, r) = -off_diagonal;
    }
    if (all_zero)
        refuse("holds only zeros; a rate matrix needs some substitutions");
    return to_distance_scale(rates);
}

// The file at `path` read by `parse`, its failures named as read_rate_matrix_file names them.
template <class Parse> auto read_rates_file(const std::string& path, const Parse& parse)
{
    const auto failure = [&path](const std::string& reason) {
        return std::runtime_error("The rate matrix file '" + path + "' " + reason);
    };
    struct stat status {};
    // Opening a directory as a stream can succeed on some systems, so it is ruled out first. A
    // failing stat is ignored here, as the open below then reports the reason.
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw failure("is a directory");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw failure(std::string("cannot be opened: ") + std::strerror(errno));
    // One byte more than the limit is asked for, so an oversized file shows itself without being
    // read in full.
    std::string text(max_rate_matrix_text + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the fail and end bits in normal use, so only bad()
    // signals a read error, and gcount() gives the true length.
    if (file.bad())
        throw failure("cannot be read");
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > max_rate_matrix_text)
        throw failure("is larger than a rate matrix can be (more than " +
                      std::to_string(max_rate_matrix_text) + " bytes)");
    try {
        return parse(text);
    }
    catch (const std::runtime_error& e) {
        throw failure(e.what());
    }
}

} // namespace

rate_matrix parse_rate_matrix(std::string_view text)
{
    return parsed_rates<4>(text);
}

state_rate_matrix parse_state_rate_matrix(std::string_view text)
{
    return parsed_rates<12>(text);
}

rate_matrix read_rate_matrix_file(const std::string& path)
{
    return read_rates_file(path, parse_rate_matrix);
}

state_rate_matrix read_state_rate_matrix_file(const std::string& path)
{
    return read_rates_file(path, parse_state_rate_matrix);
}

// Neither labels nor a dimension are written, so the result is the plain 16-number layout.
std::string rate_matrix_text(const rate_matrix& rates)
{
    std::ostringstream out;
    out << std::setprecision(10);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            out << rates(r, c) << (c == 3 ? '\n' : ' ');
    return out.str();
}

} // namespace phylokit
