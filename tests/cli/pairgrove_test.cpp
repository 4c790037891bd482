#include "cli_runner.hpp"
#include "example_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string five_taxa_tree = expected_output("cbc_matrix.pairgrove");

TEST(PairgroveCli, PrintsTheTree)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/cbc_matrix.txt";
    const std::string text = contents(example);
    ASSERT_FALSE(text.empty()) << example;
    temp_file file(text);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {{"file", {"pairgrove", file.path()}, ""},
                          {"standard input", {"pairgrove"}, text},
                          {"dash", {"pairgrove", "-"}, text}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        cli_result got = run_cli(row.args, row.input);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, five_taxa_tree);
        EXPECT_EQ(got.err, "");
    }
}

// The example's matrix in every layout of other programs that pairgrove reads: the same tree.
TEST(PairgroveCli, EveryLayoutGivesTheSameTree)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const Case layouts[] = {
        {"PHYLIP square, rows wrapped as dnadist wraps them",
         "    5\nt1         0.000000 5.000000 9.000000\n  9.000000 8.000000\n"
         "t2         5.000000 0.000000 10.000000\n  10.000000 9.000000\n"
         "t3         9.000000 10.000000 0.000000\n  8.000000 7.000000\n"
         "t4         9.000000 10.000000 8.000000\n  0.000000 3.000000\n"
         "t5         8.000000 9.000000 7.000000\n  3.000000 0.000000\n"},
        {"PHYLIP lower triangle", "5\nt1\nt2 5\nt3 9 10\nt4 9 10 8\nt5 8 9 7 3\n"},
        {"PHYLIP upper triangle", "5\nt1 5 9 9 8\nt2 10 10 9\nt3 8 7\nt4 3\nt5\n"},
        {"names glued to the first value",
         "5\nt1        0 5 9 9 8\nt2        5 0 10 10 9\nt3        9 10 0 8 7\n"
         "t4        9 10 8 0 3\nt5        8 9 7 3 0\n"},
        {"EMBOSS distmat",
         "Distance Matrix\n---------------\n\nUsing the Uncorrected method\n\n"
         "\t    1\t    2\t    3\t    4\t    5\n"
         "\t  0.00\t  5.00\t  9.00\t  9.00\t  8.00\t\tt1 1\n"
         "\t\t  0.00\t 10.00\t 10.00\t  9.00\t\tt2 2\n"
         "\t\t\t  0.00\t  8.00\t  7.00\t\tt3 3\n"
         "\t\t\t\t  0.00\t  3.00\t\tt4 4\n"
         "\t\t\t\t\t  0.00\t\tt5 5\n"},
    };
    for (const Case& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const cli_result got = run_cli({"pairgrove"}, layout.text);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.out, five_taxa_tree);
    }
}

TEST(PairgroveCli, RejectsWithTheWindowsTexts)
{
    temp_file two("2\nA 0 1\nB 1 0\n");
    temp_file bad("3 taxa\n");
    struct Case {
        const char* name;
        std::string path;
        std::string err;
    };
    const Case cases[] = {
        {"two taxa", two.path(), "BIONJ needs at least 3 nodes!\n"},
        {"not a matrix", bad.path(),
         "Failure while parsing matrix:\nCould not read the matrix file '" + bad.path() +
             "'. Syntax error happend in line 1 column 3 :\n3 \n--^\n"},
        {"missing file", "/nonexistent/m.txt",
         "Failure while parsing matrix:\nCould not open the matrix file '/nonexistent/m.txt'\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        cli_result got = run_cli({"pairgrove", row.path});
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, row.err);
    }
}

// BIONJ rounds lengths to single precision: up to 1e38 every length stays a number, beyond it
// the matrix is refused, naming the value and the bound.
TEST(PairgroveCli, RefusesMagnitudesSinglePrecisionCannotHold)
{
    temp_file largest("5\nt1 0 5e37 9e37 9e37 8e37\nt2 5e37 0 1e38 1e38 9e37\n"
                      "t3 9e37 1e38 0 8e37 7e37\nt4 9e37 1e38 8e37 0 3e37\n"
                      "t5 8e37 9e37 7e37 3e37 0\n");
    cli_result got = run_cli({"pairgrove", largest.path()});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "((t3:4e+37,(t2:3e+37,t1:2e+37):3e+37):2e+37,t4:2e+37,t5:1e+37);\n");

    temp_file beyond("3\nA 0 1e308 1e308\nB 1e308 0 1e308\nC 1e308 1e308 0\n");
    got = run_cli({"pairgrove", beyond.path()});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "Failure while parsing matrix:\nCould not read the matrix file '" +
                           beyond.path() +
                           "'. Syntax error happend in line 2 column 11 :\n3\nA 0 1e308 \n------------^\n"
                           "The value 1e308 is beyond 1e38 in magnitude, the most BIONJ can "
                           "work with in single precision.\n");
}

