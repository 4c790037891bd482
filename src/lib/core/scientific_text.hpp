#pragma once

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace phylokit {

// The room put_scientific needs: a sign, 15 digits, the point and an exponent of up to "e-324"
// are its text, and it may write further within this room.
constexpr std::size_t scientific_text_size = 32;
// Up to this precision (15 significant digits) the shortest text of a double is so close to it
// that cutting the text gives the digits of the exact value; beyond it, it is not.
constexpr int scientific_text_precision = 14;

// Writes `value` at `to` as printf's "%.*e" writes it in the classic locale with `precision`
// (0 to scientific_text_precision) digits after the point, and returns the end; [to, to +
// scientific_text_size) must be free.
//
// Made from the shortest text that reads back to the same double, cut to the precision: that
// text lies so close to the value that rounding it gives the digits of the exact value, unless
// it ends exactly half way between two cut texts, where the exact value decides (and only there,
// and for what is no normal number, the slower exact conversion runs).
inline char* put_scientific(double value, int precision, char* to)
{
    assert(precision >= 0 && precision <= scientific_text_precision);
    // A subnormal value holds fewer digits than the argument above needs.
    if (!std::isnormal(value) && value != 0)
        return std::to_chars(to, to + scientific_text_size, value, std::chars_format::scientific,
                             precision)
            .ptr;
    char shortest[scientific_text_size + 8];
    const char* const end =
        std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific)
            .ptr;
    char* const start = to;
    const char* at = shortest;
    if (*at == '-')
        *to++ = *at++;
    // The significant digits without the point, and the exponent.
    // Zeros beyond the digits, which the copy below takes for the padding.
    char digits[24];
    std::memset(digits, '0', sizeof digits);
    std::size_t length = 0;
    for (; *at != 'e'; ++at)
        if (*at != '.')
            digits[length++] = *at;
    ++at;
    const bool negative_exponent = *at++ == '-';
    int exponent = 0;
    for (; at != end; ++at)
        exponent = exponent * 10 + (*at - '0');
    if (negative_exponent)
        exponent = -exponent;

    const auto kept = static_cast<std::size_t>(precision) + 1;
    if (length > kept) {
        const char first_cut = digits[kept];
        if (first_cut == '5' && length == kept + 1)
            return std::to_chars(start, start + scientific_text_size, value,
                                 std::chars_format::scientific, precision)
                .ptr;
        if (first_cut >= '5') {
            std::size_t d = kept;
            while (d > 0 && digits[d - 1] == '9')
                digits[--d] = '0';
            if (d > 0)
                ++digits[d - 1];
            else {
                digits[0] = '1';
                ++exponent;
            }
        }
        length = kept;
    }
    if (length > kept)
        digits[kept] = '0';
    *to++ = digits[0];
    if (kept > 1) {
        *to++ = '.';
        // A copy of fixed length is a few stores; what it writes beyond the digits is free room.
        std::memcpy(to, digits + 1, 16);
        to += kept - 1;
    }
    *to++ = 'e';
    *to++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        *to++ = '0';
    return std::to_chars(to, to + 4, magnitude).ptr;
}

} // namespace phylokit
