#pragma once

#include "correction.hpp"
#include "state_rates.hpp"

#include <array>

// Rate matrices come in many scales: IQ-TREE and most programs print Q with a mean rate of 1
// (one substitution per site per unit of time), while GTR and LogDet here measure time in
// hundredths of a substitution per site. The distances depend on the scale, so every rate
// matrix is brought to one before use. Each function has a form for the 4 bases and one for the
// 12 sequence-structure states.
namespace phylokit {

// The base frequencies pi (A, C, G, T) at which `rates` is stationary: pi R = 0, summing to 1.
using base_frequencies = std::array<double, 4>;
// The same for the 12 states, in state order.
using state_frequencies = std::array<double, 12>;

// Throws std::runtime_error when R has no single stationary distribution (some bases cannot
// be reached from others) or when at that distribution no substitution happens.
base_frequencies stationary_frequencies(const rate_matrix& rates);
state_frequencies stationary_frequencies(const state_rate_matrix& rates);

// The expected number of substitutions per site and unit of time at the stationary
// frequencies: -sum pi_i R_ii.
double mean_rate(const rate_matrix& rates);
double mean_rate(const state_rate_matrix& rates);

// `rates` scaled to a mean rate of 1/100, the scale of jukes_cantor_rates(), so that GTR and
// LogDet report substitutions per site. A matrix already on that scale comes back unchanged
// but for rounding. Throws as stationary_frequencies does.
rate_matrix to_distance_scale(const rate_matrix& rates);
state_rate_matrix to_distance_scale(const state_rate_matrix& rates);

} // namespace phylokit
