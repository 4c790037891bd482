#pragma once

#include "newick_tree.hpp"

#include <ostream>

namespace phylokit {

// Writes `tree` as one line of Newick text, ended by ";" and a line feed: every label through
// `newickize`, so that readers get each name back exactly; a length as ":" and the number in
// general notation with 6 significant digits, as BIONJ prints its lengths; a comment in square
// brackets after the length (it must not hold "]"). No blanks. Walks with an explicit stack,
// so trees of any depth are fine. Returns `out`.
std::ostream& write_newick(std::ostream& out, const newick_tree& tree);

} // namespace phylokit
