#pragma once

#include <boost/container/flat_set.hpp>
#include <cstdint>

namespace phylokit {

// A set of taxa by 0-based index, ascending and without repeats: one side of the bipartition
// that a tree edge induces, or the taxa below a node. Counted splits, BIONJ's split collection
// and profile trees share it.
//
// The taxa lie in one sorted array rather than one tree node each: splits are copied, compared
// and merged whole far more often than changed one taxon at a time, and over many trees there
// are hundreds of thousands of them.
using taxon_set = boost::container::flat_set<std::uint32_t>;

// The other side of a split among `num_taxa` taxa: {0, ..., num_taxa - 1} without the elements
// of `side`. Elements of `side` beyond the taxa are ignored.
taxon_set complement(const taxon_set& side, unsigned long num_taxa);

// A split among `num_taxa` taxa named by one side, the side that lacks taxon 0: `side` itself
// when it lacks taxon 0, else its complement. Either side of a split gives the same set, so a
// split seen from both sides is known as one.
taxon_set side_without_first(const taxon_set& side, unsigned long num_taxa);

} // namespace phylokit
