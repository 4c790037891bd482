#pragma once

#include "state_distance.hpp"
#include "structure_states.hpp"
#include "tMatrix.hpp"
#include "tree.hpp"

#include <vector>

namespace phylokit {

// Per-site profiles of groups of sequences in sequence-structure states: at every site, the
// share of each of the 12 states among the group's sequences, as Profile holds the shares of
// the bases. A sequence whose site is missing (a gap or an ambiguity code) counts for no state
// there, so the shares of a site add up to the share of the group that has a state at it.
class state_profiles {
  public:
    // Profile [key] from nodes[key], whose keys must be 0, 1, ... as Tree::find_profile numbers
    // them: a leaf gives the states of the sequence at its reference_position, an inner node
    // the shares among the sequences of its split set. Throws std::out_of_range for another key
    // or for a sequence that `states` lacks.
    state_profiles(const state_alignment& states, const profile_map& nodes);

    unsigned long get_num_profiles() const { return profiles_; }
    unsigned long get_num_sites() const { return sites_; }
    // The 12 shares of every site of profile k, site by site.
    const double* shares(unsigned long k) const
    {
        return data_.data() + k * sites_ * structure_state_count;
    }

    // Rebuilds the collection one level up a tree, as Profile::refine does: new profile [key]
    // is the mean of the old profiles numbered by the members of nodes[key]'s split set, or, for
    // a node with an empty split set, a copy of the old profile at its reference_position.
    // Throws std::out_of_range, leaving the collection as it was, for an index that is no old
    // profile.
    void refine(const profile_map& nodes);

  private:
    double* writable(unsigned long k) { return data_.data() + k * sites_ * structure_state_count; }

    unsigned long sites_ = 0;
    unsigned long profiles_ = 0;
    std::vector<double> data_;
};

// The distances between every two profiles in the replicate in which site s appears
// site_counts[s] times: F[x][y] sums, over the sites, the site's count times i's share of state
// x times j's share of state y, and state_correction turns F into the distance. Exactly the
// distances of compute_state_distances with these weights where every share is 0 or 1
// (profiles of single sequences). Fails as compute_state_distances does; throws
// std::invalid_argument when there is not one count per site.
void compute_state_distances(const state_profiles& profiles,
                             const std::vector<unsigned long>& site_counts,
                             tMatrix<double>& matrix, const state_distance_options& options,
                             unsigned threads, capped_pairs* capped = nullptr);

} // namespace phylokit
