#pragma once

#include "correction.hpp"
#include "fixed_matrix.hpp"
#include "fixed_matrix_math.hpp"
#include "model_error.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The distance of two aligned sequences as the time of maximum likelihood under a rate matrix,
// for any number of states: the 4 bases of the nucleotide models and the 12 sequence-structure
// states share this code, instantiated for each size. S is the symmetrised table of state pairs
// (S[x][y] sites where one sequence has x and the other y, plus the transpose), R the rate
// matrix on the scale where time is counted in hundredths of a substitution per site, and
// P(t) = exp(t R) the substitution probabilities after time t. P(t) comes from phylokit::exp for
// either size: by default the diagonal Pade approximant of degree 6 with scaling and squaring
// (Moler and Van Loan 2003; Higham 2005, SIAM J. Matrix Anal. Appl. 26:1179, bounds its backward
// error for each degree and scaling), whose cost grows with the cube of the size, so that a
// 12-state likelihood costs about 27 times a 4-state one. The searches use no eigenvectors, so
// they take any rate matrix, reversible or not.
namespace phylokit {
namespace detail {

// Time is measured in hundredths of the reported distance.
constexpr double time_scale = 100.0;

// The step searches (Derivation, Robust) take steps of 1 on the scale of 100 times the
// distance, so this allows maxima far beyond any distance the data can show; Newton converges
// in a handful of steps when it converges at all.
constexpr unsigned max_search_steps = 100000;
constexpr unsigned max_newton_steps = 100;
// Newton's point is a maximum when the step it would take from there, D1 / D2, is at most this
// share of the time (of 1 below a time of 1).
constexpr double newton_tolerance = 1e-4;
// ... and where the likelihood's curvature, times the square of the time, is at least this share
// of the number of sites.
constexpr double newton_curvature = 1e-8;
// Where the parabolic search scans for a maximum when its bracket holds none: times from 0.001
// (a distance of 1e-5) to about 1e5 (a distance of 1000, beyond any that data can show; far
// beyond it, the matrix exponential drifts by more than the likelihood can tell).
constexpr double grid_first = 0.001;
constexpr double grid_last = 1.1e5;
// A maximum is one where the likelihood this share of the time away on either side is lower
// by more than this share of its logarithm, which is far above rounding.
constexpr double minimum_probe = 1e-2;
constexpr double flat_likelihood = 1e-9;

inline const char* const too_divergent_message =
    "Alignment data too divergent. Use a different correction model";
inline const char* const zero_likelihood_message =
    "GTR distance: the rate matrix gives these sequences a likelihood of 0 at every time";

[[noreturn]] inline void not_converged(const char* search)
{
    throw std::runtime_error(std::string("GTR distance: the ") + search + " did not converge");
}

// Counts the evaluations of one search and gives up when there are too many.
class step_limit {
  public:
    step_limit(const char* search, unsigned limit) : search_(search), left_(limit) {}
    void take()
    {
        if (left_ == 0)
            not_converged(search_);
        --left_;
    }

  private:
    const char* search_;
    unsigned left_;
};

template <std::size_t N> double sum(const fixed_matrix<double, N, N>& s)
{
    double n = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            n += s(i, j);
    return n;
}

// Jukes and Cantor (1969), for N states: with every substitution equally likely, a share p of
// differing sites gives d = -(N - 1)/N ln(1 - N p / (N - 1)) substitutions per site (3/4 and
// 4/3 for the bases, 11/12 and 12/11 for 12 states). Throws std::runtime_error
// too_divergent_message when the logarithm is undefined (p >= (N - 1)/N) or no site is counted.
template <std::size_t N> double jukes_cantor_distance(const fixed_matrix<double, N, N>& s)
{
    constexpr double states = static_cast<double>(N);
    constexpr double others = static_cast<double>(N - 1);
    const double n = sum(s);
    double d = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        d += s(i, i);
    const double f = (n - d) * states / (n * -others) + 1;
    // f is 1 - N p / (N - 1) for the share p of differing sites: at p >= (N - 1) / N the
    // logarithm is undefined, and with no counted site at all p is 0 / 0.
    if (!(f > 0))
        throw std::runtime_error(too_divergent_message);
    return -(others / states) * std::log(f);
}

// The log-likelihood of S at time t, sum S[i][j] ln P[i][j] (pairs never seen add nothing).
template <std::size_t N>
double log_likelihood(const fixed_matrix<double, N, N>& s, const fixed_matrix<double, N, N>& rates,
                      double t, ExpMType exp_type)
{
    const fixed_matrix<double, N, N> p = phylokit::exp(rates, t, exp_type);
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j)
            // 0 ln 0 would be NaN; a pair never seen has no say in the likelihood.
            if (s(i, j) != 0)
                sum += s(i, j) * std::log(p(i, j));
    return sum;
}

// Its first derivative in t, sum S[i][j] (P R)[i][j] / P[i][j]; throws error::zero_probability
// when an element of P is exactly 0.
template <std::size_t N>
double log_likelihood_d1(const fixed_matrix<double, N, N>& s,
                         const fixed_matrix<double, N, N>& rates, double t, ExpMType exp_type)
{
    using matrix = fixed_matrix<double, N, N>;
    const matrix p = phylokit::exp(rates, t, exp_type);
    const matrix pr = p * rates;
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) {
            if (p(i, j) == 0)
                throw error::zero_probability;
            sum += s(i, j) * pr(i, j) / p(i, j);
        }
    return sum;
}

