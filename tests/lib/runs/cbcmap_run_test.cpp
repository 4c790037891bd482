#include "cbcmap_run.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace {

// G-C, G-U and A-U at the columns 2 and 8: A and C differ by a CBC, the tree by two hemi-CBCs.
const char* const wobble_chain = ">A\nGGGAAACCC\n(((...)))\n"
                                 ">B\nGGGAAACUC\n(((...)))\n"
                                 ">C\nGAGAAACUC\n(((...)))\n";

std::string mapped(const std::string& tree_text, const std::string& alignment,
                   cbcmap_options options = cbcmap_options())
{
    const temp_file tree(tree_text);
    const temp_file records(alignment);
    options.tree = tree.path();
    return run_text(run_cbcmap, records.path(), options);
}

TEST(CbcmapRun, WritesABranchTableAndTheTotals)
{
    EXPECT_EQ(mapped("((A,B),C);", wobble_chain),
              "clade\tCBCs\themi-CBCs\tCBC columns\themi-CBC columns\n"
              "A,B\t0\t1\t-\t2-8\n"
              "A\t0\t1\t-\t2-8\n"
              "B\t0\t0\t-\t-\n"
              "C\t0\t0\t-\t-\n"
              "# total cost 2; 0 CBCs and 2 hemi-CBCs; 0 CBC clades\n");
}

// Every pair that any record's structure holds is mapped, from every record's bases: here
// pair 1-9 is B's alone, and A's and C's bases there differ from B's by a CBC above (A,C).
// Large clades are shown by their smallest name and size.
TEST(CbcmapRun, MapsTheUnionOfAllPairsAndNamesCladesAndCbcClades)
{
    const std::string alignment = ">A\nCGGAAACCG\n.((...)).\n"
                                  ">B\nGGGAAACCC\n(((...)))\n"
                                  ">C\nCGGAAACCG\n.((...)).\n"
                                  ">D\nGGGAAACCC\n.((...)).\n"
                                  ">E\nGGGAAACCC\n.((...)).\n";
    std::ostringstream tree_out;
    cbcmap_options options;
    options.tree_out = &tree_out;
    EXPECT_EQ(mapped("((A,C)ac:1,B:2,(D,E):3)root;", alignment, options),
              "clade\tCBCs\themi-CBCs\tCBC columns\themi-CBC columns\n"
              "A,C\t1\t0\t1-9\t-\n"
              "A\t0\t0\t-\t-\n"
              "C\t0\t0\t-\t-\n"
              "B\t0\t0\t-\t-\n"
              "D,E\t0\t0\t-\t-\n"
              "D\t0\t0\t-\t-\n"
              "E\t0\t0\t-\t-\n"
              "# total cost 2; 1 CBCs and 0 hemi-CBCs; 1 CBC clades: (A,C)\n");
    EXPECT_EQ(tree_out.str(), "((A[&&NHX:CBC=0:HCBC=0],C[&&NHX:CBC=0:HCBC=0])ac:1[&&NHX:CBC=1:"
                              "HCBC=0],B:2[&&NHX:CBC=0:HCBC=0],(D[&&NHX:CBC=0:HCBC=0],E[&&NHX:"
                              "CBC=0:HCBC=0]):3[&&NHX:CBC=0:HCBC=0])root;\n");
    // Mapping its own output again replaces every annotation, the root's dropped.
    const std::string first = tree_out.str();
    tree_out.str("");
    mapped(first.substr(0, first.size() - 6) + "root[&&NHX:CBC=7];", alignment, options);
    EXPECT_EQ(tree_out.str(), first);
    EXPECT_EQ(mapped("((E,B,C,D,A));", alignment).substr(0, 63),
              "clade\tCBCs\themi-CBCs\tCBC columns\themi-CBC columns\n"
              "A and 4 more\t");
}

TEST(CbcmapRun, RefusesLeavesAndRecordsThatDoNotMatch)
{
    const temp_file tree("((A,X),(B,A),Y);");
    const temp_file records(wobble_chain);
    cbcmap_options options;
    options.tree = tree.path();
    std::ostringstream out;
    EXPECT_EQ(run_failure_text([&] {
                  run_cbcmap(records.path(), options, out, *std::make_unique<run_context>());
              }),
              "Failure: The tree's leaves and the alignment's records do not match:\n"
              "leaves without a record: 'X', 'Y'\n"
              "records without a leaf: 'C'\n"
              "names given more than once: 'A'");
    EXPECT_EQ(out.str(), "");
}

// The trees of pairsens | pairgrove name the records as the matrix prints them; "x y" and
// "x_y" share that printed name, so only the exact name reaches either.
TEST(CbcmapRun, MatchesNamesAsTheCbcMatrixPrintsThem)
{
    const std::string alignment = ">A b\nGGGAAACCC\n(((...)))\n"
                                  ">B\nGGGAAACUC\n(((...)))\n"
                                  ">C\nGAGAAACUC\n(((...)))\n";
    EXPECT_EQ(mapped("(A_b,B,C);", alignment).substr(0, 58),
              "clade\tCBCs\themi-CBCs\tCBC columns\themi-CBC columns\nA_b\t0\t1\t");
    const temp_file tree("(x_y,B,C);");
    const temp_file records(">x y\nGC\n()\n>x_y\nGC\n()\n>B\nGC\n()\n>C\nGC\n()\n");
    cbcmap_options options;
    options.tree = tree.path();
    run_context quiet;
    std::ostringstream out;
    EXPECT_EQ(run_failure_text([&] { run_cbcmap(records.path(), options, out, quiet); }),
              "Failure: The tree's leaves and the alignment's records do not match:\n"
              "records without a leaf: 'x y'");
}

TEST(CbcmapRun, RefusesATreeThatCannotBeRead)
{
    const temp_file records(wobble_chain);
    cbcmap_options options;
    options.tree = records.path() + ".missing";
    run_context quiet;
    std::ostringstream out;
    EXPECT_EQ(run_failure_text([&] { run_cbcmap(records.path(), options, out, quiet); }),
              "Failure: The tree '" + options.tree + "' cannot be opened");
    const temp_file broken("((A,B),C;");
    options.tree = broken.path();
    EXPECT_EQ(run_failure_text([&] {
                  run_cbcmap(records.path(), options, out, quiet);
              }).substr(0, 44 + broken.path().size()),
              "Failure: Failure while parsing the tree '" + broken.path() + "':\n");
    EXPECT_EQ(out.str(), "");
}

} // namespace
