#pragma once

#include "countedsets.hpp"
#include "newick_tree.hpp"

#include <cstdint>
#include <vector>

namespace phylokit {

// How often the edges of one tree occur among other trees over the same taxa, the bootstrap
// support of a tree. Both functions see a tree over `n` taxa through `taxa`, which gives the
// taxon index of every leaf by node index (entries of inner nodes are not read), and know a
// split by its side without taxon 0, as CountedSets::add_tree counts it, so that a split counts
// the same from either side. Edges that set apart fewer than two taxa say nothing and are left
// out.

// Adds the split of every inner edge of `tree` to `splits`, each once with count 1.
void count_tree_splits(const newick_tree& tree, const std::vector<std::uint32_t>& taxa,
                       unsigned long n, CountedSets& splits);

// Labels every inner edge of `tree` with the percentage of `trees` trees, counted into
// `splits` by count_tree_splits, that hold its split: a whole number, rounded down, so that
// 100 means every tree. Inner edges that are left out get an empty label; the root's label
// and leaves stay as they are.
void label_support(newick_tree& tree, const std::vector<std::uint32_t>& taxa, unsigned long n,
                   const CountedSets& splits, unsigned long trees);

} // namespace phylokit
