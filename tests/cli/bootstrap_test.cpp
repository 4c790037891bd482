/*
 * Runs the bootstrap command with fixed seeds and compares exit status, standard output and
 * messages with exact text. Options that contradict each other must end with status 2 and no tree,
 * while a run that fails on its data or on a file ends with status 1. The expected trees carry
 * support values that depend on the random draws, so a change in how a seed is turned into
 * replicates changes them too.
 */
#include "cli_runner.hpp"
#include "example_files.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string nucleotides()
{
    return example_path("nucleotides.fasta");
}

TEST(BootstrapCli, RefusesOptionsThatDoNothingTogether)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--node-ids"}, "--node-ids needs --consensus"},
        {{"--consensus", "--negative", "zero"},
         "--negative zero has no effect with --consensus, whose tree has no lengths"},
        {{"--consensus", "--collapse-zero"},
         "--collapse-zero has no effect with --consensus, whose tree has no lengths"},
        {{"--consensus", "--root", "midpoint"},
         "--root midpoint needs branch lengths, which the tree of --consensus has not"},
        {{"--support-trees", "-"}, "--support-trees needs a file, not '-'"},
    };
    // The row's options go between the seed and the alignment's path, so the command is complete
    // apart from the clash under test. The message doubles as the trace that names a failing row.
    for (const Case& row : cases) {
        std::vector<std::string> args{"bootstrap", "--seed", "1"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        args.push_back(nucleotides());
        SCOPED_TRACE(row.err);
        const cli_result r = run_cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "helixor-cli: bootstrap: " + row.err + "\nTry 'helixor-cli --help'.\n");
    }
    // The consensus can be rooted on a leaf.
    const cli_result rooted =
        run_cli({"bootstrap", "--seed", "7", "--consensus", "--root", "t4", nucleotides()});
    EXPECT_EQ(rooted.status, 0);
    // The number after a closing bracket is the support of that group, here 98 for (t2,t3). No
    // lengths follow, which is why the rows above refuse options about lengths.
    EXPECT_EQ(rooted.out, "(t4,((t5,t6)100,(t1,(t2,t3)98)100));\n");
}

// The replicates' trees go to the file, one line each; a run that fails leaves the file as it
// was.
TEST(BootstrapCli, WritesTheReplicatesTreesToTheirFileOnlyWhenTheRunSucceeds)
{
    // The file starts with other text, so the checks below also show that it is replaced: a line
    // "old" left in it would fail the test for a leading bracket and raise the count to 6.
    temp_file trees("old\n");
    const cli_result r = run_cli({"bootstrap", "--seed", "7", "--replicates", "5",
                                  "--support-trees", trees.path(), nucleotides()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string written = contents(trees.path());
    std::istringstream lines(written);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_EQ(line.front(), '(');
        EXPECT_EQ(line.back(), ';');
    }
    EXPECT_EQ(count, 5);

    // Without a FILE operand the alignment is read from standard input. It has two sequences where
    // a bootstrap tree needs three, so the run fails and the file must still hold the five trees
    // of the run before.
    const cli_result failed =
        run_cli({"bootstrap", "--seed", "7", "--support-trees", trees.path()}, ">a\nAC\n>b\nAC\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(contents(trees.path()), written);

    // The replicates' file cannot be created, so not even the tree itself may reach standard
    // output.
    const cli_result nowhere = run_cli(
        {"bootstrap", "--seed", "7", "--support-trees", "/nonexistent/trees.nwk", nucleotides()});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.out, "");
    EXPECT_EQ(nowhere.err, "Cannot write /nonexistent/trees.nwk: No such file or directory\n");
}

} // namespace

namespace {

// The tree of the states' own distances, with the lengths that distance --states 12 | pairgrove
// gives, its inner edge supported by 4 of the 10 replicates; the options of the states are
// checked as distance checks them.
TEST(BootstrapCli, SequenceStructureStates)
{
    const std::string its2 = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    const cli_result got =
        run_cli({"bootstrap", "--states", "12", "--seed", "3", "--replicates", "10", its2});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    // The label 40 is the percentage for 4 of 10 replicates. Names with blanks are quoted here,
    // while the pipeline below writes them with underscores, so the two trees are compared with
    // separate texts.
    EXPECT_EQ(got.out, "('Chlamydomonas reinhardtii':0.0233101,('Volvox carteri':0.171082,"
                       "'Chlamydomonas incerta':0.292138)40:0.0082634,'Gonium "
                       "pectorale':0.0233101);\n");
    const cli_result tree = run_shell(quoted(HELIXOR_CLI) + " distance --states 12 " +
                                          quoted(its2) + " | " + quoted(HELIXOR_CLI) + " pairgrove",
                                      "");
    EXPECT_EQ(tree.out, "(Chlamydomonas_reinhardtii:0.0233101,(Volvox_carteri:0.171082,"
                        "Chlamydomonas_incerta:0.292138):0.0082634,Gonium_pectorale:0.0233101);\n");
    // Kimura is a valid model for plain nucleotides, so the refusal comes from its combination
    // with 12 states and counts as a usage error.
    const cli_result refused = run_cli({"bootstrap", "--states", "12", "--model", "kimura", its2});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "helixor-cli: bootstrap: --states 12 takes --model jukes or gtr, not "
                           "kimura\nTry 'helixor-cli --help'.\n");
}

} // namespace
