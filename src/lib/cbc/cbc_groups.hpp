#pragma once

#include "count_triangle.hpp"
#include "tMatrix.hpp"

#include <cstddef>
#include <string>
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

// The same groups, where only pairs without CBC that were compared on at least `min_compared`
// base pairs join records: `compared` holds, per pair of records, the shared pairs canonical in
// both (the counts of compared_pair_sensor). A pair compared on few base pairs has no CBC
// because it had little chance of one.
std::vector<std::vector<unsigned long>> zero_cbc_groups(const count_triangle& counts,
                                                        const count_triangle& compared,
                                                        count_triangle::count min_compared);

// The groups as text: per group a line of its records' names (`names`, one per record, as they
// are to be written) separated by one blank. A chain of pairs without CBC may join records that
// differ by CBCs; a group holding such pairs is followed by a line that names the first three
// and says how many more there are, such as
// "# in this group: 'A' and 'C' differ by 1 CBC (joined through pairs without one)" or
// "# in this group: 'A' and 'C' differ by 1 CBC, 'A' and 'D' by 2 CBCs, 'B' and 'D' by 1 CBC,
// and 4 more pairs differ (joined through pairs without one)", pairs in the order of their
// records. So a chained group cannot pass for a species.
std::string cbc_groups_text(const std::vector<std::vector<unsigned long>>& groups,
                            const count_triangle& counts, const std::vector<std::string>& names);

// What the line after a group tells: its first pairs of records that differ by CBCs, in the
// order of their records, and how many pairs of it differ in all.
struct group_differences {
    static constexpr std::size_t named = 3;
    struct pair {
        unsigned long earlier, later;
        count_triangle::count cbcs;
    };
    std::vector<pair> first; // at most `named`
    unsigned long long pairs = 0;
};

// The same text from each group's differences (`differences`, one per group), for counts that
// are not held all at once.
std::string cbc_groups_text(const std::vector<std::vector<unsigned long>>& groups,
                            const std::vector<group_differences>& differences,
                            const std::vector<std::string>& names);

class record_sets;

// The groups of the sets, as zero_cbc_groups orders them.
std::vector<std::vector<unsigned long>> groups_of_sets(record_sets& sets);

} // namespace phylokit
