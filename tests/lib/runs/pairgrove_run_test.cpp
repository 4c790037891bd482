#include "pairgrove_run.hpp"
#include "recording_progress.hpp"
#include "run_failure.hpp"
#include "run_text.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stands in for the window's matrix reader: the five taxa whose BIONJ tree is known.
void five_taxa(const std::string&, tMatrix<double>& matrix, std::vector<std::string>& names)
{
    matrix = tMatrix<double>(5, 5);
    matrix.cells = {0, 5, 9, 9, 8, 5, 0, 10, 10, 9, 9, 10, 0, 8, 7, 9, 10, 8, 0, 3, 8, 9, 7, 3, 0};
    names = {"t1", "t2", "t3", "t4", "t5"};
}

TEST(PairgroveRun, ReportsOneStepPerTaxon)
{
    recording_progress progress;
    EXPECT_EQ(run_text(run_pairgrove, "matrix", pairgrove_options(five_taxa), progress),
              "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n");
    EXPECT_EQ(progress.totals, std::vector<unsigned long>{5});
    EXPECT_EQ(progress.steps, (std::vector<unsigned long>{1, 2, 3, 4, 5}));
}

TEST(PairgroveRun, ACancelledRunThrowsRunCancelled)
{
    recording_progress progress(1);
    std::ostringstream out;
    EXPECT_THROW(run_pairgrove("matrix", pairgrove_options(five_taxa), out, progress),
                 run_cancelled);
    EXPECT_EQ(progress.steps, std::vector<unsigned long>{1});
    EXPECT_EQ(out.str(), "");
}

} // namespace
