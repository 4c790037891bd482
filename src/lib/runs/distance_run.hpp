#pragma once

#include "aligncode.hpp"
#include "distance.hpp"
#include "run_progress.hpp"

#include <exception>
#include <string>

// Reads the rate matrix file of the GTR and LogDet models: the dimension 4, then 16 numbers
// row by row (A, C, G, T), separated by white space, and nothing else. Throws run_failure
// ("Failure") naming the file when it cannot be opened or does not hold exactly that.
phylokit::rate_matrix read_rate_matrix_file(const std::string& path);

// The text of a failed distance: what the model reported, in words, and on a second line
// "between sequence <i> "<name>" and sequence <j> "<name>"", sequences counted from 1. An
// allocation failure is rethrown instead: it is no fault of the pair.
std::string pair_failure_text(const phylokit::pair_distance_error& failure,
                              const phylokit::AlignCode& code);

// The distance tool: reads a FASTA or EMBL alignment (see read_alignment_input) and returns the
// matrix of the distances between all its sequences under `options`, named by the sequences'
// names, aligned, in scientific notation with 6 significant digits. Pairs of non-reference
// sequences are reported to `progress`. Throws run_failure ("Failure") when the alignment is
// rejected and when a distance fails (pair_failure_text), run_cancelled when `progress` cancels,
// and phylokit::oversized_matrix when the matrix would not fit in memory.
std::string run_distance(const std::string& path, const phylokit::distance_options& options,
                         run_progress& progress);
