#include "correction.hpp"

#include "likelihood_time.hpp"

#include <cmath>
#include <stdexcept>

namespace phylokit {

namespace {

constexpr std::size_t A = 0, C = 1, G = 2, T = 3;

const char* const bad_rates = "Bad Ratematrix used,";

} // namespace

rate_matrix jukes_cantor_rates()
{
    rate_matrix rates;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            rates(r, c) = r == c ? -1.0 / 100 : 1.0 / 300;
    return rates;
}

double detail::correctionJukes(const divergence_matrix& s)
{
    return jukes_cantor_distance(s);
}

// Kimura (1980), the two-parameter model: with shares P of transitions and Q of transversions,
// d = 1/2 ln(1 / (1 - 2P - Q)) + 1/4 ln(1 / (1 - 2Q)) substitutions per site.
double detail::correctionKimura(const divergence_matrix& s)
{
    const double n = sum(s);
    const double p = (s(A, G) + s(G, A) + s(C, T) + s(T, C)) / n;
    const double q =
        (s(A, C) + s(C, A) + s(A, T) + s(T, A) + s(C, G) + s(G, C) + s(G, T) + s(T, G)) / n;
    // The denominators are tested themselves: a zero one would make its inverse +inf, which
    // passes a test of the inverse, and no counted site makes both 0 / 0.
    const double transitions = 1 - 2 * p - q;
    if (!(transitions > 0))
        throw error::kimura_transitions;
    const double transversions = 1 - 2 * q;
    if (!(transversions > 0))
        throw error::kimura_transversions;
    return 0.5 * std::log(1 / transitions) + 0.25 * std::log(1 / transversions);
}

// The determinant form of Barry and Hartigan (1987): the divergence matrix with each row divided
// by its sum is the matrix of substitution probabilities from one sequence to the other, and
// they estimate the distance as -1/4 ln of its determinant. Here ln det is divided by
// ln det exp(R), which is trace(R), instead: the time t at which exp(t R) has the observed
// determinant. For the Jukes-Cantor rates (trace -4/100, and t reported as t / 100) that is
// Barry and Hartigan's -1/4 ln det exactly. S is symmetric, so its row sums are its column
// sums and the determinant is also that of the paralinear (LogDet) distance of Lake (1994) and
// Lockhart, Steel, Hendy and Penny (1994), det S / sqrt(det D_row det D_column), taken of the
// pooled counts F + F^T rather than of F itself.
double detail::correctionLogDet(const divergence_matrix& s, const rate_matrix& rates,
                                ExpMType exp_type)
{
    divergence_matrix s2 = s + phylokit::transp(s);
    const rate_matrix e = phylokit::exp(rates, 1.0, exp_type);
    normalize_log_det(s2);
    const double d1 = det(s2);
    const double d2 = det(e);
    // det exp(R) is e^trace(R), and a rate matrix's trace is negative: a trace of 0 would divide
    // by ln 1 = 0, a positive one turn every time negative, and a determinant that is not
    // positive has no logarithm.
    if (!(d2 > 0) || !(std::log(d2) < 0))
        throw std::runtime_error(bad_rates);
    if (!(d1 > 0))
        throw std::runtime_error(too_divergent_message);
    const double time = std::log(d1) / std::log(d2);
    // A row-normalised count matrix has a determinant of at most 1, so only rounding can make
    // the time negative; no time lies before the two sequences were one.
    if (time < 0)
        throw std::runtime_error("LogDet distance: the data give a negative time");
    return time;
}

double detail::logLike(const divergence_matrix& s, const rate_matrix& rates, double t,
                       ExpMType exp_type)
{
    return log_likelihood(s, rates, t, exp_type);
}

double detail::logLikeDeriv1(const divergence_matrix& s, const rate_matrix& rates, double t,
                             ExpMType exp_type)
{
    return log_likelihood_d1(s, rates, t, exp_type);
}

double detail::logLikeDeriv2(const divergence_matrix& s, const rate_matrix& rates, double t,
                             ExpMType exp_type)
{
    return log_likelihood_d2(s, rates, t, exp_type);
}

double detail::fZeroDerivation(const divergence_matrix& s, const rate_matrix& rates,
                               ExpMType exp_type)
{
    return derivation_search(s, rates, exp_type);
}

double detail::fZeroNewtonMethod(const divergence_matrix& s, const rate_matrix& rates,
                                 ExpMType exp_type)
{
    return newton_search(s, rates, exp_type);
}

double detail::fZeroRobust(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type)
{
    return robust_search(s, rates, exp_type);
}

double detail::fZeroParabolic(const divergence_matrix& s, const rate_matrix& rates,
                              ExpMType exp_type)
{
    return parabolic_search(s, rates, exp_type);
}

double detail::correctionGTR(const divergence_matrix& s, const rate_matrix& rates,
                             ExpMType exp_type, FZero fzero)
{
    return maximum_likelihood_time(s, rates, exp_type, fzero);
}

double correction(const divergence_matrix& f, const rate_matrix& rates, CorrectionModel model,
                  ExpMType exp_type, FZero fzero)
{
    const divergence_matrix s = f + phylokit::transp(f);
    double distance = 0.0;
    switch (model) {
    case CorrectionModel::Jukes:
        distance = detail::correctionJukes(s);
        break;
    case CorrectionModel::Kimura:
        distance = detail::correctionKimura(s);
        break;
    case CorrectionModel::GTR:
        distance = detail::correctionGTR(s, rates, exp_type, fzero) / detail::time_scale;
        break;
    case CorrectionModel::LogDet:
        distance = detail::correctionLogDet(s, rates, exp_type) / detail::time_scale;
        break;
    }
    // Identical sequences come out as -0.0 (-0.75 ln 1, 0 / ln d2); adding 0.0 makes that 0.0,
    // which prints without a sign.
    return distance + 0.0;
}

double correction(const code_pair_counts& counts, const rate_matrix& rates, CorrectionModel model,
                  ExpMType exp_type, FZero fzero)
{
    return correction(detail::copy_sub44(counts), rates, model, exp_type, fzero);
}

} // namespace phylokit
