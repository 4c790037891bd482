#pragma once

#include "distance.hpp"
#include "run_context.hpp"

#include <iosfwd>
#include <string>

// Reads the rate matrix file of the GTR and LogDet models: the dimension 4, then 16 numbers
// row by row (A, C, G, T), separated by white space, and nothing else. Throws run_failure
// ("Failure") naming the file when it cannot be opened or does not hold exactly that.
phylokit::rate_matrix read_rate_matrix_file(const std::string& path);

struct distance_options {
    // The model and how its distances are computed.
    phylokit::distance_options model;
    // The file whose rate matrix replaces `model.rates` (read_rate_matrix_file), read before
    // the alignment; "" keeps `model.rates`.
    std::string rates_file;
};

// The model options that `options` stand for: the rate matrix read from its file, if it names
// one.
phylokit::distance_options model_options(const distance_options& options);

// The distance tool: reads a FASTA or EMBL alignment (see read_nucleotide_alignment) and writes
// to `out` the matrix of the distances between all its sequences under `options`, named by the
// sequences' names, aligned, in scientific notation with 6 significant digits. Pairs of
// non-reference sequences are reported to `context`. Throws run_failure ("Failure") when the
// rate matrix file or the alignment is rejected and when a distance fails (pair_failure_text),
// run_cancelled when `context` cancels, and phylokit::oversized_matrix when the matrix would
// not fit in memory.
void run_distance(const std::string& path, const distance_options& options, std::ostream& out,
                  run_context& context);
