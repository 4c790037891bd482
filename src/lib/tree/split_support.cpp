#include "split_support.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace phylokit {

namespace {

// The share of a tree's longest edge below which an edge's length counts as 0.
constexpr double zero_length_share = 1e-9;

// The taxa below every inner node but the root, visited as `use(node, taxa below)`. Children
// come after their parents, so a walk backwards completes every node's set before it reaches
// the node's parent, into whose set it is then merged.
template <class Use>
void for_each_inner_group(const newick_tree& tree, const std::vector<std::uint32_t>& taxa, Use use)
{
    const std::vector<newick_node>& nodes = tree.nodes;
    std::vector<taxon_set> below(nodes.size());
    for (std::size_t i = nodes.size(); i-- > 1;) {
        taxon_set& set = below[i];
        if (nodes[i].children.empty())
            set.insert(taxa[i]);
        else
            use(i, set);
        taxon_set& parent = below[nodes[i].parent];
        if (parent.size() < set.size())
            parent.swap(set);
        parent.insert(set.begin(), set.end());
        taxon_set().swap(set);
    }
}

} // namespace

std::string support_label(unsigned long count, unsigned long trees)
{
    if (trees == 0)
        return "0";
    return std::to_string(static_cast<unsigned long long>(count) * 100 / trees);
}

void count_tree_splits(const newick_tree& tree, const std::vector<std::uint32_t>& taxa,
                       unsigned long n, CountedSets& splits)
{
    // An edge of length 0 (between identical sequences, say) sets apart nothing the data show:
    // its split has no support from this tree. BIONJ's sums leave rounding of about 1e-17
    // where a length is 0, so lengths within a share of the tree's longest edge count as 0.
    double longest = 0;
    for (const newick_node& node : tree.nodes)
        if (node.has_length)
            longest = std::max(longest, std::fabs(node.length));
    const double zero = zero_length_share * longest;
    CountedSets sides;
    for_each_inner_group(tree, taxa, [&](std::size_t node, const taxon_set& group) {
        const newick_node& edge = tree.nodes[node];
        if (!edge.has_length || edge.length > zero)
            sides.add_set(group, 1);
    });
    splits.add_tree(sides, n);
}

void label_support(newick_tree& tree, const std::vector<std::uint32_t>& taxa, unsigned long n,
                   const CountedSets& splits, unsigned long trees)
{
    for_each_inner_group(tree, taxa, [&](std::size_t node, const taxon_set& group) {
        std::string& label = tree.nodes[node].label;
        label.clear();
        const taxon_set split = side_without_first(group, n);
        // The splits that add_tree leaves out.
        if (split.size() >= 2 && split.size() + 2 <= n)
            label = support_label(splits.get_count(split), trees);
    });
}

} // namespace phylokit
