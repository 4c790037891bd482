#pragma once

#include "fixed_matrix.hpp"

#include <cstddef>

// The rate matrix of the 12 sequence-structure states (see structure_states.hpp), the analogue
// of the nucleotides' rate_matrix: rows and columns in state order, exp(t R) the substitution
// probabilities after time t, time counted in hundredths of a substitution per site.
namespace phylokit {

using state_rate_matrix = fixed_matrix<double, 12, 12>;

// The 12-state Jukes-Cantor model on that scale: -1/100 on the diagonal and 1/1100 elsewhere.
state_rate_matrix jukes_cantor_state_rates();

} // namespace phylokit
