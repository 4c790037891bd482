#pragma once

#include "ascii.hpp"

#include <charconv>
#include <cmath>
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

// Reads [first, last) as a matrix value: a number as number_end takes it and nothing else, a
// whole one within 32 bits, any other within the range of a double (read the same in every
// locale; from_chars refuses a value beyond it, and one that would round to 0 but is not 0).
// A whole number, the common case, is read in one pass.
inline bool matrix_value(const char* first, const char* last, double& value)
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
        return false;
    if (p == last) {
        if (whole > limit)
            return false;
        value = static_cast<double>(negative ? -whole : whole);
        return true;
    }
    if (number_end(first, last) != last)
        return false;
    // from_chars takes no "+".
    const char* digits = *first == '+' ? first + 1 : first;
    const std::from_chars_result read = std::from_chars(digits, last, value);
    return read.ec == std::errc() && read.ptr == last && std::isfinite(value);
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
