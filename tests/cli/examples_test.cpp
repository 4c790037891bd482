// helixor-cli on the files of examples/, by path and on standard input, writes what it is known
// to write for them.

#include "cli_runner.hpp"
#include "example_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct example_case {
    std::vector<std::string> args; // the subcommand and its options, without FILE
    const char* example;
    std::string expected;
};

TEST(ExampleRunsCli, GiveTheKnownOutputs)
{
    const example_case cases[] = {
        {{"foldconv"}, "hairpins.bdb", expected_output("hairpins.foldconv")},
        {{"foldconv"}, "hairpins.ct", example_text("hairpins.bdb")},
        {{"pairsens"}, "its2.bdb", expected_output("its2.pairsens")},
        {{"pairsens"}, "its2_forester.txt", expected_output("its2.pairsens")},
        {{"pairsens"}, "its2_marna.txt", expected_output("its2.pairsens")},
        {{"pairsens", "--definition", "symmetric"},
         "its2.bdb",
         expected_output("its2.pairsens-symmetric")},
        {{"pairsens", "--hemi"}, "its2.bdb", expected_output("its2.pairsens-hemi")},
        {{"pairsens", "--groups"}, "its2.bdb", expected_output("its2.pairsens-groups")},
        {{"pairsens", "--report"}, "its2.bdb", expected_output("its2.pairsens-report")},
        {{"pairgrove"}, "cbc_matrix.txt", expected_output("cbc_matrix.pairgrove")},
        {{"convert", "--to", "embl"},
         "nucleotides.fasta",
         expected_output("nucleotides.convert-embl")},
        {{"distance"}, "nucleotides.fasta", expected_output("nucleotides.distance")},
        {{"bootstrap", "--seed", "3", "--replicates", "10"},
         "nucleotides.fasta",
         expected_output("nucleotides.bootstrap-seed3")},
        {{"bootstrap", "--seed", "3", "--replicates", "10", "--consensus"},
         "nucleotides.fasta",
         expected_output("nucleotides.bootstrap-seed3-consensus")},
    };
    for (const example_case& c : cases) {
        std::vector<std::string> by_path = c.args;
        by_path.push_back(example_path(c.example));
        SCOPED_TRACE(c.args.front() + " " + c.example);
        const cli_result from_file = run_cli(by_path);
        EXPECT_EQ(from_file.status, 0);
        EXPECT_EQ(from_file.err, "");
        EXPECT_EQ(from_file.out, c.expected);
        const cli_result from_stdin = run_cli(c.args, example_text(c.example));
        EXPECT_EQ(from_stdin.status, 0);
        EXPECT_EQ(from_stdin.out, c.expected);
    }
}

} // namespace
