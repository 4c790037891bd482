/*
 * Follows a tree from counted splits to profiles and back. build feeds the splits to Tree, which
 * joins nodes bottom-up until three are left or no split fits; find_profile then cuts supported
 * clades and single leaves out into a numbered profile_map. A later tree whose leaves are those
 * profile numbers takes the clades back in through union_tree, and map and tree then share the
 * nodes. Results are compared as Newick or Graphviz text; in Newick an inner node shows its index
 * or, once cut or inherited, its reason.
 */
#include "tree.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using phylokit::CountedSets;
using phylokit::marked_set;
using phylokit::Node;
using phylokit::pair_set;
using phylokit::profile_map;
using phylokit::taxon_set;
using phylokit::Tree;

const std::vector<std::string> letters{"A", "B", "C", "D", "E", "F", "G", "H"};

Tree build(const std::vector<std::pair<taxon_set, unsigned long>>& counted, unsigned long n,
           unsigned long t)
{
    CountedSets sets;
    for (const auto& [set, count] : counted)
        sets.add_set(set, count);
    return Tree(sets, n, t);
}

std::string newick(const Tree& tree, unsigned long total,
                   const std::vector<std::string>& names = letters)
{
    std::ostringstream out;
    tree.print(out, names, total);
    return out.str();
}

// Writes one node with what is below it, without the outer brackets and the semicolon that
// Tree::print puts around the top-level nodes.
std::string subtree(const Node& node, unsigned long total = 0,
                    const std::vector<std::string>& names = letters)
{
    std::ostringstream out;
    node.post_order(out, names, total, false);
    return out.str();
}

// Every profile as "number reason ref reference_position subtree|".
std::string describe(const profile_map& profiles)
{
    std::string text;
    for (const auto& [number, node] : profiles) {
        text += std::to_string(number) + " " + node->get_reason_str() + " ref " +
                std::to_string(node->get_reference_position()) + " " + subtree(*node) + "|";
    }
    return text;
}

std::shared_ptr<Node> leaf(unsigned long taxon)
{
    auto node = std::make_shared<Node>();
    // The taxon becomes both the sequence index, which selects the name, and the reference
    // position; the node index is 0.
    node->init_leaf_seq(0, taxon);
    return node;
}

std::shared_ptr<Node> inner(unsigned long index, unsigned long bs,
                            std::vector<std::shared_ptr<Node>> children)
{
    auto node = std::make_shared<Node>();
    node->init_inner_seq(index, bs, {});
    for (auto& child : children)
        node->add_child(std::move(child));
    return node;
}

std::string address(const void* node)
{
    std::ostringstream out;
    out << node;
    return out.str();
}

// One tree to build and its text. total goes only to print, where 0 leaves the percentage out; it
// has no part in the joins.
struct construction {
    const char* name;
    std::vector<std::pair<taxon_set, unsigned long>> sets;
    unsigned long n, t, total;
    std::string newick;
};

// The label is the node index, a point and the percentage, not a decimal: 0.80 is node 0 with 8 of
// 10, 1.125 is node 1 with 5 of 4. Indexes follow the order of joining, while a joined node takes
// the place of its first member: counts 2, 4 and 4 give (A,B)2,(C,D)0,(E,F)1. The first row stops
// after one join because three nodes are left, so {2,3} stays apart in spite of its 6 of 10.
const construction constructions[] = {
    {"a majority split, then three nodes are left",
     {{{0, 1}, 8}, {{2, 3}, 6}, {{0, 1, 2}, 3}},
     4,
     10,
     10,
     "((A,B)0.80,C,D);"},
    {"the same without support values",
     {{{0, 1}, 8}, {{2, 3}, 6}, {{0, 1, 2}, 3}},
     4,
     10,
     0,
     "((A,B)0,C,D);"},
    {"a multi-way join", {{{0, 1, 2}, 1}}, 5, 2, 2, "((A,B,C)0.50,D,E);"},
    {"a split waits until its halves are nodes",
     {{{0, 1}, 1}, {{0, 1, 2}, 5}},
     6,
     4,
     4,
     "(((A,B)0.25,C)1.125,D,E,F);"},
    {"a chain of nested splits in one walk",
     {{{0, 1}, 3}, {{0, 1, 2}, 3}, {{0, 1, 2, 3}, 3}},
     6,
     3,
     3,
     "((((A,B)0.100,C)1.100,D)2.100,E,F);"},
    {"minority joins by highest count, the first on ties",
     {{{0, 1}, 2}, {{2, 3}, 4}, {{4, 5}, 4}},
     6,
     10,
     0,
     "((A,B)2,(C,D)0,(E,F)1);"},
    {"multi-way joins by fewest members first",
     {{{0, 1, 2}, 1}, {{3, 4, 5, 6}, 2}},
     8,
     2,
     0,
     "((A,B,C)0,(D,E,F,G)1,H);"},
    {"multi-way joins with as many members by higher count",
     {{{0, 1, 2}, 1}, {{4, 5, 6}, 3}},
     7,
     10,
     0,
     "((A,B,C)1,D,(E,F,G)0);"},
    {"no join below four taxa", {{{0, 1}, 5}}, 3, 1, 0, "(A,B,C);"},
    {"a split with a taxon beyond n joins nothing", {{{0, 1, 7}, 1}}, 4, 1, 0, "(A,B,C,D);"},
    {"empty and single-taxon splits join nothing", {{{}, 1}, {{2}, 1}}, 4, 1, 0, "(A,B,C,D);"},
    {"splits that cross each other", {{{0, 1}, 3}, {{1, 2}, 3}}, 5, 3, 0, "((A,B)0,C,D,E);"},
};

