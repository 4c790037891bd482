/*
 * Checks distances between sequences of 12 states, a base combined with one of three structure
 * states, against results obtained by other means. Jukes-Cantor distances are held to a closed
 * formula, and maximum-likelihood distances to a brute-force search with its own matrix
 * exponential in long double. Whole distance matrices are then tied to these: weighted sites must
 * match an alignment with repeated sites, and profiles of one sequence must match the sequence.
 * The remaining tests cover the text form of the rate matrix and the exceptions for unusable
 * input.
 */
#include "rate_matrix_text.hpp"
#include "rate_scale.hpp"
#include "state_distance.hpp"
#include "temp_file.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using phylokit::CorrectionModel;
using phylokit::ExpMType;
using phylokit::FZero;
using phylokit::state_pair_counts;
using phylokit::state_rate_matrix;

// States are numbered with the base in i % 4 (A, C, G, U) and the structure state in i / 4, where
// 0 is '(', 1 is ')' and 2 is '.'. State 5, for example, is C).
constexpr std::size_t N = 12;

double total(const state_pair_counts& f)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            sum += f(i, j);
    return sum;
}

// The Jukes-Cantor distance for 12 equally frequent states, with p the share of sites that differ.
// It needs p below 11/12, where the logarithm's argument reaches 0. For p = 0.1 the argument is
// 0.890909 and the distance 0.1058868.
double closed_form(double p)
{
    return -(11.0 / 12.0) * std::log(1.0 - 12.0 * p / 11.0);
}

// `same` sites of each state on the diagonal, and `changed` sites moved from x to x + k (mod 12)
// for each state x.
state_pair_counts table(double same, double changed, std::size_t k = 1)
{
    // The share of differing sites is changed / (same + changed), whatever k is, as long as k is
    // not a multiple of 12. table(9, 1) has 120 sites, 12 of them changed, so p = 0.1.
    state_pair_counts f;
    for (std::size_t x = 0; x < N; ++x) {
        f(x, x) = same;
        f(x, (x + k) % N) += changed;
    }
    return f;
}

TEST(StateDistance, JukesCantorIsTheClosedForm)
{
    struct row {
        const char* name;
        state_pair_counts f;
        double p;
    };
    const row rows[] = {
        {"identical", table(10, 0), 0.0},
        {"p = 0.1", table(9, 1), 0.1},
        {"p = 0.5, another neighbour", table(5, 5, 5), 0.5},
        {"p = 0.9", table(1, 9, 7), 0.9},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const double jukes =
            phylokit::state_correction(r.f, phylokit::jukes_cantor_state_rates(),
                                       CorrectionModel::Jukes, ExpMType::Pade, FZero::Newton);
        EXPECT_NEAR(jukes, closed_form(r.p), 1e-14 * (1 + closed_form(r.p)));
        // The plain formula gives -0.0 for p = 0, since a negative factor is multiplied by log(1)
        // = 0. EXPECT_NEAR takes -0.0 and 0.0 as equal, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(jukes));
        // The maximum-likelihood time under the 12-state Jukes-Cantor rates is the same distance:
        // this checks the 12 x 12 exponentials and the searches against the closed form, Newton's
        // to 1e-6, the others to what their stopping rules promise (steps of 1e-4 of the time,
        // Brent's relative tolerance of 1e-4).
        for (const FZero fzero : {FZero::Newton, FZero::Parabolic, FZero::Derivation}) {
            for (const ExpMType exp : {ExpMType::Pade, ExpMType::Taylor}) {
                SCOPED_TRACE(std::string(fzero == FZero::Newton      ? "newton"
                                         : fzero == FZero::Parabolic ? "parabolic"
                                                                     : "derivation") +
                             (exp == ExpMType::Pade ? ", pade" : ", taylor"));
                if (exp == ExpMType::Taylor && r.p > 0.1)
                    continue; // the Taylor series is coarse beyond small times
                const double ml = phylokit::state_correction(
                    r.f, phylokit::jukes_cantor_state_rates(), CorrectionModel::GTR, exp, fzero);
                const double tolerance = fzero == FZero::Newton ? 1e-6 : 2e-5;
                EXPECT_NEAR(ml, closed_form(r.p), tolerance * (1 + closed_form(r.p)));
            }
        }
    }
    // p = 0.1 as the peer's check value.
    EXPECT_NEAR(closed_form(0.1), 0.1058868, 5e-8);
}

