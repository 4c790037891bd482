#include "cbctree_run.hpp"
#include "newick_reader.hpp"
#include "pairgrove_run.hpp"
#include "pairsens_run.hpp"
#include "parse_distance_matrix.hpp"
#include "random_alignment.hpp"
#include "recording_progress.hpp"
#include "run_failure.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string cbctree_text(const std::string& input, cbctree_options options, unsigned threads = 0)
{
    temp_file file(input);
    options.threads = threads;
    return run_text(run_cbctree, file.path(), options);
}

// The tree that pairsens's matrix gives to pairgrove.
std::string pairsens_pairgrove(const std::string& input, const pairsens_options& counting)
{
    temp_file alignment(input);
    temp_file matrix(run_text(run_pairsens, alignment.path(), counting));
    return run_text(run_pairgrove, matrix.path(), pairgrove_options(parse_distance_matrix));
}

std::string without_support(const std::string& newick)
{
    return std::regex_replace(newick, std::regex("\\)[0-9]+:"), "):");
}

// The leaves below every inner node but the root, with the node's label.
std::vector<std::pair<std::set<std::string>, std::string>> clades(const newick_tree& tree)
{
    std::vector<std::pair<std::set<std::string>, std::string>> found;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        if (tree.nodes[i].children.empty() || tree.nodes[i].parent == newick_node::no_parent)
            continue;
        std::set<std::string> leaves;
        std::vector<std::size_t> pending{i};
        while (!pending.empty()) {
            const newick_node& node = tree.nodes[pending.back()];
            pending.pop_back();
            if (node.children.empty())
                leaves.insert(node.label);
            pending.insert(pending.end(), node.children.begin(), node.children.end());
        }
        found.emplace_back(leaves, tree.nodes[i].label);
    }
    return found;
}

TEST(CbctreeRun, IsTheTreeOfPairsensAndPairgroveWithSupportOnItsInnerEdges)
{
    for (const cbc_definition definition : {cbc_definition::directed, cbc_definition::symmetric})
        for (const unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 random(seed);
            const std::string input =
                random_forester_alignment(random, 14, record_faults::left_out);
            cbctree_options options;
            options.definition = definition;
            options.replicates = 20;
            options.seed = seed;
            pairsens_options counting;
            counting.definition = definition;
            if (seed == 3) {
                options.columns = phylokit::column_selection("1-20");
                counting.columns = options.columns;
            }
            SCOPED_TRACE(seed);
            const std::string tree = cbctree_text(input, options);
            EXPECT_EQ(without_support(tree), pairsens_pairgrove(input, counting));
            // Every inner edge is labelled, and only inner edges are.
            for (const auto& [leaves, label] : clades(read_newick(tree)))
                if (leaves.size() > 1 && leaves.size() < 13) {
                    EXPECT_FALSE(label.empty());
                }
        }
}

TEST(CbctreeRun, ASplitThatEveryReplicateHoldsHasFullSupport)
{
    // Each of the twelve pair columns of the two helices sets the three groups apart from each
    // other by a CBC (G-C, C-G, A-U); the thirteenth sets a1 apart from a2 and a3 alone. A
    // replicate draws that one between none and thirteen times, so the replicates' counts
    // differ, but only drawing it seven times or more could break a group apart.
    const std::string helix = "((((((...))))))";
    const std::string a = "GGGGGGAAACCCCCC", b = "CCCCCCAAAGGGGGG", c = "AAAAAAAAAUUUUUU";
    struct record {
        const char* name;
        std::string bases;
        std::string fold;
    };
    const record records[] = {
        {"a1", a + a + "GAAAC", helix + helix + "(...)"},
        {"b1", b + b + "AAAAA", helix + helix + "....."},
        {"a2", a + a + "CAAAG", helix + helix + "(...)"},
        {"c1", c + c + "AAAAA", helix + helix + "....."},
        {"b2", b + b + "AAAAA", helix + helix + "....."},
        {"a3", a + a + "CAAAG", helix + helix + "(...)"},
        {"b3", b + b + "AAAAA", helix + helix + "....."},
        {"c2", c + c + "AAAAA", helix + helix + "....."},
    };
    std::string input;
    for (const record& r : records)
        input += std::string(">") + r.name + "\n" + r.bases + "\n" + r.fold + "\n";
    cbctree_options options;
    options.seed = 5;
    const newick_tree tree = read_newick(cbctree_text(input, options));
    const std::set<std::string> all = {"a1", "a2", "a3", "b1", "b2", "b3", "c1", "c2"};
    for (const std::set<std::string>& side :
         {std::set<std::string>{"a1", "a2", "a3"}, std::set<std::string>{"b1", "b2", "b3"},
          std::set<std::string>{"c1", "c2"}}) {
        std::set<std::string> other;
        std::set_difference(all.begin(), all.end(), side.begin(), side.end(),
                            std::inserter(other, other.end()));
        int seen = 0;
        for (const auto& [leaves, label] : clades(tree))
            if (leaves == side || leaves == other) {
                EXPECT_EQ(label, "100");
                ++seen;
            }
        EXPECT_EQ(seen, 1) << *side.begin();
    }
}

