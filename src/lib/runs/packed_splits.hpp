#pragma once

#include "countedsets.hpp"
#include "packed_part.hpp"

// The split counts of one process's replicates as part of its result (work_split::gather), and
// back: a replicate loop shared among processes adds up the counts of all on rank 0.
void pack_splits(const phylokit::CountedSets& splits, phylokit::part_writer& part);
void add_packed_splits(phylokit::part_reader& part, phylokit::CountedSets& splits);
