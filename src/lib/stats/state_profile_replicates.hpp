#pragma once

#include "distance.hpp"
#include "profile.hpp"
#include "state_distance.hpp"
#include "tMatrix.hpp"

#include <vector>

namespace phylokit {

// The distances between every two profiles of sequence-structure states (state_profiles) in the
// replicate in which site s appears site_counts[s] times, without building it: F[x][y] sums,
// over the sites, the site's count times i's share of state x times j's share of state y, so a
// site drawn 0 times costs nothing. With counts of 1 these are the distances of the profile form
// of compute_state_distances, and for profiles of single sequences exactly those of the
// sequences with the same weights. Fails as compute_state_distances does, counting capped pairs
// in `capped` when it is given; throws std::invalid_argument when there is not one count per
// site.
void compute_state_distances(const Profile& profiles, const std::vector<unsigned long>& site_counts,
                             tMatrix<double>& matrix, const state_distance_options& options,
                             unsigned threads, capped_pairs* capped = nullptr);

} // namespace phylokit