TEST(StateDistance, TooDivergentOrEmptyPairsFail)
{
    // At p = 11/12 the logarithm's argument is 0 and the distance would be infinite. The empty
    // table has no sites to take a share of. Both must end in the same message.
    const state_pair_counts at_limit = table(1, 11, 3); // p = 11/12
    const state_pair_counts empty;
    for (const state_pair_counts& f : {at_limit, empty}) {
        try {
            phylokit::state_correction(f, phylokit::jukes_cantor_state_rates(),
                                       CorrectionModel::Jukes, ExpMType::Pade, FZero::Newton);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "Alignment data too divergent. Use a different correction model");
        }
    }
    // A model that does not apply to 12 states is an error of the caller, so it is a
    // std::invalid_argument, which a handler for std::runtime_error does not catch.
    EXPECT_THROW(phylokit::state_correction(table(9, 1), phylokit::jukes_cantor_state_rates(),
                                            CorrectionModel::Kimura, ExpMType::Pade, FZero::Newton),
                 std::invalid_argument);
}

// exp(t Q) by the Taylor series of t Q / 2^20 to the 24th power, squared 20 times, in long
// double: another method than the library's, for the brute-force maximum below.
using wide_matrix = std::vector<long double>;

wide_matrix product(const wide_matrix& a, const wide_matrix& b)
{
    // The result is built in a matrix of its own, so callers may pass the same matrix twice or
    // assign the product to one of the factors, as exponential does.
    wide_matrix c(N * N, 0.0L);
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t k = 0; k < N; ++k)
            for (std::size_t j = 0; j < N; ++j)
                c[i * N + j] += a[i * N + k] * b[k * N + j];
    return c;
}

wide_matrix exponential(const state_rate_matrix& q, long double t)
{
    constexpr int squarings = 20;
    // Dividing the time by 2^20 makes the entries tiny (3 / 2^20 is about 2.9e-6), so the series
    // converges within a few terms. Squaring the result 20 times then restores the full time,
    // because exp(h) to the power 2^20 is exp(2^20 h).
    const long double scale = t / std::ldexp(1.0L, squarings);
    wide_matrix h(N * N);
    for (std::size_t i = 0; i < N * N; ++i)
        h[i] = q(i / N, i % N) * scale;
    wide_matrix e(N * N, 0.0L);
    wide_matrix term(N * N, 0.0L);
    for (std::size_t i = 0; i < N; ++i)
        e[i * N + i] = term[i * N + i] = 1.0L;
    // Before step k, term holds h^(k-1) / (k-1)!. One product and one division by k turn it into
    // the next term, so no factorial or high power is ever formed by itself.
    for (int k = 1; k <= 24; ++k) {
        term = product(term, h);
        for (long double& x : term)
            x /= k;
        for (std::size_t i = 0; i < N * N; ++i)
            e[i] += term[i];
    }
    for (int i = 0; i < squarings; ++i)
        e = product(e, e);
    return e;
}

// The log-likelihood of the counts at time t, up to a constant: the state frequencies are left out
// because they do not depend on t and so do not move the maximum. The time must be above 0, since
// at 0 a change has probability 0 and its logarithm is minus infinity.
long double log_likelihood(const state_pair_counts& s, const state_rate_matrix& q, long double t)
{
    const wide_matrix p = exponential(q, t);
    long double sum = 0.0L;
    // Cells without counts add nothing. Skipping them also avoids 0 times minus infinity, which is
    // NaN and would spoil the whole sum.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            if (s(i, j) != 0)
                sum += s(i, j) * std::log(p[i * N + j]);
    return sum;
}

