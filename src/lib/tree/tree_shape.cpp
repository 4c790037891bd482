#include "tree_shape.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace phylokit {

namespace {

constexpr std::size_t no_parent = newick_node::no_parent;

bool is_leaf(const newick_node& node)
{
    return node.children.empty();
}

double length_of(const newick_node& node)
{
    return node.has_length ? node.length : 0.0;
}

} // namespace

newick_tree in_text_order(newick_tree& tree, std::size_t root, std::vector<std::size_t>* origins)
{
    newick_tree ordered;
    ordered.nodes.reserve(tree.nodes.size());
    if (origins)
        origins->clear();
    // Nodes still to place, with the new index of their parent; the top is placed next.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{root, no_parent}};
    while (!pending.empty()) {
        const auto [old_index, parent] = pending.back();
        pending.pop_back();
        newick_node node = std::move(tree.nodes[old_index]);
        const std::vector<std::size_t> children = std::move(node.children);
        node.children.clear();
        node.parent = parent;
        const std::size_t index = ordered.nodes.size();
        if (parent != no_parent)
            ordered.nodes[parent].children.push_back(index);
        ordered.nodes.push_back(std::move(node));
        if (origins)
            origins->push_back(old_index);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, index);
    }
    return ordered;
}

namespace {

// Puts `replacement` where `old` stands among the children of `parent`.
void replace_child(newick_tree& tree, std::size_t parent, std::size_t old, std::size_t replacement)
{
    std::vector<std::size_t>& children = tree.nodes[parent].children;
    *std::find(children.begin(), children.end(), old) = replacement;
    tree.nodes[replacement].parent = parent;
}

// Removes `node`, which has one child, from the tree: the child takes its place and the sum of
// both lengths, and, when the child is an inner node without a label of its own, the label of
// the removed edge (both edges are one split). A leaf keeps its name.
void splice_out(newick_tree& tree, std::size_t node)
{
    newick_node& removed = tree.nodes[node];
    const std::size_t child = removed.children.front();
    newick_node& kept = tree.nodes[child];
    if (removed.has_length) {
        kept.length = length_of(kept) + removed.length;
        kept.has_length = true;
    }
    if (kept.label.empty() && !is_leaf(kept))
        kept.label = std::move(removed.label);
    replace_child(tree, removed.parent, node, child);
}

// Makes the inner node `top` the root by turning round the edges on its path to the old root;
// each edge keeps its length and label, which now belong to its new lower node. An old root
// left with one child is spliced out, one left with none removed, and so is every node on the
// path that this leaves with none in turn (a chain of one-child nodes below a one-child root):
// such a node was an inner node, and must not end up as a leaf named by its label. The node
// indices stay; the caller puts the nodes in text order again.
void turn_towards(newick_tree& tree, std::size_t top)
{
    std::vector<std::size_t> path{top};
    while (tree.nodes[path.back()].parent != no_parent)
        path.push_back(tree.nodes[path.back()].parent);
    const std::size_t k = path.size() - 1;
    if (k == 0)
        return;
    // From the top down, so that each edge's data moves before it is overwritten.
    for (std::size_t i = k; i-- > 0;) {
        newick_node& lower = tree.nodes[path[i]];
        newick_node& upper = tree.nodes[path[i + 1]];
        upper.has_length = lower.has_length;
        upper.length = lower.length;
        upper.label = std::move(lower.label);
    }
    newick_node& root = tree.nodes[top];
    root.has_length = false;
    root.length = 0;
    root.label.clear();

    root.children.push_back(path[1]);
    for (std::size_t i = 1; i <= k; ++i) {
        std::vector<std::size_t>& children = tree.nodes[path[i]].children;
        const auto below = std::find(children.begin(), children.end(), path[i - 1]);
        if (i < k)
            *below = path[i + 1];
        else
            children.erase(below);
    }
    for (std::size_t i = 1; i <= k; ++i)
        tree.nodes[path[i]].parent = path[i - 1];
    root.parent = no_parent;

    const std::size_t old_root = path[k];
    if (tree.nodes[old_root].children.size() == 1) {
        splice_out(tree, old_root);
        return;
    }
    // `top` keeps its own children, so this stops before it.
    for (std::size_t i = k; i > 0 && tree.nodes[path[i]].children.empty(); --i) {
        std::vector<std::size_t>& children = tree.nodes[path[i - 1]].children;
        children.erase(std::find(children.begin(), children.end(), path[i]));
    }
}

// Roots the tree on a new node on the edge above `node`, `offset` from `node`: the root's
// children are `node`, at length `offset`, and the rest of the tree, at the remainder of the
// edge. Both halves of the edge are one split and both keep its label.
void root_on_edge(newick_tree& tree, std::size_t node, double offset)
{
    const std::size_t upper = tree.nodes[node].parent;
    turn_towards(tree, upper);
    const std::size_t root = tree.nodes.size();
    tree.nodes.emplace_back();
    newick_node& lower = tree.nodes[node];
    newick_node& rest = tree.nodes[upper];
    std::vector<std::size_t>& siblings = rest.children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    rest.parent = root;
    rest.has_length = lower.has_length;
    rest.length = length_of(lower) - offset;
    if (!is_leaf(lower))
        rest.label = lower.label;
    lower.parent = root;
    if (lower.has_length)
        lower.length = offset;
    tree.nodes[root].children = {node, upper};
    if (tree.nodes[upper].children.size() == 1)
        splice_out(tree, upper);
    else if (tree.nodes[upper].children.empty())
        tree.nodes[root].children.pop_back();
    tree = in_text_order(tree, root);
}

void root_at_node(newick_tree& tree, std::size_t node)
{
    turn_towards(tree, node);
    tree = in_text_order(tree, node);
}

} // namespace

