#include "cbc_reshaping.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t no_node = newick_node::no_parent;

// A split of the leaves, as the sum (exclusive or) of random keys of the leaves on one side: the
// side without the first leaf, so that both sides of a branch give the same split. 128 bits make
// two different splits of any tree come out equal with a chance far below one in 10^30.
struct split_key {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    split_key& operator^=(const split_key& other)
    {
        low ^= other.low;
        high ^= other.high;
        return *this;
    }
    friend bool operator<(const split_key& a, const split_key& b)
    {
        return a.low != b.low ? a.low < b.low : a.high < b.high;
    }
    friend bool operator==(const split_key& a, const split_key& b)
    {
        return a.low == b.low && a.high == b.high;
    }
};

std::uint64_t splitmix(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

split_key leaf_key(std::size_t leaf)
{
    return {splitmix(2 * static_cast<std::uint64_t>(leaf)),
            splitmix(2 * static_cast<std::uint64_t>(leaf) + 1)};
}

// The split of the branch above every node of `tree`, whose leaves are known by `leaf_ids`
// (the node's leaf number, for leaves); `first_leaf` is the leaf whose side is left out.
std::vector<split_key> splits_of(const newick_tree& tree, const std::vector<std::size_t>& leaf_ids,
                                 std::size_t first_leaf)
{
    const std::vector<newick_node>& nodes = tree.nodes;
    std::vector<split_key> below(nodes.size());
    std::vector<bool> holds_first(nodes.size());
    split_key all;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].children.empty()) {
            below[i] = leaf_key(leaf_ids[i]);
            holds_first[i] = leaf_ids[i] == first_leaf;
            all ^= below[i];
        }
    // Children come after their parents.
    for (std::size_t i = nodes.size(); i-- > 1;) {
        below[nodes[i].parent] ^= below[i];
        if (holds_first[i])
            holds_first[nodes[i].parent] = true;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (holds_first[i])
            below[i] ^= all;
    return below;
}

void add(branch_cbcs& sum, const branch_cbcs& counts)
{
    sum.cbcs += counts.cbcs;
    sum.hemi_cbcs += counts.hemi_cbcs;
}

std::string annotation(const branch_cbcs& counts)
{
    return "&&NHX:CBC=" + std::to_string(counts.cbcs) + ":HCBC=" + std::to_string(counts.hemi_cbcs);
}

double length_of(const newick_node& node)
{
    return node.has_length ? node.length : 0.0;
}

} // namespace

reshaped_tree shape_keeping_cbcs(const newick_tree& tree, const phylokit::tree_shape& shape)
{
    const std::size_t n = tree.nodes.size();
    std::vector<std::optional<branch_cbcs>> counts(n);
    bool annotated = false;
    for (std::size_t i = 1; i < n; ++i) {
        counts[i] = read_cbc_annotation(tree.nodes[i].comment);
        annotated = annotated || counts[i].has_value();
    }

    reshaped_tree result{tree, {}};
    newick_tree& shaped = result.tree;
    if (!annotated) {
        if (shape.root != phylokit::tree_root::as_given || shape.collapse_zero)
            for (newick_node& node : shaped.nodes)
                node.comment.clear();
        phylokit::shape_tree(shaped, shape);
        return result;
    }

    // Every node keeps its comment through the reshaping, so the comment tells each node of the
    // result where it came from; the nodes the reshaping adds have none.
    for (std::size_t i = 0; i < n; ++i)
        shaped.nodes[i].comment = std::to_string(i);
    phylokit::shape_tree(shaped, shape);
    std::vector<std::size_t> origin(shaped.nodes.size(), no_node);
    for (std::size_t i = 0; i < shaped.nodes.size(); ++i) {
        std::string& tag = shaped.nodes[i].comment;
        if (!tag.empty())
            origin[i] = std::stoul(tag);
        tag.clear();
    }

    std::vector<std::size_t> leaf_ids(n, no_node);
    std::size_t first_leaf = no_node;
    for (std::size_t i = 0; i < n; ++i)
        if (tree.nodes[i].children.empty()) {
            leaf_ids[i] = i;
            if (first_leaf == no_node)
                first_leaf = i;
        }
    std::vector<std::size_t> shaped_leaf_ids(shaped.nodes.size(), no_node);
    for (std::size_t i = 0; i < shaped.nodes.size(); ++i)
        if (shaped.nodes[i].children.empty())
            shaped_leaf_ids[i] = origin[i];
    const std::vector<split_key> given_splits = splits_of(tree, leaf_ids, first_leaf);
    const std::vector<split_key> shaped_splits = splits_of(shaped, shaped_leaf_ids, first_leaf);

    // A node that kept the branch above it keeps its counts; the others go by their split.
    std::vector<std::optional<branch_cbcs>> shaped_counts(shaped.nodes.size());
    std::vector<bool> placed(n);
    for (std::size_t i = 1; i < shaped.nodes.size(); ++i) {
        const std::size_t from = origin[i];
        if (from != no_node && from != 0 && counts[from] &&
            shaped_splits[i] == given_splits[from]) {
            shaped_counts[i] = counts[from];
            placed[from] = true;
        }
    }
    std::map<split_key, branch_cbcs> moved;
    for (std::size_t i = 1; i < n; ++i)
        if (counts[i] && !placed[i])
            add(moved[given_splits[i]], *counts[i]);
    // The branch of each split that takes its moved counts: one that has counts already, else the
    // longest (two branches have one split only at a root of two children).
    std::map<split_key, std::size_t> taker;
    for (std::size_t i = 1; i < shaped.nodes.size(); ++i) {
        if (moved.find(shaped_splits[i]) == moved.end())
            continue;
        const auto [found, fresh] = taker.emplace(shaped_splits[i], i);
        const std::size_t other = found->second;
        if (fresh || shaped_counts[other])
            continue;
        if (shaped_counts[i] || length_of(shaped.nodes[i]) > length_of(shaped.nodes[other]))
            found->second = i;
    }
    for (const auto& [split, sum] : moved) {
        const auto found = taker.find(split);
        if (found == taker.end()) {
            add(result.hidden, sum);
            continue;
        }
        std::optional<branch_cbcs>& target = shaped_counts[found->second];
        if (!target)
            target = branch_cbcs();
        add(*target, sum);
    }
    for (std::size_t i = 1; i < shaped.nodes.size(); ++i)
        if (shaped_counts[i])
            shaped.nodes[i].comment = annotation(*shaped_counts[i]);
    return result;
}
