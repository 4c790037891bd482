/*
 * Checks how a 4 x 4 rate matrix is read from text or from a file, and how it is written back.
 * Kimura's model in two scales and layouts serves as the common input: both texts must yield one
 * matrix with a mean rate of 0.01, and hence the same distances. Malformed input is checked
 * through the exact wording of the exception, which reason_of turns into a string that can be
 * compared.
 */
#include "alignment_rows.hpp"
#include "distance.hpp"
#include "random_nucleotide_alignment.hpp"
#include "rate_matrix_text.hpp"
#include "rate_scale.hpp"
#include "temp_file.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using phylokit::rate_matrix;

// Kimura's model with kappa = 4 as IQ-TREE prints it (mean rate 1, 4 significant digits) ...
const std::string iqtree_k2p = "Rate matrix Q:\n"
                               "\n"
                               "  A        -1    0.1667    0.6667    0.1667\n"
                               "  C    0.1667        -1    0.1667    0.6667\n"
                               "  G    0.6667    0.1667        -1    0.1667\n"
                               "  T    0.1667    0.6667    0.1667        -1\n";
// ... and on this program's scale, a mean rate of 1/100, in the layout with the dimension.
const std::string own_k2p = "4\n"
                            "-0.01 0.001666666666667 0.006666666666667 0.001666666666667\n"
                            "0.001666666666667 -0.01 0.001666666666667 0.006666666666667\n"
                            "0.006666666666667 0.001666666666667 -0.01 0.001666666666667\n"
                            "0.001666666666667 0.006666666666667 0.001666666666667 -0.01\n";

