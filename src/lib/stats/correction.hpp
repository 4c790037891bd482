#pragma once

#include "fixed_matrix.hpp"
#include "fixed_matrix_math.hpp"
#include "model_error.hpp"

// Evolutionary distances from the nucleotide pairs of two aligned sequences, corrected by a
// substitution model. F[x][y] counts the sites where the first sequence has nucleotide x and
// the second y (A, C, G, T, as codes 0 to 3 of DNAMapper); every model works on F + F^T, so
// which sequence is the row never matters.
namespace phylokit {

enum class CorrectionModel {
    Jukes = 0,  // Jukes-Cantor
    Kimura = 1, // Kimura two-parameter
    GTR = 2,    // maximum-likelihood time under a rate matrix
    LogDet = 3, // log-determinant ratio against a rate matrix
};

// How the GTR time is searched for.
enum class FZero {
    Derivation = 0, // step search on the likelihood's first derivative
    Newton = 1,     // Newton iteration on the first derivative
    Robust = 2,     // step search on the likelihood; never below its start plus 1
    Parabolic = 3,  // Brent's parabolic search on the likelihood
};

// R of the models GTR and LogDet: rows and columns A, C, G, T; exp(t R) are the substitution
// probabilities after time t, and both models report t / 100.
using rate_matrix = fixed_matrix<double, 4, 4>;
// The Jukes-Cantor model as a rate matrix on the scale of GTR and LogDet: -1/100 on the
// diagonal and 1/300 elsewhere, one substitution per site in 100 units of time. Under it both
// give the Jukes-Cantor distance of data that fit the model.
rate_matrix jukes_cantor_rates();

// Counts (or expected counts) of nucleotide pairs: F[x][y] for x, y in A, C, G, T.
using divergence_matrix = fixed_matrix<double, 4, 4>;
// Counts of the pairs of all 16 codes, as AlignCode keeps them.
using code_pair_counts = fixed_matrix<unsigned long, 16, 16>;

// The distance of F under `model`: Jukes and Kimura from the shares of differing sites, GTR as
// the time t that maximises the likelihood of F + F^T under exp(t R), found by `fzero`, LogDet as
// the time at which det exp(t R) equals the determinant of F + F^T with its rows scaled to 1;
// GTR and LogDet are reported as t / 100. A model outside the enumeration gives 0.0, as does
// GTR with an fzero outside it. Identical sequences give 0.0 under every model that can be
// computed for them.
//
// Throws std::runtime_error "Alignment data too divergent. Use a different correction model"
// when Jukes-Cantor (which every GTR search starts from) or LogDet is undefined for the data:
// no site with a nucleotide in both sequences, differing shares of 3/4 or more, a singular
// LogDet matrix. "Bad Ratematrix used," when exp(R) has a determinant that is not positive or
// a trace of 0, where LogDet divides by ln 1. A GTR search that does not converge (no finite
// likelihood, or no maximum within its step limit) throws std::runtime_error saying so. The
// models also throw the phylokit::error values of their numerics: Kimura's kimura_transitions
// and kimura_transversions, the likelihoods' zero_probability and zero_probability_square,
// and singular_matrix from the exponential.
double correction(const divergence_matrix& f, const rate_matrix& rates, CorrectionModel model,
                  ExpMType exp_type, FZero fzero);
// The same for the A, C, G, T block of a table of all 16 codes; gaps and ambiguity codes are
// ignored.
double correction(const code_pair_counts& counts, const rate_matrix& rates, CorrectionModel model,
                  ExpMType exp_type, FZero fzero);

namespace detail {

// The four models on S = F + F^T. GTR and LogDet return t itself, not t / 100.
double correctionJukes(const divergence_matrix& s);
double correctionKimura(const divergence_matrix& s);
double correctionGTR(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type,
                     FZero fzero);
double correctionLogDet(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type);

// The log-likelihood of S at time t, sum S[i][j] ln P[i][j] with P = exp(t R) (pairs that were
// never seen add nothing), and its first two derivatives in t. The first throws
// error::zero_probability when an element of P is exactly 0, the second
// error::zero_probability_square when its square is.
double logLike(const divergence_matrix& s, const rate_matrix& rates, double t, ExpMType exp_type);
double logLikeDeriv1(const divergence_matrix& s, const rate_matrix& rates, double t,
                     ExpMType exp_type);
double logLikeDeriv2(const divergence_matrix& s, const rate_matrix& rates, double t,
                     ExpMType exp_type);

// The four searches for the time of maximum likelihood, each starting from 100 times the
// Jukes-Cantor distance of S and returning 0.0 when that is 0 (identical sequences). None takes
// t to 0 or below, and each gives up with std::runtime_error after a fixed number of steps or
// when the likelihood (or its derivative) is not a number.
double fZeroDerivation(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type);
double fZeroNewtonMethod(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type);
double fZeroRobust(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type);
double fZeroParabolic(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type);

} // namespace detail
} // namespace phylokit
