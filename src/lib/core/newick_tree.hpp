#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One node of a tree as Newick text describes it.
struct newick_node {
    static constexpr std::size_t no_parent = static_cast<std::size_t>(-1);

    // The leaf's name or the inner node's label (often the support of the edge above it), as
    // the name itself: unquoted, "''" read as one quote. May be empty.
    std::string label;
    // The length of the branch to the parent, when there is one.
    bool has_length = false;
    double length = 0;
    // Written in square brackets after the node's length (an NHX annotation such as
    // "&&NHX:ID=3"); the reader keeps the last comment around a node's label or length here.
    std::string comment;
    std::size_t parent = no_parent;
    std::vector<std::size_t> children;
};

// A tree as a flat list of nodes in the order of its Newick text: nodes[0] is the root, every
// parent comes before its children, and children are in text order. Nothing in it is
// recursive, so trees of any depth can be built, walked and destroyed without deep calls.
//
// The reader of Newick text makes it, the tree operations reshape it and the writer writes
// it, so it lies below all three.
struct newick_tree {
    std::vector<newick_node> nodes;
};
