#include "caterpillar_newick.hpp"
#include "newick_reader.hpp"
#include "phylogram_layout.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// "(t0:1,(t1:1,...(t9998:1,t9999:1):1...):1);": 10,000 leaves nested 9,999 levels deep, and
// the mirror image, laid out without deep calls.
TEST(LayOutPhylogram, DeepCaterpillarsNeedNoDeepCalls)
{
    constexpr int leaves = 10000;
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "nested on the right" : "nested on the left");
        const newick_tree tree = read_newick(caterpillar_newick(leaves, right));
        ASSERT_EQ(tree.nodes.size(), 2u * leaves - 1);
        const phylogram_layout layout = lay_out_phylogram(tree);
        EXPECT_EQ(layout.leaves, static_cast<std::size_t>(leaves));
        EXPECT_EQ(layout.depth, leaves - 1.0);
    }
}

TEST(LayOutPhylogram, PlacesNodesByLengthAndLeafOrder)
{
    const newick_tree tree = read_newick("((B:2,A:1):1,C:3,D:-0.5);");
    const phylogram_layout layout = lay_out_phylogram(tree);
    // Nodes in text order: root, (B,A), B, A, C, D.
    ASSERT_EQ(layout.places.size(), 6u);
    const double x[] = {0, 1, 3, 2, 3, 0};
    const double y[] = {1.75, 0.5, 0, 1, 2, 3};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.places[i].x, x[i]);
        EXPECT_EQ(layout.places[i].y, y[i]);
        EXPECT_EQ(layout.places[i].negative_branch, i == 5);
    }
    EXPECT_EQ(layout.leaves, 4u);
    EXPECT_EQ(layout.depth, 3);
    EXPECT_TRUE(layout.negative_branches);
    EXPECT_FALSE(layout.unit_branches);
}

TEST(LayOutPhylogram, MissingLengthsCountZeroOrOneWhenAllAreMissing)
{
    phylogram_layout some = lay_out_phylogram(read_newick("((a:2,b),c:1);"));
    EXPECT_EQ(some.places[1].x, 0);
    EXPECT_EQ(some.places[3].x, 0);
    EXPECT_EQ(some.depth, 2);
    EXPECT_FALSE(some.unit_branches);

    phylogram_layout none = lay_out_phylogram(read_newick("((a,b),c)root:5;"));
    EXPECT_TRUE(none.unit_branches);
    EXPECT_EQ(none.places[2].x, 2);
    EXPECT_EQ(none.places[4].x, 1);
    EXPECT_EQ(none.depth, 2);
    EXPECT_FALSE(none.negative_branches);
}

TEST(ScaleBarLength, IsARoundLengthUpToAFifthOfTheDepth)
{
    const std::pair<double, double> cases[] = {{10, 2},         {25, 5},    {4.5, 0.5},
                                               {1, 0.2},        {0.5, 0.1}, {123, 20},
                                               {0.003, 0.0005}, {0, 0},     {-1, 0}};
    for (const auto& [depth, bar] : cases) {
        SCOPED_TRACE(depth);
        EXPECT_DOUBLE_EQ(scale_bar_length(depth), bar);
    }
}

} // namespace
