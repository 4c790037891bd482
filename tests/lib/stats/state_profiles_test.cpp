/*
 * Checks profiles that hold, for each site, the share of each of twelve states among a node's
 * sequences. Nodes are built by hand from leaves and groups and mapped to profile numbers, and the
 * resulting shares and distances are compared with the sequences' own or with values worked out on
 * paper. Refining then replaces the profiles by means of the present ones, so from that step on a
 * node's members are profile numbers and no longer sequence numbers.
 */
#include "bootstrap.hpp"
#include "state_profiles.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using phylokit::Node;
using phylokit::profile_map;
using phylokit::state_alignment;

// Sequences whose states differ from a common ancestor at a share `change` of the sites, now
// and then missing.
state_alignment random_states(std::size_t sequences, std::size_t sites, double change,
                              std::mt19937& random)
{
    std::uniform_int_distribution<int> state(0, 12);
    std::bernoulli_distribution changed(change);
    // Only the rows made from the ancestor can miss a state: the remainder by 12 keeps the
    // ancestor itself within 0 to 11.
    std::vector<unsigned char> ancestor(sites);
    for (auto& s : ancestor)
        s = static_cast<unsigned char>(state(random) % 12);
    state_alignment states;
    for (std::size_t i = 0; i < sequences; ++i) {
        std::vector<unsigned char> row = ancestor;
        for (auto& s : row)
            if (changed(random))
                s = static_cast<unsigned char>(state(random));
        states.add_sequence("s" + std::to_string(i), row);
    }
    return states;
}

std::shared_ptr<Node> leaf(unsigned long sequence)
{
    auto node = std::make_shared<Node>();
    node->init_leaf_seq(0, sequence);
    return node;
}

std::shared_ptr<Node> group(const phylokit::taxon_set& members)
{
    auto node = std::make_shared<Node>();
    node->init_inner_seq(0, 0, members);
    // The members are given twice, as the node's set and as one leaf child for each of them.
    for (std::uint32_t m : members)
        node->add_child(leaf(m));
    return node;
}

// Profiles of single sequences give exactly the sequences' distances, for the data and for
// replicates drawn from it.
TEST(StateProfiles, OfSingleSequencesHaveTheSequencesDistances)
{
    std::mt19937 random(12);
    const state_alignment states = random_states(8, 200, 0.2, random);
    profile_map singles;
    for (unsigned long i = 0; i < 8; ++i)
        singles.emplace(i, leaf(i));
    const phylokit::state_profiles profiles(states, singles);
    phylokit::state_distance_options options;
    options.saturated = phylokit::saturated_pairs::cap;
    ProgressSink quiet;
    for (unsigned seed : {0u, 1u, 2u}) {
        std::vector<unsigned long> counts(states.get_num_sites(), 1);
        if (seed > 0) {
            std::mt19937 draw(seed);
            counts.assign(counts.size(), 0);
            phylokit::impl::generate_random_numbers(counts, draw);
        }
        tMatrix<double> of_sequences, of_profiles;
        phylokit::compute_state_distances(states, of_sequences, options, 1, quiet, nullptr,
                                          &counts);
        // Same counts, but the profile route; the cells must be equal without any tolerance.
        phylokit::compute_state_distances(profiles, counts, of_profiles, options, 3);
        EXPECT_EQ(of_profiles.cells, of_sequences.cells);
    }
}

TEST(StateProfiles, AreSharesAndRefineToMeans)
{
    state_alignment states;
    // States 0 ("A(") and 8 ("A."); 12 is missing.
    states.add_sequence("a", {0, 0, 8});
    states.add_sequence("b", {0, 8, 12});
    states.add_sequence("c", {8, 8, 8});
    profile_map nodes;
    // The key is the profile's number, not a sequence's: sequence 2 becomes profile 1.
    nodes.emplace(0, group({0, 1}));
    nodes.emplace(1, leaf(2));
    phylokit::state_profiles profiles(states, nodes);
    // Shares lie site by site, twelve to a site, so state s of site i is at 12 * i + s; 24 + 8 is
    // state 8 of site 2.
    const double* ab = profiles.shares(0);
    EXPECT_EQ(ab[0], 1.0);
    EXPECT_EQ(ab[12 + 0], 0.5);
    EXPECT_EQ(ab[12 + 8], 0.5);
    // A missing state counts for none: the site's shares add up to the half that has one.
    EXPECT_EQ(ab[24 + 8], 0.5);
    EXPECT_EQ(profiles.shares(1)[0], 0.0);
    EXPECT_EQ(profiles.shares(1)[8], 1.0);

    // Against c, the expected pairs of {a, b}: site 0 an A( against A., sites 1 and 2 halves.
    tMatrix<double> m;
    phylokit::state_distance_options options;
    phylokit::compute_state_distances(profiles, std::vector<unsigned long>(3, 1), m, options, 1);
    // Site 0 gives 1 to (0, 8); site 1 gives 0.5 to (0, 8) and 0.5 to (8, 8); site 2 gives only
    // 0.5 to (8, 8), as b is missing there. The sums are 1.5 and 1.0.
    phylokit::state_pair_counts f;
    f(0, 8) = 1.5;
    f(8, 8) = 1.0;
    EXPECT_DOUBLE_EQ(m(0, 1), phylokit::state_correction(f, options.rates, options.model,
                                                         options.exp_type, options.fzero));

    profile_map up;
    auto both = std::make_shared<Node>();
    // The members 0 and 1 are now the profiles {a, b} and c, and each weighs the same whatever its
    // number of sequences. State 0 at site 0 becomes (1 + 0) / 2 = 0.5, where a mean over the
    // three sequences would be 2/3; state 8 at site 2 becomes (0.5 + 1) / 2 = 0.75.
    both->init_inner_seq(0, 0, {0, 1});
    up.emplace(0, both);
    profiles.refine(up);
    ASSERT_EQ(profiles.get_num_profiles(), 1u);
    EXPECT_EQ(profiles.shares(0)[0], 0.5);
    EXPECT_EQ(profiles.shares(0)[8], 0.5);
    EXPECT_EQ(profiles.shares(0)[24 + 8], 0.75);

    profile_map beyond;
    auto stray = std::make_shared<Node>();
    // Only profile 0 is left, so 5 is out of range, and the refused call must leave the number of
    // profiles as it was.
    stray->init_leaf_seq(0, 5);
    beyond.emplace(0, stray);
    EXPECT_THROW(profiles.refine(beyond), std::out_of_range);
    EXPECT_EQ(profiles.get_num_profiles(), 1u);
}

} // namespace