// The time of maximum likelihood by brute force: the best point of a grid of step 0.002 over
// (0, 3], then golden-section search between its neighbours.
double brute_force_time(const state_pair_counts& f, const state_rate_matrix& q)
{
    // Under a reversible matrix the direction of a change carries no information, so the table and
    // its transpose are added. This doubles the counts and leaves the time of the maximum where it
    // is.
    const state_pair_counts s = f + phylokit::transp(f);
    const auto l = [&](long double t) { return log_likelihood(s, q, t); };
    // The grid finds the right hill even if the likelihood had more than one. The search that
    // follows assumes a single maximum between the two neighbours of the best point.
    long double best = 0.002L;
    long double best_value = l(best);
    for (long double t = 0.004L; t <= 3.0L; t += 0.002L)
        if (const long double value = l(t); value > best_value) {
            best = t;
            best_value = value;
        }
    long double a = best - 0.002L;
    long double b = best + 0.002L;
    // g is about 0.618 and satisfies g * g = 1 - g. That is why one of the two inner points can
    // serve again after the interval shrinks, and each step costs a single new likelihood.
    const long double g = (std::sqrt(5.0L) - 1) / 2;
    long double x1 = b - g * (b - a);
    long double x2 = a + g * (b - a);
    long double f1 = l(x1);
    long double f2 = l(x2);
    // Each step multiplies the width by 0.618, so 37 steps bring it from 0.004 to below 1e-10.
    while (b - a > 1e-10L) {
        // The larger value at x1 puts the maximum in [a, x2]. On [0, 1] the points are 0.382 and
        // 0.618; with b = 0.618 the old x1 is already the new x2, and x1 is recomputed as 0.236.
        // The old point and its value have to be moved before x1 and f1 are overwritten.
        if (f1 > f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = l(x1);
        }
        else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = l(x2);
        }
    }
    return static_cast<double>((a + b) / 2);
}

// A reversible 12-state matrix, far from Jukes-Cantor: uneven state frequencies, base changes
// within a structure state cheaper than changes of the structure state, as in the text of a
// rate matrix file (mean rate 1, the scale IQ-TREE prints).
std::string uneven_rates_text()
{
    const double pi[N] = {0.12, 0.10, 0.14, 0.09, 0.09, 0.14, 0.10, 0.12, 0.03, 0.02, 0.03, 0.02};
    state_rate_matrix q;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) {
            if (i == j)
                continue;
            // States 0 to 3, 4 to 7 and 8 to 11 share a structure state, so integer division by 4
            // compares it.
            const bool same_structure = i / 4 == j / 4;
            const bool transition = (i % 4 + j % 4) == 2 || (i % 4 + j % 4) == 4; // A-G, C-U
            const double exchange = (same_structure ? 1.0 : 0.05) * (transition ? 4.0 : 1.0);
            // The exchange value is the same for (i, j) and (j, i), so pi[i] * q(i, j) equals
            // pi[j] * q(j, i). This makes the matrix reversible with pi as its stationary
            // distribution, which adding the transposed counts in brute_force_time relies on.
            q(i, j) = exchange * pi[j];
        }
    double mean = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        double out = 0.0;
        for (std::size_t j = 0; j < N; ++j)
            out += q(i, j);
        q(i, i) = -out;
        // Weighting the rate of leaving each state by its frequency gives the mean rate. Dividing
        // by it when the text is written brings the mean to 1.
        mean += pi[i] * out;
    }
    std::ostringstream text;
    // Seventeen significant digits identify a double exactly, so the text adds no rounding to the
    // rates.
    text.precision(17);
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            text << q(i, j) / mean << (j + 1 == N ? '\n' : ' ');
    return text.str();
}

TEST(StateDistance, MaximumLikelihoodUnderAnUnevenMatrixIsTheBruteForceMaximum)
{
    const state_rate_matrix rates = phylokit::parse_state_rate_matrix(uneven_rates_text());
    // The same matrix at a mean rate of 1, in which brute_force_time counts its time.
    const state_rate_matrix q = rates * 100.0;
    // This table has 480 unchanged sites and 6 changed ones, which puts the maximum near 0. The
    // second has 42 changed sites of 177, and its counts are unevenly spread over the states.
    state_pair_counts small = table(40, 0);
    small(0, 2) = 3; // A( to G(, a transition
    small(5, 1) = 2; // C) to C(, a change of structure
    small(11, 8) = 1;
    state_pair_counts large = table(10, 3, 2);
    large(3, 11) = 6;
    large(7, 7) = 25;
    struct row {
        const char* name;
        state_pair_counts f;
    };
    const row rows[] = {{"few changes", small}, {"many changes", large}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const double expected = brute_force_time(r.f, q);
        const double newton = phylokit::state_correction(r.f, rates, CorrectionModel::GTR,
                                                         ExpMType::Pade, FZero::Newton);
        EXPECT_NEAR(newton, expected, 1e-6);
        // Brent's search stops at a relative tolerance of 1e-4 of the time.
        const double parabolic = phylokit::state_correction(r.f, rates, CorrectionModel::GTR,
                                                            ExpMType::Pade, FZero::Parabolic);
        EXPECT_NEAR(parabolic, expected, 2e-4 * expected);
        // Not the Jukes-Cantor distance of the same table.
        const double jukes = phylokit::state_correction(r.f, rates, CorrectionModel::Jukes,
                                                        ExpMType::Pade, FZero::Newton);
        // If the rate matrix were ignored, both models would give one distance. The gap shows that
        // the rates take part.
        EXPECT_GT(std::fabs(newton - jukes), 1e-3);
    }
}

