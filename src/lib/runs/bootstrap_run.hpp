#pragma once

#include "distance_run.hpp"
#include "run_context.hpp"
#include "tree_shape.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>

// What a bootstrap run does: how many replicates, drawn from which seed, how each is turned
// into distances, on how many threads (0: one per core), and which tree it writes.
struct bootstrap_options {
    distance_options distance;
    unsigned long replicates = 100;
    std::uint64_t seed = 0;
    unsigned threads = 0;
    // false: the BIONJ tree of the alignment itself, its inner edges labelled with their
    // support; true: the greedy consensus of the replicates' splits.
    bool consensus = false;
    // With `consensus`, every inner node's creation number as an NHX comment "[&&NHX:ID=k]".
    bool node_ids = false;
    // Where the replicates' own trees go too, one Newick line each in replicate order, or
    // nowhere (null).
    std::ostream* support_trees = nullptr;
    // How the written tree is reshaped (the consensus tree has no lengths, so only its root).
    phylokit::tree_shape shape;
};

// The bootstrap tool: reads a FASTA or EMBL alignment (see read_nucleotide_alignment) and draws
// `replicates` bootstrap replicates of it. Replicate r draws its sites from a generator seeded
// with the seed and r alone, so the result depends on the seed and not on which thread drew it.
// Each replicate becomes a distance matrix and a BIONJ tree, whose splits are counted, each
// split once per tree (CountedSets::add_tree).
//
// By default the run writes to `out` the BIONJ tree of the alignment's own distances (the tree
// `distance` and `pairgrove` give, with its branch lengths), every inner edge labelled with the
// whole percentage, rounded down, of replicates whose tree holds its split; edges to a leaf get
// no label. With `consensus` it writes the tree built bottom-up from the counted splits
// (phylokit::Tree): the first sequence beside the clusters that hold the others, every inner
// node labelled with its support percentage, no lengths. Either is reshaped by `shape` and
// written as one line of Newick text (write_newick).
//
// Replicates are computed on up to `options.threads` threads; the result is the same whatever
// their number. Finished replicates are reported to `context`. A GTR run without a rate matrix
// file estimates one from the whole alignment for every replicate (with_estimated_rates). Under
// saturated_pairs::cap, pairs capped among the alignment's own distances are told to `context`
// as the distance tool tells them (capped_notice), and pairs capped in any replicate before the
// output: "Pairs too divergent for <model> were set to <cap> in <k> of <replicates> replicates (<n>
// pairs in all); in replicate <r>: " and the first pairs capped in the first such replicate
// (capped_pair_names), the same whatever the threads. Throws run_failure ("Failure")
// when the rate matrix file or the alignment is rejected, when the alignment has fewer than
// three sequences, when a distance of the alignment fails (pair_failure_text) or one of a
// replicate, naming the replicate (counted from 1; the failure reported is that of the first
// failing replicate), when the tree cannot be shaped as `shape` says (tried before the
// replicates are drawn), and when the replicates' trees could not be written. Throws
// run_cancelled when `context` cancels.
void run_bootstrap(const std::string& path, const bootstrap_options& options, std::ostream& out,
                   run_context& context);