void zero_negative_lengths(newick_tree& tree)
{
    for (newick_node& node : tree.nodes) {
        if (node.has_length && std::signbit(node.length))
            node.length = 0;
    }
}

void collapse_zero_length_edges(newick_tree& tree)
{
    std::vector<newick_node>& nodes = tree.nodes;
    const auto collapses = [&](std::size_t i) {
        return i != 0 && !is_leaf(nodes[i]) && nodes[i].has_length && nodes[i].length == 0;
    };
    // Every node that stays hangs from its nearest ancestor that stays. Walking the nodes in
    // text order puts each child list in text order, a collapsed node's children in its place.
    std::vector<std::size_t> new_parent(nodes.size(), no_parent);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const std::size_t parent = nodes[i].parent;
        new_parent[i] = collapses(parent) ? new_parent[parent] : parent;
    }
    std::vector<bool> gone(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        gone[i] = collapses(i);
    for (newick_node& node : nodes)
        node.children.clear();
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        if (gone[i])
            continue;
        nodes[i].parent = new_parent[i];
        nodes[new_parent[i]].children.push_back(i);
    }
    tree = in_text_order(tree, 0);
}

void root_at_midpoint(newick_tree& tree)
{
    const std::vector<newick_node>& nodes = tree.nodes;
    if (std::none_of(nodes.begin(), nodes.end(),
                     [](const newick_node& node) { return node.has_length; }))
        throw std::runtime_error("Midpoint rooting needs branch lengths; the tree has none.");

    // For every node its farthest leaf below; the longest path between two leaves turns at the
    // node where the farthest leaves below two of its children, together, are farthest apart.
    // Children come after their parents, so a walk backwards meets children first.
    struct farthest {
        double distance = 0;
        std::size_t leaf = no_parent;
    };
    std::vector<farthest> below(nodes.size());
    double longest = 0;
    std::size_t from = no_parent;
    std::size_t to = no_parent;
    std::size_t turn = no_parent;
    for (std::size_t i = nodes.size(); i-- > 0;) {
        if (is_leaf(nodes[i])) {
            below[i] = {0, i};
            continue;
        }
        farthest first;
        farthest second;
        for (std::size_t child : nodes[i].children) {
            const farthest reach{below[child].distance + length_of(nodes[child]),
                                 below[child].leaf};
            if (first.leaf == no_parent || reach.distance > first.distance) {
                second = first;
                first = reach;
            }
            else if (second.leaf == no_parent || reach.distance > second.distance) {
                second = reach;
            }
        }
        below[i] = first;
        if (second.leaf != no_parent &&
            (from == no_parent || first.distance + second.distance > longest)) {
            longest = first.distance + second.distance;
            from = std::min(first.leaf, second.leaf);
            to = std::max(first.leaf, second.leaf);
            turn = i;
        }
    }
    if (from == no_parent || !(longest > 0))
        return;

    // Walk up from each end of the path towards the node where it turns; the midpoint lies on
    // the side whose part of the path reaches half the length.
    const double half = longest / 2;
    for (std::size_t end : {from, to}) {
        double walked = 0;
        for (std::size_t node = end; node != turn; node = nodes[node].parent) {
            const double length = length_of(nodes[node]);
            if (walked + length >= half) {
                const double offset = half - walked;
                if (offset < length)
                    root_on_edge(tree, node, offset);
                else
                    root_at_node(tree, nodes[node].parent);
                return;
            }
            walked += length;
        }
    }
}

void root_on_leaf(newick_tree& tree, const std::string& name)
{
    std::size_t found = no_parent;
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        if (!is_leaf(tree.nodes[i]) || tree.nodes[i].label != name)
            continue;
        if (found != no_parent)
            throw std::runtime_error("The tree has more than one leaf named '" + name + "'.");
        found = i;
    }
    if (found == no_parent)
        throw std::runtime_error("The tree has no leaf named '" + name + "'.");
    if (tree.nodes[found].parent != no_parent)
        root_on_edge(tree, found, length_of(tree.nodes[found]));
}

void shape_tree(newick_tree& tree, const tree_shape& shape)
{
    if (shape.negative == negative_lengths::zero)
        zero_negative_lengths(tree);
    if (shape.collapse_zero)
        collapse_zero_length_edges(tree);
    switch (shape.root) {
    case tree_root::as_given:
        break;
    case tree_root::midpoint:
        root_at_midpoint(tree);
        break;
    case tree_root::leaf:
        root_on_leaf(tree, shape.root_leaf);
        break;
    }
}

} // namespace phylokit
