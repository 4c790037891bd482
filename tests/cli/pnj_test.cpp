/*
 * Runs the pnj command on a small nucleotide alignment and checks the tree it prints, the log of
 * its rounds, and its refusals. The seed is fixed in every run, because the supports come from
 * random resampling and the expected trees hold their exact values. Log files start out with known
 * contents, which shows whether a run replaced them or left them alone.
 */
#include "cli_runner.hpp"
#include "example_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string nucleotides()
{
    return example_path("nucleotides.fasta");
}

// The worked example of the README.
TEST(PnjCli, WritesTheTreeAndTheAccountOfItsRounds)
{
    // The old line must be gone afterwards: the exact comparison below fails if the log is
    // appended to.
    temp_file log("old\n");
    const cli_result r = run_cli({"pnj", "--seed", "7", "--log", log.path(), nucleotides()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "(t1,(t2,t3)98,(t4,(t5,t6)100)100);\n");
    // Two clades become profiles and t1 stays single, so the six leaves of round 1 shrink to three
    // in round 2. The supports 98 and 100 in the log return in the printed tree.
    EXPECT_EQ(contents(log.path()), "round 1: 6 leaves; 2 clades reached 75 % and became "
                                    "profiles:\n"
                                    "  support 98, 2 sequences: (t2,t3)98;\n"
                                    "  support 100, 3 sequences: (t4,(t5,t6)100)100;\n"
                                    "round 2: 3 leaves, whose tree is the result\n");
    // No support can reach 101 %, so no clade becomes a profile and the extra rounds have nothing
    // to do. What remains is the plain bootstrap consensus for the same seed.
    const cli_result none =
        run_cli({"pnj", "--seed", "7", "--threshold", "101", "--rounds", "3", nucleotides()});
    const cli_result consensus =
        run_cli({"bootstrap", "--seed", "7", "--consensus", nucleotides()});
    EXPECT_EQ(none.out, consensus.out);

    // The grouped sequences act as one leaf, so t1, t2 and t3 appear without inner branches or a
    // support, and the earlier (t2,t3)98 is gone. The alignment comes through standard input here.
    temp_file groups("t1 t2 t3\n");
    const cli_result grouped = run_cli({"pnj", "--seed", "7", "--group", groups.path()},
                                       example_text("nucleotides.fasta"));
    EXPECT_EQ(grouped.status, 0);
    EXPECT_EQ(grouped.out, "((t1,t2,t3),t4,(t5,t6)100);\n");
}

TEST(PnjCli, RefusesValuesItCannotTake)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The values lie just outside the limits: 101 is still valid, as the test above uses it, and
    // 102 is not.
    const Case cases[] = {
        {{"--threshold", "102"}, "--threshold needs a whole number from 0 to 101, not '102'"},
        {{"--threshold", "-1"}, "--threshold needs a whole number from 0 to 101, not '-1'"},
        {{"--rounds", "0"}, "--rounds needs a whole number of 1 or more, not '0'"},
        {{"--group", "-"}, "--group needs a file, not '-'"},
        {{"--log", ""}, "--log needs a file, not ''"},
        {{"--root", ""}, "--root needs the name of a leaf"},
    };
    for (const Case& row : cases) {
        // The seed and the alignment are valid, which leaves the row's option as the sole cause of
        // the refusal.
        std::vector<std::string> args{"pnj", "--seed", "1"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back(nucleotides());
        SCOPED_TRACE(row.err);
        const cli_result r = run_cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "helixor-cli: pnj: " + row.err + "\nTry 'helixor-cli --help'.\n");
    }
}

// A rejected run leaves the log as it was and writes nothing.
TEST(PnjCli, ARejectedRunWritesNeitherTreeNorLog)
{
    temp_file log("old\n");
    // t1 exists and t9 does not, so one unknown name is enough to reject the whole run.
    temp_file groups("t1 t9\n");
    const cli_result r = run_cli(
        {"pnj", "--seed", "7", "--group", groups.path(), "--log", log.path(), nucleotides()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Line 1 of the group file names 't9', which is no sequence of the "
                     "alignment.\n");
    EXPECT_EQ(contents(log.path()), "old\n");
}

// A log named through a symbolic link replaces the file the link leads to; the link stays.
TEST(PnjCli, WritesTheLogThroughASymbolicLink)
{
    temp_file target("old\n");
    const std::string link = target.path() + ".link";
    ASSERT_EQ(::symlink(target.path().c_str(), link.c_str()), 0);
    const cli_result r = run_cli({"pnj", "--seed", "7", "--log", link, nucleotides()});
    EXPECT_EQ(r.status, 0);
    struct stat status;
    // lstat describes the link itself, where stat would follow it to the target. The assertion
    // stops the test before an unfilled status is read.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    // Renaming a finished file onto the link's own path would leave a regular file here and the
    // target unchanged.
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(contents(target.path()).rfind("round 1: 6 leaves", 0), 0u);
    ::unlink(link.c_str());
}

} // namespace