TEST(StateDistance, CountsAndMatrixLeaveMissingStatesOut)
{
    using phylokit::missing_state;
    phylokit::state_alignment states;
    // Sequences a and b share the first four sites and differ at site 1 (states 4 and 5). The last
    // two sites each lack a state in one of them and must not count.
    states.add_sequence("a", {0, 4, 8, 11, missing_state, 2});
    states.add_sequence("b", {0, 5, 8, 11, 3, missing_state});
    states.add_sequence("c", {0, 4, 8, 11, 3, 2});
    const state_pair_counts ab = phylokit::count_state_pairs(states, 0, 1);
    EXPECT_EQ(total(ab), 4.0);
    EXPECT_EQ(ab(4, 5), 1.0);
    EXPECT_EQ(ab(0, 0), 1.0);
    // Site 0 counts twice and site 1 not at all, so the only difference between a and b disappears
    // while the total stays 4. The large weights 5 and 3 fall on the sites with a missing state,
    // where they would show up in the total if they were used.
    const std::vector<unsigned long> weights = {2, 0, 1, 1, 5, 3};
    const state_pair_counts weighted = phylokit::count_state_pairs(states, 0, 1, &weights);
    EXPECT_EQ(total(weighted), 4.0);
    EXPECT_EQ(weighted(4, 5), 0.0);
    EXPECT_EQ(weighted(0, 0), 2.0);

    tMatrix<double> matrix;
    ProgressSink quiet;
    phylokit::state_distance_options options;
    // The share is taken over the sites of the pair itself: a and b differ at 1 of 4, b and c at 1
    // of 5. a and c agree at all five sites they share. With the default options the result is the
    // Jukes-Cantor formula, on one thread as on three.
    for (const unsigned threads : {1u, 3u}) {
        phylokit::compute_state_distances(states, matrix, options, threads, quiet);
        EXPECT_DOUBLE_EQ(matrix(0, 1), closed_form(1.0 / 4));
        EXPECT_DOUBLE_EQ(matrix(1, 0), closed_form(1.0 / 4));
        EXPECT_EQ(matrix(0, 2), 0.0);
        EXPECT_DOUBLE_EQ(matrix(1, 2), closed_form(1.0 / 5));
        EXPECT_EQ(matrix(1, 1), 0.0);
    }
    // Five weights for six sites: a list that does not cover every site is refused.
    const std::vector<unsigned long> too_few(5, 1);
    EXPECT_THROW(
        phylokit::compute_state_distances(states, matrix, options, 1, quiet, nullptr, &too_few),
        std::invalid_argument);
}

// The distances of a replicate counted with the draw's weights are those of the alignment made
// of the drawn sites, each as often as it was drawn.
TEST(StateDistance, WeightedSitesAreTheResampledAlignment)
{
    using phylokit::missing_state;
    const std::vector<std::vector<unsigned char>> rows = {{0, 4, 8, 11, missing_state, 2, 3, 7},
                                                          {0, 5, 8, 10, 3, missing_state, 3, 7},
                                                          {0, 4, 9, 11, 3, 2, 2, 7},
                                                          {0, 4, 8, 11, 3, 1, 3, 3}};
    const std::vector<unsigned long> weights = {3, 0, 1, 2, 0, 1, 0, 1};
    phylokit::state_alignment states;
    phylokit::state_alignment drawn;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        states.add_sequence("s" + std::to_string(i), rows[i]);
        std::vector<unsigned char> repeated;
        // Each site is repeated as often as its weight says, and a weight of 0 drops it. The first
        // row becomes 0 0 0 8 11 11 2 7. The order of sites does not matter, because only pair
        // counts enter a distance.
        for (std::size_t s = 0; s < weights.size(); ++s)
            repeated.insert(repeated.end(), weights[s], rows[i][s]);
        drawn.add_sequence("s" + std::to_string(i), repeated);
    }
    const state_rate_matrix rates = phylokit::parse_state_rate_matrix(uneven_rates_text());
    for (const CorrectionModel model : {CorrectionModel::Jukes, CorrectionModel::GTR}) {
        phylokit::state_distance_options options;
        options.model = model;
        options.rates = rates;
        tMatrix<double> weighted;
        tMatrix<double> expected;
        ProgressSink quiet;
        phylokit::compute_state_distances(states, weighted, options, 2, quiet, nullptr, &weights);
        phylokit::compute_state_distances(drawn, expected, options, 1, quiet);
        // Exact equality is justified because both ways lead to the same whole-number counts,
        // which doubles hold without rounding. The different thread counts must not change a bit
        // either.
        EXPECT_EQ(weighted.cells, expected.cells);
    }
}

