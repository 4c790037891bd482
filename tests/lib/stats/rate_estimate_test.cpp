/*
 * Checks the estimate of a substitution rate matrix from an alignment against answers known
 * beforehand. Pair counts are compared with a plain walk over the sequences. The estimate itself
 * is compared with the matrix that generated the data: known_gtr builds it, star_tree_rows evolves
 * sequences under it, and the estimator has to recover it. Alignments that cannot support an
 * estimate must raise a std::runtime_error with a specific text.
 */
#include "alignment_rows.hpp"
#include "distance.hpp"
#include "rate_estimate.hpp"
#include "rate_scale.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using phylokit::rate_matrix;

// A GTR matrix with unequal base frequencies and six different exchangeabilities.
rate_matrix known_gtr()
{
    const double pi[4] = {0.3, 0.2, 0.25, 0.25};
    // A-C, A-G, A-T, C-G, C-T, G-T
    const double exchange[4][4] = {
        {0, 1.0, 4.0, 0.5}, {1.0, 0, 1.2, 3.0}, {4.0, 1.2, 0, 1.0}, {0.5, 3.0, 1.0, 0}};
    // The exchangeabilities are symmetric, so pi[r] * rates(r, c) equals pi[c] * rates(c, r). The
    // matrix is therefore reversible and pi is its stationary distribution. Row A, for example,
    // holds 0.2, 1.0 and 0.125, and its diagonal is -1.325 before scaling.
    rate_matrix rates;
    for (std::size_t r = 0; r < 4; ++r) {
        double sum = 0.0;
        for (std::size_t c = 0; c < 4; ++c)
            if (r != c) {
                rates(r, c) = exchange[r][c] * pi[c];
                sum += rates(r, c);
            }
        rates(r, r) = -sum;
    }
    return phylokit::to_distance_scale(rates);
}

// Sequences evolved from one root drawn from the stationary frequencies, each along its own
// branch of `length` substitutions per site (a star tree).
std::vector<std::string> star_tree_rows(const rate_matrix& rates, std::size_t leaves,
                                        std::size_t sites, double length, std::mt19937& random)
{
    const phylokit::base_frequencies pi = phylokit::stationary_frequencies(rates);
    // On the distance scale the mean rate is 0.01, so a branch of `length` substitutions per site
    // lasts 100 * length. A length of 0.1 gives a time of 10, and two leaves are then 0.2 apart.
    const rate_matrix p = phylokit::exp(rates, 100 * length, phylokit::ExpMType::Pade);
    std::discrete_distribution<int> root(pi.begin(), pi.end());
    std::vector<std::discrete_distribution<int>> change;
    for (std::size_t r = 0; r < 4; ++r)
        change.emplace_back(std::initializer_list<double>{p(r, 0), p(r, 1), p(r, 2), p(r, 3)});
    std::vector<std::string> rows(leaves, std::string(sites, 'A'));
    for (std::size_t s = 0; s < sites; ++s) {
        const int ancestor = root(random);
        for (std::string& row : rows)
            row[s] = "ACGT"[change[static_cast<std::size_t>(ancestor)](random)];
    }
    return rows;
}

TEST(RateEstimate, PooledCountsAreTheSumOverAllPairs)
{
    const phylokit::AlignCode code = alignment_of({"ACGTA-GT", "ACGAANGT", "TCGTAAGC", "ACCTAAGT"});
    phylokit::divergence_matrix walked;
    const unsigned long n = code.get_num_sequences();
    // Both orders of a pair are walked, 12 ordered pairs for 4 sequences, so the expected table is
    // symmetric. Codes of 4 and above, such as the gap's, are left out.
    for (unsigned long a = 0; a < n; ++a)
        for (unsigned long b = 0; b < n; ++b)
            if (a != b)
                for (auto x = code.begin(a), y = code.begin(b); x != code.end(a); ++x, ++y)
                    if (*x < 4 && *y < 4)
                        walked(*x, *y) += 1;
    const phylokit::divergence_matrix pooled = phylokit::pooled_pair_counts(code);
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            EXPECT_EQ(pooled(x, y), walked(x, y)) << x << ", " << y;
}

TEST(RateEstimate, AnAlignmentSimulatedUnderAKnownMatrixGivesThatMatrix)
{
    std::mt19937 random(17);
    const rate_matrix truth = known_gtr();
    const phylokit::AlignCode code = alignment_of(star_tree_rows(truth, 20, 50000, 0.1, random));
    const rate_matrix estimate = phylokit::estimate_rate_matrix(code);
    EXPECT_NEAR(phylokit::mean_rate(estimate), 0.01, 1e-12);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(estimate(r, c), truth(r, c), 0.05 * std::fabs(truth(r, c)))
                << r << ", " << c;
}

TEST(RateEstimate, AnAlignmentWithoutTheDataIsRefusedWithTheReason)
{
    const auto reason = [](const std::vector<std::string>& rows) {
        try {
            phylokit::estimate_rate_matrix(alignment_of(rows));
        }
        catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("estimated");
    };
    EXPECT_EQ(reason({"ACGT----", "----ACGT"}),
              "no two sequences share a site with a base in both");
    EXPECT_EQ(reason({"ACTTACTT", "ACTTACTA"}),
              "the alignment holds no G that pairs with a base of another sequence");
    // Every A faces a C and every G a T, and the reverse. The pooled transition matrix then only
    // swaps bases and has the eigenvalue -1, which has no real logarithm.
    EXPECT_EQ(reason({"ACGTACGT", "CATGCATG"}),
              "the sequences differ too much for the logarithm of their pooled divergences");
    EXPECT_EQ(reason({"ACGTACGT", "ACGTACGT"}), "the alignment shows no substitutions");
    // No substitution of G is seen.
    EXPECT_EQ(reason({"ACGTACGTAC", "ACGTACGTAA", "TCGTACGAAA"}),
              "the substitutions it shows do not link every base with the others");
}

} // namespace
