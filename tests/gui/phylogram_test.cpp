#include "caterpillar_newick.hpp"
#include "cbc_reshaping.hpp"
#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "phylogram_layout.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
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

TEST(ReadCbcAnnotation, ReadsBothCountsAndIgnoresWhatItDoesNotKnow)
{
    struct cbc_case {
        const char* comment;
        std::optional<std::pair<unsigned long, unsigned long>> counts;
    };
    const cbc_case cases[] = {
        {"&&NHX:CBC=2:HCBC=1", std::pair(2ul, 1ul)},
        {"&&NHX:HCBC=3", std::pair(0ul, 3ul)},
        {"&&NHX:ID=4:CBC=1:S=human", std::pair(1ul, 0ul)},
        {"&&NHX:CBC=x:HCBC=1", std::pair(0ul, 1ul)},
        {"&&NHX:CBC=-1:HCBC=2:CBC", std::pair(0ul, 2ul)},
        {"&&NHX:CBC=1e3:HCBC=", std::nullopt},
        {"&&NHX:CBC=99999999999999999999999", std::nullopt},
        {"&&NHX:ID=4", std::nullopt},
        {"&&NHX", std::nullopt},
        {"&&NHXCBC=1", std::nullopt},
        {"CBC=1", std::nullopt},
        {"&CBC=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const cbc_case& c : cases) {
        SCOPED_TRACE(c.comment);
        const std::optional<branch_cbcs> read = read_cbc_annotation(c.comment);
        ASSERT_EQ(read.has_value(), c.counts.has_value());
        if (read) {
            EXPECT_EQ(read->cbcs, c.counts->first);
            EXPECT_EQ(read->hemi_cbcs, c.counts->second);
        }
    }
}

TEST(LayOutPhylogram, NotesAndMarksTheBranchesOfACbcMap)
{
    // As cbcmap --tree-out writes it.
    const phylogram_layout layout = lay_out_phylogram(
        read_newick("((A[&&NHX:CBC=0:HCBC=0],C[&&NHX:CBC=0:HCBC=1])ac:1[&&NHX:CBC=2:HCBC=1],"
                    "B:2[&&NHX:CBC=1:HCBC=0],D:1[&&NHX:ID=3])root[&&NHX:CBC=5:HCBC=5];"));
    // Nodes in text order: root, (A,C), A, C, B, D. The root has no branch to note.
    const char* notes[] = {"", "2 CBC, 1 hemi", "", "0 CBC, 1 hemi", "1 CBC", ""};
    const bool marked[] = {false, true, false, false, true, false};
    ASSERT_EQ(layout.places.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.places[i].cbc_note, notes[i]);
        EXPECT_EQ(layout.places[i].cbc_branch, marked[i]);
    }
    EXPECT_TRUE(layout.cbc_branches);

    const phylogram_layout hemi = lay_out_phylogram(read_newick("(a[&&NHX:HCBC=2],b);"));
    EXPECT_EQ(hemi.places[1].cbc_note, "0 CBC, 2 hemi");
    EXPECT_FALSE(hemi.cbc_branches);
}

TEST(LayOutPhylogram, TreesWithoutCbcAnnotationsGetNoNotesOrMarks)
{
    for (const char* text :
         {"((a:1,b:2)98:1,c:3);", "((a,b)98[&&NHX:ID=1],'c d'[x],e)[&&NHX:ID=0];",
          "(a[&&NHX:CBC=0:HCBC=0],b[&&NHX:CBC=0:HCBC=0]);"}) {
        SCOPED_TRACE(text);
        const phylogram_layout layout = lay_out_phylogram(read_newick(text));
        EXPECT_FALSE(layout.cbc_branches);
        for (const phylogram_layout::place& place : layout.places) {
            EXPECT_EQ(place.cbc_note, "");
            EXPECT_FALSE(place.cbc_branch);
        }
    }
}

