#include "bootstrap_run.hpp"
#include "distance_run.hpp"
#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "pairgrove_run.hpp"
#include "parse_distance_matrix.hpp"
#include "random_nucleotide_alignment.hpp"
#include "recording_progress.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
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

std::size_t leaf_count(const newick_tree& tree)
{
    return static_cast<std::size_t>(
        std::count_if(tree.nodes.begin(), tree.nodes.end(),
                      [](const newick_node& node) { return node.children.empty(); }));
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

// The support label of the inner edge that parts `side` from the other taxa, or "none".
std::string support_of(const newick_tree& tree, std::set<std::string> side)
{
    std::vector<std::set<std::string>> below(tree.nodes.size());
    std::set<std::string> all;
    for (std::size_t i = tree.nodes.size(); i-- > 0;) {
        if (tree.nodes[i].children.empty()) {
            below[i].insert(tree.nodes[i].label);
            all.insert(tree.nodes[i].label);
        }
        if (i > 0)
            below[tree.nodes[i].parent].insert(below[i].begin(), below[i].end());
    }
    std::set<std::string> other;
    std::set_difference(all.begin(), all.end(), side.begin(), side.end(),
                        std::inserter(other, other.end()));
    for (std::size_t i = 1; i < tree.nodes.size(); ++i)
        if (!tree.nodes[i].children.empty() && (below[i] == side || below[i] == other))
            return tree.nodes[i].label;
    return "none";
}

TEST(BootstrapRun, ASplitInEveryReplicateHasFullSupport)
{
    // Every replicate's tree parts the l from the r sequences: on the tree of the data, with
    // its lengths, that edge has 100; BIONJ records the split from either side, depending on
    // its joins, and it is counted once per replicate all the same.
    bootstrap_options settings;
    settings.replicates = 20;
    for (std::uint64_t seed : {1, 2, 3}) {
        settings.seed = seed;
        const std::string text = bootstrap_text(two_clades(), settings);
        SCOPED_TRACE(text);
        const newick_tree tree = read_newick(text);
        EXPECT_EQ(support_of(tree, {"r1", "r2", "r3"}), "100");
        EXPECT_EQ(text.back(), '\n');
        for (std::size_t i = 1; i < tree.nodes.size(); ++i)
            EXPECT_TRUE(tree.nodes[i].has_length);

        // The consensus has the first sequence beside the clusters of the others.
        settings.consensus = true;
        const std::string consensus = bootstrap_text(two_clades(), settings);
        settings.consensus = false;
        EXPECT_EQ(consensus.rfind("(l1,", 0), 0u) << consensus;
        EXPECT_EQ(support_of(read_newick(consensus), {"r1", "r2", "r3"}), "100");
    }
}

// The data's tree is the tree that distance and pairgrove give it: same joins, same lengths.
TEST(BootstrapRun, TheTreeOfTheDataIsTheTreeOfDistanceAndPairgrove)
{
    temp_file alignment(two_clades());
    const std::string matrix = run_text(run_distance, alignment.path(), distance_options());
    temp_file matrix_file(matrix);
    const std::string pairgrove =
        run_text(run_pairgrove, matrix_file.path(), pairgrove_options(parse_distance_matrix));
    bootstrap_options settings;
    settings.replicates = 5;
    newick_tree supported = read_newick(bootstrap_text(two_clades(), settings));
    for (newick_node& node : supported.nodes)
        if (!node.children.empty())
            node.label.clear();
    std::ostringstream bare;
    phylokit::write_newick(bare, supported);
    EXPECT_EQ(bare.str(), pairgrove);
}

TEST(BootstrapRun, ConsensusLabelsArePercentagesWithNodeNumbersAsComments)
{
    bootstrap_options settings;
    settings.replicates = 20;
    settings.seed = 1;
    settings.consensus = true;
    settings.node_ids = true;
    const std::string tree = bootstrap_text(two_clades(), settings);
    EXPECT_TRUE(std::regex_search(tree, std::regex(R"(\)100\[&&NHX:ID=\d+\])"))) << tree;
    EXPECT_FALSE(std::regex_search(tree, std::regex(R"(\d\.\d)"))) << tree;
}

// The replicates' own trees, one line each, in replicate order whatever the threads.
TEST(BootstrapRun, WritesTheReplicatesTreesInOrder)
{
    bootstrap_options settings;
    settings.replicates = 12;
    settings.seed = 5;
    std::string one;
    for (unsigned threads : {1u, 4u}) {
        std::ostringstream trees;
        settings.support_trees = &trees;
        bootstrap_text(two_clades(), settings, threads);
        if (threads == 1)
            one = trees.str();
        EXPECT_EQ(trees.str(), one);
    }
    std::istringstream lines(one);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(leaf_count(read_newick(line)), 6u);
    EXPECT_EQ(count, 12u);
}

TEST(BootstrapRun, RefusesARootItCannotFindBeforeDrawingReplicates)
{
    for (bool consensus : {false, true}) {
        SCOPED_TRACE(consensus);
        bootstrap_options settings;
        settings.consensus = consensus;
        settings.shape.root = phylokit::tree_root::leaf;
        settings.shape.root_leaf = "x1";
        recording_progress progress;
        temp_file file(two_clades());
        std::ostringstream out;
        EXPECT_EQ(run_failure_text([&] { run_bootstrap(file.path(), settings, out, progress); }),
                  "Failure: The tree has no leaf named 'x1'.");
        EXPECT_TRUE(progress.totals.empty());
        EXPECT_EQ(out.str(), "");
    }
}

// Identical sequences share no evidence for any grouping among them: the data's tree joins
// them by edges of length 0, and no replicate's edge of length 0 counts, so every such edge has
// support 0, however many copies there are.
TEST(BootstrapRun, IdenticalSequencesGetNoSupport)
{
    std::string fasta = ">t1\nACGTACGTAAACCCGGGTTTACGT\n>t2\nACGTACGTAAACCCGGGTTAACGA\n"
                        ">t3\nACGAACGTAAACCCGGTTTAACTA\n";
    for (int i = 0; i < 30; ++i)
        fasta += ">c" + std::to_string(i) + "\nTCGAACGTTAACCGGGTTTAACTA\n";
    bootstrap_options settings;
    settings.replicates = 50;
    settings.seed = 3;
    const std::string tree = bootstrap_text(fasta, settings);
    SCOPED_TRACE(tree);
    const std::regex inner_edge(R"(\)(\d+):([-+0-9.e]+))");
    int zero_edges = 0;
    for (std::sregex_iterator at(tree.begin(), tree.end(), inner_edge), end; at != end; ++at) {
        if (std::fabs(std::stod((*at)[2].str())) > 1e-9)
            continue;
        ++zero_edges;
        EXPECT_EQ((*at)[1].str(), "0");
    }
    EXPECT_GE(zero_edges, 28);
}

TEST(BootstrapRun, RejectsFewerThanThreeSequences)
{
    EXPECT_EQ(run_failure_text([] { bootstrap_text(">a\nACGT\n>b\nACGA\n", bootstrap_options()); }),
              "Failure: A bootstrap tree needs at least 3 sequences; the alignment has 2.");
}

// The alignment's own distances fail before any replicate is drawn; with --consensus, whose
// tree needs none of them, the first replicate that fails is named.
TEST(BootstrapRun, UnderFailASaturatedPairNamesThePairAndTheFirstReplicate)
{
    bootstrap_options settings;
    settings.replicates = 10;
    settings.distance.model.saturated = phylokit::saturated_pairs::fail;
    const std::string input = ">a\nAAAAAAAA\n>b\nAAAAAAAC\n>c\nCCCCCCCC\n>d\nAAAACAAA\n";
    const std::string failure = "Failure: Alignment data too divergent. Use a different correction "
                                "model\nbetween sequence 2 \"b\" and sequence 3 \"c\"";
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        settings.consensus = false;
        EXPECT_EQ(run_failure_text([&] { bootstrap_text(input, settings, threads); }), failure);
        settings.consensus = true;
        EXPECT_EQ(run_failure_text([&] { bootstrap_text(input, settings, threads); }),
                  failure + " in bootstrap replicate 1");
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
        // c shares no base with a, b or d, in the alignment and in any replicate.
        ASSERT_EQ(context.told.size(), 2u);
        EXPECT_EQ(context.told[0], "3 pairs too divergent for Jukes-Cantor were set to 5: 'b' and "
                                   "'c', 'a' and 'c', 'c' and 'd'");
        EXPECT_EQ(context.told[1], "Pairs too divergent for Jukes-Cantor were set to 5 in 10 of "
                                   "10 replicates (30 pairs in all); in replicate 1: 'b' and "
                                   "'c', 'a' and 'c', 'c' and 'd'");
    }
}

} // namespace