// Profiles of one sequence each give the sequences' own distances; a profile of two is the
// expected table of a sequence from each.
TEST(StateDistance, ProfilesOfSingleSequencesGiveTheirDistances)
{
    using phylokit::missing_state;
    phylokit::state_alignment states;
    states.add_sequence("a", {0, 4, 8, 11, missing_state, 2, 3, 7});
    states.add_sequence("b", {0, 5, 8, 10, 3, missing_state, 3, 7});
    states.add_sequence("c", {0, 4, 9, 11, 3, 2, 2, 7});
    const state_rate_matrix rates = phylokit::parse_state_rate_matrix(uneven_rates_text());
    for (const CorrectionModel model : {CorrectionModel::Jukes, CorrectionModel::GTR}) {
        phylokit::state_distance_options options;
        options.model = model;
        options.rates = rates;
        tMatrix<double> of_profiles;
        tMatrix<double> of_sequences;
        ProgressSink quiet;
        // In a profile of one sequence every frequency is 0 or 1, so the expected pair table
        // consists of whole counts and the distances can be compared exactly.
        phylokit::compute_state_distances(phylokit::state_profiles(states, {{0}, {1}, {2}}),
                                          of_profiles, options, 2);
        phylokit::compute_state_distances(states, of_sequences, options, 1, quiet);
        EXPECT_EQ(of_profiles.cells, of_sequences.cells);
    }
    // {a, b} against c: at site 0 both have A( like c; at site 4 only b has a state.
    const phylokit::Profile pair = phylokit::state_profiles(states, {{0, 1}, {2}});
    // The first index is the site and the second the state. Frequencies are divided by the number
    // of sequences in the group, including those with a missing state: at site 4 only b has state
    // 3, which gives 0.5 and not 1. At site 1 the states 4 and 5 get half each.
    EXPECT_EQ(pair[0](0, 0), 1.0);
    EXPECT_EQ(pair[0](4, 3), 0.5);
    EXPECT_EQ(pair[0](1, 4), 0.5);
    EXPECT_EQ(pair[0](1, 5), 0.5);
    // The alignment has the sequences 0 to 2, so a group that names 3 is out of range.
    EXPECT_THROW(phylokit::state_profiles(states, {{0, 3}}), std::out_of_range);
    tMatrix<double> matrix;
    EXPECT_THROW(phylokit::compute_state_distances(phylokit::Profile(8, 2, 4), matrix,
                                                   phylokit::state_distance_options(), 1),
                 std::runtime_error);
}

TEST(StateDistance, APairWithoutSharedStatesNamesThePair)
{
    using phylokit::missing_state;
    phylokit::state_alignment states;
    // a shares sites with both others, while b and c have no site in common. Just one pair can
    // fail, so the reported indices are certain.
    states.add_sequence("a", {0, 1, 2});
    states.add_sequence("b", {0, missing_state, 2});
    states.add_sequence("c", {missing_state, 1, missing_state});
    tMatrix<double> matrix;
    ProgressSink quiet;
    phylokit::state_distance_options options;
    // Capping is meant for pairs that are too divergent. A pair without a shared site has nothing
    // to cap and must still be an error.
    options.saturated = phylokit::saturated_pairs::cap;
    try {
        phylokit::compute_state_distances(states, matrix, options, 1, quiet);
        ADD_FAILURE() << "accepted";
    }
    catch (const phylokit::pair_distance_error& e) {
        // The indices count from 0, so 1 and 2 are b and c. The original exception travels inside
        // as the cause and keeps its own type.
        EXPECT_EQ(e.first(), 1u);
        EXPECT_EQ(e.second(), 2u);
        EXPECT_THROW(std::rethrow_exception(e.cause()), phylokit::no_shared_site);
    }
}

std::string reason_of(const std::string& text)
{
    try {
        phylokit::parse_state_rate_matrix(text);
    }
    catch (const std::runtime_error& e) {
        return e.what();
    }
    return "accepted";
}