TEST(ProfileTree, BuildsBottomUpFromCountedSplits)
{
    for (const construction& row : constructions) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(newick(build(row.sets, row.n, row.t), row.total), row.newick);
    }
}

TEST(ProfileTree, InnerNodesCarryTheirSplitAndLeavesTheirTaxon)
{
    const Tree tree = build({{{0, 1}, 8}, {{2, 3}, 6}, {{0, 1, 2}, 3}}, 4, 10);
    // Iterating a Tree yields its top-level nodes only: (A,B), C and D.
    std::vector<std::shared_ptr<Node>> top(tree.begin(), tree.end());
    ASSERT_EQ(top.size(), 3u);
    const Node& joined = *top[0];
    EXPECT_EQ(joined.get_bs_v(), 8u);
    EXPECT_EQ(joined.get_node_index(), 0u);
    EXPECT_EQ(joined.get_reference_position(), 0u);
    EXPECT_EQ(joined.get_split_set(), (taxon_set{0, 1}));
    EXPECT_FALSE(joined.is_profile());
    ASSERT_EQ(joined.get_children().size(), 2u);
    // Leaf i has taxon i as sequence index and reference position, but its split set stays empty;
    // only the joined node lists its taxa.
    for (unsigned long i = 0; i < 2; ++i) {
        const Node& child = *joined.get_children()[i];
        EXPECT_EQ(child.get_sequence_index(), i);
        EXPECT_EQ(child.get_reference_position(), i);
        EXPECT_EQ(child.get_node_index(), 0u);
        EXPECT_EQ(child.get_bs_v(), 0u);
        EXPECT_TRUE(child.get_split_set().empty());
    }
    EXPECT_EQ(top[2]->get_sequence_index(), 3u);
}

