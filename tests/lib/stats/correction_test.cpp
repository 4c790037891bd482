/*
 * Checks how a table of nucleotide pair counts becomes a distance under the Jukes, Kimura, GTR and
 * LogDet models, and which error comes out when there is none. Tests build a small table by hand,
 * pass it through distance() to phylokit::correction and compare the result with a closed formula,
 * another search or the likelihood functions in phylokit::detail. Failures arrive in two kinds:
 * std::runtime_error, read through runtime_message, and phylokit::error values, caught by their
 * own type. The tests share constants and helpers but no changing state, so their order does not
 * matter.
 */
#include "correction.hpp"
#include "distance.hpp"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using phylokit::CorrectionModel;
using phylokit::divergence_matrix;
using phylokit::ExpMType;
using phylokit::FZero;
using phylokit::rate_matrix;
namespace detail = phylokit::detail;

// Indices into the count and rate tables. The numbering matters: kimura_rates finds transitions by
// i ^ j == 2, which works because A-G is 0 ^ 2 and C-T is 1 ^ 3.
constexpr std::size_t A = 0, C = 1, G = 2, T = 3;

const FZero all_searches[] = {FZero::Derivation, FZero::Newton, FZero::Robust, FZero::Parabolic};
const ExpMType both_exponentials[] = {ExpMType::Pade, ExpMType::Taylor};

// `same` sites of each nucleotide in both sequences, `changed` sites for each ordered pair of
// different nucleotides: data that fit the Jukes-Cantor model exactly.
divergence_matrix symmetric_counts(double same, double changed)
{
    divergence_matrix f;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            f(x, y) = x == y ? same : changed;
    return f;
}

// p is the share of sites that differ and must stay below 3/4, where the argument of the logarithm
// reaches 0. For p = 0.2 the argument is 0.7333 and the distance 0.2326.
double jukes(double p)
{
    return -0.75 * std::log(1 - 4 * p / 3);
}

double distance(const divergence_matrix& f, CorrectionModel model, FZero fzero = FZero::Newton,
                ExpMType exp_type = ExpMType::Pade,
                const rate_matrix& rates = phylokit::jukes_cantor_rates())
{
    return phylokit::correction(f, rates, model, exp_type, fzero);
}

