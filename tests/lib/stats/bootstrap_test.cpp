/*
 * Tests the drawing of sites with replacement and the building of replicates from the draws, for
 * alignments and for profiles. A draw is a vector with one count per site, and resample repeats
 * each site as often as its count says. Most tests pass fixed counts to resample, so the replicate
 * can be worked out by hand; the others seed the generator and check totals, shape or
 * repeatability. The overloads without a generator draw from std::rand, so std::srand has to come
 * before them.
 */
#include "alignment_rows.hpp"
#include "bootstrap.hpp"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using phylokit::AlignCode;
using phylokit::Profile;

// The start value 0ul sets the type of the sum; a plain 0 would add up in int.
unsigned long total(const std::vector<unsigned long>& counts)
{
    return std::accumulate(counts.begin(), counts.end(), 0ul);
}

TEST(Bootstrap, TheDrawCountsAddUpToTheSites)
{
    // There is one draw per site, so the counts add up to n whatever the generator gives. Both
    // overloads are checked: the one on std::rand and the one that takes a generator.
    for (std::size_t n : {1u, 7u, 1000u}) {
        SCOPED_TRACE(n);
        std::srand(17);
        std::vector<unsigned long> counts(n);
        phylokit::impl::generate_random_numbers(counts);
        EXPECT_EQ(total(counts), n);

        std::mt19937 generator(17);
        std::vector<unsigned long> own(n);
        phylokit::impl::generate_random_numbers(own, generator);
        EXPECT_EQ(total(own), n);
    }
}

TEST(Bootstrap, TheSameSeedDrawsTheSameSites)
{
    std::vector<unsigned long> first(50);
    std::vector<unsigned long> second(50);
    std::srand(4);
    phylokit::impl::generate_random_numbers(first);
    // Seeding again puts std::rand back at the start of its sequence; without it the second draw
    // would go on where the first ended.
    std::srand(4);
    phylokit::impl::generate_random_numbers(second);
    EXPECT_EQ(first, second);
}

// A generator that always gives its smallest value.
struct always_zero {
    using result_type = std::uint32_t;
    // A standard generator type has to state its range. With the full 32-bit range declared, a
    // value of 0 is the lowest possible draw and falls on site 0.
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xffffffffu; }
    result_type operator()() { return 0; }
};

TEST(Bootstrap, AGeneratorThatAlwaysGivesZeroDrawsTheFirstSiteOnly)
{
    std::vector<unsigned long> counts(5);
    always_zero zero;
    phylokit::impl::generate_random_numbers(counts, zero);
    EXPECT_EQ(counts, (std::vector<unsigned long>{5, 0, 0, 0, 0}));

    // All five draws hit site 0, so each row repeats its first letter five times.
    const AlignCode input = alignment_of({"ACGTA", "TCGTA"}, {"x", "y"});
    AlignCode replicate;
    phylokit::resample(input, counts, replicate, "");
    EXPECT_EQ(rows_of(replicate), (std::vector<std::string>{"AAAAA", "TTTTT"}));
}

TEST(Bootstrap, ADrawnSiteRepeatsSideBySideInItsPlace)
{
    const AlignCode input = alignment_of({"ACGTA", "TCG-A", "GNGTC"}, {"seq", "b", "c"});
    AlignCode replicate;
    // Sites 0 and 3 are dropped, site 1 is taken once, site 2 three times and site 4 once: ACGTA
    // becomes C, GGG, A. The order of the sites is kept, and the suffix is added to each name.
    phylokit::resample(input, {0, 1, 3, 0, 1}, replicate, "_1");
    EXPECT_EQ(rows_of(replicate), (std::vector<std::string>{"CGGGA", "CGGGA", "NGGGC"}));
    EXPECT_EQ(replicate.get_sequence_names(), (std::vector<std::string>{"seq_1", "b_1", "c_1"}));
}

