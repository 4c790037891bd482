#include "fixed_matrix_math.hpp"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using phylokit::fixed_matrix;
using m44 = fixed_matrix<double, 4, 4>;

// A general time-reversible-like rate matrix with unequal rates: every row sums to 0.
const m44 rates{
    {-1.1, 0.3, 0.5, 0.3}, {0.2, -0.9, 0.3, 0.4}, {0.4, 0.2, -0.8, 0.2}, {0.1, 0.6, 0.3, -1.0}};

using long_matrix = std::array<std::array<long double, 4>, 4>;

long_matrix product(const long_matrix& a, const long_matrix& b)
{
    long_matrix p{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                p[r][c] += a[r][k] * b[k][c];
    return p;
}

long_matrix identity_ld()
{
    long_matrix i{};
    for (int d = 0; d < 4; ++d)
        i[d][d] = 1;
    return i;
}

// exp(t A) in extended precision, independently of the code under test: the plain series of
// t A / 2^8, summed until its terms no longer count, then squared 8 times.
long_matrix reference_exp(const m44& a, double t)
{
    const int halvings = 8;
    long_matrix h{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            h[r][c] = static_cast<long double>(a(r, c)) * t / (1 << halvings);
    long_matrix sum = identity_ld();
    long_matrix term = identity_ld();
    for (int k = 1; k < 60; ++k) {
        term = product(term, h);
        for (auto& row : term)
            for (auto& v : row)
                v /= k;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                sum[r][c] += term[r][c];
    }
    for (int i = 0; i < halvings; ++i)
        sum = product(sum, sum);
    return sum;
}

// The Taylor series in extended precision with the stopping rule of exp_taylor: from the 7th
// power on, stop after the first term whose Frobenius norm is at most taylor_threshold(A).
// Returns the sum and the number of the last power added.
long_matrix reference_taylor(const m44& a, double t, int& last_power)
{
    long double smallest = std::fabs(a(0, 0)), total = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            smallest = std::min<long double>(smallest, std::fabs(a(r, c)));
            total += std::fabs(a(r, c));
        }
    const long double threshold = smallest / total;
    long_matrix x{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            x[r][c] = a(r, c);
    long_matrix sum = identity_ld();
    long_matrix power = identity_ld();
    long double factor = 1;
    for (int k = 1;; ++k) {
        power = product(power, x);
        factor = factor * t / k;
        long double size = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const long double term = power[r][c] * factor;
                sum[r][c] += term;
                size += term * term;
            }
        if (k >= 7 && std::sqrt(size) <= threshold) {
            last_power = k;
            return sum;
        }
    }
}

void expect_relative(const m44& actual, const long_matrix& expected, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double e = static_cast<double>(expected[r][c]);
            EXPECT_NEAR(actual(r, c), e, tolerance * std::fabs(e))
                << "element (" << r << ", " << c << ")";
        }
}

double largest_difference(const m44& a, const m44& b)
{
    double d = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d = std::max(d, std::fabs(a(r, c) - b(r, c)));
    return d;
}

TEST(MatrixNorms, FrobeniusNormAndTaylorThreshold)
{
    const m44 m{{1, -2, 0.5, 0.5}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 3}};
    EXPECT_DOUBLE_EQ(phylokit::norm(m), std::sqrt(1 + 4 + 0.25 + 0.25 + 9));
    // A zero element makes the threshold 0; the zero matrix has none (0/0).
    EXPECT_EQ(phylokit::taylor_threshold(m), 0.0);
    EXPECT_TRUE(std::isnan(phylokit::taylor_threshold(m44())));
    EXPECT_DOUBLE_EQ(phylokit::taylor_threshold(rates), 0.1 / 7.6);
}

TEST(MatrixDeterminant, Examples)
{
    struct row {
        const char* name;
        m44 matrix;
        double det;
    };
    const row rows[] = {
        {"identity", m44::identity(), 1.0},
        {"zero first column", {{0, 1, 2, 3}, {0, 4, 5, 6}, {0, 7, 8, 9}, {0, 1, 1, 1}}, 0.0},
        {"triangular", {{2, 1, 1, 1}, {0, 3, 1, 1}, {0, 0, 4, 1}, {0, 0, 0, 5}}, 120.0},
        {"needs a row exchange", {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, -1.0},
        {"two exchanges", {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 2}}, 2.0},
        {"general", {{2, -1, 0, 3}, {1, 4, 2, -2}, {0, 5, -3, 1}, {3, 0, 1, 2}}, 48.0},
        {"dependent rows", {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 1, 1}}, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(phylokit::det(r.matrix), r.det, 1e-12 * std::max(1.0, std::fabs(r.det)));
    }
}

