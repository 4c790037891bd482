#pragma once

#include "distance.hpp"
#include "progress_update.hpp"
#include "state_rates.hpp"
#include "structure_states.hpp"
#include "tMatrix.hpp"

#include <vector>

// Distances between sequences in sequence-structure states (structure_states.hpp): the
// nucleotide models' Jukes-Cantor correction and maximum-likelihood time (correction.hpp) on
// the 12 states instead of the 4 bases.
namespace phylokit {

// Counts (or weighted or expected counts) of state pairs: F[x][y] sites where the first
// sequence has state x and the second y.
using state_pair_counts = fixed_matrix<double, 12, 12>;

// What a matrix of state distances is computed with; as distance_options, with a 12-state rate
// matrix. Only the models Jukes and GTR are defined on states.
struct state_distance_options {
    state_rate_matrix rates = jukes_cantor_state_rates();
    CorrectionModel model = CorrectionModel::Jukes;
    ExpMType exp_type = ExpMType::Pade;
    FZero fzero = FZero::Newton;
    saturated_pairs saturated = saturated_pairs::fail;
    double cap = 5.0;
};

// The distance of F, on S = F + F^T: under Jukes the 12-state Jukes-Cantor distance
// -(11/12) ln(1 - 12p/11) for the share p of sites with differing states; under GTR the time
// that maximises the likelihood of S under exp(t R), found by `fzero` as for the bases, reported
// as t / 100; Newton's point is then refined to the maximum (detail::refined_maximum), so that
// the default search gives the maximum-likelihood time to rounding rather than to the 1e-4 of
// the time that its stopping rules allow. Identical sequences give 0.0. Throws as `correction` does
// for these models
// ("Alignment data too divergent. Use a different correction model" at p >= 11/12 or with no
// counted site, a search that does not converge, the numerics' error values), and
// std::invalid_argument for Kimura and LogDet, which are models of the four bases.
double state_correction(const state_pair_counts& f, const state_rate_matrix& rates,
                        CorrectionModel model, ExpMType exp_type, FZero fzero);

// The state pairs of sequences a (rows) and b of `states`, over the sites where both have a
// state (missing_state is left out). With `weights` (one per site), site s counts weights[s]
// times, as in a bootstrap replicate that drew it that often.
state_pair_counts count_state_pairs(const state_alignment& states, unsigned long a, unsigned long b,
                                    const std::vector<unsigned long>* weights = nullptr);

// Makes `matrix` the n x n matrix of the distances between every two sequences of `states`
// (0.0 on the diagonal, symmetric), with `weights` as in count_state_pairs, on up to `threads`
// threads (0: as many as the work is worth), with the same result on any number. Reports to
// `progress` after every pair the number of pairs done, up to n (n - 1) / 2, with the message
// "Distance matrix calculated!" at the last; when it answers false the computation stops and
// the distances not yet computed stay 0.0. Fails as compute_distances does for nucleotides:
// pair_distance_error for the first failing pair (b, a), b < a, in the order of a
// and then b (no_shared_site for a pair
// without a site where both have a state), and under saturated_pairs::cap, pairs too divergent
// for the model get the cap and are counted in `capped`. Throws std::invalid_argument when
// `weights` does not hold one weight per site, and oversized_matrix when the matrix would not
// fit in half of the machine's memory.
void compute_state_distances(const state_alignment& states, tMatrix<double>& matrix,
                             const state_distance_options& options, unsigned threads,
                             ProgressSink& progress, capped_pairs* capped = nullptr,
                             const std::vector<unsigned long>* weights = nullptr);

// The part of that matrix one process of a cluster job computes: the cells (a, b) and (b, a),
// b < a, for the sequences a in `rows` (a lower_triangle_share of n records: row a holds the a
// pairs of sequence a with those before it), every other cell 0; progress counts the pairs of
// these rows, and capped pairs and the failure are those of these rows. The shares of all
// processes together make the matrix of compute_state_distances.
void compute_state_distance_rows(const state_alignment& states, tMatrix<double>& matrix,
                                 const state_distance_options& options, unsigned threads,
                                 ProgressSink& progress, capped_pairs* capped, index_range rows);

// The distances between every two profiles of sequence-structure states (state_profiles): for
// profiles i and j, F[x][y] is the sum over the sites of i's share of x times j's share of y, the
// expected state pairs of a sequence of each. On up to `threads` threads (0: as many as the work
// is worth), failing as the alignment form does; throws std::runtime_error when the profiles do
// not have the 12 rows of the states.
void compute_state_distances(const Profile& profiles, tMatrix<double>& matrix,
                             const state_distance_options& options, unsigned threads);

} // namespace phylokit
