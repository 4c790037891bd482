// Profiles through a whole round: bootstrap trees of an alignment, the profile tree of their
// splits, profiles cut out of it, the tree of those profiles, and that tree expanded back.

#include "alignment_rows.hpp"
#include "bionj_clean.hpp"
#include "bootstrap.hpp"
#include "distance.hpp"
#include "profile.hpp"
#include "tree.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using phylokit::AlignCode;
using phylokit::CountedSets;
using phylokit::Node;
using phylokit::Profile;
using phylokit::Tree;

// Four clades of three sequences: clade ancestors differ from the root at 15% of the sites,
// members from their clade's ancestor at 2%.
AlignCode clades(std::mt19937& random)
{
    const std::string bases = "ACGT";
    std::uniform_int_distribution<std::size_t> base(0, 3);
    const auto mutate = [&](std::string s, double rate) {
        std::bernoulli_distribution change(rate);
        for (char& c : s)
            if (change(random))
                c = bases[(bases.find(c) + 1 + base(random) % 3) % 4];
        return s;
    };
    std::string root(400, 'A');
    for (char& c : root)
        c = bases[base(random)];
    std::vector<std::string> rows;
    for (int clade = 0; clade < 4; ++clade) {
        const std::string ancestor = mutate(root, 0.15);
        for (int member = 0; member < 3; ++member)
            rows.push_back(mutate(ancestor, 0.02));
    }
    return alignment_of(rows);
}

void collect_leaves(const Node& node, std::vector<unsigned long>& leaves)
{
    if (node.get_children().empty())
        leaves.push_back(node.get_sequence_index());
    for (const auto& child : node.get_children())
        collect_leaves(*child, leaves);
}

TEST(ProfileRoundTrip, TheExpandedTreeHoldsEveryTaxonOnce)
{
    std::mt19937 random(21);
    const AlignCode code = clades(random);
    const unsigned long n = code.get_num_sequences();
    const unsigned long replicates = 20;
    const phylokit::distance_options jukes;
    ProgressSink quiet;

    CountedSets sets;
    for (unsigned long r = 0; r < replicates; ++r) {
        std::mt19937 draw(static_cast<std::mt19937::result_type>(r));
        std::vector<unsigned long> counts(code.get_num_sites());
        phylokit::impl::generate_random_numbers(counts, draw);
        AlignCode replicate;
        phylokit::resample(code, counts, replicate, "");
        tMatrix<double> matrix;
        phylokit::compute_distances(replicate, matrix, jukes, 1, quiet);
        phylokit::bionj(matrix, sets, quiet);
    }
    Tree tree(sets, n, replicates);

    phylokit::profile_map profiles;
    tree.find_profile(profiles, phylokit::marked_set(), phylokit::pair_set(), replicates / 2 + 1,
                      true);
    const unsigned long p = profiles.size();
    // Here: the supported clade of sequences 0 to 8, and sequences 9, 10 and 11 alone.
    ASSERT_GE(p, 3u);
    const Profile per_site(code, profiles, 4);
    // A profile that is a single sequence has exactly that sequence's codes.
    for (const auto& [number, node] : profiles) {
        if (!node->get_children().empty())
            continue;
        const Profile own(code, Profile::group_list{{node->get_sequence_index()}}, 4);
        for (unsigned long s = 0; s < code.get_num_sites(); ++s)
            for (unsigned long c = 0; c < 4; ++c)
                EXPECT_EQ(per_site[number](s, c), own[0](s, c));
    }

    tMatrix<double> between;
    phylokit::compute_distance(per_site, between, phylokit::jukes_cantor_rates(),
                               phylokit::CorrectionModel::Jukes, phylokit::ExpMType::Pade,
                               phylokit::FZero::Newton);
    CountedSets profile_sets;
    phylokit::bionj(between, profile_sets, quiet);
    Tree of_profiles(profile_sets, p, 1);
    of_profiles.union_tree(profiles);

    std::vector<unsigned long> leaves;
    for (const auto& node : of_profiles)
        collect_leaves(*node, leaves);
    std::sort(leaves.begin(), leaves.end());
    std::vector<unsigned long> every(n);
    for (unsigned long i = 0; i < n; ++i)
        every[i] = i;
    EXPECT_EQ(leaves, every);
}

} // namespace
