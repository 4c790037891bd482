#pragma once

#include "distance.hpp"
#include "matrix_formats.hpp"
#include "run_context.hpp"
#include "state_distance.hpp"

#include <iosfwd>
#include <string>
#include <vector>

// A run's model: phylokit::distance_options with pairs too divergent for the model set to the
// cap rather than ending the run.
phylokit::distance_options run_model_defaults();

// What a site of the alignment is to the distances: its base, in a nucleotide alignment, or its
// base with its pairing, in a structure alignment (phylokit::state_alignment).
enum class site_states { bases = 4, sequence_structure = 12 };

struct distance_options {
    // The model and how its distances are computed.
    phylokit::distance_options model = run_model_defaults();
    site_states states = site_states::bases;
    // The file whose rate matrix replaces `model.rates` (phylokit::read_rate_matrix_file: any
    // of the usual layouts, scaled), read before the alignment; "" keeps `model.rates`, or under
    // GTR has the rate matrix estimated from the alignment. Under sequence_structure states, a
    // 12-state matrix (phylokit::read_state_rate_matrix_file), which GTR needs.
    std::string rates_file;
    // The layout of the distance tool's matrix: its own, or PHYLIP's or CSV for other programs
    // (see matrix_formats.hpp). The bootstrap run writes a tree and does not look at it.
    phylokit::matrix_format format = phylokit::matrix_format::own;
};

// The model options that `options` stand for: the rate matrix read from its file, if it names
// one. Throws run_failure ("Failure") with the file's problem.
phylokit::distance_options model_options(const distance_options& options);

// The model of sequence-structure distances that `options` stand for: `options.model`'s model,
// exponential, search and policy for saturated pairs with the 12-state rate matrix of its file
// (the 12-state Jukes-Cantor one without). Throws run_failure ("Failure") with the file's
// problem, and when GTR has no rate matrix file or the model is not Jukes or GTR.
phylokit::state_distance_options state_model_options(const distance_options& options);

// `model` with the rate matrix that GTR estimates from `code` when `options` names no rate
// matrix file (phylokit::estimate_rate_matrix), told to `context` as "GTR rate matrix
// estimated from the alignment, in the layout of a rate matrix file:" and the four rows;
// otherwise `model` as it is. Throws run_failure ("Failure") when the alignment cannot give one.
phylokit::distance_options with_estimated_rates(phylokit::distance_options model,
                                                const distance_options& options,
                                                const phylokit::AlignCode& code,
                                                run_context& context);

// The name of a model in messages: "Jukes-Cantor", "Kimura", "GTR", "LogDet".
std::string model_name(phylokit::CorrectionModel model);
// The same for distances of sequence-structure states: "12-state Jukes-Cantor", "12-state GTR".
std::string state_model_name(phylokit::CorrectionModel model);

// The first capped pairs named, "'a' and 'b', 'c' and 'd'", followed by ", …" when `capped`
// counts more than it names.
std::string capped_pair_names(const phylokit::capped_pairs& capped,
                              const phylokit::AlignCode& code);
std::string capped_pair_names(const phylokit::capped_pairs& capped,
                              const std::vector<std::string>& names);

// What the distances of `code` tell of their capped pairs: "<n> pairs too divergent for
// <model> were set to <cap>: " and capped_pair_names ("1 pair ... was set to" for one).
std::string capped_notice(const phylokit::capped_pairs& capped,
                          const phylokit::distance_options& model, const phylokit::AlignCode& code);
// The same with the model named `model` and the cap `cap`, for sequences named `names`.
std::string capped_notice(const phylokit::capped_pairs& capped, const std::string& model,
                          double cap, const std::vector<std::string>& names);

// The distance tool: reads a FASTA or EMBL alignment (see read_nucleotide_alignment), or under
// sequence_structure states a structure alignment (read_structure_states), and writes
// to `out` the matrix of the distances between all its sequences under `options`, named by the
// sequences' names, aligned, in scientific notation with 6 significant digits, or in the layout
// `options.format` names (names PHYLIP's layout cannot hold are refused, std::runtime_error,
// before any distance is computed). Pairs of non-reference sequences are reported to
// `context` (under sequence_structure states all pairs, phylokit::compute_state_distances).
// Under saturated_pairs::cap, capped pairs are told to `context` before the output:
// "<n> pairs too divergent for <model> were set to <cap>: " and capped_pair_names. Throws
// run_failure ("Failure") when the rate matrix file or the alignment is rejected and when a
// distance fails (pair_failure_text), run_cancelled when `context` cancels, and
// phylokit::oversized_matrix when the matrix would not fit in memory.
void run_distance(const std::string& path, const distance_options& options, std::ostream& out,
                  run_context& context);
