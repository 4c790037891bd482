#pragma once

#include "newick_tree.hpp"
#include "tree.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace phylokit {

// The subtrees of `tops` (the top-level nodes of a Tree, or the children of a node) as a flat
// Newick tree under a new root without label: leaves named names[sequence index], in the order
// of the nodes, and every inner node's label and comment given by `describe_inner`.
newick_tree tree_as_newick(const std::vector<std::shared_ptr<Node>>& tops,
                           const std::vector<std::string>& names,
                           const std::function<void(const Node&, newick_node&)>& describe_inner);

} // namespace phylokit
