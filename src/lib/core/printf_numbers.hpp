#pragma once

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Numbers as printf writes them in the classic locale ("%.*e", "%.*f"), at the speed of integer
// arithmetic: matrices of millions of distances are written in these notations, and the
// general-purpose conversions cost several times more per number.
namespace phylokit {

// The room put_scientific needs: a sign, 15 digits, the point and an exponent of up to "e-324"
// are its text, and it may write further within this room.
constexpr std::size_t scientific_text_size = 32;
// Up to this precision (15 significant digits) the shortest text of a double is so close to it
// that cutting the text gives the digits of the exact value; beyond it, it is not.
constexpr int scientific_text_precision = 14;

namespace detail {

// The exponent, with its sign and at least two digits, as printf writes it.
inline char* put_exponent(int exponent, char* to)
{
    *to++ = 'e';
    *to++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        *to++ = '0';
    return std::to_chars(to, to + 4, magnitude).ptr;
}

// put_scientific by exact integer arithmetic, for the normal values whose digits are the whole
// number part of value x 10^k for a k of 0 to 19 (with 6 digits, from about 1e-14 to 1e6: the
// distances of the models): the value is m x 2^q with a 53-bit m, so m x 10^k is exact in 128
// bits and shifting it by -q gives the digits, the bits shifted out deciding the rounding (to
// even on an exact tie, as printf rounds). Returns nullptr for any other value.
inline char* put_scientific_exactly(double value, int precision, char* to)
{
    __extension__ using wide = unsigned __int128;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff)
        return nullptr;
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int shift = 1075 - biased; // value = m x 2^-shift
    // The decimal exponent is this or one more: floor(binary exponent x log10(2)).
    int exponent = ((biased - 1023) * 78913) >> 18;
    int k = precision - exponent;
    if (shift <= 0 || shift >= 128 || k < 1 || k > 19)
        return nullptr;
    static constexpr std::uint64_t powers[20] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000,
                                                 100000000000000000,
                                                 1000000000000000000,
                                                 10000000000000000000u};
    const std::uint64_t top = powers[precision + 1];
    wide product = static_cast<wide>(m) * powers[k];
    if ((product >> shift) >= top) {
        ++exponent;
        --k;
        product = static_cast<wide>(m) * powers[k];
    }
    std::uint64_t digits = static_cast<std::uint64_t>(product >> shift);
    const wide rest = product & ((wide(1) << shift) - 1);
    const wide half = wide(1) << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0))
        ++digits;
    if (digits == top) {
        digits = powers[precision];
        ++exponent;
    }
    if (bits >> 63)
        *to++ = '-';
    char text[24] = {};
    std::to_chars(text, text + sizeof text, digits);
    *to++ = text[0];
    if (precision > 0) {
        *to++ = '.';
        // A copy of fixed length is a few stores; what it writes beyond the digits is free room.
        std::memcpy(to, text + 1, 16);
        to += precision;
    }
    return put_exponent(exponent, to);
}

} // namespace detail

// Writes `value` at `to` as printf's "%.*e" writes it in the classic locale with `precision`
// (0 to scientific_text_precision) digits after the point, and returns the end; [to, to +
// scientific_text_size) must be free.
//
// Values of the usual size are converted exactly in integer arithmetic
// (detail::put_scientific_exactly). Others are made from the shortest text that reads back to
// the same double, cut to the precision: that text lies so close to the value that rounding it
// gives the digits of the exact value, unless it ends exactly half way between two cut texts,
// where the exact value decides (and only there, and for what is no normal number, the slower
// exact conversion runs).
inline char* put_scientific(double value, int precision, char* to)
{
    assert(precision >= 0 && precision <= scientific_text_precision);
    if (char* end = detail::put_scientific_exactly(value, precision, to))
        return end;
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
    *to++ = digits[0];
    if (kept > 1) {
        *to++ = '.';
        // A copy of fixed length is a few stores; what it writes beyond the digits is free room.
        std::memcpy(to, digits + 1, 16);
        to += kept - 1;
    }
    return detail::put_exponent(exponent, to);
}

// Writes `value` at `to` as printf's "%.*f" writes it in the classic locale with `precision`
// (0 to 6) digits after the point, and returns the end; [to, to + fixed_text_size) must be free.
// Values from about 2^-75 to 2^52 are converted exactly in integer arithmetic, as
// put_scientific does; others by std::to_chars.
//
// Matrices write millions of such numbers, so the exact conversion avoids what costs most per
// number: the whole part is the bits left of the binary point and the digits after the point are
// those right of it times 10^precision (no division of 128 bits), the rounding is added without
// a branch (which would guess wrong for every other value), and the digits are written in pairs
// that do not wait for each other.
constexpr std::size_t fixed_text_size = 400;
inline char* put_fixed(double value, int precision, char* to)
{
    assert(precision >= 0 && precision <= 6);
    __extension__ using wide = unsigned __int128;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const int shift = 1075 - biased; // value = m x 2^-shift
    if (biased == 0 || biased == 0x7ff || shift <= 0 || shift >= 128)
        return std::to_chars(to, to + fixed_text_size, value, std::chars_format::fixed, precision)
            .ptr;
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    static constexpr std::uint32_t powers[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // m has 53 bits: from a shift of 53 on, the value is below 1.
    std::uint64_t whole = shift < 53 ? m >> shift : 0;
    const std::uint64_t below_point = shift < 53 ? m & ((std::uint64_t(1) << shift) - 1) : m;
    const wide product = static_cast<wide>(below_point) * powers[precision];
    auto fraction = static_cast<std::uint32_t>(product >> shift);
    const wide rest = product & ((wide(1) << shift) - 1);
    const wide half = wide(1) << (shift - 1);
    // An exact tie goes to the even last digit; the last digit's parity survives the wrapping of
    // the product.
    const std::uint64_t last = whole * powers[precision] + fraction;
    fraction += static_cast<std::uint32_t>(rest > half) |
                static_cast<std::uint32_t>(rest == half && (last & 1) != 0);
    if (fraction == powers[precision]) {
        fraction = 0;
        ++whole;
    }
    if (bits >> 63)
        *to++ = '-';
    if (whole < 10)
        *to++ = static_cast<char>('0' + whole);
    else
        to = std::to_chars(to, to + 24, whole).ptr;
    if (precision > 0) {
        *to++ = '.';
        static constexpr char pairs[] = "0001020304050607080910111213141516171819"
                                        "2021222324252627282930313233343536373839"
                                        "4041424344454647484950515253545556575859"
                                        "6061626364656667686970717273747576777879"
                                        "8081828384858687888990919293949596979899";
        // Six digits, of which the first `precision` are the fraction's; the others fall in the
        // free room.
        const std::uint32_t six = fraction * powers[6 - precision];
        std::memcpy(to, pairs + 2 * (six / 10000), 2);
        std::memcpy(to + 2, pairs + 2 * (six / 100 % 100), 2);
        std::memcpy(to + 4, pairs + 2 * (six % 100), 2);
        to += precision;
    }
    return to;
}

} // namespace phylokit
