#pragma once

#include "count_triangle.hpp"
#include "tMatrix.hpp"

#include <vector>

namespace phylokit {

// Joins records into groups where a chain of pairs without any CBC connects them (single
// linkage at 0): records i and j share a group when counts(i, j) is 0, directly or through
// other records. `counts` is a square matrix of CBC counts such as compute_distance makes; only
// its upper triangle is read. Every record is in exactly one group. Each group lists its records'
// indices in increasing order; the largest group comes first, and of groups of equal size the
// one whose first record comes first. A CBC between two ITS2 sequences is the usual sign of
// distinct species, so the groups are candidate species, while a count of 0 is no proof of the
// same species.
std::vector<std::vector<unsigned long>> zero_cbc_groups(const tMatrix<double>& counts);

// The same groups from the counts of pairwise_counts.
std::vector<std::vector<unsigned long>> zero_cbc_groups(const count_triangle& counts);

} // namespace phylokit
