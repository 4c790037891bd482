#include "split_support.hpp"

#include <string>
#include <utility>

namespace phylokit {

namespace {

// The split of every inner edge that says something, one side of it, visited as `use(node,
// split)`. Children come after their parents, so a walk backwards completes every node's set
// of taxa before it reaches the node's parent, into whose set it is then merged.
template <class Use>
void for_each_inner_split(const newick_tree& tree, const std::vector<std::uint32_t>& taxa,
                          unsigned long n, Use use)
{
    const std::vector<newick_node>& nodes = tree.nodes;
    std::vector<taxon_set> below(nodes.size());
    for (std::size_t i = nodes.size(); i-- > 0;) {
        taxon_set& set = below[i];
        if (nodes[i].children.empty()) {
            set.insert(taxa[i]);
        }
        else if (i != 0 && set.size() >= 2 && set.size() + 2 <= n) {
            if (set.count(0) == 0) {
                use(i, set);
            }
            else {
                taxon_set other;
                for (std::uint32_t taxon = 1; taxon < n; ++taxon)
                    if (set.count(taxon) == 0)
                        other.insert(other.end(), taxon);
                use(i, other);
            }
        }
        if (i == 0)
            break;
        taxon_set& parent = below[nodes[i].parent];
        if (parent.size() < set.size())
            parent.swap(set);
        parent.insert(set.begin(), set.end());
        taxon_set().swap(set);
    }
}

} // namespace

void count_tree_splits(const newick_tree& tree, const std::vector<std::uint32_t>& taxa,
                       unsigned long n, CountedSets& splits)
{
    for_each_inner_split(tree, taxa, n,
                         [&](std::size_t, const taxon_set& split) { splits.add_set(split, 1); });
}

void label_support(newick_tree& tree, const std::vector<std::uint32_t>& taxa, unsigned long n,
                   const CountedSets& splits, unsigned long trees)
{
    for (std::size_t i = 1; i < tree.nodes.size(); ++i)
        if (!tree.nodes[i].children.empty())
            tree.nodes[i].label.clear();
    if (trees == 0)
        return;
    for_each_inner_split(tree, taxa, n, [&](std::size_t node, const taxon_set& split) {
        const unsigned long long count = splits.get_count(split);
        tree.nodes[node].label = std::to_string(count * 100 / trees);
    });
}

} // namespace phylokit
