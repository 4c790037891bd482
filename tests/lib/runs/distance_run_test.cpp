/*
 * Each test writes an alignment to a temporary file, runs the distance calculation on it and
 * compares the matrix text, the notices or the failure text. Options choose the correction model,
 * the matrix layout, the rate matrix file and the treatment of saturated pairs. A run_context
 * handed to the run receives notices and progress, and can stop the run by returning false from
 * update. Pairs among the sequences after the first are worked through before the pairs with the
 * first, which shows in the order of names in messages and in the progress counts.
 */
#include "distance_run.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using phylokit::CorrectionModel;

const std::string three = ">a\nACGTACGTAC\n>bb\nACGTACGTAA\n>c\nTCGTACGAAA\n";
// Jukes-Cantor distances, -3/4 ln(1 - 4p/3), with p the share of differing sites. Sequences a and
// bb differ at 1 of 10 sites, so p = 0.1 gives 0.107326; a and c differ at 3, giving 0.383119; bb
// and c at 2, giving 0.232616. Names are right-aligned to the longest.
const std::string three_matrix = "3\n"
                                 " a  0.00000e+00  1.07326e-01  3.83119e-01\n"
                                 "bb  1.07326e-01  0.00000e+00  2.32616e-01\n"
                                 " c  3.83119e-01  2.32616e-01  0.00000e+00\n";

std::string distance_text(const std::string& input, const distance_options& options = {})
{
    temp_file file(input);
    return run_text(run_distance, file.path(), options);
}

TEST(DistanceRun, TheMatrixOfAFastaOrEmblAlignment)
{
    EXPECT_EQ(distance_text(three), three_matrix);
    EXPECT_EQ(distance_text("ID a\nSQ\n ACGTACGTAC\n//\nID bb\nSQ\n ACGTACGTAA\n//\n"
                            "ID c\nSQ\n TCGTACGAAA\n//\n"),
              three_matrix);
}

TEST(DistanceRun, FewSequences)
{
    EXPECT_EQ(distance_text(""), "0\n");
    // A blank inside a name becomes an underscore in this layout, so that the name stays one
    // field.
    EXPECT_EQ(distance_text(">only one\nACGT\n"), "1\nonly_one  0.00000e+00\n");
    EXPECT_EQ(distance_text(">x\nACGT\n>y\nACGA\n"),
              "2\nx  0.00000e+00  3.04099e-01\ny  3.04099e-01  0.00000e+00\n");
}

TEST(DistanceRun, MatricesInPhylipsLayoutAndAsCsv)
{
    distance_options phylip;
    // This layout pads names on the right to ten columns and writes six decimals.
    phylip.format = phylokit::matrix_format::phylip;
    EXPECT_EQ(distance_text(three, phylip), "    3\n"
                                            "a          0.000000 0.107326 0.383119\n"
                                            "bb         0.107326 0.000000 0.232616\n"
                                            "c          0.383119 0.232616 0.000000\n");
    distance_options csv;
    csv.format = phylokit::matrix_format::csv;
    // The distances whole, as the shortest text that reads back to the same double.
    std::istringstream rows(distance_text(three, csv));
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, ",a,bb,c");
    const double expected[3][3] = {
        {0, 0.107326, 0.383119}, {0.107326, 0, 0.232616}, {0.383119, 0.232616, 0}};
    for (const auto& [row, name] : {std::pair<int, std::string>{0, "a"}, {1, "bb"}, {2, "c"}}) {
        ASSERT_TRUE(std::getline(rows, line));
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, ',');
        EXPECT_EQ(field, name);
        for (int column = 0; column < 3; ++column) {
            // The assertion stops the test on a short row, before std::stod could read a leftover
            // field.
            ASSERT_TRUE(std::getline(fields, field, ','));
            EXPECT_NEAR(std::stod(field), expected[row][column], 5e-7);
            // With six decimals 0.107326 would take 8 characters; more than 9 shows that further
            // digits were written. The diagonal only has to be non-empty.
            EXPECT_GT(field.size(), column == row ? 0u : 9u) << field;
        }
    }
    EXPECT_FALSE(std::getline(rows, line));
    // The blank that the default layout turns into an underscore is refused here.
    EXPECT_THROW(distance_text(">a name\nACGT\n>b\nACGA\n", phylip), std::runtime_error);
}