// The 12-state Jukes-Cantor matrix at `rate` per site, row by row; `labels` starts each row with
// the state's name.
std::string jukes_text(double rate, bool labels = false)
{
    // The stream prints six significant digits, so 1/11 appears as 0.0909091 and a row sums to
    // about 1e-7 instead of 0. The parser has to tolerate that, and the tests below search for
    // this very text.
    std::ostringstream text;
    for (std::size_t i = 0; i < N; ++i) {
        if (labels)
            text << phylokit::structure_state_names[i] << ' ';
        for (std::size_t j = 0; j < N; ++j)
            text << (i == j ? -rate : rate / 11) << (j + 1 == N ? '\n' : ' ');
    }
    return text.str();
}

TEST(StateRateMatrixText, AnyScaleAndLayoutGivesTheSameMatrix)
{
    // The heading writes T where the state names in the messages have U, and both spellings must
    // be accepted.
    const std::string heading = "   A( C( G( U( A) C) G) U) A. C. G. T.\n";
    const std::string layouts[] = {jukes_text(1), "12\n" + jukes_text(0.01),
                                   "Rate matrix Q:\n\n" + heading + jukes_text(3, true)};
    const state_rate_matrix jukes = phylokit::jukes_cantor_state_rates();
    for (const std::string& text : layouts) {
        SCOPED_TRACE(text);
        const state_rate_matrix read = phylokit::parse_state_rate_matrix(text);
        for (std::size_t i = 0; i < N; ++i)
            for (std::size_t j = 0; j < N; ++j)
                EXPECT_NEAR(read(i, j), jukes(i, j), 1e-7);
    }
}

TEST(StateRateMatrixText, RefusesWhatIsNoRateMatrix)
{
    const std::string layouts = "a 12-state rate matrix is 144 numbers row by row (A(, C(, G(, "
                                "U(, A), C), G), U), A., C., G., U.), after the whole number 12 "
                                "or without it";
    std::string negative = jukes_text(1);
    // The first off-diagonal number is the rate from A( to C(. With its sign changed the row no
    // longer sums to 0 either, but to about -0.18, so the expected message also fixes that signs
    // are checked before sums.
    negative.replace(negative.find("0.0909091"), 9, "-0.0909091");
    std::string uneven = jukes_text(1);
    // The last -1 is the diagonal of row U., whose sum becomes 1 - 2 = -1.
    uneven.replace(uneven.rfind("-1"), 2, "-2");
    // States 0 to 3 and 4 to 11 never reach each other.
    std::ostringstream apart;
    // Three rates of 1 balance -3 in the small group and seven balance -7 in the large one. Signs
    // and row sums are thus in order, and the missing link between the groups is the one reason
    // left to refuse the matrix.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            apart << (i == j               ? (i < 4 ? -3 : -7)
                      : (i < 4) == (j < 4) ? 1
                                           : 0)
                  << (j + 1 == N ? '\n' : ' ');
    struct row {
        const char* name;
        std::string text;
        std::string reason;
    };
    // The nucleotide matrix counts as 17 numbers, its dimension included. In the next case the
    // count of 145 is right for a matrix with a dimension, so the value of the first number has to
    // be checked as well.
    const row rows[] = {
        {"a nucleotide matrix",
         "4\n-1 0.3 0.3 0.4\n0.3 -1 0.3 0.4\n0.3 0.3 -1 0.4\n0.4 0.4 0.2 -1\n",
         "holds 17 numbers; " + layouts},
        {"145 numbers after a wrong dimension", "4\n" + jukes_text(1),
         "holds 145 numbers, and the first, 4, is not the whole number 12 that may stand before "
         "the 144 rates; " +
             layouts},
        {"a negative rate", negative,
         "holds the negative rate -0.0909091 from A( to C(; only the diagonal may be negative"},
        {"a row that does not sum to 0", uneven,
         "has a row U. that sums to -1, not 0; every row of a rate matrix sums to 0"},
        {"a row label out of place", "C( " + jukes_text(1),
         "labels a row 'C(' after 0 numbers; " + layouts},
        {"states that cannot reach each other", apart.str(),
         "has no single stationary distribution: some states cannot be reached from the others"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(reason_of(r.text), r.reason);
    }
    // The leading 12 is counted too, which makes 4 numbers. The message is the parser's, with the
    // name of the file put before it.
    temp_file file("12\n1 2 3\n");
    try {
        phylokit::read_state_rate_matrix_file(file.path());
        ADD_FAILURE() << "accepted";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The rate matrix file '" + file.path() + "' holds 4 numbers; " + layouts);
    }
}

} // namespace
