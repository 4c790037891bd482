/*
 * Compares put_scientific and put_fixed, character by character, with what snprintf writes for
 * "%.*e" and "%.*f". Small wrappers turn each side into a string, so that infinities, NaNs and
 * signed zeros can be compared too. Each notation first gets a list of chosen edge values at a
 * range of precisions, then a long run of random doubles from a fixed seed.
 */
#include "printf_numbers.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string printf_text(double value, int precision)
{
    char text[512];
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    return text;
}

std::string put_text(double value, int precision)
{
    char text[512];
    // The returned value marks where the text ends, so the string does not depend on a terminating
    // zero.
    return std::string(text, phylokit::put_scientific(value, precision, text));
}

// Values whose shortest text ends half way between two cut texts, and others next to them;
// carries into a new exponent; the ends of the range of doubles; what is no number.
TEST(ScientificText, IsPrintfsTextAtTheEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    // At precision 0, 2.5 is an exact tie between 2 and 3, and 9.99999 carries into a new
    // exponent, 1e+01. The values 1e-310 and 4.9e-324 are subnormal, below the smallest normal
    // double that min() gives.
    const std::vector<double> values = {0,
                                        -0.0,
                                        1,
                                        2,
                                        10,
                                        0.5,
                                        9.999995,
                                        9.999985,
                                        9.9999951,
                                        9.99999,
                                        99999.95,
                                        0.000015,
                                        1.25,
                                        2.5,
                                        0.125,
                                        1e-310,
                                        4.9e-324,
                                        std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::min(),
                                        1e300,
                                        1e-300,
                                        123456789012345678.0,
                                        1.0 / 3,
                                        -2.0 / 3,
                                        inf,
                                        -inf,
                                        std::nan(""),
                                        -std::nan(""),
                                        5e-5,
                                        0.0625,
                                        1.0000005,
                                        1.00000050000001};
    for (const double v : values)
        for (int precision = 0; precision <= phylokit::scientific_text_precision; ++precision)
            EXPECT_EQ(put_text(v, precision), printf_text(v, precision))
                << v << " at precision " << precision;
}

// Doubles of every exponent, and decimals of few digits, which end in ties most often.
TEST(ScientificText, IsPrintfsTextForRandomDoubles)
{
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> digits(1, 9), exponent(-30, 30),
        precision(0, phylokit::scientific_text_precision);
    int differences = 0;
    // Stops after ten differences, so that a broken conversion does not flood the output.
    for (int i = 0; i < 400000 && differences < 10; ++i) {
        double value = 0;
        // The shift leaves 53 random bits, as many as a double holds, so the conversion does not
        // round. The scale puts the value below 1 and then halves it up to 39 times more.
        if (i % 3 == 2)
            // The size of distances, converted exactly.
            value = std::ldexp(static_cast<double>(random() >> 11), -53 - i % 40);
        else if (i % 3 == 0) {
            // Any bit pattern may come up, subnormals, infinities and NaNs included. Copying the
            // bytes is the defined way to read them as a double.
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        }
        else {
            // Gives texts such as "3.12345e-7". The last digit is always 5, so cutting just before
            // it, here at precision 4, is a tie in decimal, and the double next to it decides
            // which way the text goes.
            std::string text = std::to_string(digits(random)) + "." +
                               std::to_string(random() % 100000000) + "5e" +
                               std::to_string(exponent(random));
            value = std::strtod(text.c_str(), nullptr);
        }
        // Drawn once and kept, so that both texts and the message use the same precision.
        const int p = precision(random);
        if (put_text(value, p) != printf_text(value, p)) {
            ++differences;
            // Twenty decimals in scientific notation are more than enough to identify the exact
            // double that failed.
            ADD_FAILURE() << printf_text(value, 20) << " at precision " << p << ": "
                          << put_text(value, p) << " against " << printf_text(value, p);
        }
    }
}

std::string printf_fixed(double value, int precision)
{
    // Fixed notation writes every digit before the point: 1e300 alone has 301 of them.
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", precision, value);
    return text;
}

std::string put_fixed_text(double value, int precision)
{
    // Has just the size that the header names for put_fixed, so the longest text tried, 1e300 with
    // six decimals and 308 characters, must fit in it.
    char text[phylokit::fixed_text_size];
    return std::string(text, phylokit::put_fixed(value, precision, text));
}

// Fixed notation, as PHYLIP's layout writes distances: ties of every kind, large and tiny values,
// what is no number, and random doubles of the sizes where it is converted exactly and beyond.
TEST(FixedText, IsPrintfsText)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 0.125 is an exact tie at precision 2, and 999999.9999995 gains a digit at precision 5, as
    // 1000000.00000. 4503599627370495.5 is the largest double with a fraction, and
    // 9007199254740993 is stored as the even number below it. -1e-300 must keep its sign as
    // -0.000000.
    for (const double v : {0.0,
                           -0.0,
                           0.5,
                           1.5,
                           2.5,
                           0.0000005,
                           0.0000015,
                           0.0000025,
                           0.125,
                           0.1234565,
                           999999.9999995,
                           4503599627370495.5,
                           9007199254740993.0,
                           1e300,
                           -1e-300,
                           1e-310,
                           inf,
                           -inf,
                           std::nan(""),
                           -std::nan("")})
        for (int precision = 0; precision <= 6; ++precision)
            EXPECT_EQ(put_fixed_text(v, precision), printf_fixed(v, precision))
                << v << " at precision " << precision;
    std::mt19937_64 random(9);
    int differences = 0;
    for (int i = 0; i < 300000 && differences < 10; ++i) {
        // Even rounds scale 53 random bits by 2^-60 up to 2^48, from tiny values to nearly 2^101.
        // Odd rounds scale 24 bits by 2^-1 down to 2^-29, which often gives exact ties: 5 / 8 =
        // 0.625 lies half way between 0.62 and 0.63.
        const double value = i % 2 == 0
                                 ? std::ldexp(static_cast<double>(random() >> 11), -60 + i % 110)
                                 : std::ldexp(static_cast<double>(random() >> 40), -(i % 30));
        // Precisions 0 to 6, the same range as for the chosen values above.
        const int precision = static_cast<int>(random() % 7);
        if (put_fixed_text(value, precision) != printf_fixed(value, precision)) {
            ++differences;
            ADD_FAILURE() << printf_fixed(value, 20) << " at precision " << precision << ": "
                          << put_fixed_text(value, precision) << " against "
                          << printf_fixed(value, precision);
        }
    }
}

} // namespace
