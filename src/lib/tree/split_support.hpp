#pragma once

#include "countedsets.hpp"
#include "newick_tree.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace phylokit {

// How often the edges of one tree occur among other trees over the same taxa, the bootstrap
// support of a tree. Both functions see a tree over `n` taxa through `taxa`, which gives the
// taxon index of every leaf by node index (entries of inner nodes are not read), and know a
// split by its side without taxon 0, as CountedSets::add_tree counts it, so that a split counts
// the same from either side. Edges that set apart fewer than two taxa say nothing and are left
// out.

// The support of a split held by `count` of `trees` trees, as it labels an edge: the whole
// percentage, rounded down, so that "100" means every tree ("0" when there are no trees).
std::string support_label(unsigned long count, unsigned long trees);

// Adds the split of every inner edge of `tree` to `splits`, each once with count 1, but only of
// an edge longer than 0 (or without a length): an edge of length 0 joins what the data do not
// tell apart. Lengths within 1e-9 of the tree's longest edge count as 0.
void count_tree_splits(const newick_tree& tree, const std::vector<std::uint32_t>& taxa,
                       unsigned long n, CountedSets& splits);

// Labels every inner edge of `tree` with the support_label of its split among `trees` trees
// counted into `splits` by count_tree_splits. Inner edges that are left out get an empty
// label; the root's label and leaves stay as they are.
void label_support(newick_tree& tree, const std::vector<std::uint32_t>& taxa, unsigned long n,
                   const CountedSets& splits, unsigned long trees);

} // namespace phylokit