// Only std::runtime_error is turned into text. An exception of another type leaves the function
// and fails the test, so the type is checked along with the message.
std::string reason_of(const std::string& text)
{
    try {
        phylokit::parse_rate_matrix(text);
    }
    catch (const std::runtime_error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(RateMatrixText, TheUsualLayoutsAndScalesGiveOneMatrix)
{
    const rate_matrix reference = phylokit::parse_rate_matrix(own_k2p);
    EXPECT_NEAR(phylokit::mean_rate(reference), 0.01, 1e-15);
    // Without the dimension, scaled by 300, labelled with a heading.
    const std::string layouts[] = {
        iqtree_k2p,
        "-3 0.5 2 0.5\n0.5 -3 0.5 2\n2 0.5 -3 0.5\n0.5 2 0.5 -3\n",
        "   A C G T\nA -3 0.5 2 0.5\nC 0.5 -3 0.5 2\nG 2 0.5 -3 0.5\nU 0.5 2 0.5 -3\n",
        "4 -3 0.5 2 0.5 0.5 -3 0.5 2 2 0.5 -3 0.5 0.5 2 0.5 -3",
    };
    // Rows of the IQ-TREE text sum to 0.0001 because of its rounding, yet the matrix read from it
    // must have rows that sum to 0. The parser thus has to accept small rounding errors and
    // balance the rows itself. 0.1667 is 3.3e-5 away from 1/6, or 3.3e-7 at a mean rate of 0.01,
    // well within the tolerance of 1e-6.
    for (const std::string& text : layouts) {
        SCOPED_TRACE(text);
        const rate_matrix read = phylokit::parse_rate_matrix(text);
        for (std::size_t r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (std::size_t c = 0; c < 4; ++c) {
                // IQ-TREE's 4 digits: 0.1667 for 1/6.
                EXPECT_NEAR(read(r, c), reference(r, c), 1e-4 * 0.01);
                sum += read(r, c);
            }
            EXPECT_NEAR(sum, 0.0, 1e-18);
        }
    }
}

TEST(RateMatrixText, OneMatrixInTwoScalesAndLayoutsGivesTheSameDistances)
{
    std::mt19937 random(11);
    const phylokit::AlignCode code = random_alignment(12, 600, 0.08, random);
    for (phylokit::CorrectionModel model :
         {phylokit::CorrectionModel::GTR, phylokit::CorrectionModel::LogDet}) {
        SCOPED_TRACE(static_cast<int>(model));
        phylokit::distance_options options;
        options.model = model;
        ProgressSink quiet;
        tMatrix<double> ours;
        options.rates = phylokit::parse_rate_matrix(own_k2p);
        phylokit::compute_distances(code, ours, options, 1, quiet);
        tMatrix<double> theirs;
        options.rates = phylokit::parse_rate_matrix(iqtree_k2p);
        phylokit::compute_distances(code, theirs, options, 1, quiet);
        // The tolerance is relative to our own value, so a distance of 0, as on the diagonal, has
        // to agree exactly.
        for (std::size_t i = 0; i < ours.cells.size(); ++i)
            EXPECT_NEAR(theirs.cells[i], ours.cells[i], 1e-4 * ours.cells[i]) << i;
    }
}

TEST(RateMatrixText, AMatrixThatIsNoRateMatrixIsRefusedWithTheReason)
{
    const std::string layouts = "a rate matrix is 16 numbers row by row (A, C, G, T), after the "
                                "whole number 4 or without it";
    // Each reason begins with a verb, because the file reader puts "The rate matrix file '...' "
    // before it. The inputs are built to break one rule at a time where they can: the row with the
    // rate -1 still sums to 0, so just the sign gives it away, and the row with -2.9 is off by
    // 0.1, far more than printed digits explain.
    const std::pair<std::string, std::string> cases[] = {
        {"", "holds 0 numbers; " + layouts},
        {"4 1 2 3", "holds 4 numbers; " + layouts},
        {"4.0 -3 1 1 1 1 -3 1 1 1 1 -3 1 1 1 1 -3",
         "holds 17 numbers, and the first, 4.0, is not the whole number 4 that may stand before "
         "the 16 rates; " +
             layouts},
        {"-3 1 1 1 1 -3 1 1 1 1 -3 1 1 1 x -3", "holds 'x', which is no number; " + layouts},
        {"-3 1 1 1 1 -3 1 1 1 1 -3 1 1 1 1e999 -3",
         "holds the number 1e999, which is beyond the range of a rate"},
        {"-1 2 -1 0 1 -3 1 1 1 1 -3 1 1 1 1 -3",
         "holds the negative rate -1 from A to G; only the diagonal may be negative"},
        {"-3 1 1 1 1 -3 1 1 1 1 -2.9 1 1 1 1 -3",
         "has a row G that sums to 0.1, not 0; every row of a rate matrix sums to 0"},
        {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
         "holds only zeros; a rate matrix needs some substitutions"},
        // A and G, C and T never meet.
        {"-1 0 1 0 0 -1 0 1 1 0 -1 0 0 1 0 -1",
         "has no single stationary distribution: some bases cannot be reached from the others"},
        {"A -3 1 1 1\nG 1 -3 1 1\nC 1 1 -3 1\nT 1 1 1 -3\n",
         "labels a row 'G' after 4 numbers; " + layouts},
    };
    for (const auto& [text, reason] : cases)
        EXPECT_EQ(reason_of(text), reason) << text;
}

TEST(RateMatrixText, AFileIsReadWithinABound)
{
    const auto reason = [](const std::string& path) {
        try {
            phylokit::read_rate_matrix_file(path);
        }
        catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(reason("."), "The rate matrix file '.' is a directory");
    EXPECT_EQ(reason("/nonexistent/rates"),
              "The rate matrix file '/nonexistent/rates' cannot be opened: No such file or "
              "directory");
    // One byte more than the limit. The text is all spaces, so if the size were not checked the
    // message would be about 0 numbers instead.
    temp_file large(std::string(phylokit::max_rate_matrix_text + 1, ' '));
    EXPECT_EQ(reason(large.path()), "The rate matrix file '" + large.path() +
                                        "' is larger than a rate matrix can be (more than 65536 "
                                        "bytes)");
    // The leading 4 counts as a number here: with 1 and 2 it makes the 3 of the message.
    temp_file short_one("4 1 2");
    EXPECT_EQ(reason(short_one.path()),
              "The rate matrix file '" + short_one.path() +
                  "' holds 3 numbers; a rate matrix is 16 numbers row by row (A, C, G, T), after "
                  "the whole number 4 or without it");
    temp_file good(own_k2p);
    EXPECT_EQ(reason(good.path()), "accepted");
}

TEST(RateMatrixText, TheWrittenMatrixReadsBackToItself)
{
    // The rates read from the IQ-TREE text are rescaled and are no longer short decimals.
    // Agreement to 1e-9 of each rate therefore requires the writer to keep about nine significant
    // digits or more.
    const rate_matrix rates = phylokit::parse_rate_matrix(iqtree_k2p);
    const rate_matrix again = phylokit::parse_rate_matrix(phylokit::rate_matrix_text(rates));
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(again(r, c), rates(r, c), 1e-9 * std::fabs(rates(r, c)));
}

} // namespace
