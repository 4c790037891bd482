#include "rate_matrix_text.hpp"

#include "ascii.hpp"
#include "rate_scale.hpp"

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

const char* const row_names = "ACGT";
const char* const layouts = "a rate matrix is 16 numbers row by row (A, C, G, T), after the "
                            "whole number 4 or without it";

[[noreturn]] void refuse(const std::string& reason)
{
    throw std::runtime_error(reason);
}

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
    if (significant < assumed_digits)
        last -= assumed_digits - significant;
    return 0.5 * std::pow(10.0, last);
}

bool is_row_name(const std::string& token)
{
    return token.size() == 1 && std::strchr("ACGTUacgtu", token[0]) != nullptr;
}

written_number read_number(const std::string& token)
{
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || token.empty() ||
        std::strchr("+-.0123456789", token[0]) == nullptr)
        refuse("holds '" + token + "', which is no number; " + layouts);
    if (!std::isfinite(value) || (errno == ERANGE && std::fabs(value) > 1))
        refuse("holds the number " + token + ", which is beyond the range of a rate");
    return {token, value, rounding_of(token, value)};
}

// The numbers of the text, with row names, a title line and a heading of row names left out.
std::vector<written_number> numbers_of(std::string_view text)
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
        bool heading = true;
        for (const std::string& token : tokens)
            heading = heading && is_row_name(token);
        if (heading)
            continue;
        std::size_t first = 0;
        if (is_row_name(tokens[0])) {
            const std::size_t row = numbers.size() / 4;
            const char name =
                static_cast<char>(std::toupper(static_cast<unsigned char>(tokens[0][0])));
            const bool in_place = numbers.size() % 4 == 0 && row < 4 &&
                                  (name == row_names[row] || (row == 3 && name == 'U'));
            if (!in_place)
                refuse("labels a row '" + tokens[0] + "' after " + std::to_string(numbers.size()) +
                       " numbers; " + layouts);
            first = 1;
        }
        for (std::size_t i = first; i < tokens.size(); ++i)
            numbers.push_back(read_number(tokens[i]));
    }
    return numbers;
}

std::string number_text(double value)
{
    std::ostringstream out;
    out << std::setprecision(6) << value;
    return out.str();
}

} // namespace

rate_matrix parse_rate_matrix(std::string_view text)
{
    std::vector<written_number> numbers = numbers_of(text);
    if (numbers.size() == 17) {
        if (numbers[0].text != "4")
            refuse("holds 17 numbers, and the first, " + numbers[0].text +
                   ", is not the whole number 4 that may stand before the 16 rates; " + layouts);
        numbers.erase(numbers.begin());
    }
    if (numbers.size() != 16)
        refuse("holds " + std::to_string(numbers.size()) +
               (numbers.size() == 1 ? " number; " : " numbers; ") + layouts);

    rate_matrix rates;
    bool all_zero = true;
    for (std::size_t r = 0; r < 4; ++r) {
        double sum = 0.0;
        double size = 0.0;
        double rounding = 0.0;
        double off_diagonal = 0.0;
        for (std::size_t c = 0; c < 4; ++c) {
            const written_number& n = numbers[r * 4 + c];
            if (r != c && n.value < 0)
                refuse("holds the negative rate " + n.text + " from " + row_names[r] + " to " +
                       row_names[c] + "; only the diagonal may be negative");
            rates(r, c) = n.value;
            all_zero = all_zero && n.value == 0;
            sum += n.value;
            size += std::fabs(n.value);
            rounding += n.rounding;
            if (r != c)
                off_diagonal += n.value;
        }
        if (std::fabs(sum) > rounding + 1e-9 * size)
            refuse("has a row " + std::string(1, row_names[r]) + " that sums to " +
                   number_text(sum) + ", not 0; every row of a rate matrix sums to 0");
        rates(r, r) = -off_diagonal;
    }
    if (all_zero)
        refuse("holds only zeros; a rate matrix needs some substitutions");
    return to_distance_scale(rates);
}

rate_matrix read_rate_matrix_file(const std::string& path)
{
    const auto failure = [&path](const std::string& reason) {
        return std::runtime_error("The rate matrix file '" + path + "' " + reason);
    };
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw failure("is a directory");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw failure(std::string("cannot be opened: ") + std::strerror(errno));
    std::string text(max_rate_matrix_text + 1, '\0');
    file.read(&text[0], static_cast<std::streamsize>(text.size()));
    if (file.bad())
        throw failure("cannot be read");
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > max_rate_matrix_text)
        throw failure("is larger than a rate matrix can be (more than " +
                      std::to_string(max_rate_matrix_text) + " bytes)");
    try {
        return parse_rate_matrix(text);
    }
    catch (const std::runtime_error& e) {
        throw failure(e.what());
    }
}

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
