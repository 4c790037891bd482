#pragma once

// Alignments generated along a random tree, for benchmarks and peer comparisons: every taxon
// set is cut in two at a random point down to single taxa, and along every branch each site
// changes to one of the three other nucleotides with a fixed probability. The probability is
// chosen so that a root-to-leaf path changes about half of `divergence` of the sites, so two
// taxa from the two sides of the root differ at about `divergence` of their sites, close ones
// at less. Sequences are named t1, t2, ... in the order of the tree's leaves.

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

struct tree_alignment {
    std::vector<std::string> names;
    std::vector<std::string> sequences;
};

inline tree_alignment generate_tree_alignment(std::size_t count, std::size_t sites,
                                              double divergence, unsigned seed)
{
    std::mt19937 random(seed);
    const std::string bases = "ACGT";
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_int_distribution<int> other(1, 3);
    std::string root(sites, 'A');
    for (char& c : root)
        c = bases[static_cast<std::size_t>(base(random))];

    // A root-to-leaf path has about log2(count) + 1 branches.
    const double depth = std::log2(static_cast<double>(count < 2 ? 2 : count)) + 1;
    std::bernoulli_distribution change(divergence / 2 / depth);
    const auto mutate = [&](std::string s) {
        for (char& c : s)
            if (change(random))
                c = bases[(bases.find(c) + static_cast<std::size_t>(other(random))) % 4];
        return s;
    };

    tree_alignment out;
    // (sequence at the top of the branch, number of taxa below it), last in first out.
    std::vector<std::pair<std::string, std::size_t>> pending{{root, count}};
    while (!pending.empty()) {
        auto [top, taxa] = std::move(pending.back());
        pending.pop_back();
        std::string below = mutate(std::move(top));
        if (taxa == 1) {
            out.names.push_back("t" + std::to_string(out.names.size() + 1));
            out.sequences.push_back(std::move(below));
            continue;
        }
        std::uniform_int_distribution<std::size_t> cut(1, taxa - 1);
        const std::size_t left = cut(random);
        pending.emplace_back(below, taxa - left);
        pending.emplace_back(std::move(below), left);
    }
    return out;
}
