#pragma once

#include "option_table.hpp"
#include "tree_shape.hpp"

#include <vector>

// The rows of the options that reshape a written tree, shared by the pairgrove and bootstrap
// subcommands: "--negative", "--collapse-zero", "--root".
const std::vector<option_row<phylokit::tree_shape>>& tree_shape_rows();
