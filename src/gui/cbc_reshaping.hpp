#pragma once

#include "newick_tree.hpp"
#include "phylogram_layout.hpp"
#include "tree_shape.hpp"

// A tree reshaped for drawing, with the CBC annotations of `cbcmap --tree-out` carried along.
struct reshaped_tree {
    newick_tree tree;
    // What the branches that the reshaping removed (collapsed zero-length edges) carried: counts
    // the reshaped tree cannot show.
    branch_cbcs hidden;
};

// `tree` reshaped by `shape` (phylokit::shape_tree), its CBC counts kept with their branches.
// A count belongs to a branch, and a branch is the split of the leaves it makes, which
// reshaping keeps: rerooting turns branches round, and the two branches at a root of two
// children become one, with the counts of both added up; a branch that rooting on it cuts in
// two keeps its counts on the half towards the node it led to; a collapsed branch takes its
// counts with it, into `hidden`. The branches with counts are annotated
// "&&NHX:CBC=k:HCBC=m" in the result, and no other node has a comment. A tree without CBC
// annotations, reshaped in its rooting or by collapsing, loses its comments: they belong to the
// branches as given. Throws std::runtime_error as shape_tree does.
reshaped_tree shape_keeping_cbcs(const newick_tree& tree, const phylokit::tree_shape& shape);