TEST(Bootstrap, AnAlignmentReplicateKeepsItsCountTablesRight)
{
    const AlignCode input = alignment_of({"ACGTA", "TCG-A", "GNGTC"});
    // The output already holds a smaller alignment, so rows or counts left over from it would show
    // in the comparison.
    AlignCode replicate = alignment_of({"TT", "TT"});
    phylokit::resample(input, {2, 0, 1, 1, 1}, replicate, "");
    // Rebuilt column by column, the tables are those of the same rows read afresh.
    const AlignCode expected = alignment_of(rows_of(replicate));
    for (unsigned long k = 0; k < 2; ++k)
        for (unsigned r = 0; r < 16; ++r)
            for (unsigned c = 0; c < 16; ++c)
                EXPECT_EQ(replicate.get_matrix(k)(r, c), expected.get_matrix(k)(r, c));
    // The tables above were compared with ones built from the replicate's own rows, which cannot
    // reveal wrong rows; this line checks the rows themselves.
    EXPECT_EQ(rows_of(replicate), (std::vector<std::string>{"AAGTA", "TTG-A", "GGGTC"}));
}

TEST(Bootstrap, EdgeShapes)
{
    // No sites: an empty replicate with the names.
    AlignCode no_sites(3, 0);
    AlignCode replicate;
    phylokit::resample(no_sites, {}, replicate, "_r");
    EXPECT_EQ(replicate.get_num_sites(), 0u);
    // The input was built without names, so it has the default one, and the suffix is added to
    // that as well.
    EXPECT_EQ(replicate.get_sequence_names(),
              (std::vector<std::string>{"not available_r", "not available_r", "not available_r"}));
    // A single sequence counts as no sequences: the output stays as it was.
    AlignCode untouched = alignment_of({"AC", "GT"});
    phylokit::resample(alignment_of({"ACGT"}), {1, 1, 1, 1}, untouched, "");
    EXPECT_EQ(rows_of(untouched), (std::vector<std::string>{"AC", "GT"}));
    // One count per site.
    EXPECT_THROW(phylokit::resample(alignment_of({"AC", "GT"}), {2}, untouched, ""),
                 std::invalid_argument);
}

TEST(Bootstrap, AProfileReplicate)
{
    Profile input(3, 2, 2);
    // Each cell spells out its own place: profile in the hundreds, site in the tens, row in the
    // ones. With the counts 0, 3, 1 below, row 0 of profile 1 must read 110, 110, 110, 120.
    for (unsigned long p = 0; p < 2; ++p)
        for (unsigned long s = 0; s < 3; ++s)
            for (unsigned long c = 0; c < 2; ++c)
                input[p](s, c) = static_cast<double>(p * 100 + s * 10 + c);
    Profile replicate;
    phylokit::resample(input, {0, 3, 1}, replicate);
    std::ostringstream out;
    out << replicate;
    EXPECT_EQ(out.str(),
              "0.\n10|10|10|20|\n11|11|11|21|\n1.\n110|110|110|120|\n111|111|111|121|\n");

    // With no sites there is nothing to draw, but the replicate, still holding 4 sites of 2
    // profiles, must take on the new shape.
    Profile empty(0, 4, 5);
    phylokit::bootstrap(empty, replicate);
    EXPECT_EQ(replicate.get_num_sites(), 0u);
    EXPECT_EQ(replicate.get_num_profiles(), 4u);
    EXPECT_EQ(replicate.get_num_rows(), 5u);
}

TEST(Bootstrap, AReplicateDrawnWithRandHasTheInputsShape)
{
    const AlignCode input = alignment_of({"ACGTACGTAC", "ACGTTCGTAC", "ACCTACGTAA"});
    std::srand(9);
    AlignCode first;
    phylokit::bootstrap(input, first, "_b");
    std::srand(9);
    AlignCode second;
    phylokit::bootstrap(input, second, "_b");
    EXPECT_EQ(first.get_num_sequences(), 3u);
    EXPECT_EQ(first.get_num_sites(), 10u);
    EXPECT_EQ(rows_of(first), rows_of(second));
}

} // namespace