TEST(MatrixDeterminant, ExchangingTwoRowsNegatesIt)
{
    const m44 a{{2, -1, 0, 3}, {1, 4, 2, -2}, {0, 5, -3, 1}, {3, 0, 1, 2}};
    m44 b = a;
    for (int c = 0; c < 4; ++c)
        std::swap(b(1, c), b(3, c));
    EXPECT_NEAR(phylokit::det(b), -phylokit::det(a), 1e-12);
}

TEST(MatrixDeterminant, PivotTakesTheFirstUsableRowBelow)
{
    m44 a{{0, 1, 0, 0}, {1e-300, 2, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 1}};
    double sign = 1.0;
    bool singular = false;
    phylokit::detail::pivot(a, 0, sign, singular);
    EXPECT_FALSE(singular);
    EXPECT_EQ(sign, -1.0);
    EXPECT_EQ(a(0, 0), 3.0);
    EXPECT_EQ(a(2, 1), 1.0);

    m44 none{{0, 1, 0, 0}, {0, 2, 0, 0}, {1e-17, 0, 1, 0}, {0, 0, 0, 1}};
    phylokit::detail::pivot(none, 0, sign, singular);
    EXPECT_TRUE(singular);
    EXPECT_EQ(sign, -1.0);
}

TEST(MatrixInverse, TimesTheMatrixIsTheIdentity)
{
    const m44 matrices[] = {
        {{2, -1, 0, 3}, {1, 4, 2, -2}, {0, 5, -3, 1}, {3, 0, 1, 2}},
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}},
        {{1e-3, 2, 3, 4}, {5, 6e3, 7, 8}, {9, 10, 11e-2, 12}, {13, 14, 15, 1}},
        phylokit::exp_pade(rates, 0.7),
    };
    for (const m44& m : matrices) {
        const m44 inv = phylokit::inverse(m);
        const m44 left = inv * m;
        const m44 right = m * inv;
        EXPECT_LT(largest_difference(left, m44::identity()), 1e-12);
        EXPECT_LT(largest_difference(right, m44::identity()), 1e-12);
    }
}

TEST(MatrixInverse, SingularMatricesThrowErrorOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        const char* name;
        m44 matrix;
    };
    const row rows[] = {
        {"zero on the diagonal", {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 4}}},
        {"dependent rows", {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 1}, {5, 0, 1, 1}}},
        {"zero matrix", m44()},
        {"every element NaN",
         {{nan, nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan}}},
        {"NaN left after the first pivots",
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, nan, nan}, {0, 0, nan, nan}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            phylokit::inverse(r.matrix);
            ADD_FAILURE() << "no error";
        }
        catch (phylokit::error e) {
            EXPECT_EQ(static_cast<int>(e), 1);
        }
    }
}

