/*
 * Holds put_scientific to the very characters that snprintf prints with the format %.*e. Each
 * value goes through both functions at the same precision and the two strings are compared, so
 * signs, exponents, infinities and NaNs are covered without comparing numbers. One test takes
 * chosen edge values at every supported precision, the other takes random values of three kinds at
 * random precisions.
 */
#include "scientific_text.hpp"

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
    // The result of put_scientific marks where the text stops, so the buffer needs no terminating
    // null. The string copies the buffer only after the call has filled it, since both arguments
    // are evaluated before the constructor runs.
    return std::string(text, phylokit::put_scientific(value, precision, text));
}

// Values whose shortest text ends half way between two cut texts, and others next to them;
// carries into a new exponent; the ends of the range of doubles; what is no number.
TEST(ScientificText, IsPrintfsTextAtTheEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 0.125, 1.25 and 2.5 are exact in binary and give true ties, such as 1.25 at precision 1. A
    // decimal like 9.999995 is stored slightly above or below its tie, and that side decides the
    // rounding. 9.9999951 at precision 5 carries through every digit to 1.00000e+01.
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
    // Ten differences are enough to show a pattern, so the loop ends there and does not flood the
    // log.
    for (int i = 0; i < 400000 && differences < 10; ++i) {
        double value = 0;
        if (i % 3 == 2)
            // The size of distances, converted exactly.
            value = std::ldexp(static_cast<double>(random() >> 11), -53 - i % 40);
        else if (i % 3 == 0) {
            // Any 64 bits may come up, so subnormal numbers, infinities and NaNs are among the
            // values.
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        }
        else {
            // The final 5 puts the decimal half way between two shorter ones: 3.12345e-7 at
            // precision 4 lies between 3.1234e-07 and 3.1235e-07.
            std::string text = std::to_string(digits(random)) + "." +
                               std::to_string(random() % 100000000) + "5e" +
                               std::to_string(exponent(random));
            value = std::strtod(text.c_str(), nullptr);
        }
        const int p = precision(random);
        if (put_text(value, p) != printf_text(value, p)) {
            ++differences;
            ADD_FAILURE() << printf_text(value, 20) << " at precision " << p << ": "
                          << put_text(value, p) << " against " << printf_text(value, p);
        }
    }
}

} // namespace
