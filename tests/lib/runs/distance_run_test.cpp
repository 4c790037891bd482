#include "distance_run.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using phylokit::CorrectionModel;

const std::string three = ">a\nACGTACGTAC\n>bb\nACGTACGTAA\n>c\nTCGTACGAAA\n";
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
    EXPECT_EQ(distance_text(">only one\nACGT\n"), "1\nonly_one  0.00000e+00\n");
    EXPECT_EQ(distance_text(">x\nACGT\n>y\nACGA\n"),
              "2\nx  0.00000e+00  3.04099e-01\ny  3.04099e-01  0.00000e+00\n");
}

TEST(DistanceRun, GtrWithJukesCantorRatesAgreesWithJukesCantor)
{
    distance_options gtr;
    gtr.model.model = CorrectionModel::GTR;
    EXPECT_EQ(distance_text(three, gtr), three_matrix);
}

TEST(DistanceRun, AFailedDistanceNamesTheProblemAndThePair)
{
    const std::string input = ">first\nAAAAAAAA\n>second\nAAAAAAAC\n>third one\nCCCCCCCC\n";
    distance_options kimura;
    kimura.model.model = CorrectionModel::Kimura;
    EXPECT_EQ(run_failure_text([&] { distance_text(input, kimura); }),
              "Failure: Kimura correction undefined: too many transversions\n"
              "between sequence 2 \"second\" and sequence 3 \"third one\"");
    EXPECT_EQ(run_failure_text([&] { distance_text(input); }),
              "Failure: Alignment data too divergent. Use a different correction model\n"
              "between sequence 2 \"second\" and sequence 3 \"third one\"");
}

TEST(DistanceRun, RejectedInputIsARunFailure)
{
    EXPECT_EQ(run_failure_text([] { distance_text(">a\nAC\n>b\nACG\n"); }),
              "Failure: Alignment broken, sequences have different size");
}

TEST(DistanceRun, ProgressCountsThePairsOfNonReferenceSequences)
{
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

TEST(RateMatrixFile, ExactlyTheDimensionAndSixteenNumbers)
{
    const std::string sixteen = "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n";
    temp_file good("4\n" + sixteen + "\n");
    const phylokit::rate_matrix rates = read_rate_matrix_file(good.path());
    EXPECT_EQ(rates(0, 0), 1.0);
    EXPECT_EQ(rates(3, 2), 15.0);

    struct row {
        const char* name;
        std::string text;
        std::string problem;
    };
    const row rows[] = {
        {"dimension 3", "3\n" + sixteen, "must begin with the dimension 4, followed by 16 rates"},
        {"no dimension", "rates\n", "must begin with the dimension 4, followed by 16 rates"},
        {"empty", "", "must begin with the dimension 4, followed by 16 rates"},
        {"fifteen numbers", "4 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n",
         "must hold 16 numbers after the dimension 4"},
        {"a word", "4 1 2 3 4 5 6 7 eight 9 10 11 12 13 14 15 16\n",
         "must hold 16 numbers after the dimension 4"},
        {"seventeen numbers", "4\n" + sixteen + "17\n",
         "holds more than the dimension 4 and 16 numbers"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_file file(r.text);
        EXPECT_EQ(run_failure_text([&] { read_rate_matrix_file(file.path()); }),
                  "Failure: The rate matrix file '" + file.path() + "' " + r.problem);
    }
    EXPECT_EQ(run_failure_text([] { read_rate_matrix_file("/nonexistent/rates.txt"); }),
              "Failure: The rate matrix file '/nonexistent/rates.txt' cannot be opened");
}

} // namespace
