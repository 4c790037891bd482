#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "split_support.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using phylokit::CountedSets;
using phylokit::taxon_set;

// The taxon of every leaf named t0, t1, ...
std::vector<std::uint32_t> taxa_of(const newick_tree& tree)
{
    std::vector<std::uint32_t> taxa(tree.nodes.size());
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
        if (tree.nodes[i].children.empty())
            taxa[i] = static_cast<std::uint32_t>(std::stoul(tree.nodes[i].label.substr(1)));
    return taxa;
}

void count(const std::string& text, unsigned long n, CountedSets& splits)
{
    const newick_tree tree = read_newick(text);
    phylokit::count_tree_splits(tree, taxa_of(tree), n, splits);
}

std::string labelled(const std::string& text, unsigned long n, const CountedSets& splits,
                     unsigned long trees)
{
    newick_tree tree = read_newick(text);
    phylokit::label_support(tree, taxa_of(tree), n, splits, trees);
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

// Each inner edge once, from whichever side the tree shows it, as its side without t0.
TEST(SplitSupport, CountsEveryInnerEdgeOnceAsItsSideWithoutTheFirstTaxon)
{
    CountedSets splits;
    count("((t0:1,t1:1):1,(t2:1,t3:1):1,t4:1);", 5, splits);
    // The same unrooted tree, rooted elsewhere and written in another order.
    count("(t3,(t2,((t1,t0),t4)));", 5, splits);
    const CountedSets::set_map expected{{taxon_set{2, 3}, 2}, {taxon_set{2, 3, 4}, 2}};
    EXPECT_EQ(CountedSets::set_map(splits.begin(), splits.end()), expected);
}

TEST(SplitSupport, LabelsInnerEdgesWithWholePercentagesRoundedDown)
{
    CountedSets splits;
    count("((t0,t1),(t2,t3),t4);", 5, splits);
    count("((t0,t1),(t2,t4),t3);", 5, splits);
    count("((t0,t2),(t1,t3),t4);", 5, splits);
    // {t0,t1} in 2 of 3 trees, {t2,t3} in 1; the trivial edge of a rooted tree has no label,
    // and labels read from the text are replaced.
    EXPECT_EQ(labelled("((t0:1,t1:1)x:1,(t2:1,t3:1)y:1,t4:1)root;", 5, splits, 3),
              "((t0:1,t1:1)66:1,(t2:1,t3:1)33:1,t4:1)root;\n");
    EXPECT_EQ(labelled("(t4,((t0,t1),(t2,t3))z);", 5, splits, 3), "(t4,((t0,t1)66,(t2,t3)33));\n");
    // A split in every tree is 100, in none 0.
    EXPECT_EQ(labelled("((t0,t1),(t2,t4),t3);", 5, splits, 2), "((t0,t1)100,(t2,t4)50,t3);\n");
    EXPECT_EQ(labelled("((t0,t3),(t2,t4),t1);", 5, splits, 3), "((t0,t3)0,(t2,t4)33,t1);\n");
}

} // namespace
