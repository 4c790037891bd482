#pragma once

#include "distance_run.hpp"
#include "run_context.hpp"

#include <cstdint>
#include <iosfwd>
#include <string>

// What a bootstrap run does: how many replicates, drawn from which seed, how each is turned
// into distances, and on how many threads (0: one per core).
struct bootstrap_options {
    distance_options distance;
    unsigned long replicates = 100;
    std::uint64_t seed = 0;
    unsigned threads = 0;
};

// The bootstrap tool: reads a FASTA or EMBL alignment (see read_nucleotide_alignment) and draws
// `replicates` bootstrap replicates of it. Replicate r draws its sites from a generator seeded
// with the seed and r alone, so the result depends on the seed and not on which thread drew it.
// Each replicate becomes a distance matrix and a BIONJ tree, whose splits are counted in one
// collection, each split once per tree and as its side without the first sequence; the tree
// built bottom-up from that collection (phylokit::Tree) is written to `out` as one line of Newick
// text, the first sequence beside the clusters that hold the others, every inner node labelled
// with its creation number, "." and the percentage of replicates whose tree holds its split,
// and ended by a line feed.
//
// Replicates are computed on up to `options.threads` threads; the result is the same whatever
// their number. Finished replicates are reported to `context`. A GTR run without a rate matrix
// file estimates one from the whole alignment for every replicate (with_estimated_rates). Under
// saturated_pairs::cap, pairs capped in any replicate are told to `context` before the output:
// "Pairs too divergent for <model> were set to <cap> in <k> of <replicates> replicates (<n>
// pairs in all); in replicate <r>: " and the first pairs capped in the first such replicate
// (capped_pair_names), the same whatever the threads. Throws run_failure ("Failure")
// when the rate matrix file or the alignment is rejected, when the alignment has fewer than
// three sequences, and when a distance fails, naming the pair as pair_failure_text does and the
// replicate (counted from 1); the failure reported is that of the first failing replicate.
// Throws run_cancelled when `context` cancels.
void run_bootstrap(const std::string& path, const bootstrap_options& options, std::ostream& out,
                   run_context& context);
