/*
 * Runs the cbcmap command on a small tree and alignment and checks the table of changes per clade,
 * the annotated tree and the refusals. One alignment and one expected table serve all accepted
 * forms of the command line, so a row fails if its way of passing the operands changes the result.
 */
#include "cli_runner.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The three records differ in the pair of columns 2 and 8 alone: G-C in A, G-U in B, A-U in C. A
// to B and B to C each change one side of the pair, while A to C changes both.
const char* const wobble_chain = ">A\nGGGAAACCC\n(((...)))\n"
                                 ">B\nGGGAAACUC\n(((...)))\n"
                                 ">C\nGAGAAACUC\n(((...)))\n";

// Columns are separated by tabs and "-" stands for no columns. With G-U at the root of the star, A
// and C each need one one-sided change in 2-8 and B needs none, which gives the total of 2.
const char* const star_table = "clade\tCBCs\themi-CBCs\tCBC columns\themi-CBC columns\n"
                               "A\t0\t1\t-\t2-8\n"
                               "B\t0\t0\t-\t-\n"
                               "C\t0\t1\t-\t2-8\n"
                               "# total cost 2; 0 CBCs and 2 hemi-CBCs; 0 CBC clades\n";

// TREE comes first among the operands wherever the options stand, and the alignment may come
// from standard input.
TEST(CbcmapCli, TakesTheTreeBeforeTheAlignment)
{
    const temp_file tree("(A,B,C);");
    const temp_file alignment(wobble_chain);
    const temp_file annotated("");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    // The rows without an alignment path, or with "-", pass the alignment as input instead. The
    // range 1-9 covers the whole alignment, so it must leave the table as it is.
    const Case cases[] = {
        {"files", {"cbcmap", tree.path(), alignment.path()}, ""},
        {"options first",
         {"cbcmap", "--definition", "symmetric", "--tree-out", annotated.path(), tree.path(),
          alignment.path()},
         ""},
        {"standard input", {"cbcmap", "--columns=1-9", tree.path()}, wobble_chain},
        {"dash", {"cbcmap", tree.path(), "-"}, wobble_chain},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const cli_result got = run_cli(row.args, row.input);
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, star_table);
    }
    // The "options first" row alone writes this file, which starts empty, so the check has to
    // follow the loop. The counts are those of the table.
    EXPECT_EQ(contents(annotated.path()),
              "(A[&&NHX:CBC=0:HCBC=1],B[&&NHX:CBC=0:HCBC=0],C[&&NHX:CBC=0:HCBC=1]);\n");
}

TEST(CbcmapCli, RefusesAMissingTreeAndUnmatchedNames)
{
    // The alignment is supplied on standard input, so the missing tree is what gets refused.
    const cli_result missing = run_cli({"cbcmap"}, wobble_chain);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cbcmap: needs a TREE file before the alignment"),
              std::string::npos);

    // Leaf D has no record and record C has no leaf. Both directions must be reported in one
    // message, with status 1 because the operands themselves are well formed.
    const temp_file tree("(A,B,D);");
    const temp_file alignment(wobble_chain);
    const cli_result unmatched = run_cli({"cbcmap", tree.path(), alignment.path()});
    EXPECT_EQ(unmatched.status, 1);
    EXPECT_EQ(unmatched.out, "");
    EXPECT_EQ(unmatched.err, "The tree's leaves and the alignment's records do not match:\n"
                             "leaves without a record: 'D'\n"
                             "records without a leaf: 'C'\n");
}

} // namespace