TEST(DistanceRun, GtrWithJukesCantorRatesAgreesWithJukesCantor)
{
    // All rates are equal, which makes GTR the same model as Jukes-Cantor. Each base leaves at a
    // total rate of 3, yet the distances match, so the scale of the rates in the file does not
    // matter.
    temp_file jukes_cantor("-3 1 1 1\n1 -3 1 1\n1 1 -3 1\n1 1 1 -3\n");
    distance_options gtr;
    gtr.model.model = CorrectionModel::GTR;
    gtr.rates_file = jukes_cantor.path();
    EXPECT_EQ(distance_text(three, gtr), three_matrix);
}

// What a run tells beside its output.
struct listener : run_context {
    void tell(const std::string& notice) override { told.push_back(notice); }
    std::vector<std::string> told;
};

// The context has no default here, so calls with one or two arguments go to the overload above.
std::string distance_text(const std::string& input, const distance_options& options,
                          run_context& context)
{
    temp_file file(input);
    return run_text(run_distance, file.path(), options, context);
}

// Jukes-Cantor is undefined once p reaches 3/4. The first two sequences differ at 1 of 8 sites,
// which gives 0.136741, but the third differs from them at 8 and 7 of 8. A against C is a
// transversion, so Kimura's 1 - 2Q is negative for these pairs as well.
const std::string saturated = ">first\nAAAAAAAA\n>second\nAAAAAAAC\n>third one\nCCCCCCCC\n";

TEST(DistanceRun, UnderFailASaturatedPairNamesTheProblemAndThePair)
{
    distance_options kimura;
    kimura.model.model = CorrectionModel::Kimura;
    kimura.model.saturated = phylokit::saturated_pairs::fail;
    // Both pairs with the third sequence are saturated; the one between sequences 2 and 3 is met
    // first and ends the run.
    EXPECT_EQ(run_failure_text([&] { distance_text(saturated, kimura); }),
              "Failure: Kimura correction undefined: too many transversions\n"
              "between sequence 2 \"second\" and sequence 3 \"third one\"");
    distance_options jukes;
    jukes.model.saturated = phylokit::saturated_pairs::fail;
    EXPECT_EQ(run_failure_text([&] { distance_text(saturated, jukes); }),
              "Failure: Alignment data too divergent. Use a different correction model\n"
              "between sequence 2 \"second\" and sequence 3 \"third one\"");
}

TEST(DistanceRun, ByDefaultSaturatedPairsGetTheCapAndAreTold)
{
    listener context;
    // Capping does not stop the run: the matrix is complete, and one notice covers all capped
    // pairs. The notice keeps the blank in 'third one' that the matrix replaces.
    EXPECT_EQ(distance_text(saturated, distance_options(), context),
              "3\n"
              "    first  0.00000e+00  1.36741e-01  5.00000e+00\n"
              "   second  1.36741e-01  0.00000e+00  5.00000e+00\n"
              "third_one  5.00000e+00  5.00000e+00  0.00000e+00\n");
    EXPECT_EQ(context.told, (std::vector<std::string>{
                                "2 pairs too divergent for Jukes-Cantor were set to 5: 'second' "
                                "and 'third one', 'first' and 'third one'"}));
    // Four capped pairs, three named.
    distance_options capped_at;
    // The cap replaces the default of 5 and shows up in the notice. The pairs a-b and c-d differ
    // at 1 of 8 sites and stay uncapped.
    capped_at.model.cap = 0.5;
    listener more;
    distance_text(">a\nAAAAAAAA\n>b\nAAAAAAAC\n>c\nCCCCCCCC\n>d\nCCCCCCCA\n", capped_at, more);
    EXPECT_EQ(more.told, (std::vector<std::string>{
                             "4 pairs too divergent for Jukes-Cantor were set to 0.5: 'b' and "
                             "'c', 'b' and 'd', 'a' and 'c', \u2026"}));
}

