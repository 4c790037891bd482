#include "bootstrap_run.hpp"
#include "random_nucleotide_alignment.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// Two clades of three sequences, far apart, with a little noise inside each.
std::string two_clades()
{
    std::mt19937 random(2);
    const std::vector<std::string> left = random_rows(3, 300, 0.03, random, "ACGT");
    std::vector<std::string> right = left;
    for (std::size_t p = 0; p < 300; p += 4)
        for (std::string& row : right)
            row[p] = row[p] == 'A' ? 'G' : 'A';
    std::string fasta;
    const char* names[] = {"l1", "l2", "l3", "r1", "r2", "r3"};
    for (int i = 0; i < 6; ++i)
        fasta += std::string(">") + names[i] + "\n" + (i < 3 ? left[i] : right[i - 3]) + "\n";
    return fasta;
}

std::string bootstrap_text(const std::string& input, bootstrap_options options,
                           unsigned threads = 0)
{
    temp_file file(input);
    options.threads = threads;
    return run_text(run_bootstrap, file.path(), options);
}

TEST(BootstrapRun, TheSameSeedGivesTheSameTreeWhateverTheThreads)
{
    std::mt19937 random(4);
    const std::vector<std::string> rows = random_rows(12, 200, 0.1, random);
    std::string fasta;
    for (std::size_t i = 0; i < rows.size(); ++i)
        fasta += ">s" + std::to_string(i) + "\n" + rows[i] + "\n";
    bootstrap_options settings;
    settings.replicates = 30;
    settings.seed = 77;
    const std::string one = bootstrap_text(fasta, settings, 1);
    EXPECT_EQ(bootstrap_text(fasta, settings, 2), one);
    EXPECT_EQ(bootstrap_text(fasta, settings, 5), one);
    settings.seed = 78;
    EXPECT_NE(bootstrap_text(fasta, settings, 2), one);
}

TEST(BootstrapRun, ASplitInEveryReplicateHasFullSupport)
{
    // BIONJ records the split of r1, r2 and r3 from either side, depending on its joins; it
    // is counted once per replicate all the same, beside l1, the first sequence.
    bootstrap_options settings;
    settings.replicates = 20;
    for (std::uint64_t seed : {1, 2, 3}) {
        settings.seed = seed;
        const std::string tree = bootstrap_text(two_clades(), settings);
        SCOPED_TRACE(tree);
        EXPECT_EQ(tree.rfind("(l1,", 0), 0u);
        EXPECT_EQ(tree.back(), '\n');
        EXPECT_TRUE(
            std::regex_search(tree, std::regex(R"(\(\(r\d,r\d\)\d+\.\d+,r\d\)\d+\.100\b)")));
    }
}

// Identical sequences share no evidence for any grouping among them: they come out as one
// polytomy, however many there are.
TEST(BootstrapRun, IdenticalSequencesFormAPolytomyWithoutSupport)
{
    std::string fasta = ">t1\nACGTACGTAAACCCGGGTTTACGT\n>t2\nACGTACGTAAACCCGGGTTAACGA\n"
                        ">t3\nACGAACGTAAACCCGGTTTAACTA\n";
    std::string copies;
    for (int i = 0; i < 30; ++i) {
        fasta += ">c" + std::to_string(i) + "\nTCGAACGTTAACCGGGTTTAACTA\n";
        copies += (i > 0 ? "," : "") + std::string("c") + std::to_string(i);
    }
    bootstrap_options settings;
    settings.replicates = 50;
    settings.seed = 3;
    const std::string tree = bootstrap_text(fasta, settings);
    EXPECT_NE(tree.find("(" + copies + ")"), std::string::npos) << tree;
}

TEST(BootstrapRun, RejectsFewerThanThreeSequences)
{
    EXPECT_EQ(run_failure_text([] { bootstrap_text(">a\nACGT\n>b\nACGA\n", bootstrap_options()); }),
              "Failure: A bootstrap tree needs at least 3 sequences; the alignment has 2.");
}

TEST(BootstrapRun, UnderFailASaturatedPairNamesThePairAndTheFirstReplicate)
{
    bootstrap_options settings;
    settings.replicates = 10;
    settings.distance.model.saturated = phylokit::saturated_pairs::fail;
    const std::string input = ">a\nAAAAAAAA\n>b\nAAAAAAAC\n>c\nCCCCCCCC\n>d\nAAAACAAA\n";
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(run_failure_text([&] { bootstrap_text(input, settings, threads); }),
                  "Failure: Alignment data too divergent. Use a different correction model\n"
                  "between sequence 2 \"b\" and sequence 3 \"c\" in bootstrap replicate 1");
    }
}

TEST(BootstrapRun, ByDefaultSaturatedPairsGetTheCapAndTheReplicatesAreTold)
{
    struct listener : run_context {
        void tell(const std::string& notice) override { told.push_back(notice); }
        std::vector<std::string> told;
    };
    bootstrap_options settings;
    settings.replicates = 10;
    settings.seed = 3;
    const std::string input = ">a\nAAAAAAAA\n>b\nAAAAAAAC\n>c\nCCCCCCCC\n>d\nAAAACAAA\n";
    std::string tree;
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        temp_file file(input);
        settings.threads = threads;
        listener context;
        const std::string text = run_text(run_bootstrap, file.path(), settings, context);
        if (tree.empty())
            tree = text;
        EXPECT_EQ(text, tree);
        // c shares no base with a, b or d in any replicate.
        ASSERT_EQ(context.told.size(), 1u);
        EXPECT_EQ(context.told[0], "Pairs too divergent for Jukes-Cantor were set to 5 in 10 of "
                                   "10 replicates (30 pairs in all); in replicate 1: 'b' and "
                                   "'c', 'a' and 'c', 'c' and 'd'");
    }
}

} // namespace
