#pragma once

#include "cbc_definition.hpp"
#include "column_selection.hpp"
#include "run_context.hpp"

#include <iosfwd>
#include <string>

struct cbcmap_options {
    // The path of the Newick tree whose leaves are the alignment's records.
    std::string tree;
    // Which changes on a branch count as CBCs, from the parent's pair to the child's.
    cbc_definition definition = cbc_definition::directed;
    // The alignment columns whose base pairs are reconstructed.
    phylokit::column_selection columns;
    // Where the tree goes with every branch annotated "[&&NHX:CBC=k:HCBC=m]", or nowhere (null).
    std::ostream* tree_out = nullptr;
};

// Maps CBCs and hemi-CBCs onto the branches of a tree: reads the tree at `options.tree` and the
// structural alignment at `path` (see read_structure_alignment), reconstructs the states of
// every base pair of the alignment at the tree's inner nodes (phylokit::map_pair_changes) and
// writes to `out` a tab-separated table with a header line, one line per branch in the tree's
// order: the clade below it (its leaf names sorted and separated by ",", or for more than four
// leaves the smallest name and "and <k> more"), its CBCs and hemi-CBCs, and their pairs of
// columns (counted from 1, "open-close", separated by ",", "-" for none). A closing line
// "# total cost <c>; <k> CBCs and <m> hemi-CBCs; <j> CBC clades" follows, with ": " and the
// leaves of each CBC clade (a branch with at least one CBC) in parentheses when there are any.
//
// Throws run_failure ("Failure") when the tree cannot be read or parsed, when its leaves and the
// records do not match one to one (a leaf names a record by its name, or by the name as the CBC
// matrix prints it, blanks as underscores) (naming the leaves without a record, the records without
// a leaf and the names given twice), and as run_pairsens does for the alignment and the columns.
// Everything is refused before the first byte is written to `out` or `options.tree_out`.
void run_cbcmap(const std::string& path, const cbcmap_options& options, std::ostream& out,
                run_context& context);