TEST(DistanceRun, RefusalsSayWhy)
{
    // M, K and V are ambiguity codes for nucleotides, so the first letter of the protein to be
    // refused is L, at site 4 counted from 1. In the second case c overlaps both others, which
    // does not help the pair a and b.
    const std::pair<std::string, std::string> cases[] = {
        {">p1\nMKVLAAGIVG\n>p2\nMKVLAAGIVA\n>p3\nMKVLSAGIVA\n",
         "Failure: 'p1' holds 'L' at site 4, which is no nucleotide code."},
        {">a\nACGT----\n>b\n----ACGT\n>c\nACGTACGT\n",
         "Failure: 'a' and 'b' share no site with a base in both"},
    };
    for (const auto& [input, failure] : cases)
        EXPECT_EQ(run_failure_text([&] { distance_text(input); }), failure);
}

TEST(DistanceRun, GtrWithoutARateMatrixEstimatesOneAndTellsIt)
{
    const std::string input = ">a\nACGTACGTACGTAAGG\n>b\nACGTACGTACGTAAGA\n>c\nACTTACGTACCTAAGG\n"
                              ">d\nACGTATGTACGTAAGG\n";
    distance_options gtr;
    gtr.model.model = CorrectionModel::GTR;
    listener context;
    const std::string matrix = distance_text(input, gtr, context);
    // Must hold before told[0] is read below.
    ASSERT_EQ(context.told.size(), 1u);
    const std::string heading =
        "GTR rate matrix estimated from the alignment, in the layout of a rate matrix file:\n";
    ASSERT_EQ(context.told[0].substr(0, heading.size()), heading);
    // The matrix told gives the same distances as a rate matrix file.
    temp_file rates(context.told[0].substr(heading.size()));
    gtr.rates_file = rates.path();
    listener quiet;
    // With a file given nothing is estimated, so no notice may come. Equal text also means that
    // the printed rates carry enough digits for the matrix to survive the round trip.
    EXPECT_EQ(distance_text(input, gtr, quiet), matrix);
    EXPECT_TRUE(quiet.told.empty());
}

TEST(DistanceRun, ABadRateMatrixFileIsARunFailure)
{
    distance_options gtr;
    gtr.model.model = CorrectionModel::GTR;
    gtr.rates_file = ".";
    EXPECT_EQ(run_failure_text([&] { distance_text(three, gtr); }),
              "Failure: The rate matrix file '.' is a directory");
    // The sixteen numbers stand on one line and are still taken as four rows. The last, 1 1 1 -2,
    // sums to 1 and is reported under its base, T.
    temp_file unbalanced("-3 1 1 1 1 -3 1 1 1 1 -3 1 1 1 1 -2\n");
    gtr.rates_file = unbalanced.path();
    EXPECT_EQ(run_failure_text([&] { distance_text(three, gtr); }),
              "Failure: The rate matrix file '" + unbalanced.path() +
                  "' has a row T that sums to 1, not 0; every row of a rate matrix sums to 0");
}

TEST(DistanceRun, RejectedInputIsARunFailure)
{
    EXPECT_EQ(run_failure_text([] { distance_text(">a\nAC\n>b\nACG\n"); }),
              "Failure: Alignment broken, sequences have different size");
}

TEST(DistanceRun, ProgressCountsThePairsOfNonReferenceSequences)
{
    // Four sequences make six pairs, but only b-c, b-d and c-d leave out the first one, hence a
    // total of 3. Steps count from 1 up to that total, and returning true lets the run go on.
    struct recorder : run_context {
        void begin(unsigned long t) override { total = t; }
        bool update(unsigned long step, const std::string&) override
        {
            steps.push_back(step);
            return true;
        }
        unsigned long total = 0;
        std::vector<unsigned long> steps;
    } progress;
    temp_file file(">a\nACGT\n>b\nACGA\n>c\nTCGA\n>d\nTCGG\n");
    run_text(run_distance, file.path(), distance_options(), progress);
    EXPECT_EQ(progress.total, 3u);
    EXPECT_EQ(progress.steps, (std::vector<unsigned long>{1, 2, 3}));
}

TEST(DistanceRun, ACancelledRunThrowsRunCancelled)
{
    struct cancelling : run_context {
        bool update(unsigned long, const std::string&) override { return false; }
    } progress;
    temp_file file(">a\nACGT\n>b\nACGA\n>c\nTCGA\n>d\nTCGG\n");
    EXPECT_THROW(run_text(run_distance, file.path(), distance_options(), progress), run_cancelled);
}

} // namespace
