#include "tree_as_newick.hpp"

#include <cstddef>
#include <utility>

namespace phylokit {

newick_tree tree_as_newick(const std::vector<std::shared_ptr<Node>>& tops,
                           const std::vector<std::string>& names,
                           const std::function<void(const Node&, newick_node&)>& describe_inner)
{
    newick_tree tree;
    tree.nodes.emplace_back();
    // Nodes still to place, with the index of their parent; the top is placed next. A list of
    // its own, not recursion, so that a deep tree cannot exhaust the stack.
    std::vector<std::pair<const Node*, std::size_t>> pending;
    for (auto top = tops.rbegin(); top != tops.rend(); ++top)
        pending.emplace_back(top->get(), 0);
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const std::size_t index = tree.nodes.size();
        tree.nodes.emplace_back();
        newick_node& placed = tree.nodes.back();
        placed.parent = parent;
        tree.nodes[parent].children.push_back(index);
        const auto& children = node->get_children();
        if (children.empty()) {
            placed.label = names[node->get_sequence_index()];
            continue;
        }
        describe_inner(*node, placed);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(child->get(), index);
    }
    return tree;
}

} // namespace phylokit
