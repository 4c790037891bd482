/*
 * Packs split counts as the number of sets, then each set's count and its taxa as 32-bit values;
 * the reader takes them in that same order.
 */
#include "packed_splits.hpp"

#include <cstdint>
#include <iterator>
#include <vector>

void pack_splits(const phylokit::CountedSets& splits, phylokit::part_writer& part)
{
    part.number(static_cast<std::uint64_t>(std::distance(splits.begin(), splits.end())));
    std::vector<std::uint32_t> taxa;
    for (const auto& [set, count] : splits) {
        part.number(count);
        taxa.assign(set.begin(), set.end());
        part.values(taxa.data(), taxa.size());
    }
}

void add_packed_splits(phylokit::part_reader& part, phylokit::CountedSets& splits)
{
    // Adds to what `splits` already holds, so parts can be read in one after another; a part of
    // zero sets changes nothing.
    for (auto sets = part.number(); sets > 0; --sets) {
        const unsigned long count = part.number();
        phylokit::taxon_set set;
        part.values<std::uint32_t>(set);
        splits.add_set(std::move(set), count);
    }
}
