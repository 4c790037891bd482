#pragma once

#include "newick_tree.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace phylokit {

// What becomes of negative branch lengths, which BIONJ gives where distances are not additive.
enum class negative_lengths {
    keep, // as computed
    zero, // clamped to 0, as users do before drawing
};

// Where a tree is rooted.
enum class tree_root {
    as_given,
    midpoint, // halfway along the longest path between two leaves
    leaf,     // on the branch of a named leaf, an outgroup
};

// The reshaping users ask for before they draw or read a tree, applied in this order by
// `shape_tree`. Rooting comes last, so that the edge it adds at the root is not collapsed.
struct tree_shape {
    negative_lengths negative = negative_lengths::keep;
    bool collapse_zero = false;
    tree_root root = tree_root::as_given;
    // The outgroup's name, for tree_root::leaf.
    std::string root_leaf;
};

// The nodes of `tree` reachable from `root` through the children lists, in the order of their
// Newick text again, for code that builds or rewires a tree; nodes that no list names are
// dropped, parent links are set anew. `origins`, when given, receives the old index of every
// node by its new index. `tree` is left in an unspecified state.
newick_tree in_text_order(newick_tree& tree, std::size_t root,
                          std::vector<std::size_t>* origins = nullptr);

// Every operation below keeps the tree's invariant: nodes in the order of its Newick text.
// Inner labels are taken as the labels of the edge above their node (supports), so rooting
// moves them with their edges; leaf labels are names.

// Sets every negative length (and -0) to 0.
void zero_negative_lengths(newick_tree& tree);

// Removes every inner edge whose length is exactly 0: the children of its lower node become
// children of the upper one, in the lower node's place, so that a run of zero-length edges
// becomes one polytomy. The lower node's label goes with it. Leaf edges stay.
void collapse_zero_length_edges(newick_tree& tree);

// Roots the tree at the midpoint of the longest path between two leaves (lengths summed as
// given, a missing one counting 0; among paths of equal length always the same one): on a new
// root node that splits the edge the midpoint falls on, or at the inner node it falls on. An old
// root left with one child disappears, its two edges joined. Throws std::runtime_error when the
// tree has no branch lengths at all; changes nothing when all paths have length 0.
void root_at_midpoint(newick_tree& tree);

// Roots the tree on the branch of the leaf named `name`: a new root node whose children are
// that leaf, with its whole length, and the rest of the tree, at length 0 (as ape's `root`
// with resolve.root does). Throws std::runtime_error when no leaf, or more than one, has that
// name.
void root_on_leaf(newick_tree& tree, const std::string& name);

// Applies `shape` to `tree`: negative lengths, then collapsing, then rooting.
void shape_tree(newick_tree& tree, const tree_shape& shape);

} // namespace phylokit
