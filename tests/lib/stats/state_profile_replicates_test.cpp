/*
 * Checks distances weighted by how often each site was drawn against two other routes: the same
 * counts applied to the sequences themselves, and a profile resampled by those counts. One random
 * alignment feeds both comparisons, first as a profile per sequence, then as groups of mixed size.
 * Counts of the wrong length and a request for capped pairs on a profile must end in exceptions.
 */
#include "bootstrap.hpp"
#include "state_profile_replicates.hpp"
#include "structure_states.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using phylokit::state_alignment;

// Sequences whose states differ from a common ancestor at a share `change` of the sites, now
// and then missing.
state_alignment random_states(std::size_t sequences, std::size_t sites, double change,
                              std::mt19937& random)
{
    std::uniform_int_distribution<int> state(0, 12);
    std::bernoulli_distribution changed(change);
    std::vector<unsigned char> ancestor(sites);
    // A draw of 12, the missing state, becomes 0 through the remainder, so the ancestor has a
    // state at every site.
    for (auto& s : ancestor)
        s = static_cast<unsigned char>(state(random) % 12);
    state_alignment states;
    for (std::size_t i = 0; i < sequences; ++i) {
        std::vector<unsigned char> row = ancestor;
        // A changed site takes a fresh draw, which can be 12 or, by chance, the state it already
        // had.
        for (auto& s : row)
            if (changed(random))
                s = static_cast<unsigned char>(state(random));
        states.add_sequence("s" + std::to_string(i), row);
    }
    return states;
}

// A replicate from its draw counts: for profiles of single sequences exactly the sequences'
// weighted distances, for profiles of groups those of the profile form on the resampled
// profiles, up to the rounding of their sums.
TEST(StateProfileReplicates, AreTheDistancesOfTheDrawnSites)
{
    std::mt19937 random(12);
    const state_alignment states = random_states(8, 200, 0.2, random);
    phylokit::Profile::group_list singles;
    for (unsigned long i = 0; i < 8; ++i)
        singles.push_back({i});
    const phylokit::Profile one_each = phylokit::state_profiles(states, singles);
    const phylokit::Profile groups =
        phylokit::state_profiles(states, {{0, 1}, {2, 3, 4}, {5}, {6, 7}});
    phylokit::state_distance_options options;
    options.saturated = phylokit::saturated_pairs::cap;
    ProgressSink quiet;
    for (unsigned seed : {0u, 1u, 2u}) {
        // Seed 0 stands for the undrawn data, with every site counted once; the other seeds start
        // from zeros and hold a random draw.
        std::vector<unsigned long> counts(states.get_num_sites(), 1);
        if (seed > 0) {
            std::mt19937 draw(seed);
            counts.assign(counts.size(), 0);
            phylokit::impl::generate_random_numbers(counts, draw);
        }
        tMatrix<double> of_sequences, of_profiles;
        phylokit::compute_state_distances(states, of_sequences, options, 1, quiet, nullptr,
                                          &counts);
        phylokit::compute_state_distances(one_each, counts, of_profiles, options, 3);
        EXPECT_EQ(of_profiles.cells, of_sequences.cells);

        phylokit::Profile resampled;
        phylokit::resample(groups, counts, resampled);
        tMatrix<double> built, weighted;
        phylokit::compute_state_distances(resampled, built, options, 1);
        phylokit::compute_state_distances(groups, counts, weighted, options, 2);
        ASSERT_EQ(weighted.cells.size(), built.cells.size());
        // The tolerance is absolute near zero and relative for large distances: 1e-9 at 0, 3e-9 at
        // 2.
        for (std::size_t c = 0; c < built.cells.size(); ++c)
            EXPECT_NEAR(weighted.cells[c], built.cells[c], 1e-9 * (1 + built.cells[c]));
    }
    tMatrix<double> m;
    EXPECT_THROW(
        phylokit::compute_state_distances(groups, std::vector<unsigned long>(3, 1), m, options, 1),
        std::invalid_argument);
    phylokit::capped_pairs capped;
    // The 200 counts match the 200 given to the profile, so their length is not what is refused
    // here; the exception type differs too, since std::invalid_argument is not a
    // std::runtime_error.
    EXPECT_THROW(phylokit::compute_state_distances(phylokit::Profile(200, 3, 4),
                                                   std::vector<unsigned long>(200, 1), m, options,
                                                   1, &capped),
                 std::runtime_error);
}

} // namespace
