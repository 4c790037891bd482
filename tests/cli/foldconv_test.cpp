#include "cli_runner.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string two_entries = "2 dG = -1.0 first\n1 G 0 2 2 1\n2 C 1 0 1 2\n\n"
                                "2 dG = -2.0 second\n1 A 0 2 0 1\n2 U 1 0 0 2\n\n";
const std::string third_damaged = two_entries + "3 dG = -3.0 third\n1 A 0 2 0 1\n";

std::string partial_question(const std::string& path)
{
    return "Continue to Transform?\nCT-Parser: Parsing failed at line 9 and column 1 in file " +
           path +
           "\n2 Sequences were found.\nError happened near:\n[...] 2 0 1\n2 U 1 0 0 2\n\n\n"
           " but 2 Sequences found.\n";
}

TEST(FoldconvCli, ConvertsTheExamplesBothWays)
{
    const std::string ct = std::string(HELIXOR_EXAMPLES) + "/hairpins.ct";
    const std::string bdb = std::string(HELIXOR_EXAMPLES) + "/hairpins.bdb";
    const cli_result to_brackets = run_cli({"foldconv", ct});
    EXPECT_EQ(to_brackets.status, 0);
    EXPECT_EQ(to_brackets.err, "");
    EXPECT_EQ(to_brackets.out, contents(bdb));

    const cli_result to_ct = run_cli({"foldconv", bdb});
    EXPECT_EQ(to_ct.status, 0);
    EXPECT_EQ(to_ct.err, "");
    const cli_result back = run_cli({"foldconv", "-"}, to_ct.out);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, contents(bdb));
}

TEST(FoldconvCli, ReadsStandardInput)
{
    const cli_result result = run_cli({"foldconv"}, ">test\ngca\n(.)\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "  3  ENERGY = 0 test\n"
                          "  1 G     0  2  3  1\n"
                          "  2 C     1  3  0  2\n"
                          "  3 A     2  0  1  3\n");
    EXPECT_EQ(result.err, "");
}

TEST(FoldconvCli, DamagedLaterEntryAsksOrConvertsWithKeepPartial)
{
    temp_file file(third_damaged);
    const cli_result asked = run_cli({"foldconv", file.path()});
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.out, "");
    EXPECT_EQ(asked.err, partial_question(file.path()));

    const cli_result kept = run_cli({"foldconv", "--keep-partial", file.path()});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.out, "> first\nGC\n()\n\n> second\nAU\n..\n\n");
    EXPECT_EQ(kept.err, "");
}

TEST(FoldconvCli, RejectedByEveryReader)
{
    temp_file file("x\n");
    const cli_result result = run_cli({"foldconv", file.path()});
    const std::string reason = "Parsing failed at line 1 and column 1 in file " + file.path() +
                               "\n0 Sequences were found.\nError happened near:\n[...]\n";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Failure while parsing!\nCT-Parser: " + reason + "\n" + reason +
                              "\nStockholm parser: " + reason + "\n");
}

TEST(FoldconvCli, StandardInputIsNamedSoInTheQuestion)
{
    const cli_result asked = run_cli({"foldconv"}, third_damaged);
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.err, partial_question("standard input"));
}

// A Stockholm alignment becomes one CT entry per sequence without its gaps, with its pseudoknot
// pair; a pair with a gap at one end is dropped.
TEST(FoldconvCli, ConvertsStockholmToCt)
{
    const cli_result result =
        run_cli({"foldconv"}, "# STOCKHOLM 1.0\nk  GC.AUG-CG\n#=GC SS_cons <A(.>)..a\n//\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "  7  ENERGY = 0 k\n"
                          "  1 G     0  2  4  1\n"
                          "  2 C     1  3  7  2\n"
                          "  3 A     2  4  0  3\n"
                          "  4 U     3  5  1  4\n"
                          "  5 G     4  6  0  5\n"
                          "  6 C     5  7  0  6\n"
                          "  7 G     6  0  2  7\n");
}

// Blank lines before the first header, a header without energy field, eight-column base lines
// and a comment line between the entries.
const std::string lenient_two_entries = "\n\n2\tfirst\n1 G 0 2 2 1 0 0\n2 C 1 0 1 2 0 0\n# -\n"
                                        "2 dG = -2.0 second\n1 A 0 2 0 1\n2 U 1 0 0 2\n";

TEST(FoldconvCli, LenientReadsCtAsOtherProgramsWriteIt)
{
    temp_file file(lenient_two_entries);
    const cli_result strict = run_cli({"foldconv", file.path()});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err.rfind("Failure while parsing!\nCT-Parser: Parsing failed at line 1 and "
                               "column 1 in file " +
                                   file.path() + "\n",
                               0),
              0u);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"foldconv", "--lenient", file.path()},
          std::vector<std::string>{"foldconv", file.path(), "--lenient"},
          std::vector<std::string>{"foldconv", "--lenient", "-"}}) {
        SCOPED_TRACE(args[2]);
        const cli_result lenient = run_cli(args, lenient_two_entries);
        EXPECT_EQ(lenient.status, 0);
        EXPECT_EQ(lenient.out, "> first\nGC\n()\n\n> second\nAU\n..\n\n");
        EXPECT_EQ(lenient.err, "");
    }
}

TEST(FoldconvCli, LenientGivesTheStrictResultsOfStrictTexts)
{
    temp_file file(third_damaged);
    const cli_result asked = run_cli({"foldconv", "--lenient", file.path()});
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.out, "");
    EXPECT_EQ(asked.err, partial_question(file.path()));

    const std::string bdb = std::string(HELIXOR_EXAMPLES) + "/hairpins.bdb";
    const cli_result to_ct = run_cli({"foldconv", "--lenient", bdb});
    EXPECT_EQ(to_ct.status, 0);
    EXPECT_EQ(to_ct.out, run_cli({"foldconv", bdb}).out);
}

TEST(FoldconvCli, LenientEntryShorterThanItsCountAsksOrConvertsWithKeepPartial)
{
    temp_file file(lenient_two_entries + "\n3 third\n1 A 0 2 0 1\n");
    const cli_result asked = run_cli({"foldconv", "--lenient", file.path()});
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.out, "");
    EXPECT_EQ(asked.err,
              "Continue to Transform?\nCT-Parser: Parsing failed at line 11 and column 1 in file " +
                  file.path() +
                  "\n2 Sequences were found.\nError happened near:\n[...] 2 0 1\n2 U 1 0 0 2\n\n\n"
                  " but 2 Sequences found.\n");

    const cli_result kept = run_cli({"foldconv", "--keep-partial", "--lenient", file.path()});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.out, "> first\nGC\n()\n\n> second\nAU\n..\n\n");
    EXPECT_EQ(kept.err, "");
}

TEST(FoldconvCli, UsageErrorsAndHelp)
{
    const cli_result unknown = run_cli({"foldconv", "--keep"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    const cli_result two_files = run_cli({"foldconv", "a", "b"});
    EXPECT_EQ(two_files.status, 2);
    const cli_result help = run_cli({"foldconv", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(
        help.out.rfind("Usage: helixor-cli foldconv [--keep-partial] [--lenient] [FILE]\n", 0), 0u);
    EXPECT_NE(help.out.find("\n  --lenient "), std::string::npos);
}

} // namespace