TEST(ProfileTree, SupportIsAWholePercentageInSinglePrecision)
{
    struct Case {
        const char* name;
        unsigned long bs, total;
        std::string text;
    };
    // 100 / 3 is cut to 33 and 200 / 3 to 66. 4294967296 * 100 is past the 32-bit range and comes
    // out as the largest 32-bit value, 4294967295; the literal itself needs an unsigned long of
    // more than 32 bits. The leading 4 is the node index passed to inner.
    const Case cases[] = {
        {"truncated", 1, 3, "(A,B)4.33"},
        {"truncated, not rounded", 2, 3, "(A,B)4.66"},
        {"above one hundred", 3, 2, "(A,B)4.150"},
        {"zero count", 0, 7, "(A,B)4.0"},
        {"beyond 32 bits", 4294967296ul, 1, "(A,B)4.4294967295"},
        {"no total, no percentage", 5, 0, "(A,B)4"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto node = inner(4, row.bs, {leaf(0), leaf(1)});
        EXPECT_EQ(subtree(*node, row.total), row.text);
    }
}

TEST(ProfileTree, LeafNamesAreQuotedForNewick)
{
    const Tree tree = build({{{0, 1}, 1}}, 4, 1);
    EXPECT_EQ(newick(tree, 0, {"a,b", "c(d)", "e;f", "g_h"}), "(('a,b','c(d)')0,'e;f',g_h);");
    EXPECT_THROW(newick(tree, 0, {"A", "B", "C"}), std::runtime_error);
}

TEST(ProfileTree, ReasonTexts)
{
    // The place in this array is the numeric value of the reason, so reordering the enumerators
    // breaks it. describe and the Graphviz labels contain the same short texts.
    const char* const texts[] = {"N", "L", "Pb", "Pi", "Po", "EEK"};
    EXPECT_STREQ(Node().get_reason_str(), "N");
    for (int reason = 0; reason <= 5; ++reason) {
        SCOPED_TRACE(reason);
        Node node;
        node.turn_into_profile(0, static_cast<Node::profile_reason>(reason));
        EXPECT_STREQ(node.get_reason_str(), texts[reason]);
    }
}

TEST(ProfileTree, TurningIntoAProfile)
{
    Node node;
    node.init_leaf_seq(7, 3);
    EXPECT_EQ(node.get_node_index(), 7u);
    EXPECT_EQ(node.get_reference_position(), 3u);
    EXPECT_EQ(node.get_sequence_index(), 3u);

    // The first-pass variant renumbers the node from 7 to 2 but keeps the reference position 3,
    // which is the taxon.
    node.turn_into_first_profile(2, Node::reason_leaf);
    EXPECT_TRUE(node.is_profile());
    EXPECT_EQ(node.get_node_index(), 2u);
    EXPECT_EQ(node.get_reference_position(), 3u);
    EXPECT_EQ(node.get_reason(), Node::reason_leaf);

    // The later variant moves the old node index, 2, into the reference position and takes 5 as
    // the new index. The sequence index stays 3 through both.
    node.turn_into_profile(5, Node::reason_support);
    EXPECT_EQ(node.get_node_index(), 5u);
    EXPECT_EQ(node.get_reference_position(), 2u);
    EXPECT_EQ(node.get_sequence_index(), 3u);
    EXPECT_EQ(node.get_reason(), Node::reason_support);

    EXPECT_THROW(node.add_child(nullptr), std::runtime_error);
}

// ((A,B)0,(C,D)1)2 with counts 9, 8 and 7, and the leaves E and F, all at the top level.
Tree two_cherries()
{
    // Six leaves and three joins leave exactly three nodes. Node 0 is (A,B), node 1 is (C,D) and
    // node 2 holds both; the marked sets below refer to these indexes.
    return build({{{0, 1}, 9}, {{2, 3}, 8}, {{0, 1, 2, 3}, 7}}, 6, 10);
}

TEST(ProfileTree, FindProfileCutsOutSupportedCladesChildrenFirst)
{
    struct Case {
        const char* name;
        std::optional<pair_set> pairs;
        marked_set marked;
        // Compared with the raw count, not a percentage; a count equal to it is enough.
        unsigned long threshold;
        bool allow;
        // Top-level nodes that did not become a profile. Without allow it is 1, although both
        // cherries stay uncut as well, because they lie below the top.
        unsigned long left;
        // First-pass rows keep the reference position, so E has its taxon 4. The other rows show
        // the old node index there, so (C,D) has 1 and E has 0.
        std::string profiles;
    };
    // A clade below the top is numbered only when its parent fails to become a profile. With
    // threshold 9, (C,D) fails with its count of 8, so C and D get 0 and 1; then node 2 fails and
    // (A,B) gets 2. In the row with many pairs, {0,0} matches the reference positions of the two
    // cherries, yet their parent is not cut out as Pi.
    const Case cases[] = {
        {"cherries reach the threshold, their parent does not",
         std::nullopt,
         {},
         8,
         true,
         1,
         "0 Pb ref 0 (A,B)Pb|1 Pb ref 1 (C,D)Pb|2 L ref 0 E|3 L ref 0 F|"},
        {"the parent reaches it too",
         std::nullopt,
         {},
         7,
         true,
         0,
         "0 Pb ref 2 ((A,B)Pb,(C,D)Pb)Pb|1 L ref 0 E|2 L ref 0 F|"},
        {"without allow every leaf is a profile of its own",
         std::nullopt,
         {},
         0,
         false,
         1,
         "0 L ref 0 A|1 L ref 0 B|2 L ref 0 C|3 L ref 0 D|4 L ref 0 E|5 L ref 0 F|"},
        {"a marked node is inherited whole",
         std::nullopt,
         {1},
         8,
         true,
         1,
         "0 Pb ref 0 (A,B)Pb|1 Po ref 1 (C,D)Po|2 L ref 0 E|3 L ref 0 F|"},
        {"first pass: a listed pair of leaves",
         pair_set{{0, 1}},
         {},
         8,
         true,
         1,
         "0 Pi ref 0 (A,B)Pi|1 Pb ref 0 (C,D)Pb|2 L ref 4 E|3 L ref 5 F|"},
        {"first pass: pairs are read in child order",
         pair_set{{1, 0}, {3, 2}},
         {},
         9,
         true,
         1,
         "0 L ref 2 C|1 L ref 3 D|2 Pb ref 0 (A,B)Pb|3 L ref 4 E|4 L ref 5 F|"},
        {"first pass: only nodes whose children are all leaves",
         pair_set{{0, 0}, {0, 1}, {2, 3}, {0, 2}, {0, 3}, {1, 2}, {1, 3}},
         {},
         100,
         true,
         1,
         "0 Pi ref 0 (A,B)Pi|1 Pi ref 0 (C,D)Pi|2 L ref 4 E|3 L ref 5 F|"},
        {"first pass without allow keeps every leaf's taxon",
         pair_set{{0, 1}},
         {},
         0,
         false,
         1,
         "0 L ref 0 A|1 L ref 1 B|2 L ref 2 C|3 L ref 3 D|4 L ref 4 E|5 L ref 5 F|"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // find_profile rewrites indexes, reasons and reference positions in the nodes, so each row
        // needs a tree of its own.
        Tree tree = two_cherries();
        profile_map profiles;
        const unsigned long left =
            row.pairs
                ? tree.find_profile(profiles, row.marked, *row.pairs, row.threshold, row.allow)
                : tree.find_profile(profiles, row.marked, row.threshold, row.allow);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(describe(profiles), row.profiles);
    }
}

TEST(ProfileTree, AMarkedNodePassesItsReasonDown)
{
    Tree tree = two_cherries();
    profile_map profiles;
    tree.find_profile(profiles, {1}, 8, true);
    const Node& marked = *profiles.at(1);
    for (const auto& child : marked.get_children())
        EXPECT_EQ(child->get_reason(), Node::reason_inherited);
}

TEST(ProfileTree, PropagatePosReachesEveryNode)
{
    auto root = inner(1, 0, {inner(0, 0, {leaf(0), leaf(1)}), leaf(2)});
    root->propagate_pos();
    std::vector<const Node*> pending{root.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        EXPECT_EQ(node->get_reason(), Node::reason_inherited);
        for (const auto& child : node->get_children())
            pending.push_back(child.get());
    }
}

// The profiles of the first pass, as a tree of four profiles expands them.
struct expanded_tree {
    profile_map profiles;
    Tree tree;
};

expanded_tree first_pass_and_profile_tree()
{
    expanded_tree result;
    Tree first = two_cherries();
    // Gives 0 for (A,B), 1 for (C,D), 2 for E and 3 for F. The map's shared pointers keep these
    // nodes alive after first is gone.
    first.find_profile(result.profiles, {}, pair_set{{0, 1}}, 8, true);
    // The four leaves of this tree stand for profile numbers, not taxa: ((0,1),2,3).
    result.tree = build({{{0, 1}, 1}}, 4, 1);
    return result;
}

TEST(ProfileTree, UnionTreePutsTheProfilesBackInPlaceOfLeaves)
{
    expanded_tree expanded = first_pass_and_profile_tree();
    expanded.tree.union_tree(expanded.profiles);
    EXPECT_EQ(newick(expanded.tree, 0), "(((A,B)Pi,(C,D)Pb)0,E,F);");

    // Searching again treats the profiles inside as inherited and empties their splits.
    profile_map again;
    // The joined node reaches threshold 1 with its count of 1, so no top-level node is left over.
    // E and F then show 2 and 3, their first-pass profile numbers, as reference positions.
    EXPECT_EQ(expanded.tree.find_profile(again, {}, 1, true), 0u);
    EXPECT_EQ(describe(again), "0 Pb ref 0 ((A,B)Po,(C,D)Po)Pb|1 Po ref 2 E|2 Po ref 3 F|");
    // The map and the tree hold the same node, so the split emptied during the search is seen
    // through the old map.
    EXPECT_TRUE(expanded.profiles.at(0)->get_split_set().empty());
}

TEST(ProfileTree, UnionNodeFailsForAMissingProfile)
{
    expanded_tree expanded = first_pass_and_profile_tree();
    // The leaf with number 3 finds no profile and stays, so it prints as D, although the profile
    // it stood for was F.
    expanded.profiles.erase(3);
    try {
        expanded.tree.union_tree(expanded.profiles);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "node not found while createing union");
    }
    // What was replaced before the failure stays replaced.
    EXPECT_EQ(newick(expanded.tree, 0), "(((A,B)Pi,(C,D)Pb)0,E,D);");

    std::shared_ptr<Node> lone = leaf(9);
    // On a leaf union_tree returns true, even though no profile 9 exists; on an inner root it
    // returns false. union_node does need the profile, and throws with the pointer unchanged.
    EXPECT_TRUE(lone->union_tree(expanded.profiles));
    EXPECT_THROW(Node::union_node(lone, expanded.profiles), std::runtime_error);
    EXPECT_EQ(lone->get_sequence_index(), 9u);
}

TEST(ProfileTree, GraphvizDescription)
{
    const Tree tree = build({{{0, 1}, 8}}, 4, 10);
    std::vector<std::shared_ptr<Node>> top(tree.begin(), tree.end());
    ASSERT_EQ(top.size(), 3u);
    const std::string cherry = address(top[0].get());
    const std::string a = address(top[0]->get_children()[0].get());
    const std::string b = address(top[0]->get_children()[1].get());
    const std::string c = address(top[1].get());
    const std::string d = address(top[2].get());
    std::ostringstream out;
    tree.print_graphviz_debug(out, letters);
    // Each child is followed by the edge from its parent, and the edge from virtual_root comes
    // after the whole subtree. Inner nodes have no name field.
    EXPECT_EQ(out.str(), "digraph { \n node [shape=Mrecord]; \n virtual_root ;\n"
                         " node_" +
                             cherry +
                             "[ label=\"{node_index 0 | ref_pos 0 | seq_index 0 | bs_v 8 }\"];\n"
                             " node_" +
                             a +
                             "[ label=\"A|{node_index 0 | ref_pos 0 | seq_index 0 | bs_v 0 }\"];\n"
                             " node_" +
                             cherry + " -> node_" + a +
                             ";\n"
                             " node_" +
                             b +
                             "[ label=\"B|{node_index 0 | ref_pos 1 | seq_index 1 | bs_v 0 }\"];\n"
                             " node_" +
                             cherry + " -> node_" + b +
                             ";\n"
                             " virtual_root -> node_" +
                             cherry +
                             ";\n"
                             " node_" +
                             c +
                             "[ label=\"C|{node_index 0 | ref_pos 2 | seq_index 2 | bs_v 0 }\"];\n"
                             " virtual_root -> node_" +
                             c +
                             ";\n"
                             " node_" +
                             d +
                             "[ label=\"D|{node_index 0 | ref_pos 3 | seq_index 3 | bs_v 0 }\"];\n"
                             " virtual_root -> node_" +
                             d +
                             ";\n"
                             "}\n\n");

    // Profiles and inherited nodes show their reason; names are written as stored.
    auto cut = inner(0, 8, {leaf(0), leaf(1)});
    // Marking comes first: propagate_pos also marks cut itself as inherited, and turn_into_profile
    // then replaces that with Pb while the children keep Po. In the other order cut would show Po.
    cut->propagate_pos();
    cut->turn_into_profile(3, Node::reason_support);
    std::ostringstream profile;
    cut->print_graphviz_debug(profile, {"x,y", "B"});
    const std::string p = address(cut.get());
    const std::string x = address(cut->get_children()[0].get());
    const std::string y = address(cut->get_children()[1].get());
    EXPECT_EQ(profile.str(),
              " node_" + p +
                  "[ label=\"Pb |{node_index 3 | ref_pos 0 | seq_index 0 | bs_v 8 }\"];\n"
                  " node_" +
                  x +
                  "[ label=\"x,y|Po |{node_index 0 | ref_pos 0 | seq_index 0 | bs_v 0 }\"];\n"
                  " node_" +
                  p + " -> node_" + x +
                  ";\n"
                  " node_" +
                  y +
                  "[ label=\"B|Po |{node_index 0 | ref_pos 1 | seq_index 1 | bs_v 0 }\"];\n"
                  " node_" +
                  p + " -> node_" + y + ";\n");
}

// Counts what is written without keeping it.
class counting_buffer : public std::streambuf {
  public:
    std::size_t characters = 0, lines = 0;

  protected:
    // No put area is ever set, so characters written one at a time end up here, while whole
    // strings go to xsputn.
    int_type overflow(int_type c) override
    {
        ++characters;
        lines += c == '\n';
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        characters += static_cast<std::size_t>(n);
        for (std::streamsize i = 0; i < n; ++i)
            lines += s[i] == '\n';
        return n;
    }
};

// A caterpillar far deeper than any call stack could walk by recursion:
// (((t0,t1)1,t2)2,...,tD)D, every inner node with count 1.
struct caterpillar {
    static constexpr unsigned long depth = 200000;
    std::vector<std::string> names;
    std::shared_ptr<Node> root;

    caterpillar() : root(leaf(0))
    {
        names.push_back("t0");
        for (unsigned long k = 1; k <= depth; ++k) {
            names.push_back("t" + std::to_string(k));
            // The old root becomes the first child, and label k belongs to the node that adds leaf
            // k. Nothing takes the tree apart by hand later, so releasing a Node has to cope with
            // this depth too.
            root = inner(k, 1, {root, leaf(k)});
        }
    }

    static std::string newick(const std::string& label_suffix)
    {
        std::string text(depth, '(');
        text += "t0";
        for (unsigned long k = 1; k <= depth; ++k)
            text += ",t" + std::to_string(k) + ")" + std::to_string(k) + label_suffix;
        return text;
    }
};

TEST(ProfileTree, DeepTreesNeedNoDeepStack)
{
    caterpillar deep;
    EXPECT_EQ(subtree(*deep.root, 2, deep.names), caterpillar::newick(".50"));

    counting_buffer counted;
    std::ostream graph(&counted);
    deep.root->print_graphviz_debug(graph, deep.names);
    // One line for each of the 2 * depth + 1 nodes and one for each of the 2 * depth edges, 800001
    // in all; printing from a node adds no header.
    EXPECT_EQ(counted.lines, 1 + 4 * caterpillar::depth);

    deep.root->propagate_pos();
    EXPECT_EQ(deep.root->get_children()[0]->get_children()[1]->get_reason(),
              Node::reason_inherited);

    // Every leaf replaced by its mirror image, t0 by tD and so on.
    profile_map mirror;
    for (unsigned long k = 0; k <= caterpillar::depth; ++k)
        mirror[k] = leaf(caterpillar::depth - k);
    EXPECT_FALSE(deep.root->union_tree(mirror));
    std::ostringstream out;
    deep.root->post_order(out, deep.names, 0, false);
    // Skips the opening brackets; the deepest pair, once t0 and t1, is 16 characters long with its
    // comma and closing bracket.
    EXPECT_EQ(out.str().substr(caterpillar::depth, 16), "t200000,t199999)");

    unsigned long counter = 0;
    profile_map profiles;
    // Without allow only leaves are cut, so the root returns reason_none and the counter ends at
    // the number of leaves. The deepest pair is numbered first, which after the mirroring puts
    // taxon 200000 at 0.
    EXPECT_EQ(deep.root->find_profile(counter, profiles, {}, 0, false), Node::reason_none);
    EXPECT_EQ(counter, caterpillar::depth + 1);
    EXPECT_EQ(profiles.at(0)->get_sequence_index(), caterpillar::depth);
    EXPECT_EQ(profiles.at(caterpillar::depth)->get_sequence_index(), 0u);
}

TEST(ProfileTree, DeepTreesAreBuiltFromLongChainsOfSplits)
{
    const unsigned long n = 2000;
    CountedSets sets;
    taxon_set chain{0};
    // k runs from 1 to 1997 and adds {0,1} up to {0,...,1997}. These 1997 nested splits take 2000
    // leaves down to three nodes, the point where joining stops.
    for (std::uint32_t k = 1; k + 2 < n; ++k) {
        chain.insert(k);
        sets.add_set(chain, 1);
    }
    const Tree tree(sets, n, 1);
    std::vector<std::string> names;
    for (unsigned long k = 0; k < n; ++k)
        names.push_back("t" + std::to_string(k));
    // One bracket for the whole tree and 1997 for the chain. Leaf k closes node k - 1, since
    // indexes start at 0, and 1 of 1 gives .100.
    std::string expected = "(" + std::string(n - 3, '(') + "t0";
    for (unsigned long k = 1; k + 2 < n; ++k)
        expected += ",t" + std::to_string(k) + ")" + std::to_string(k - 1) + ".100";
    expected += ",t" + std::to_string(n - 2) + ",t" + std::to_string(n - 1) + ");";
    std::ostringstream out;
    tree.print(out, names, 1);
    EXPECT_EQ(out.str(), expected);
}

} // namespace