// Its second derivative; throws error::zero_probability_square when the square of an element of
// P is exactly 0.
template <std::size_t N>
double log_likelihood_d2(const fixed_matrix<double, N, N>& s,
                         const fixed_matrix<double, N, N>& rates, double t, ExpMType exp_type)
{
    using matrix = fixed_matrix<double, N, N>;
    const matrix p = phylokit::exp(rates, t, exp_type);
    const matrix pr = p * rates;
    const matrix prr = pr * rates;
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) {
            const double square = p(i, j) * p(i, j);
            if (square == 0)
                throw error::zero_probability_square;
            sum += s(i, j) * (p(i, j) * prr(i, j) - pr(i, j) * pr(i, j)) / square;
        }
    return sum;
}

// The Jukes-Cantor distance on the scale of the time: where every search starts.
template <std::size_t N> double start_time(const fixed_matrix<double, N, N>& s)
{
    return time_scale * jukes_cantor_distance(s);
}

// The iteration t -= D1(t) / D2(t) from `start`, stopped as the classic method stops it: when
// the value falls below the one two steps before (a signed test) or the step is at most 0.0001.
// Steps are bounded: one that would reach 0 or beyond goes half the way to 0 instead. Either
// stop may come far from the maximum (a fall can mean overshooting, and a flat D1 gives small
// steps anywhere), so the point is kept only where it is one: D1 near 0 against the curvature
// and D2 negative. Empty when it is not, or when a step is no number.
template <std::size_t N>
std::optional<double> newton_iteration(const fixed_matrix<double, N, N>& s,
                                       const fixed_matrix<double, N, N>& rates, ExpMType exp_type,
                                       double start)
{
    double t = start;
    double previous = 0.0;
    double before_previous = 0.0;
    for (unsigned step = 0; step < max_newton_steps; ++step) {
        const double shift =
            log_likelihood_d1(s, rates, t, exp_type) / log_likelihood_d2(s, rates, t, exp_type);
        if (!std::isfinite(shift))
            return std::nullopt;
        t = t - shift > 0 ? t - shift : t / 2;
        if (t - before_previous < 1e-6 || std::fabs(shift) <= 0.0001) {
            const double d1 = log_likelihood_d1(s, rates, t, exp_type);
            const double d2 = log_likelihood_d2(s, rates, t, exp_type);
            // Where the likelihood has flattened out (rates that have long reached their
            // equilibrium), D1 and D2 are rounding noise: a maximum needs a curvature that is no
            // noise on the scale of the data.
            const double curvature = -d2 * std::max(1.0, t * t);
            if (curvature > newton_curvature * sum(s) &&
                std::fabs(d1 / d2) <= newton_tolerance * std::max(1.0, t))
                return t;
            return std::nullopt;
        }
        before_previous = previous;
        previous = t;
    }
    return std::nullopt;
}