TEST(CbctreeRun, TheSameSeedGivesTheSameTreeWhateverTheThreads)
{
    std::mt19937 random(11);
    const std::string input = random_forester_alignment(random, 24, record_faults::left_out);
    cbctree_options options;
    options.replicates = 60;
    options.seed = 42;
    const std::string one = cbctree_text(input, options, 1);
    EXPECT_NE(without_support(one), one);
    for (const unsigned threads : {2u, 5u, 16u})
        EXPECT_EQ(cbctree_text(input, options, threads), one) << threads;
    options.seed = 43;
    EXPECT_EQ(without_support(cbctree_text(input, options, 3)), without_support(one));
}

TEST(CbctreeRun, ReportsEveryReplicate)
{
    std::mt19937 random(3);
    temp_file file(random_forester_alignment(random, 6, record_faults::left_out));
    cbctree_options options;
    options.replicates = 7;
    recording_progress progress;
    run_text(run_cbctree, file.path(), options, progress);
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_EQ(progress.totals, std::vector<unsigned long>{7});
    EXPECT_EQ(progress.steps.back(), 7u);
}

TEST(CbctreeRun, RefusesWhatCannotMakeATreeBeforeDrawingReplicates)
{
    const std::string two = ">A\nGGGAAACCC\n(((...)))\n>B\nGGGAAACUC\n(((...)))\n";
    const std::string three = two + ">C\nGAGAAACUC\n(((...)))\n";
    cbctree_options options;
    temp_file few(two);
    EXPECT_EQ(run_failure_text([&] { run_text(run_cbctree, few.path(), options); }),
              "Failure: A CBC tree needs at least 3 records; the alignment has 2.");
    options.shape.root = phylokit::tree_root::leaf;
    options.shape.root_leaf = "D";
    temp_file file(three);
    recording_progress progress;
    EXPECT_EQ(run_failure_text([&] { run_text(run_cbctree, file.path(), options, progress); }),
              "Failure: The tree has no leaf named 'D'.");
    EXPECT_TRUE(progress.steps.empty());
}

} // namespace

namespace {

TEST(CbctreeRun, AnAlignmentWithoutBasePairsGivesTheStarOfZeros)
{
    cbctree_options options;
    options.replicates = 5;
    EXPECT_EQ(cbctree_text(">A\nGGGAAACCC\n.........\n>B\nGGGAAACUC\n.........\n>C\nGAGAAACUC\n"
                           ".........\n",
                           options),
              "(A:0,B:0,C:0);\n");
}

TEST(CbctreeRun, ACancelledRunThrowsRunCancelledAndWritesNothing)
{
    std::mt19937 random(8);
    temp_file file(random_forester_alignment(random, 10, record_faults::left_out));
    cbctree_options options;
    options.replicates = 50;
    options.threads = 1;
    recording_progress progress(3);
    std::ostringstream out;
    EXPECT_THROW(run_cbctree(file.path(), options, out, progress), run_cancelled);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(progress.steps.size(), 3u);
}

} // namespace
