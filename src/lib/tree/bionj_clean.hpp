#pragma once

#include "bionj_tables.hpp"
#include "countedsets.hpp"
#include "newick_tree.hpp"
#include "progress_update.hpp"
#include "tMatrix.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace phylokit {

// Builds an unrooted tree from `matrix` by BIONJ (Gascuel 1997) and writes it to `out` as one
// line of Newick text ending in ");\n". The matrix is n by n with n its row count: distances
// below the diagonal, their variances above it, the diagonal ignored; the caller's matrix is
// never changed. `names` holds one name per row; each becomes a leaf label through
// `newickize`. Within every joined pair the cluster with the larger index is written first.
//
// After each of the n - 3 joins `progress` receives the number of finished steps; a false
// answer ends the run at once and nothing is written. The final three-way join reports n - 2,
// n - 1 and n and ignores the answers.
//
// Throws std::runtime_error, before writing anything, when n < 3, when the matrix is not square
// or holds fewer cells than n * n, when there are fewer names than rows, and when the working
// copy would not fit in half of the physical memory (see `refuse_oversized_matrix`).
void bionj(const tMatrix<double>& matrix, const std::vector<std::string>& names, std::ostream& out,
           ProgressSink& progress);

// The same for a caller that has no more use for its matrix: the run takes the matrix over and
// gives its memory back row by row while building its working tables, so that the two never
// stay whole in memory side by side. The matrix is left empty, unless the checks above throw,
// which leaves it as it was.
void bionj(tMatrix<double>&& matrix, const std::vector<std::string>& names, std::ostream& out,
           ProgressSink& progress);

// The same tree as a tree rather than text, for callers that reshape it or label its edges:
// leaves labelled by `names` as given (the writer quotes them), every edge with its length,
// nodes in the order of the text the overloads above write, so that write_newick writes that
// very text. `taxa` receives the taxon (row) of every leaf by node index. Progress and the
// checks are those of the overloads above; a run stopped by `progress` gives an empty tree.
newick_tree bionj(const tMatrix<double>& matrix, const std::vector<std::string>& names,
                  std::vector<std::uint32_t>& taxa, ProgressSink& progress);

// The same, taking the matrix over as the overload with a stream does.
newick_tree bionj(tMatrix<double>&& matrix, const std::vector<std::string>& names,
                  std::vector<std::uint32_t>& taxa, ProgressSink& progress);

// The same from tables that a reader filled (every row set), which the run takes over and
// leaves empty. Throws as the overloads above when the tables hold fewer than 3 taxa or there
// are fewer names than taxa, leaving the tables as they were.
newick_tree bionj(bionj_tables&& tables, const std::vector<std::string>& names,
                  std::vector<std::uint32_t>& taxa, ProgressSink& progress);

// Runs the same joins as the overloads above, in the same order, and instead of writing text
// adds the splits that the tree's edges define to `counted_sets`, each with count 1, without
// clearing it: one call per matrix counts splits over many trees. Each join adds the new
// cluster and, when the cluster with the larger index of its pair had been joined before, that
// cluster's complement; the three clusters left at the end add the complement of each.
// No split is brought to a fixed side, so one edge may be added from both of its sides.
//
// `progress` receives 1, 2, ..., n as above; a false answer ends the run at once, also during
// the final three, and the splits added so far stay. Throws as the overload above, before
// adding anything.
void bionj(const tMatrix<double>& matrix, CountedSets& counted_sets, ProgressSink& progress);

// The same, taking the matrix over as the overload with names does.
void bionj(tMatrix<double>&& matrix, CountedSets& counted_sets, ProgressSink& progress);

} // namespace phylokit
