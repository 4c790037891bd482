#include "correction.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace phylokit {

namespace {

constexpr std::size_t A = 0, C = 1, G = 2, T = 3;

// GTR and LogDet measure time in hundredths of the reported distance.
constexpr double time_scale = 100.0;

// The step searches (Derivation, Robust) take steps of 1 on the scale of 100 times the
// distance, so this allows maxima far beyond any distance the data can show; Newton converges
// in a handful of steps when it converges at all.
constexpr unsigned max_search_steps = 100000;
constexpr unsigned max_newton_steps = 100;

const char* const too_divergent = "Alignment data too divergent. Use a different correction model";
const char* const bad_rates = "Bad Ratematrix used,";

[[noreturn]] void not_converged(const char* search)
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

// The Jukes-Cantor distance on the scale of GTR's time: where every search starts.
double start_time(const divergence_matrix& s)
{
    return time_scale * detail::correctionJukes(s);
}

double sum(const divergence_matrix& s)
{
    double n = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            n += s(i, j);
    return n;
}

} // namespace

rate_matrix jukes_cantor_rates()
{
    rate_matrix rates;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            rates(r, c) = r == c ? -1.0 / 100 : 1.0 / 300;
    return rates;
}

// Jukes and Cantor (1969): with every substitution equally likely, a share p of differing
// sites gives d = -3/4 ln(1 - 4p/3) substitutions per site.
double detail::correctionJukes(const divergence_matrix& s)
{
    const double n = sum(s);
    double d = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        d += s(i, i);
    const double f = (n - d) * 4 / (n * -3) + 1;
    // f is 1 - 4p/3 for the share p of differing sites: at p >= 3/4 the logarithm is undefined,
    // and with no counted site at all p is 0 / 0.
    if (!(f > 0))
        throw std::runtime_error(too_divergent);
    return -0.75 * std::log(f);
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
    // det exp(R) is e^trace(R): a trace of 0 would divide by ln 1 = 0, and a determinant that
    // is not positive has no logarithm.
    if (!(d2 > 0) || std::log(d2) == 0)
        throw std::runtime_error(bad_rates);
    if (!(d1 > 0))
        throw std::runtime_error(too_divergent);
    return std::log(d1) / std::log(d2);
}

double detail::logLike(const divergence_matrix& s, const rate_matrix& rates, double t,
                       ExpMType exp_type)
{
    const rate_matrix p = phylokit::exp(rates, t, exp_type);
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            // 0 ln 0 would be NaN; a pair never seen has no say in the likelihood.
            if (s(i, j) != 0)
                sum += s(i, j) * std::log(p(i, j));
    return sum;
}

double detail::logLikeDeriv1(const divergence_matrix& s, const rate_matrix& rates, double t,
                             ExpMType exp_type)
{
    const rate_matrix p = phylokit::exp(rates, t, exp_type);
    const rate_matrix pr = p * rates;
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            if (p(i, j) == 0)
                throw error::zero_probability;
            sum += s(i, j) * pr(i, j) / p(i, j);
        }
    return sum;
}

double detail::logLikeDeriv2(const divergence_matrix& s, const rate_matrix& rates, double t,
                             ExpMType exp_type)
{
    const rate_matrix p = phylokit::exp(rates, t, exp_type);
    const rate_matrix pr = p * rates;
    const rate_matrix prr = pr * rates;
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            const double square = p(i, j) * p(i, j);
            if (square == 0)
                throw error::zero_probability_square;
            sum += s(i, j) * (p(i, j) * prr(i, j) - pr(i, j) * pr(i, j)) / square;
        }
    return sum;
}

double detail::fZeroDerivation(const divergence_matrix& s, const rate_matrix& rates,
                               ExpMType exp_type)
{
    const double jukes_time = start_time(s);
    if (jukes_time == 0)
        return 0.0;
    const double start = std::floor(jukes_time);
    step_limit steps("derivation search", max_search_steps);
    const auto slope = [&](double t) {
        steps.take();
        const double d1 = logLikeDeriv1(s, rates, t, exp_type);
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

double detail::fZeroNewtonMethod(const divergence_matrix& s, const rate_matrix& rates,
                                 ExpMType exp_type)
{
    double t = start_time(s);
    if (t == 0)
        return 0.0;
    double previous = 0.0;
    double before_previous = 0.0;
    for (unsigned step = 0; step < max_newton_steps; ++step) {
        const double shift =
            logLikeDeriv1(s, rates, t, exp_type) / logLikeDeriv2(s, rates, t, exp_type);
        if (!std::isfinite(shift))
            not_converged("Newton iteration");
        // A step to 0 or beyond goes half the way to 0 instead.
        t = t - shift > 0 ? t - shift : t / 2;
        // The first test is signed, so any fall below the value of two steps ago ends it.
        if (t - before_previous < 1e-6 || std::fabs(shift) <= 0.0001)
            return t;
        before_previous = previous;
        previous = t;
    }
    not_converged("Newton iteration");
}

double detail::fZeroRobust(const divergence_matrix& s, const rate_matrix& rates, ExpMType exp_type)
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
    step_limit steps("robust search", max_search_steps);
    for (;;) {
        for (;;) {
            t += step;
            steps.take();
            const double l = logLike(s, rates, t, exp_type);
            if (std::isnan(l))
                not_converged("robust search");
            if (!(l > best))
                break;
            best = l;
        }
        t -= step;
        step *= 0.5;
        if (step <= 0.0001)
            return t;
    }
}

// Brent's method (Numerical Recipes, 2nd ed., section 10.2, routine brent) minimising the
// negative log-likelihood. The bracket [0, 200] is widened to [0, 2 start] when the start lies
// beyond 200, so that the search always starts inside it.
double detail::fZeroParabolic(const divergence_matrix& s, const rate_matrix& rates,
                              ExpMType exp_type)
{
    const double start = start_time(s);
    if (start == 0)
        return 0.0;
    constexpr int max_iterations = 100;
    constexpr double golden = 0.381966;
    constexpr double tolerance = 0.0001;
    constexpr double tiny = 1e-12;
    const auto f = [&](double t) {
        if (t <= 0)
            return std::numeric_limits<double>::infinity();
        const double l = logLike(s, rates, t, exp_type);
        if (std::isnan(l))
            not_converged("parabolic search");
        return -l;
    };

    double a = 0.0;
    double b = std::max(200.0, 2 * start);
    double x = start;
    double w = start;
    double v = start;
    double fx = f(x);
    double fw = fx;
    double fv = fx;
    double d = 0.0;
    double e = 0.0;
    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        const double middle = 0.5 * (a + b);
        const double tol1 = tolerance * std::fabs(x) + tiny;
        const double tol2 = 2 * tol1;
        if (std::fabs(x - middle) <= tol2 - 0.5 * (b - a))
            return x;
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

double detail::correctionGTR(const divergence_matrix& s, const rate_matrix& rates,
                             ExpMType exp_type, FZero fzero)
{
    switch (fzero) {
    case FZero::Derivation:
        return fZeroDerivation(s, rates, exp_type);
    case FZero::Newton:
        return fZeroNewtonMethod(s, rates, exp_type);
    case FZero::Robust:
        return fZeroRobust(s, rates, exp_type);
    case FZero::Parabolic:
        return fZeroParabolic(s, rates, exp_type);
    }
    return 0.0;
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
        distance = detail::correctionGTR(s, rates, exp_type, fzero) / time_scale;
        break;
    case CorrectionModel::LogDet:
        distance = detail::correctionLogDet(s, rates, exp_type) / time_scale;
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