TEST(MatrixRows, NormalizeLogDetScalesRowsWithAPositiveSum)
{
    m44 a{{1, 1, 2, 0}, {0, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 4}};
    phylokit::normalize_log_det(a);
    const m44 expected{{0.25, 0.25, 0.5, 0}, {0, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(largest_difference(a, expected), 0.0);
}

TEST(MatrixRows, CopySub44TakesTheNucleotideCorner)
{
    fixed_matrix<unsigned long, 16, 16> counts;
    for (std::size_t r = 0; r < 16; ++r)
        for (std::size_t c = 0; c < 16; ++c)
            counts(r, c) = r * 16 + c;
    const m44 corner = phylokit::detail::copy_sub44(counts);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_EQ(corner(r, c), static_cast<double>(r * 16 + c));
}

TEST(MatrixExponential, RejectsAZeroOrUnusableTime)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        double t;
        phylokit::ExpMType method;
        const char* message;
    };
    const row rows[] = {
        {0.0, phylokit::ExpMType::Pade, "zero in exponential of matrix"},
        {-0.0, phylokit::ExpMType::Taylor, "zero in exponential of matrix"},
        {nan, phylokit::ExpMType::Pade, "infinite or undefined time in exponential of matrix"},
        {inf, phylokit::ExpMType::Taylor, "infinite or undefined time in exponential of matrix"},
        {-inf, phylokit::ExpMType::Pade, "infinite or undefined time in exponential of matrix"},
        {1.0, static_cast<phylokit::ExpMType>(2), "unknown method of exponential of matrix"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        try {
            phylokit::exp(rates, r.t, r.method);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
    // t is checked before anything else, whatever the matrix.
    EXPECT_THROW(phylokit::exp(m44(), 0.0, phylokit::ExpMType::Taylor), std::runtime_error);
}

TEST(MatrixExponential, PadeOfADiagonalMatrix)
{
    const m44 d{{-1, 0, 0, 0}, {0, -0.5, 0, 0}, {0, 0, 0.3, 0}, {0, 0, 0, 2}};
    for (double t : {0.01, 0.5, 3.0, -2.0}) {
        SCOPED_TRACE(t);
        const m44 e = phylokit::exp(d, t, phylokit::ExpMType::Pade);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (r != c)
                    EXPECT_EQ(e(r, c), 0.0);
                else
                    EXPECT_NEAR(e(r, c), std::exp(d(r, r) * t), 1e-10 * std::exp(d(r, r) * t));
            }
    }
}

TEST(MatrixExponential, PadeOfARateMatrixMatchesTheSeries)
{
    for (double t : {0.001, 0.1, 0.4, 1.0, 5.0, 40.0}) {
        SCOPED_TRACE(t);
        expect_relative(phylokit::exp_pade(rates, t), reference_exp(rates, t), 1e-10);
    }
}

TEST(MatrixExponential, TaylorOfTheZeroMatrixIsTheIdentity)
{
    const m44 e = phylokit::exp(m44(), 5.0, phylokit::ExpMType::Taylor);
    EXPECT_EQ(largest_difference(e, m44::identity()), 0.0);
}

TEST(MatrixExponential, TaylorStopsByItsAbsoluteThreshold)
{
    for (double t : {0.05, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(t);
        int last_power = 0;
        const long_matrix partial = reference_taylor(rates, t, last_power);
        expect_relative(phylokit::exp_taylor(rates, t), partial, 1e-12);
        EXPECT_GE(last_power, 7);
    }
    // The threshold of this matrix is 0.1 / 7.6; after the 7th power the rule stops although
    // the series has not converged to exp(tA) in double precision.
    EXPECT_GT(largest_difference(phylokit::exp_taylor(rates, 1.0), phylokit::exp_pade(rates, 1.0)),
              1e-10);
    // For small t both agree closely.
    EXPECT_LT(
        largest_difference(phylokit::exp_taylor(rates, 0.01), phylokit::exp_pade(rates, 0.01)),
        1e-15);
}

TEST(MatrixExponential, TaylorDiffersFromPadeForLargeTimes)
{
    // The terms first grow to about 30^30/30! before they shrink, and the double sum loses
    // their cancellation: far more than 1e-10 apart, though both are finite.
    const m44 taylor = phylokit::exp(rates, 30.0, phylokit::ExpMType::Taylor);
    const m44 pade = phylokit::exp(rates, 30.0, phylokit::ExpMType::Pade);
    EXPECT_GT(largest_difference(taylor, pade), 1e-10);
    expect_relative(pade, reference_exp(rates, 30.0), 1e-10);
}

TEST(MatrixExponential, OverflowingTaylorTermsThrowInsteadOfLooping)
{
    // With a zero element the threshold is 0, so only an exactly zero term could stop the
    // series; here t^k overflows first.
    const m44 d{{-0.5, 0, 0, 0}, {0, -0.5, 0, 0}, {0, 0, -0.5, 0}, {0, 0, 0, -0.5}};
    try {
        phylokit::exp(d, 200.0, phylokit::ExpMType::Taylor);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "overflow in Taylor exponential of matrix");
    }
    // A threshold of 0 is met once t^k / k! underflows to 0.
    const m44 e = phylokit::exp(d, 1.0, phylokit::ExpMType::Taylor);
    EXPECT_NEAR(e(0, 0), std::exp(-0.5), 1e-15);
    EXPECT_EQ(e(0, 1), 0.0);
}

TEST(MatrixExponential, TaylorWithAZeroThresholdEndsAtEveryTime)
{
    // A rate matrix with one zero element: only a term of exactly 0 meets its threshold.
    const m44 one_zero{{-0.03, 0, 0.02, 0.01},
                       {0.01, -0.03, 0.01, 0.01},
                       {0.01, 0.01, -0.03, 0.01},
                       {0.01, 0.01, 0.01, -0.03}};
    for (double t : {1.0, 30.0, 100.0, 1e3, 1e4, 1e5}) {
        SCOPED_TRACE(t);
        try {
            const m44 e = phylokit::exp(one_zero, t, phylokit::ExpMType::Taylor);
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t c = 0; c < 4; ++c)
                    EXPECT_TRUE(std::isfinite(e(r, c)));
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "overflow in Taylor exponential of matrix");
        }
    }
}

TEST(MatrixExponential, PadeRejectsAnInfiniteRowSum)
{
    const double huge = std::numeric_limits<double>::max();
    const m44 a{{huge, huge, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    EXPECT_THROW(phylokit::exp_pade(a, 1.0), std::runtime_error);
}

} // namespace