std::string written(const newick_tree& tree)
{
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

phylokit::tree_shape rooted_on(const char* leaf)
{
    phylokit::tree_shape shape;
    shape.root = phylokit::tree_root::leaf;
    shape.root_leaf = leaf;
    return shape;
}

// A count belongs to a branch, whatever the rooting: it goes where its split of the leaves goes.
TEST(ShapeKeepingCbcs, CountsStayWithTheirBranches)
{
    phylokit::tree_shape midpoint;
    midpoint.root = phylokit::tree_root::midpoint;
    phylokit::tree_shape collapse;
    collapse.collapse_zero = true;
    struct reshaping_case {
        const char* name;
        const char* tree;
        phylokit::tree_shape shape;
        const char* shaped;
        unsigned long hidden_cbcs;
        unsigned long hidden_hemi;
    };
    // Two branches at a root of two children: each has its own counts.
    const char* rooted = "((A:1[&&NHX:CBC=0:HCBC=1],B:1)ab:1[&&NHX:CBC=1:HCBC=0],"
                         "(C:1,D:1)cd:2[&&NHX:CBC=2:HCBC=1]);";
    const reshaping_case cases[] = {
        {"as given, every count on its own branch", rooted, {}, rooted, 0, 0},
        {"the root's two branches become one, their counts added", rooted, rooted_on("A"),
         "(A:1[&&NHX:CBC=0:HCBC=1],(B:1,(C:1,D:1)cd:3[&&NHX:CBC=3:HCBC=1]):0);", 0, 0},
        {"a turned branch keeps its counts",
         "((A:1,B:1)ab:1[&&NHX:CBC=2:HCBC=0],C:1[&&NHX:CBC=1:HCBC=1],D:1);", rooted_on("A"),
         "(A:1,(B:1,(C:1[&&NHX:CBC=1:HCBC=1],D:1)ab:1[&&NHX:CBC=2:HCBC=0]):0);", 0, 0},
        {"a branch cut by the root keeps its counts on the half to its node",
         "(A:1[&&NHX:CBC=1:HCBC=0],B:1,C:6[&&NHX:CBC=4:HCBC=2]);", midpoint,
         "(C:3.5[&&NHX:CBC=4:HCBC=2],(A:1[&&NHX:CBC=1:HCBC=0],B:1):2.5);", 0, 0},
        {"a collapsed branch hides its counts",
         "((A:1,B:1)ab:0[&&NHX:CBC=2:HCBC=3],C:1[&&NHX:CBC=1:HCBC=0],D:1);", collapse,
         "(A:1,B:1,C:1[&&NHX:CBC=1:HCBC=0],D:1);", 2, 3},
        {"comments without counts go when the tree is rerooted",
         "((A:1,B:1)ab:1[&&NHX:ID=3],C:1[x],D:1);", rooted_on("D"), "(D:1,((A:1,B:1)ab:1,C:1):0);",
         0, 0},
        {"and stay on the tree as given",
         "((A:1,B:1)ab:1[&&NHX:ID=3],C:1[x],D:1);",
         {},
         "((A:1,B:1)ab:1[&&NHX:ID=3],C:1[x],D:1);",
         0,
         0},
    };
    for (const reshaping_case& c : cases) {
        SCOPED_TRACE(c.name);
        const reshaped_tree shaped = shape_keeping_cbcs(read_newick(c.tree), c.shape);
        EXPECT_EQ(written(shaped.tree), std::string(c.shaped) + "\n");
        EXPECT_EQ(shaped.hidden.cbcs, c.hidden_cbcs);
        EXPECT_EQ(shaped.hidden.hemi_cbcs, c.hidden_hemi);
    }
}

// Leaves that share a name are still told apart.
TEST(ShapeKeepingCbcs, LeavesOfOneNameAreDifferentLeaves)
{
    const reshaped_tree shaped = shape_keeping_cbcs(
        read_newick("((x:1,y:1):1[&&NHX:CBC=1:HCBC=0],(x:1[&&NHX:CBC=0:HCBC=2],z:1):1,w:1);"),
        rooted_on("w"));
    EXPECT_EQ(written(shaped.tree), "(w:1,((x:1,y:1):1[&&NHX:CBC=1:HCBC=0],(x:1[&&NHX:CBC=0:"
                                    "HCBC=2],z:1):1):0);\n");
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