// A normal return gives "no error", so one comparison covers both a wrong message and a missing
// exception. Exceptions other than std::runtime_error pass through and fail the test.
std::string runtime_message(const std::function<void()>& f)
{
    try {
        f();
    }
    catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(Correction, JukesCantorAndKimura)
{
    // The cells add up to 90 sites, 20 of them different. Kimura splits these into P = 10/90 and Q
    // = 10/90: 1 - 2P - Q = 2/3 and 1 - 2Q = 7/9, a distance of about 0.2656.
    divergence_matrix f = symmetric_counts(0, 0);
    f(A, A) = 40;
    f(C, C) = 30;
    f(A, G) = 6; // transitions
    f(C, T) = 4;
    f(A, C) = 5; // transversions
    f(G, T) = 5;
    const double n = 90;
    EXPECT_DOUBLE_EQ(distance(f, CorrectionModel::Jukes), jukes(20 / n));
    const double p = 10 / n;
    const double q = 10 / n;
    EXPECT_DOUBLE_EQ(distance(f, CorrectionModel::Kimura),
                     0.5 * std::log(1 / (1 - 2 * p - q)) + 0.25 * std::log(1 / (1 - 2 * q)));
    // The orientation of F does not matter.
    EXPECT_EQ(distance(f, CorrectionModel::Kimura),
              distance(divergence_matrix(phylokit::transp(f)), CorrectionModel::Kimura));
}

TEST(Correction, TheSixteenCodeTableUsesTheNucleotidesOnly)
{
    // Two differences in ten nucleotide pairs give p = 0.2. The 150 sites in rows 4 and 5 must not
    // enter the total, which would lower p to 2/160.
    phylokit::code_pair_counts counts;
    counts(A, A) = 8;
    counts(A, C) = 2;
    counts(4, A) = 100; // gaps
    counts(5, 5) = 50;  // N
    divergence_matrix f;
    f(A, A) = 8;
    f(A, C) = 2;
    EXPECT_EQ(phylokit::correction(counts, phylokit::jukes_cantor_rates(), CorrectionModel::Jukes,
                                   ExpMType::Pade, FZero::Newton),
              distance(f, CorrectionModel::Jukes));
}

TEST(Correction, IdenticalSequencesAreZeroUnderEveryModelAndSearch)
{
    const divergence_matrix same = symmetric_counts(25, 0);
    for (ExpMType exp_type : both_exponentials) {
        SCOPED_TRACE(static_cast<int>(exp_type));
        for (CorrectionModel model :
             {CorrectionModel::Jukes, CorrectionModel::Kimura, CorrectionModel::LogDet}) {
            const double d = distance(same, model, FZero::Newton, exp_type);
            EXPECT_EQ(d, 0.0);
            // -0.0 compares equal to 0.0, so the sign needs its own check: -0.75 * log(1), the
            // Jukes-Cantor formula for equal sequences, is -0.0.
            EXPECT_FALSE(std::signbit(d)) << "model " << static_cast<int>(model);
        }
        for (FZero fzero : all_searches) {
            const double d = distance(same, CorrectionModel::GTR, fzero, exp_type);
            EXPECT_EQ(d, 0.0) << "search " << static_cast<int>(fzero);
            EXPECT_FALSE(std::signbit(d));
        }
    }
}

TEST(Correction, GtrAndLogDetUnderJukesCantorRatesGiveTheJukesCantorDistance)
{
    const divergence_matrix f = symmetric_counts(30, 1);
    const double expected = jukes(12.0 / 132);
    EXPECT_NEAR(distance(f, CorrectionModel::LogDet), expected, 1e-12);
    EXPECT_NEAR(distance(f, CorrectionModel::GTR, FZero::Newton), expected, 1e-9);
    EXPECT_NEAR(distance(f, CorrectionModel::GTR, FZero::Derivation), expected, 1e-5);
    EXPECT_NEAR(distance(f, CorrectionModel::GTR, FZero::Parabolic), expected, 1e-5);
    // Robust never ends below its start, the whole part of 100 times the distance, plus 1.
    const double robust = distance(f, CorrectionModel::GTR, FZero::Robust);
    // The expected distance is about 0.0969; 100 times it is 9.69, whole part 9, plus 1 is 10, so
    // the bound is 0.10. The 0.011 below leaves room for a step of 0.01.
    EXPECT_GE(robust, (std::floor(100 * expected) + 1) / 100);
    EXPECT_NEAR(robust, expected, 0.011);
}

TEST(Correction, TheSearchesAgreeUnderUnequalRates)
{
    // Each row sums to 0, so the rows of its exponential sum to 1. A-G and C-T have the higher
    // rates, and the counts below follow them.
    const rate_matrix rates{{-0.012, 0.002, 0.008, 0.002},
                            {0.003, -0.015, 0.003, 0.009},
                            {0.01, 0.002, -0.014, 0.002},
                            {0.002, 0.007, 0.002, -0.011}};
    divergence_matrix f = symmetric_counts(200, 4);
    f(A, G) = 30;
    f(C, T) = 25;
    for (ExpMType exp_type : both_exponentials) {
        SCOPED_TRACE(static_cast<int>(exp_type));
        const double newton = distance(f, CorrectionModel::GTR, FZero::Newton, exp_type, rates);
        // Searches that all returned 0 would agree with each other and pass the comparisons below.
        // With 95 of 895 sites different, a distance near 0 would be wrong.
        EXPECT_GT(newton, 0.05);
        EXPECT_NEAR(distance(f, CorrectionModel::GTR, FZero::Derivation, exp_type, rates), newton,
                    1e-3);
        EXPECT_NEAR(distance(f, CorrectionModel::GTR, FZero::Parabolic, exp_type, rates), newton,
                    1e-3);
    }
}

TEST(Correction, JukesCantorIsUndefinedFromThreeQuartersOnAndWithoutNucleotides)
{
    const std::string message = "Alignment data too divergent. Use a different correction model";
    divergence_matrix mostly_different = symmetric_counts(1, 1);
    mostly_different(A, A) = 0;
    struct row {
        const char* name;
        divergence_matrix f;
    };
    // In the first case 12 of 16 sites differ, so the argument of the logarithm is 0; in the
    // second 12 of 15, p = 0.8, and it is negative; in the third p would be 0/0.
    const row rows[] = {
        {"exactly three quarters", symmetric_counts(1, 1)},
        {"more than three quarters", mostly_different},
        {"no site with two nucleotides", symmetric_counts(0, 0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(runtime_message([&] { distance(r.f, CorrectionModel::Jukes); }), message);
        // Every GTR search starts from the Jukes-Cantor distance.
        for (FZero fzero : all_searches)
            EXPECT_EQ(runtime_message([&] { distance(r.f, CorrectionModel::GTR, fzero); }),
                      message);
    }
}

TEST(Correction, KimuraNamesTheDenominatorThatIsNotPositive)
{
    struct row {
        const char* name;
        double transitions;   // A-G sites
        double transversions; // A-C sites
        double same;          // A-A sites
        phylokit::error expected;
    };
    // Counts 3, 1, 1 give P = 0.6 and Q = 0.2, so 1 - 2P - Q = -0.4 while 1 - 2Q = 0.6. Counts 0,
    // 3, 1 give Q = 0.75, so the first is 0.25 and the second -0.5. Where both are 0 the
    // transition error is expected, so that denominator takes precedence.
    const row rows[] = {
        {"1 - 2P - Q below 0", 3, 1, 1, phylokit::error::kimura_transitions},
        {"P = 1/4 and Q = 1/2 make both 0", 1, 2, 1, phylokit::error::kimura_transitions},
        {"only 1 - 2Q is 0", 0, 1, 1, phylokit::error::kimura_transversions},
        {"only 1 - 2Q below 0", 0, 3, 1, phylokit::error::kimura_transversions},
        {"no site at all", 0, 0, 0, phylokit::error::kimura_transitions},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        divergence_matrix f;
        f(A, G) = r.transitions;
        f(A, C) = r.transversions;
        f(A, A) = r.same;
        try {
            distance(f, CorrectionModel::Kimura);
            ADD_FAILURE() << "no error";
        }
        catch (phylokit::error e) {
            EXPECT_EQ(e, r.expected);
        }
    }
}

TEST(Correction, LogDetRefusesRatesWithoutALogarithmAndSingularData)
{
    const divergence_matrix f = symmetric_counts(30, 1);
    // A trace of 0 makes ln det exp(R) = 0.
    EXPECT_EQ(runtime_message([&] {
                  distance(f, CorrectionModel::LogDet, FZero::Newton, ExpMType::Pade,
                           rate_matrix());
              }),
              "Bad Ratematrix used,");
    // An empty row and column G make the determinant 0, which has no logarithm, although the other
    // nine cells still look like close sequences.
    divergence_matrix no_g = f;
    for (std::size_t x = 0; x < 4; ++x) {
        no_g(G, x) = 0;
        no_g(x, G) = 0;
    }
    EXPECT_EQ(runtime_message([&] { distance(no_g, CorrectionModel::LogDet); }),
              "Alignment data too divergent. Use a different correction model");
}

TEST(Correction, ModelsAndSearchesOutsideTheEnumerationsGiveZero)
{
    // These counts give about 0.097 under Jukes-Cantor, so the 0 comes from the unknown model or
    // search and not from the data. No exception is thrown.
    const divergence_matrix f = symmetric_counts(30, 1);
    EXPECT_EQ(distance(f, static_cast<CorrectionModel>(7)), 0.0);
    EXPECT_EQ(distance(f, CorrectionModel::GTR, static_cast<FZero>(9)), 0.0);
}

TEST(Correction, TheDerivativesOfTheLikelihood)
{
    divergence_matrix s = symmetric_counts(50, 2);
    s(A, G) = 9;
    const rate_matrix rates = phylokit::jukes_cantor_rates();
    const double t = 12.5;
    const double h = 1e-4;
    const auto like = [&](double x) { return detail::logLike(s, rates, x, ExpMType::Pade); };
    const auto slope = [&](double x) { return detail::logLikeDeriv1(s, rates, x, ExpMType::Pade); };
    // The error of a central difference shrinks with h squared, but a much smaller h would lose
    // digits in subtracting two nearly equal values. The second derivative is compared with
    // differences of the first, so it leans on this check.
    EXPECT_NEAR(slope(t), (like(t + h) - like(t - h)) / (2 * h), 1e-5);
    EXPECT_NEAR(detail::logLikeDeriv2(s, rates, t, ExpMType::Pade),
                (slope(t + h) - slope(t - h)) / (2 * h), 1e-5);
}

TEST(Correction, AZeroSubstitutionProbabilityIsAModelError)
{
    // Without any rate, P = I at every time: its off-diagonal elements are 0.
    const divergence_matrix s = symmetric_counts(50, 2);
    const rate_matrix none;
    const auto error_of = [&](const std::function<void()>& f) {
        try {
            f();
        }
        catch (phylokit::error e) {
            return static_cast<int>(e);
        }
        return 0;
    };
    // The two derivatives report the same condition under different codes, 2 and 3. The Newton
    // search ends with 2, the code of the first derivative.
    EXPECT_EQ(error_of([&] { detail::logLikeDeriv1(s, none, 1.0, ExpMType::Pade); }), 2);
    EXPECT_EQ(error_of([&] { detail::logLikeDeriv2(s, none, 1.0, ExpMType::Pade); }), 3);
    EXPECT_EQ(
        error_of([&] { distance(s, CorrectionModel::GTR, FZero::Newton, ExpMType::Pade, none); }),
        2);
}

TEST(Correction, ASearchThatFindsNoNumberSaysItDidNotConverge)
{
    // The Taylor series of a matrix holding NaN is NaN throughout (the Pade approximant cannot
    // even be inverted).
    rate_matrix broken = phylokit::jukes_cantor_rates();
    // The Jukes-Cantor start comes from the counts and stays finite; it is the likelihood that is
    // not a number.
    broken(A, C) = std::numeric_limits<double>::quiet_NaN();
    const divergence_matrix f = symmetric_counts(30, 1);
    // Indexed by the value of the enumerator, so the order must be that of FZero: Derivation 0,
    // Newton 1, Robust 2, Parabolic 3.
    const char* const names[] = {"derivation search", "Newton iteration", "robust search",
                                 "parabolic search"};
    for (FZero fzero : all_searches) {
        const std::string name = names[static_cast<int>(fzero)];
        SCOPED_TRACE(name);
        EXPECT_EQ(runtime_message(
                      [&] { distance(f, CorrectionModel::GTR, fzero, ExpMType::Taylor, broken); }),
                  "GTR distance: the " + name + " did not converge");
    }
}

} // namespace

namespace {

// Kimura's model at a transition/transversion ratio of 20: transversions at `rate`, transitions
// at 20 times it.
rate_matrix kimura_rates(double rate)
{
    rate_matrix r;
    for (std::size_t i = 0; i < 4; ++i) {
        double row = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            if (i == j)
                continue;
            const bool transition = (i ^ j) == 2; // A-G and C-T
            r(i, j) = transition ? 20 * rate : rate;
            row += r(i, j);
        }
        // Set after the loop because it balances the finished sum. At rate 0.01 a row holds 0.2
        // once and 0.01 twice, and the diagonal becomes -0.22.
        r(i, i) = -row;
    }
    return r;
}

// `same` sites of A in both sequences, one A-C and one G-T transversion.
divergence_matrix two_transversions(double same)
{
    // Two of same + 2 sites differ: same = 10 gives p = 1/6 and a Jukes-Cantor distance of about
    // 0.188. C-A and T-G stay empty, so a caller that needs a symmetric table adds the transpose.
    divergence_matrix f;
    f(A, A) = same;
    f(A, C) = 1;
    f(G, T) = 1;
    return f;
}

} // namespace

TEST(Correction, NewtonAndParabolicEndAtAMaximumOfTheLikelihood)
{
    struct maximum_case {
        const char* name;
        double rate;
        double same;
        double peak; // where a fine scan of the likelihood peaks
    };
    // Newton used to stop at 0.0701 for the first and the parabolic search at its bracket's
    // edge, 1.9996, for the second.
    const maximum_case cases[] = {
        {"a fall taken for convergence", 0.01, 10, 0.0111},
        {"a maximum beyond the bracket", 0.001, 5, 2.102},
        {"a likelihood flat from far below the start", 0.1, 3, 0.04023},
    };
    // The Jukes-Cantor start is far from the peak in each case: about 0.188 against 0.0111, 0.360
    // against 2.102 and 0.572 against 0.04023. The search has to go down in the first and last
    // case and up in the second.
    for (const maximum_case& c : cases) {
        SCOPED_TRACE(c.name);
        const rate_matrix rates = kimura_rates(c.rate);
        const divergence_matrix f = two_transversions(c.same);
        const divergence_matrix s = f + phylokit::transp(f);
        for (FZero fzero : {FZero::Newton, FZero::Parabolic}) {
            const double d = distance(f, CorrectionModel::GTR, fzero, ExpMType::Pade, rates);
            EXPECT_NEAR(d, c.peak, c.peak * 2e-3);
            const auto like = [&](double t) {
                return phylokit::detail::logLike(s, rates, 100 * t, ExpMType::Pade);
            };
            // Points one percent to either side must be worse, which a stop on a slope would not
            // pass. The factor 100 in like() turns a distance into the time that logLike takes.
            EXPECT_GT(like(d), like(d * 0.99));
            EXPECT_GT(like(d), like(d * 1.01));
        }
    }
}

TEST(Correction, ALikelihoodWithoutMaximumOrWithoutChanceIsNoDistance)
{
    // Rates that explain two transversions in four sites only at an infinite time: the
    // likelihood rises towards its limit for ever.
    for (double rate : {0.1, 0.01, 0.001}) {
        SCOPED_TRACE(rate);
        // Two transversions in four sites make Q = 1/2, a share this model approaches but never
        // reaches. The start is defined, about 0.824 for p = 1/2, so the error has to come from
        // the search.
        const rate_matrix rates = kimura_rates(rate);
        EXPECT_EQ(runtime_message([&] {
                      distance(two_transversions(2), CorrectionModel::GTR, FZero::Newton,
                               ExpMType::Pade, rates);
                  }),
                  "GTR distance: the Newton iteration did not converge");
        EXPECT_EQ(runtime_message([&] {
                      distance(two_transversions(2), CorrectionModel::GTR, FZero::Parabolic,
                               ExpMType::Pade, rates);
                  }),
                  "GTR distance: the parabolic search did not converge");
    }

    // Transitions only: a transversion has probability 0 at every time.
    rate_matrix transitions_only = kimura_rates(0.01);
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            if (i != j && (i ^ j) != 2)
                transitions_only(i, j) = 0;
    // Without the two transversions of 0.01 a row would sum to -0.02 with the old diagonal of
    // -0.22; -0.2 brings it back to 0.
    for (std::size_t i = 0; i < 4; ++i)
        transitions_only(i, i) = -0.2;
    // The second matrix has no rates at all, so P stays the identity and the two transversions are
    // just as impossible. Newton is not in this list: without rates it throws a phylokit::error
    // instead.
    for (FZero fzero : {FZero::Robust, FZero::Parabolic}) {
        for (const rate_matrix& rates : {transitions_only, rate_matrix()}) {
            EXPECT_EQ(runtime_message([&] {
                          distance(two_transversions(10), CorrectionModel::GTR, fzero,
                                   ExpMType::Pade, rates);
                      }),
                      "GTR distance: the rate matrix gives these sequences a likelihood of 0 at "
                      "every time");
        }
    }
}

TEST(Correction, LogDetRefusesRatesThatWouldMakeTheTimeNegative)
{
    // A positive trace: every determinant of the data would give a negative time.
    rate_matrix growing = phylokit::jukes_cantor_rates();
    // Negating each element turns the trace positive while the rows still sum to 0. The same
    // counts give a distance under the unchanged rates, so the refusal is due to the rates.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            growing(i, j) = -growing(i, j);
    EXPECT_EQ(runtime_message([&] {
                  distance(symmetric_counts(30, 1), CorrectionModel::LogDet, FZero::Newton,
                           ExpMType::Pade, growing);
              }),
              "Bad Ratematrix used,");
}