// Brent's method (Numerical Recipes, 2nd ed., section 10.2, routine brent) minimising `f` over
// [a, b] from x, where f(x) = fx. Returns the best point; its value goes to fx.
template <class Function> double brent(const Function& f, double a, double b, double x, double& fx)
{
    constexpr int max_iterations = 100;
    constexpr double golden = 0.381966;
    constexpr double tolerance = 0.0001;
    constexpr double tiny = 1e-12;
    double w = x;
    double v = x;
    double fw = fx;
    double fv = fx;
    double d = 0.0;
    double e = 0.0;
    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        const double middle = 0.5 * (a + b);
        const double tol1 = tolerance * std::fabs(x) + tiny;
        const double tol2 = 2 * tol1;
        if (std::fabs(x - middle) <= tol2 - 0.5 * (b - a))
            break;
        bool golden_step = true;
        if (std::fabs(e) > tol1) {
            // A parabola through x, w and v.
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0)
                p = -p;
            q = std::fabs(q);
            const double older = e;
            e = d;
            if (!(std::fabs(p) >= std::fabs(0.5 * q * older) || p <= q * (a - x) ||
                  p >= q * (b - x))) {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2)
                    d = std::copysign(tol1, middle - x);
                golden_step = false;
            }
        }
        if (golden_step) {
            e = x >= middle ? a - x : b - x;
            d = golden * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + std::copysign(tol1, d);
        const double fu = f(u);
        // An equal likelihood moves the best point too.
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        }
        else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            }
            else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    return x;
}

// Whether the negative log-likelihood `f` has a true minimum at x, where f(x) = fx: higher on
// both sides by more than rounding. On a likelihood that has flattened out (rates long at their
// equilibrium) every point looks like a minimum to a local search.
template <class Function> bool is_minimum(const Function& f, double x, double fx)
{
    const double h = minimum_probe * x;
    const double noise = flat_likelihood * (std::fabs(fx) + 1);
    return f(x - h) - fx > noise && f(x + h) - fx > noise;
}

// The time of the greatest likelihood, found from `start` by Brent's method over [0, 200] (or
// [0, 2 start] for a start beyond 200). That search finds a maximum only when the bracket holds
// one, and a local one: where its point is none (the maximum lies beyond the bracket, or the
// search was caught where the likelihood is flat), the likelihood is scanned on a grid of
// times a factor of 2 apart and Brent's method runs between the neighbours of the best grid
// point. Fails as not converged when the likelihood rises to the end of the grid or is flat
// there, so that no point is a maximum (data more divergent than the rates explain at any
// time), and saying so when it is 0 at every time (rates that cannot turn a seen state into
// another). `search` names the search in the messages.
template <std::size_t N>
double maximise_likelihood(const fixed_matrix<double, N, N>& s,
                           const fixed_matrix<double, N, N>& rates, ExpMType exp_type, double start,
                           const char* search)
{
    const auto f = [&](double t) {
        if (t <= 0)
            return std::numeric_limits<double>::infinity();
        const double l = log_likelihood(s, rates, t, exp_type);
        if (std::isnan(l))
            not_converged(search);
        return -l;
    };

    double fx = f(start);
    const double x = brent(f, 0.0, std::max(200.0, 2 * start), start, fx);
    if (std::isfinite(fx) && is_minimum(f, x, fx))
        return x;

    std::vector<double> grid;
    for (double t = grid_first; t <= grid_last; t *= 2)
        grid.push_back(t);
    std::size_t best = 0;
    std::vector<double> values;
    for (double t : grid) {
        values.push_back(f(t));
        if (values.back() < values[best])
            best = values.size() - 1;
    }
    if (values[best] == std::numeric_limits<double>::infinity())
        throw std::runtime_error(zero_likelihood_message);
    const double noise = flat_likelihood * (std::fabs(values[best]) + 1);
    if (best + 1 == grid.size() || !(values.back() - values[best] > noise))
        not_converged(search);
    // Far out the matrix exponential drifts, which looks like a fall: only a point that is a
    // maximum where it lies counts.
    double fbest = values[best];
    const double found =
        brent(f, best == 0 ? 0.0 : grid[best - 1], grid[best + 1], grid[best], fbest);
    if (!is_minimum(f, found, fbest))
        not_converged(search);
    return found;
}

// The four searches for the time of maximum likelihood (see FZero), each starting from 100 times
// the Jukes-Cantor distance of S and returning 0.0 when that is 0 (identical sequences). None
// takes t to 0 or below, and each gives up with std::runtime_error after a fixed number of steps
// or when the likelihood (or its derivative) is not a number.

