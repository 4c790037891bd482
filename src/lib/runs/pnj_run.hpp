#pragma once

#include "distance_run.hpp"
#include "run_context.hpp"
#include "tree_shape.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>

// What a profile neighbour-joining run does: the bootstrap of every round (how many
// replicates, from which seed, on how many threads, 0: one per core, with which distances),
// the support at which a clade becomes a profile, how many rounds at most, the groups the user
// makes profiles of from the start, where the account of the rounds goes, and how the tree is
// rooted.
struct pnj_options {
    distance_options distance;
    unsigned long replicates = 100;
    std::uint64_t seed = 0;
    unsigned threads = 0;
    // A clade becomes a profile when at least this percentage of the round's replicates hold
    // it; above 100 none does.
    unsigned threshold = 75;
    unsigned long rounds = 10;
    // The file of user groups, one line of sequence names per group; "" for none.
    std::string groups_file;
    // Where the account of the rounds goes (which clades became profiles in which round, with
    // what support), or nowhere (null).
    std::ostream* log = nullptr;
    // How the written tree is rooted; it has no lengths, so nothing else of it applies.
    phylokit::tree_shape shape;
};

// The profile neighbour-joining tool: reads a FASTA, Stockholm or EMBL alignment (see
// read_nucleotide_alignment), or under sequence_structure states a structure alignment
// (read_structure_states, whose profiles hold the shares of the 12 states), and builds its tree
// in rounds. Each round has leaves, single
// sequences or profiles of sequences (their per-site shares of the bases, phylokit::Profile);
// the first round has every sequence as a leaf of its own, or the user's groups as profiles
// beside the sequences of no group. A round draws `replicates` bootstrap replicates of its
// leaves, every leaf's sites alike, turns each into distances (between single sequences as the
// distance tool computes them, between profiles by their expected base pairs) and a BIONJ tree,
// counts the trees' splits and builds the tree of the counted splits bottom-up
// (phylokit::Tree), as `bootstrap` builds its consensus. Every maximal clade of that tree whose
// inner nodes all reach the threshold becomes one profile, the mean of its leaves' profiles, and
// a leaf of the next round. The rounds end when no clade reaches the threshold, when three
// leaves or fewer are left, or after `rounds` rounds; the last round's tree, each profile leaf
// replaced by its clade from the round that made it (a user group by its sequences under one
// node), is written to `out` as one line of Newick text, each inner node labelled with its
// support in its own round (a whole percentage, rounded down; a user group's node has no label),
// rooted as `shape` says. With a threshold above 100 and no groups that is the tree that
// `bootstrap --consensus` writes with the same options.
//
// Replicate r of round k is drawn from a generator seeded with the seed, r and k alone (the
// first round's as `bootstrap` seeds it), so the tree depends on the seed and not on the
// threads. Shared among processes (context.split()), each draws its share of every round's
// replicates, rank 0 sends the round's counts back to all, and rank 0 alone writes the tree
// and the log. The number of sequences read is told to `context` (records_read). Rounds are reported to
// `context` as they begin (begin, with the number of replicates), and their finished replicates.
// Pairs capped under saturated_pairs::cap are told to `context` once per round that had any. With
// `options.log`, the account of the rounds is written there before the tree is written. Throws
// run_failure ("Failure") as run_bootstrap does, and when the group file cannot be read, names a
// sequence the alignment lacks or holds twice, or names a sequence more than once; throws
// run_cancelled when `context` cancels.
void run_pnj(const std::string& path, const pnj_options& options, std::ostream& out,
             run_context& context);
