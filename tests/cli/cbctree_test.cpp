/*
 * Checks that cbctree gives the same tree as pairsens piped into pairgrove, with bootstrap support
 * added to the inner edge. It also checks that a run without a seed reports one that reproduces
 * its output, and that wrong options end with status 2.
 */
#include "cli_runner.hpp"
#include "example_files.hpp"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(CbctreeCli, WritesPairsensAndPairgrovesTreeWithSupport)
{
    const std::string its2 = example_path("its2.bdb");
    const cli_result tree = run_cli({"cbctree", "--seed", "7", its2});
    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(tree.err, "");
    // The one inner edge has length 0: no replicate's tree holds its split with an edge longer
    // than 0, so it has no support.
    EXPECT_EQ(tree.out, "((Chlamydomonas_incerta:2.5,Chlamydomonas_reinhardtii:0.5)0:0,"
                        "Volvox_carteri:1.5,Gonium_pectorale:-0.5);\n");
    const cli_result plain = run_shell(quoted(HELIXOR_CLI) + " pairsens " + quoted(its2) + " | " +
                                           quoted(HELIXOR_CLI) + " pairgrove",
                                       "");
    // Removing the digits between a closing bracket and its colon strips the support and leaves
    // the lengths: ")0:0," becomes "):0,". What remains must equal the pipeline's output to the
    // last character.
    EXPECT_EQ(std::regex_replace(tree.out, std::regex("\\)[0-9]+:"), "):"), plain.out);
    // Without a seed one is drawn and told, and repeats the run.
    const cli_result drawn = run_cli({"cbctree", its2});
    // The pattern must match the whole of standard error, including the newline, so an extra
    // warning fails the test. Its group captures the seed's digits.
    const std::regex told("helixor-cli cbctree: seed ([0-9]+)\n");
    std::smatch seed;
    // A fatal check, because the captured seed is used in the next run.
    ASSERT_TRUE(std::regex_match(drawn.err, seed, told)) << drawn.err;
    EXPECT_EQ(run_cli({"cbctree", "--seed", seed[1].str(), its2}).out, drawn.out);
}

TEST(CbctreeCli, RefusesWrongOptionsAsUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The values are wrong by themselves, whatever the alignment holds, so the messages quote them
    // back.
    const Case cases[] = {
        {{"--replicates", "0"}, "--replicates needs a whole number of 1 or more, not '0'"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 18446744073709551615, not '-1'"},
        {{"--definition", "loose"}, "unknown definition 'loose' (directed or symmetric)"},
    };
    for (const Case& row : cases) {
        std::vector<std::string> args{"cbctree"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back(example_path("its2.bdb"));
        SCOPED_TRACE(row.err);
        const cli_result r = run_cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "helixor-cli: cbctree: " + row.err + "\nTry 'helixor-cli --help'.\n");
    }
    // The range is well formed but reaches past the alignment's end, so this is a failed run with
    // status 1 and not a usage error with status 2.
    const cli_result columns =
        run_cli({"cbctree", "--seed", "1", "--columns", "1-9999", example_path("its2.bdb")});
    EXPECT_EQ(columns.status, 1);
    EXPECT_EQ(columns.out, "");
}

} // namespace
