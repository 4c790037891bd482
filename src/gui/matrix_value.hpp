#pragma once

#include "ascii.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

// The numbers of distance matrices, as the matrix reader takes them in every layout it reads.
namespace detail {

// The end of the longest number at the start of [first, last): an optional sign, digits, then
// a fraction (a point and digits) and an exponent ("e" or "E", an optional sign and digits),
// each only when whole. `first` itself when no digit follows the sign.
inline const char* number_end(const char* first, const char* last)
{
    const auto digits = [last](const char* p) {
        while (p != last && ascii::is_digit(*p))
            ++p;
        return p;
    };
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    const char* end = digits(p);
    if (end == p)
        return first;
    if (end != last && *end == '.') {
        const char* fraction = digits(end + 1);
        if (fraction != end + 1)
            end = fraction;
    }
    if (end != last && (*end == 'e' || *end == 'E')) {
        const char* exponent = end + 1;
        if (exponent != last && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        const char* exponent_end = digits(exponent);
        if (exponent_end != exponent)
            end = exponent_end;
    }
    return end;
}

// BIONJ rounds distances and branch lengths to single precision, which holds magnitudes up to
// about 3.4e38, and a branch may come out half as long again as the longest distance: values
// beyond this magnitude would give infinite lengths or a wrong tree.
constexpr double largest_matrix_value = 1e38;

// What a field makes as a matrix value.
enum class value_kind { value, no_number, beyond_32_bits, beyond_largest, rounds_to_zero };

// Reads [first, last) as a matrix value: a number as number_end takes it and nothing else, a
// whole one within 32 bits, any other within largest_matrix_value in magnitude and not so close
// to 0 that a double would hold it as 0 (read the same in every locale). A whole number, the
// common case, is read in one pass.
inline value_kind read_matrix_value(const char* first, const char* last, double& value)
{
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    const char* const digits_start = p;
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long whole = 0;
    for (; p != last && ascii::is_digit(*p); ++p) {
        if (whole <= limit)
            whole = whole * 10 + (*p - '0');
    }
    if (p == digits_start)
        return value_kind::no_number;
    if (p == last) {
        if (whole > limit)
            return value_kind::beyond_32_bits;
        value = static_cast<double>(negative ? -whole : whole);
        return value_kind::value;
    }
    if (number_end(first, last) != last)
        return value_kind::no_number;
    // from_chars takes no "+", and refuses a value beyond a double's range, or one that would
    // round to 0 but is not 0, leaving `read` as it was.
    const char* digits = *first == '+' ? first + 1 : first;
    double read = 0;
    const std::from_chars_result result = std::from_chars(digits, last, read);
    if (result.ec == std::errc::result_out_of_range) {
        const char* exponent =
            std::find_if(digits, last, [](char c) { return c == 'e' || c == 'E'; });
        const bool small = exponent != last && exponent + 1 != last && exponent[1] == '-';
        return small ? value_kind::rounds_to_zero : value_kind::beyond_largest;
    }
    if (result.ec != std::errc() || result.ptr != last)
        return value_kind::no_number;
    if (!(std::fabs(read) <= largest_matrix_value))
        return value_kind::beyond_largest;
    value = read;
    return value_kind::value;
}

inline bool matrix_value(const char* first, const char* last, double& value)
{
    return read_matrix_value(first, last, value) == value_kind::value;
}

// Why the number [first, last) is no value, in a sentence ending in a line break; empty for
// a value and for what is no number at all.
inline std::string value_problem(const char* first, const char* last)
{
    double ignored = 0;
    const std::string number(first, last);
    switch (read_matrix_value(first, last, ignored)) {
    case value_kind::beyond_32_bits:
        return "The value " + number +
               " is a whole number beyond 32 bits (from -2147483648 to 2147483647).\n";
    case value_kind::beyond_largest:
        return "The value " + number +
               " is beyond 1e38 in magnitude, the most BIONJ can work with in single "
               "precision.\n";
    case value_kind::rounds_to_zero:
        return "The value " + number + " is so close to 0 that it would be read as 0.\n";
    case value_kind::value:
    case value_kind::no_number:
        break;
    }
    return std::string();
}

// Where the field [first, last), which is no matrix value, shows itself as a damaged value
// rather than a word of a name; nullptr when it is a name word. A damaged value starts as a
// number that is too large (even when more follows), or that a character other than a letter
// or "_" cuts off: 12-250 fails at the hyphen, 2147483648 at its first character, while
// 16S_rRNA and 1x are name words.
inline const char* damaged_value_stop(const char* first, const char* last)
{
    const char* end = number_end(first, last);
    if (end == first)
        return nullptr;
    double ignored = 0;
    if (end == last || !matrix_value(first, end, ignored))
        return first;
    return ascii::is_letter(*end) || *end == '_' ? nullptr : end;
}

} // namespace detail
