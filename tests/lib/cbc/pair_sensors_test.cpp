// The order-free CBC classifier and the hemi-CBC classifier, and the counts they give.

#include "cbc_rescan.hpp"
#include "cbcs.hpp"
#include "forester_parser.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_iterator.hpp"
#include "random_alignment.hpp"
#include "symmetric_pair_sensor.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <set>
#include <string>

namespace {

// One pair column of two records and the ratings expected for it. bases holds the opening and
// closing base of the first record, then those of the second; the fifth char is the terminating
// zero.
struct sensor_case {
    const char* name;
    const char bases[5];
    int symmetric;
    int hemi;
};

// A CBC needs both pairs canonical and both bases changed: "AUUG" goes from A to U and from U to
// G. In "AUGU" the closing U stays, which makes it a hemi-CBC. A gap or a non-canonical pair on
// either side rates 0 for both.
const sensor_case sensor_cases[] = {
    {"Watson-Crick to Watson-Crick", "AUUA", 1, 0},
    {"A-U to U-G counts either way", "AUUG", 1, 0},
    {"U-G to A-U", "UGAU", 1, 0},
    {"C-G to G-U", "CGGU", 1, 0},
    {"G-U to C-G", "GUCG", 1, 0},
    {"G-C to U-G", "GCUG", 1, 0},
    {"U-A to G-U", "UAGU", 1, 0},
    {"lower case and T", "gcta", 1, 0},
    {"unchanged", "GCGC", 0, 0},
    {"A-U to G-U, the opening base changed", "AUGU", 0, 1},
    {"G-C to G-U, the closing base changed", "GCGU", 0, 1},
    {"U-G to U-A", "UGUA", 0, 1},
    {"lower-case t in a hemi-CBC", "gtat", 0, 1},
    {"a gap on one side", "AU-U", 0, 0},
    {"non-canonical on one side", "AUAC", 0, 0},
    {"ambiguity codes", "NNAU", 0, 0},
    {"bytes above 127 are no letters", "\xC1\xD5\xC7\xD5", 0, 0},
};

TEST(PairSensors, ClassifySymmetricCbcsAndHemiCbcs)
{
    const symmetric_pair_sensor symmetric;
    const hemi_pair_sensor hemi;
    for (const sensor_case& c : sensor_cases) {
        SCOPED_TRACE(c.name);
        const char* b = c.bases;
        // Compared with exactly 1 or 0, not merely as true or false, because the test below adds
        // the ratings up.
        EXPECT_EQ(symmetric(b[0], b[1], b[2], b[3]), c.symmetric);
        EXPECT_EQ(hemi(b[0], b[1], b[2], b[3]), c.hemi);
        // Both are symmetric.
        EXPECT_EQ(symmetric(b[2], b[3], b[0], b[1]), c.symmetric);
        // The two records change places here; the order within each pair stays.
        EXPECT_EQ(hemi(b[2], b[3], b[0], b[1]), c.hemi);
    }
}

// Over the four letters: the order-free definition holds PairSensor's 18 combinations and the
// four it leaves out, and no combination is both a CBC and a hemi-CBC.
TEST(PairSensors, CountTheCombinationsOfTheFourLetters)
{
    const PairSensor directed;
    const symmetric_pair_sensor symmetric;
    const hemi_pair_sensor hemi;
    const std::string letters = "ACGU";
    int symmetric_found = 0, hemi_found = 0, directed_not_symmetric = 0, both = 0;
    for (char a : letters)
        for (char b : letters)
            for (char c : letters)
                for (char d : letters) {
                    symmetric_found += symmetric(a, b, c, d);
                    hemi_found += hemi(a, b, c, d);
                    directed_not_symmetric += directed(a, b, c, d) && !symmetric(a, b, c, d);
                    both += hemi(a, b, c, d) && symmetric(a, b, c, d);
                }
    // The six canonical pairs give 6 * 5 = 30 ordered changes. Four couples share a base (AU and
    // GU, GC and GU, UA and UG, CG and UG), which makes 8 hemi-CBCs in both directions and leaves
    // 22 CBCs.
    EXPECT_EQ(symmetric_found, 22);
    EXPECT_EQ(hemi_found, 8);
    EXPECT_EQ(directed_not_symmetric, 0);
    EXPECT_EQ(both, 0);
}

// The definitions written out plainly, per column: the pair in each record, upper-cased with U,
// must be one of the six canonical pairs, and the bases that differ are counted.
struct plain_change {
    int changed_bases; // 2: CBC, 1: hemi-CBC
    int operator()(char x1, char x2, char y1, char y2) const
    {
        const std::set<std::string> canonical = {"AU", "UA", "GC", "CG", "GU", "UG"};
        const auto rna = [](char c) {
            // Upper-casing comes before the test for T, so that a lower-case t becomes U as well.
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            return c == 'T' ? 'U' : c;
        };
        const std::string x = {rna(x1), rna(x2)}, y = {rna(y1), rna(y2)};
        // A gap, an N or a pair such as A-C is not in the set, so the column rates 0 before any
        // bases are compared.
        if (!canonical.count(x) || !canonical.count(y))
            return 0;
        // The number must match exactly: A-U to G-C changes 2 bases and is not also a hemi-CBC,
        // and an unchanged pair gives 0, which matches neither setting.
        return (x[0] != y[0]) + (x[1] != y[1]) == changed_bases ? 1 : 0;
    }
};

// Takes the number of threads from the caller, so that the same list can be counted on one and on
// two.
template <class Classifier>
tMatrix<double> counted(const sequence_list& list, const Classifier& classifier, unsigned threads)
{
    tMatrix<double> m;
    phylokit::detail::compute_distance_on(pairwise_view<sequence_list>(list), m, classifier,
                                          threads);
    return m;
}

TEST(PairSensors, CountLikeAPlainPerColumnCountOnRandomAlignments)
{
    std::mt19937 random(170417);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        temp_file file(random_forester_alignment(random, 30 + 10 * round));
        sequence_list list;
        parse_forester(file.path(), list);

        const tMatrix<double> cbcs = counted_by_rescan(list, plain_change{2});
        const tMatrix<double> hemi_cbcs = counted_by_rescan(list, plain_change{1});
        // Without a classifier the rescan gives the directed counts, which serve only for the
        // comparison of sums below.
        const tMatrix<double> directed = counted_by_rescan(list);
        // The sum must be strictly larger: the alignments have to contain some of the four
        // combinations that PairSensor leaves out, or the test could not tell the two definitions
        // apart.
        EXPECT_GT(std::accumulate(cbcs.cells.begin(), cbcs.cells.end(), 0.0),
                  std::accumulate(directed.cells.begin(), directed.cells.end(), 0.0));
        EXPECT_GT(std::accumulate(hemi_cbcs.cells.begin(), hemi_cbcs.cells.end(), 0.0), 0);
        for (unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(threads);
            // The cells are doubles but hold whole numbers, so exact equality is the right
            // comparison.
            EXPECT_EQ(counted(list, symmetric_pair_sensor(), threads).cells, cbcs.cells);
            EXPECT_EQ(counted(list, hemi_pair_sensor(), threads).cells, hemi_cbcs.cells);
        }
    }
}

} // namespace
