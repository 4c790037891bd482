#pragma once

#include "cbc_definition.hpp"
#include "column_selection.hpp"
#include "run_context.hpp"
#include "tree_shape.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>

// What a CBC tree run does: how many replicates, drawn from which seed, which changes count as
// CBCs on which columns, on how many threads (0: one per core), and how the tree is reshaped.
struct cbctree_options {
    unsigned long replicates = 100;
    std::uint64_t seed = 0;
    cbc_definition definition = cbc_definition::directed;
    phylokit::column_selection columns;
    unsigned threads = 0;
    phylokit::tree_shape shape;
};

// The CBC tree tool: reads the structural alignment at `path` (see read_structure_alignment and
// phylokit::check_alignment), counts the CBCs of every two records on the chosen columns as
// pairsens does, and builds the BIONJ tree of these counts: the very tree, with its branch
// lengths, that pairgrove builds from pairsens's matrix. Among equal sums BIONJ joins the pair
// it meets first in its scan order; counts of CBCs tie often, and support is counted on the
// tree so chosen.
//
// Every inner edge is labelled with the whole percentage, rounded down, of `replicates`
// replicates whose tree holds its split (support_label); edges to a leaf get no label. A
// replicate draws as many pair columns as the alignment has, with replacement, from its pair
// columns (every (opening, closing) pair of columns that some record holds as a base pair
// within the chosen columns); a pair column drawn k times counts k times in every record
// pair's count. Replicate r draws from a generator seeded with the seed and r alone
// (phylokit::replicate_generator) and the replicates run on up to `options.threads` threads,
// so the output is the same whatever their number. Finished replicates are reported to
// `context`. The tree, reshaped by `shape`, is written as one line of Newick text.
//
// Throws what run_pairsens throws for an unread or uncountable alignment or columns beyond it,
// run_failure ("Failure") when the alignment has fewer than three records or the tree cannot
// be shaped as `shape` says (both before any replicate is drawn), and run_cancelled when
// `context` cancels.
void run_cbctree(const std::string& path, const cbctree_options& options, std::ostream& out,
                 run_context& context);
