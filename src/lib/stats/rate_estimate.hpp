#pragma once

#include "aligncode.hpp"
#include "correction.hpp"

// The GTR rate matrix estimated from an alignment itself, for a GTR distance run that is given
// none: the matrix logarithm of the pooled pair divergences (Rodriguez, Oliver, Marin and
// Medina 1990, "The general stochastic model of nucleotide substitution", J. Theor. Biol.
// 142:485-501; Waddell and Steel 1997, "General time-reversible distances with unequal rates
// across sites", Mol. Phylogenet. Evol. 8:398-414). With S the symmetric matrix of nucleotide
// pairs over all pairs of sequences and Pi the diagonal of its row sums (the base frequencies),
// Pi^-1 S estimates P(t) = exp(t R) for a typical t, so log(Pi^-1 S) estimates t R: its shape is
// R's, and the scale is set afterwards (to_distance_scale). Pooling makes the counts of every
// pair of sequences one large sample, so that sparse or divergent pairs do not upset it.
namespace phylokit {

// S: for every pair of sequences, the counts of its nucleotide pairs (A, C, G, T in both)
// added in both orientations, so S is symmetric and S[x][y] + S[y][x] over the pairs. Computed
// from the base counts of every site (a site with n_x sequences holding x adds n_x n_y to
// S[x][y] and n_x (n_x - 1) to S[x][x]), in one walk over the reference and the difference
// lists rather than over all pairs.
divergence_matrix pooled_pair_counts(const AlignCode& code);

// The rate matrix log(Pi^-1 S) of symmetric pooled pair counts, its negative entries off the
// diagonal (sampling noise on rare substitutions) set to 0 and its diagonal set so rows sum to
// 0, scaled by to_distance_scale. Throws std::runtime_error with the reason, worded to follow
// "The rate matrix cannot be estimated: ", when a base never occurs, when there are no pairs,
// when the sequences differ too much for the logarithm (an eigenvalue of Pi^-1 S that is not
// positive), and when the substitutions seen are too few to link every base with the others
// (none at all, or none to and from one base).
rate_matrix rates_from_pooled_counts(const divergence_matrix& pooled);

// rates_from_pooled_counts(pooled_pair_counts(code)).
rate_matrix estimate_rate_matrix(const AlignCode& code);

} // namespace phylokit
