#pragma once

#include "newick_tree.hpp"
#include "tree_shape.hpp"

// Reshapes a run's tree as the user asked (phylokit::shape_tree); a shape the tree cannot take
// (no leaf of the name to root on, or more than one) becomes the run's failure, titled "Failure"
// with the reason as its text.
void shape_or_refuse(newick_tree& tree, const phylokit::tree_shape& shape);
