/*
 * Checks the heat map's model without any window: the order of its records, the values it returns
 * by position, its colour scale and the labels of its legend. Trees written as Newick text go
 * through read_newick, and leaf_order and make_heat_map_model turn their leaves into indices into
 * the record names. The colour and tick tests need neither tree nor matrix, just a value and the
 * two ends of a scale.
 */
#include "heat_map_model.hpp"
#include "newick_reader.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> names{"t1", "t2", "t3", "t4"};

TEST(LeafOrder, TakesTheTreesOrderOnlyWhenLeavesAndNamesMatchOneToOne)
{
    struct order_case {
        const char* tree;
        std::optional<std::vector<std::size_t>> order;
    };
    // An expected order lists, for each position from the first leaf on, the index of that leaf in
    // names: the leaves t3, t1, t4, t2 give 2, 0, 3, 1. A missing, surplus, repeated or unknown
    // leaf gives no order at all.
    const order_case cases[] = {
        {"((t3:1,t1:1):1,(t4:1,t2:1):1);", std::vector<std::size_t>{2, 0, 3, 1}},
        {"(t1,t2,t3,t4);", std::vector<std::size_t>{0, 1, 2, 3}},
        // An inner label is no leaf.
        {"((t4,t3)t1,t2,t1);", std::vector<std::size_t>{3, 2, 1, 0}},
        {"(t1,t2,t3);", std::nullopt},
        {"(t1,t2,t3,t4,t5);", std::nullopt},
        {"(t1,t2,t3,t3);", std::nullopt},
        {"(t1,t2,t3,'t 4');", std::nullopt},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.tree);
        EXPECT_EQ(leaf_order(names, read_newick(c.tree)), c.order);
    }
    // Records of one name cannot be told apart by a tree.
    EXPECT_EQ(leaf_order({"a", "a", "b"}, read_newick("(a,a,b);")), std::nullopt);
}

TEST(MakeHeatMapModel, ShowsTheMatrixInTreeOrElseFileOrderWithItsRange)
{
    tMatrix<double> values(3, 3);
    // The distances are 5 for a and b, 9 for a and c, 2 for b and c. In the tree's order c, b, a,
    // position (0, 1) is therefore c with b, 2, and (0, 2) is c with a, 9.
    values.cells = {0, 5, 9, 5, 0, 2, 9, 2, 0};
    const newick_tree tree = read_newick("(c:1,(b:1,a:1):1);");
    const heat_map_model ordered = make_heat_map_model(values, {"a", "b", "c"}, &tree);
    EXPECT_TRUE(ordered.in_tree_order);
    EXPECT_EQ(ordered.order, (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(ordered.name(0), "c");
    EXPECT_EQ(ordered.at(0, 1), 2);
    EXPECT_EQ(ordered.at(0, 2), 9);
    EXPECT_EQ(ordered.lowest, 0);
    EXPECT_EQ(ordered.highest, 9);

    const heat_map_model plain = make_heat_map_model(values, {"a", "b", "c"}, nullptr);
    EXPECT_FALSE(plain.in_tree_order);
    EXPECT_EQ(plain.order, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(plain.at(0, 1), 5);
    const heat_map_model other = make_heat_map_model(values, {"x", "b", "c"}, &tree);
    EXPECT_FALSE(other.in_tree_order);
}

TEST(HeatMapColour, RunsFromDarkVioletToYellowAlongTheScale)
{
    const heat_map_rgb violet{68, 1, 84};
    const heat_map_rgb yellow{253, 231, 37};
    EXPECT_EQ(heat_map_colour(0, 0, 10), violet);
    EXPECT_EQ(heat_map_colour(10, 0, 10), yellow);
    // Outside the scale, its ends.
    EXPECT_EQ(heat_map_colour(-3, 0, 10), violet);
    EXPECT_EQ(heat_map_colour(12, 0, 10), yellow);
    // The middle stop, and halfway between the first two.
    EXPECT_EQ(heat_map_colour(5, 0, 10), (heat_map_rgb{33, 145, 140}));
    EXPECT_EQ(heat_map_colour(1, 0, 16), (heat_map_rgb{70, 23, 104}));
    // A scale without width, and no number.
    EXPECT_EQ(heat_map_colour(4, 4, 4), violet);
    EXPECT_EQ(heat_map_colour(std::nan(""), 0, 10), violet);
    // Lighter with every step up: the scale reads in grey too.
    double last = -1;
    for (int value = 0; value <= 20; ++value) {
        const heat_map_rgb c = heat_map_colour(value, 0, 20);
        const double grey = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
        EXPECT_GT(grey, last) << value;
        last = grey;
    }
}

TEST(HeatMapTicks, LabelBothEndsAndRoundStepsBetween)
{
    struct tick_case {
        double lowest;
        double highest;
        std::vector<double> ticks;
    };
    // A round step that falls too near an end gives way to that end: from 0 to 7 the step is 2 and
    // 6 is left out, from 0 to 61 the 60 is, and from -5 to 5 both -4 and 4 are.
    const tick_case cases[] = {
        {0, 10, {0, 2, 4, 6, 8, 10}},
        {0, 7, {0, 2, 4, 7}},
        {0, 3, {0, 1, 2, 3}},
        {0, 1, {0, 1}},
        {3, 3, {3}},
        {0, 61, {0, 20, 40, 61}},
        {0.1, 0.9, {0.1, 0.4, 0.6, 0.9}},
        {-5, 5, {-5, -2, 0, 2, 5}},
    };
    for (const tick_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lowest) + " to " + std::to_string(c.highest));
        const std::vector<double> ticks = heat_map_ticks(c.lowest, c.highest);
        // The loop below indexes both lists, so a wrong count has to end the test here.
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12) << i;
        EXPECT_LE(ticks.size(), 6u);
    }
}

} // namespace
