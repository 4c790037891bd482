#pragma once

#include "distance_run.hpp"
#include "option_table.hpp"

#include <vector>

// The rows of the options that choose a distance model, shared by the distance and bootstrap
// subcommands: "--model", "--rates", "--exp", "--estimator", "--saturated", "--cap", "--states".
const std::vector<option_row<distance_options>>& distance_rows();