template <std::size_t N>
double derivation_search(const fixed_matrix<double, N, N>& s,
                         const fixed_matrix<double, N, N>& rates, ExpMType exp_type)
{
    const double jukes_time = start_time(s);
    if (jukes_time == 0)
        return 0.0;
    const double start = std::floor(jukes_time);
    step_limit steps("derivation search", max_search_steps);
    const auto slope = [&](double t) {
        steps.take();
        const double d1 = log_likelihood_d1(s, rates, t, exp_type);
        if (std::isnan(d1))
            not_converged("derivation search");
        return d1;
    };

    double step = 1.0;
    double t = start;
    if (start < 2) {
        step = 0.33;
        t = 1.0;
    }
    // Down while the likelihood falls; a step that would reach 0 is halved until it does not.
    while (slope(t) < 0) {
        while (t - step <= 0)
            step *= 0.5;
        t -= step;
    }
    // Up while it rises, halving the step at every turn.
    for (;;) {
        t += step;
        if (slope(t) > 0)
            continue;
        t -= step;
        step *= 0.5;
        if (step <= 0.0001)
            return t;
    }
}

template <std::size_t N>
double newton_search(const fixed_matrix<double, N, N>& s, const fixed_matrix<double, N, N>& rates,
                     ExpMType exp_type)
{
    const double start = start_time(s);
    if (start == 0)
        return 0.0;
    if (const std::optional<double> t = newton_iteration(s, rates, exp_type, start))
        return *t;
    // Newton stopped where the likelihood has no maximum, or found no number: the bracketing
    // search finds the maximum it missed.
    return maximise_likelihood(s, rates, exp_type, start, "Newton iteration");
}

template <std::size_t N>
double robust_search(const fixed_matrix<double, N, N>& s, const fixed_matrix<double, N, N>& rates,
                     ExpMType exp_type)
{
    const double jukes_time = start_time(s);
    if (jukes_time == 0)
        return 0.0;
    // The likelihood at the start itself is never computed, so the first trial, at the start
    // plus 1, always becomes the best point: the result is never below it. That bias on small
    // distances is this search's documented design.
    double t = std::floor(jukes_time);
    double step = 1.0;
    double best = -999999999.0;
    bool improved = false;
    step_limit steps("robust search", max_search_steps);
    for (;;) {
        for (;;) {
            t += step;
            steps.take();
            const double l = log_likelihood(s, rates, t, exp_type);
            if (std::isnan(l))
                not_converged("robust search");
            if (!(l > best))
                break;
            best = l;
            improved = true;
        }
        t -= step;
        step *= 0.5;
        if (step <= 0.0001)
            break;
    }
    if (!improved &&
        log_likelihood(s, rates, t, exp_type) == -std::numeric_limits<double>::infinity())
        throw std::runtime_error(zero_likelihood_message);
    return t;
}

template <std::size_t N>
double parabolic_search(const fixed_matrix<double, N, N>& s,
                        const fixed_matrix<double, N, N>& rates, ExpMType exp_type)
{
    const double start = start_time(s);
    if (start == 0)
        return 0.0;
    return maximise_likelihood(s, rates, exp_type, start, "parabolic search");
}

// Newton's steps from `t`, a point near the maximum that a search found, until a step is below
// 1e-10 of the time: the classic stopping rules of newton_iteration accept a point within 1e-4
// of the time, and this takes it to the maximum to rounding. Each step is bounded to half the
// time; where the likelihood is not concave (D2 not negative) or a derivative is no number,
// the point stays where it is.
template <std::size_t N>
double refined_maximum(const fixed_matrix<double, N, N>& s, const fixed_matrix<double, N, N>& rates,
                       ExpMType exp_type, double t)
{
    constexpr int max_steps = 50;
    double refined = t;
    for (int step = 0; step < max_steps && refined > 0; ++step) {
        const double d2 = log_likelihood_d2(s, rates, refined, exp_type);
        if (!(d2 < 0))
            return t;
        const double shift = std::clamp(log_likelihood_d1(s, rates, refined, exp_type) / d2,
                                        -refined / 2, refined / 2);
        if (!std::isfinite(shift))
            return t;
        refined -= shift;
        if (std::fabs(shift) <= 1e-10 * refined)
            return refined;
    }
    return t;
}

// The time of maximum likelihood as `fzero` searches for it; 0.0 for an fzero outside FZero.
template <std::size_t N>
double maximum_likelihood_time(const fixed_matrix<double, N, N>& s,
                               const fixed_matrix<double, N, N>& rates, ExpMType exp_type,
                               FZero fzero)
{
    switch (fzero) {
    case FZero::Derivation:
        return derivation_search(s, rates, exp_type);
    case FZero::Newton:
        return newton_search(s, rates, exp_type);
    case FZero::Robust:
        return robust_search(s, rates, exp_type);
    case FZero::Parabolic:
        return parabolic_search(s, rates, exp_type);
    }
    return 0.0;
}

} // namespace detail
} // namespace phylokit
