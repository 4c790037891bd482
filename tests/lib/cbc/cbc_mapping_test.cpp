#include "cbc_mapping.hpp"
#include "newick_reader.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using phylokit::cbc_mapping;
using phylokit::pair_states;
namespace pair_state = phylokit::pair_state;

// The states of records named "A", "B", ... at `pairs.size()` pairs: rows[r] holds record r's
// pairs of bases, two characters per pair ("GC" "--").
pair_states states_of(const std::vector<std::string>& rows)
{
    pair_states states;
    states.records = rows.size();
    for (std::size_t p = 0; p < rows.front().size() / 2; ++p)
        states.pairs.emplace_back(p, 100 + p);
    for (const std::string& row : rows)
        for (std::size_t p = 0; p < row.size() / 2; ++p)
            states.states.push_back(pair_state::of(row[2 * p], row[2 * p + 1]));
    return states;
}

// Leaf "A" is record 0, "B" record 1, and so on.
std::vector<std::size_t> leaf_records(const newick_tree& tree)
{
    std::vector<std::size_t> records(tree.nodes.size(), 0);
    for (std::size_t v = 0; v < tree.nodes.size(); ++v)
        if (tree.nodes[v].children.empty())
            records[v] = static_cast<std::size_t>(tree.nodes[v].label[0] - 'A');
    return records;
}

// The node whose label (leaf name or inner label) is `label`.
std::size_t node_of(const newick_tree& tree, const std::string& label)
{
    for (std::size_t v = 0; v < tree.nodes.size(); ++v)
        if (tree.nodes[v].label == label)
            return v;
    ADD_FAILURE() << "no node " << label;
    return 0;
}

struct totals {
    std::size_t cbcs = 0;
    std::size_t hemi_cbcs = 0;
};

totals totals_of(const cbc_mapping& mapping)
{
    totals t;
    for (const auto& branch : mapping.branches) {
        t.cbcs += branch.cbcs.size();
        t.hemi_cbcs += branch.hemi_cbcs.size();
    }
    return t;
}

TEST(PairState, CostsTheBasesChangedAndOneForTheOtherState)
{
    const auto cost = [](const char* from, const char* to) {
        return pair_state::cost(pair_state::of(from[0], from[1]), pair_state::of(to[0], to[1]));
    };
    EXPECT_EQ(cost("AU", "AU"), 0u);
    EXPECT_EQ(cost("au", "AT"), 0u);
    EXPECT_EQ(cost("AU", "GU"), 1u);
    EXPECT_EQ(cost("AU", "GC"), 2u);
    EXPECT_EQ(cost("AU", "AA"), 1u);
    EXPECT_EQ(cost("AU", "--"), 1u);
    EXPECT_EQ(cost("N-", "GC"), 1u);
    EXPECT_EQ(cost("-N", "R-"), 0u);
    EXPECT_EQ(pair_state::of('A', 'A'), 0);
    EXPECT_EQ(pair_state::of('U', 'U'), 15);
    EXPECT_EQ(pair_state::of('A', 'N'), pair_state::other);
}

// G-C, G-U, A-U: the two records that differ by a CBC are joined through the wobble pair, so
// every tree of the three holds two hemi-CBCs and no CBC.
TEST(CbcMapping, TheWobbleChainHoldsTwoHemiCbcsOnEveryTree)
{
    const pair_states states = states_of({"GCGCGC", "GCGUGC", "GCAUGC"});
    for (const char* text : {"(A,B,C);", "((A,B),C);", "((A,C),B);", "(A,(B,C));", "((B,C),A);"}) {
        SCOPED_TRACE(text);
        const newick_tree tree = read_newick(text);
        for (const cbc_definition definition :
             {cbc_definition::directed, cbc_definition::symmetric}) {
            const cbc_mapping mapping =
                phylokit::map_pair_changes(tree, leaf_records(tree), states, definition);
            EXPECT_EQ(mapping.cost, 2u);
            EXPECT_EQ(totals_of(mapping).cbcs, 0u);
            EXPECT_EQ(totals_of(mapping).hemi_cbcs, 2u);
        }
    }
}

// Five records and five pairs whose every change is known: pair 0 changes G-C to C-G above
// (A,B), pair 1 A-U to U-A above (D,E), pair 2 G-C to G-U on A, pair 3 leaves A-U for a gap on
// E (cost 1, neither kind), and pair 4 changes A-U to U-G above (D,E), a CBC only by the
// symmetric definition.
TEST(CbcMapping, FindsTheBranchesOfAHandMadeTree)
{
    const newick_tree tree = read_newick("((A,B)ab,C,(D,E)de);");
    const pair_states states = states_of({
        "GCAUGUAUAU", // A
        "GCAUGCAUAU", // B
        "CGAUGCAUAU", // C
        "CGUAGCAUUG", // D
        "CGUAGC--UG", // E
    });
    const std::size_t ab = node_of(tree, "ab"), de = node_of(tree, "de"), a = node_of(tree, "A");

    const cbc_mapping directed =
        phylokit::map_pair_changes(tree, leaf_records(tree), states, cbc_definition::directed);
    EXPECT_EQ(directed.cost, 2u + 2u + 1u + 1u + 2u);
    EXPECT_EQ(directed.branches[ab].cbcs, std::vector<std::size_t>{0});
    EXPECT_EQ(directed.branches[de].cbcs, std::vector<std::size_t>{1});
    EXPECT_EQ(directed.branches[a].hemi_cbcs, std::vector<std::size_t>{2});
    EXPECT_EQ(totals_of(directed).cbcs, 2u);
    EXPECT_EQ(totals_of(directed).hemi_cbcs, 1u);

    const cbc_mapping symmetric =
        phylokit::map_pair_changes(tree, leaf_records(tree), states, cbc_definition::symmetric);
    EXPECT_EQ(symmetric.cost, directed.cost);
    EXPECT_EQ(symmetric.branches[de].cbcs, (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(totals_of(symmetric).cbcs, 3u);
}

// Two clades of two on a rooted tree: G-C, C-G, C-C and G-G all cost 2 at the root. The tie
// rule takes the canonical C-G (before G-C), so the one CBC lies on the branch above (A,B).
TEST(CbcMapping, BreaksTiesByTheFixedOrder)
{
    const newick_tree tree = read_newick("((A,B)ab,(C,D)cd);");
    const pair_states states = states_of({"GC", "GC", "CG", "CG"});
    const cbc_mapping mapping =
        phylokit::map_pair_changes(tree, leaf_records(tree), states, cbc_definition::directed);
    EXPECT_EQ(mapping.cost, 2u);
    EXPECT_EQ(mapping.branches[node_of(tree, "ab")].cbcs, std::vector<std::size_t>{0});
    EXPECT_EQ(totals_of(mapping).cbcs, 1u);
}

} // namespace
