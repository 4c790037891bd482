#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "tree_shape.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using phylokit::negative_lengths;
using phylokit::tree_root;
using phylokit::tree_shape;

std::string shaped(const std::string& text, const tree_shape& shape)
{
    newick_tree tree = read_newick(text);
    phylokit::shape_tree(tree, shape);
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

tree_shape shape(negative_lengths negative, bool collapse, tree_root root = tree_root::as_given,
                 std::string leaf = "")
{
    return {negative, collapse, root, std::move(leaf)};
}

// A negative inner edge, a zero inner edge below it, a zero leaf edge and a "-0", under each
// choice of negative lengths and collapsing.
TEST(ShapeTree, NegativeAndZeroEdgesUnderEachChoice)
{
    const std::string tree = "(((a:1,b:1)90:0,c:2)80:-0.5,d:3,e:0,f:-0);";
    struct Case {
        const char* name;
        tree_shape shape;
        std::string tree;
    };
    const Case cases[] = {
        {"kept as computed", shape(negative_lengths::keep, false),
         "(((a:1,b:1)90:0,c:2)80:-0.5,d:3,e:0,f:-0);\n"},
        {"negative lengths zeroed", shape(negative_lengths::zero, false),
         "(((a:1,b:1)90:0,c:2)80:0,d:3,e:0,f:0);\n"},
        {"zero edges collapsed, the negative one kept", shape(negative_lengths::keep, true),
         "((a:1,b:1,c:2)80:-0.5,d:3,e:0,f:-0);\n"},
        {"zeroed, then collapsed into one polytomy", shape(negative_lengths::zero, true),
         "(a:1,b:1,c:2,d:3,e:0,f:0);\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shaped(tree, row.shape), row.tree);
    }
}

TEST(ShapeTree, CollapsingARunOfZeroEdgesKeepsTheLeavesInOrder)
{
    EXPECT_EQ(shaped("((((a:1,b:1):0,c:1):0,d:1):0,(e:1,f:1):0.5,g:1);",
                     shape(negative_lengths::keep, true)),
              "(a:1,b:1,c:1,d:1,(e:1,f:1):0.5,g:1);\n");
    // Edges without a length are not edges of length 0.
    EXPECT_EQ(shaped("((a,b),c);", shape(negative_lengths::keep, true)), "((a,b),c);\n");
}

// Trees whose rooted forms are worked out by hand: the longest path, where half of it lies,
// which edges turn round and take their support labels with them.
TEST(ShapeTree, RootsAtTheMidpointAndOnANamedLeaf)
{
    struct Case {
        const char* name;
        std::string tree;
        tree_shape shape;
        std::string rooted;
    };
    const Case cases[] = {
        // b to c is longest (7); its midpoint lies 3.5 from c, on c's edge.
        {"midpoint inside a leaf edge", "((a:1,b:2)90:1,c:4,d:1);",
         shape(negative_lengths::keep, false, tree_root::midpoint),
         "(c:3.5,((a:1,b:2)90:1,d:1):0.5);\n"},
        // a to e is longest (6); its midpoint is the node above d and e. The labels of the two
        // edges that turn round go with them: 70 still parts {d,e} from the rest.
        {"midpoint on an inner node", "(a:1,b:1,(c:1,(d:1,e:3)70:1)60:1);",
         shape(negative_lengths::keep, false, tree_root::midpoint),
         "(d:1,e:3,(c:1,(a:1,b:1)60:1)70:1);\n"},
        // a to d is longest (6); its midpoint lies on the inner edge, 1 above (a,b).
        {"midpoint inside an inner edge", "((a:1,b:1)95:4,c:1,d:1);",
         shape(negative_lengths::keep, false, tree_root::midpoint),
         "((a:1,b:1)95:2,(c:1,d:1)95:2);\n"},
        {"already at the midpoint", "((a:1,b:1):1,(c:1,d:1):1);",
         shape(negative_lengths::keep, false, tree_root::midpoint), "((a:1,b:1):1,(c:1,d:1):1);\n"},
        {"on a leaf next to the root", "((a:1,b:2)90:1,c:4,d:1);",
         shape(negative_lengths::keep, false, tree_root::leaf, "d"),
         "(d:1,((a:1,b:2)90:1,c:4):0);\n"},
        // The edge above (a,b) turns round: its 90 now labels the node of c, d and e.
        {"on a leaf deep in the tree", "((a:1,b:2)90:1,(c:1,d:1)80:1,e:1);",
         shape(negative_lengths::keep, false, tree_root::leaf, "a"),
         "(a:1,(b:2,((c:1,d:1)80:1,e:1)90:1):0);\n"},
        // The old root is left with one child and goes, its two edges joined.
        {"a rooted tree rooted anew", "((a:1,b:1)70:2,(c:1,d:1)70:3);",
         shape(negative_lengths::keep, false, tree_root::leaf, "c"),
         "(c:1,(d:1,(a:1,b:1)70:5):0);\n"},
        // The old root goes, its leaf keeps its name: the edge's 70 parts one taxon off now.
        {"an old root whose last child is a leaf", "(e:1,(a:1,b:1,(c:1,d:1)60:1)70:1);",
         shape(negative_lengths::keep, false, tree_root::leaf, "b"),
         "(b:1,(a:1,(c:1,d:1)60:1,e:2):0);\n"},
        // The root and the node below it have one child each: turned round, both are left
        // with none and go, rather than the inner node staying as a leaf without a name.
        {"below a chain of one-child nodes at the root", "(((a:1,b:2):1)60:1)r;",
         shape(negative_lengths::keep, false, tree_root::leaf, "a"), "(a:1,b:2);\n"},
        // The same shape as the fuzzer found it, with tabs inside a name and bytes above 127
        // (in octal, which ends after three digits).
        {"a one-child chain with names the writer quotes",
         "((" + std::string(9, '\t') + "(K\377\3770" + std::string(17, '\t') +
             "t4:0,\377\377\377\377\3772)\2726)t3\377);\n",
         shape(negative_lengths::keep, false, tree_root::leaf,
               "K\377\3770" + std::string(17, '\t') + "t4"),
         "('K\377\3770" + std::string(17, '\t') + "t4':0,'\377\377\377\377\3772':0);\n"},
        {"a name that needs quotes, on a tree without lengths", "(('x y',b),c,d);",
         shape(negative_lengths::keep, false, tree_root::leaf, "x y"), "('x y',(b,(c,d)));\n"},
        {"zeroed and collapsed before the midpoint", "((a:1,b:1):0,(c:2,d:-1):1);",
         shape(negative_lengths::zero, true, tree_root::midpoint), "(c:2,d:0,(a:1,b:1):1);\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shaped(row.tree, row.shape), row.rooted);
    }
}

TEST(ShapeTree, RefusesWhatCannotBeRooted)
{
    struct Case {
        const char* name;
        std::string tree;
        tree_shape shape;
        std::string message;
    };
    const Case cases[] = {
        {"no such leaf", "(a:1,b:1,c:1);",
         shape(negative_lengths::keep, false, tree_root::leaf, "x"),
         "The tree has no leaf named 'x'."},
        {"an inner label is no leaf", "((a:1,b:1)x:1,c:1,d:1);",
         shape(negative_lengths::keep, false, tree_root::leaf, "x"),
         "The tree has no leaf named 'x'."},
        {"two leaves of that name", "(a:1,b:1,a:1);",
         shape(negative_lengths::keep, false, tree_root::leaf, "a"),
         "The tree has more than one leaf named 'a'."},
        {"midpoint without lengths", "((a,b),c,d);",
         shape(negative_lengths::keep, false, tree_root::midpoint),
         "Midpoint rooting needs branch lengths; the tree has none."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            shaped(row.tree, row.shape);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

// A caterpillar of 10,000 leaves, rooted at its far end and collapsed, without deep calls.
TEST(ShapeTree, DeepTreesNeedNoDeepCalls)
{
    constexpr int leaves = 10000;
    std::string text;
    for (int i = 0; i < leaves - 1; ++i)
        text += "(t" + std::to_string(i) + ":1,";
    text += "t" + std::to_string(leaves - 1) + ":1";
    for (int i = 0; i < leaves - 1; ++i)
        text += "):0";
    text += ";";
    newick_tree tree = read_newick(text);
    phylokit::root_on_leaf(tree, "t9999");
    phylokit::root_at_midpoint(tree);
    phylokit::collapse_zero_length_edges(tree);
    std::size_t leaf_count = 0;
    for (const newick_node& node : tree.nodes)
        leaf_count += node.children.empty();
    EXPECT_EQ(leaf_count, static_cast<std::size_t>(leaves));
}

} // namespace