TEST(PairgroveCli, UsageErrorsAndHelp)
{
    cli_result help = run_cli({"pairgrove", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: helixor-cli pairgrove [--negative keep|zero] "
                             "[--collapse-zero] [--root midpoint|NAME]\n",
                             0),
              0u)
        << help.out;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"unknown option",
         {"pairgrove", "--fast"},
         "helixor-cli: pairgrove: unknown option '--fast'\nTry 'helixor-cli --help'.\n"},
        {"two files",
         {"pairgrove", "a", "b"},
         "helixor-cli: pairgrove: more than one FILE\nTry 'helixor-cli --help'.\n"},
        {"a word --negative does not know",
         {"pairgrove", "--negative", "drop"},
         "helixor-cli: pairgrove: unknown value 'drop' for --negative (use keep, zero)\nTry "
         "'helixor-cli --help'.\n"},
        {"an empty root",
         {"pairgrove", "--root="},
         "helixor-cli: pairgrove: --root needs midpoint or the name of a leaf\nTry "
         "'helixor-cli --help'.\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        cli_result got = run_cli(row.args);
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, row.err);
    }
}

// The tree options on the worked five-taxon tree ((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1) and on a
// matrix whose tree has a negative and a zero edge.
TEST(PairgroveCli, ShapesTheTreeAsTheOptionsSay)
{
    temp_file five("5\nt1 0 5 9 9 8\nt2 5 0 10 10 9\nt3 9 10 0 8 7\nt4 9 10 8 0 3\nt5 8 9 7 3 0\n");
    temp_file ties("4\na 0 1 1 1\nb 1 0 1 1\nc 1 1 0 1\nd 1 1 1 0\n");
    temp_file negative("3\nA 0 10 1\nB 10 0 1\nC 1 1 0\n");
    struct Case {
        std::vector<std::string> args;
        std::string path;
        std::string out;
    };
    const Case cases[] = {
        {{}, five.path(), "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n"},
        // t2 to t4 is longest (3 + 3 + 2 + 2 = 10): its midpoint is 5 from t2, on the edge
        // of (t2,t1), 2 below the node that joins it to t3.
        {{"--root", "midpoint"}, five.path(), "((t2:3,t1:2):2,(t3:4,(t4:2,t5:1):2):1);\n"},
        {{"--root", "t5"}, five.path(), "(t5:1,((t3:4,(t2:3,t1:2):3):2,t4:2):0);\n"},
        {{}, ties.path(), "((b:0.5,a:0.5):0,c:0.5,d:0.5);\n"},
        {{"--collapse-zero"}, ties.path(), "(b:0.5,a:0.5,c:0.5,d:0.5);\n"},
        {{}, negative.path(), "(A:5,B:5,C:-4);\n"},
        {{"--negative", "zero"}, negative.path(), "(A:5,B:5,C:0);\n"},
        {{"--negative=keep"}, negative.path(), "(A:5,B:5,C:-4);\n"},
    };
    for (const Case& row : cases) {
        std::vector<std::string> args{"pairgrove"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back(row.path);
        SCOPED_TRACE(args.size() > 2 ? args[1] : "no options");
        const cli_result got = run_cli(args);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.err, "");
        EXPECT_EQ(got.out, row.out);
    }

    const cli_result missing = run_cli({"pairgrove", "--root", "t9", five.path()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "The tree has no leaf named 't9'.\n");
}

// The matrix that pairsens prints is what pairgrove reads.
TEST(PairgroveCli, ReadsWhatPairsensPrints)
{
    const std::string alignment = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    cli_result got = run_shell(quoted(HELIXOR_CLI) + " pairsens " + quoted(alignment) + " | " +
                                   quoted(HELIXOR_CLI) + " pairgrove",
                               "");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    ASSERT_GE(got.out.size(), 4u);
    EXPECT_EQ(got.out.front(), '(');
    EXPECT_EQ(got.out.substr(got.out.size() - 3), ");\n");
    EXPECT_EQ(got.out.find('\n'), got.out.size() - 1);
    for (const char* name : {"Chlamydomonas_reinhardtii:", "Chlamydomonas_incerta:",
                             "Volvox_carteri:", "Gonium_pectorale:"})
        EXPECT_NE(got.out.find(name), std::string::npos) << name;
}

} // namespace
