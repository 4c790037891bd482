/*
 * Reshapes a tree and rethrows a std::runtime_error as a run_failure with the same text.
 */
#include "shaped_tree.hpp"

#include "run_failure.hpp"

#include <stdexcept>

void shape_or_refuse(newick_tree& tree, const phylokit::tree_shape& shape)
{
    try {
        phylokit::shape_tree(tree, shape);
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", e.what());
    }
}
