/*
 * Finds the stationary distribution of a rate matrix, derives its mean rate and rescales the
 * matrix so that this rate is 1/100. Scaling calls mean_rate_of, which calls stationary, so a
 * matrix without a single stationary distribution is refused whichever function is entered. The
 * public overloads only pick the size for the shared templates.
 */
#include "rate_scale.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace phylokit {

namespace {

// Frequencies this far below 0 are rounding of a true 0; further is no distribution.
constexpr double frequency_rounding = 1e-12;

// What the states of an N x N matrix are called in messages.
template <std::size_t N> struct state_words;
template <> struct state_words<4> {
    static constexpr const char* plural = "bases";
    static constexpr const char* singular = "base";
};
template <> struct state_words<12> {
    static constexpr const char* plural = "states";
    static constexpr const char* singular = "state";
};

template <std::size_t N> [[noreturn]] void no_stationary_distribution()
{
    throw std::runtime_error(std::string("has no single stationary distribution: some ") +
                             state_words<N>::plural + " cannot be reached from the others");
}

template <std::size_t N> std::array<double, N> stationary(const fixed_matrix<double, N, N>& rates)
{
    using matrix = fixed_matrix<double, N, N>;
    // pi R = 0 is R^T pi = 0; one of its equations is redundant and gives way to sum pi = 1.
    matrix system;
    // The last row of ones stands for sum pi = 1, which makes the right-hand side zero except for
    // a final 1. The solution is therefore the last column of the inverse, read below.
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = 0; c < N; ++c)
            system(r, c) = r == N - 1 ? 1.0 : rates(c, r);
    matrix inverted;
    try {
        inverted = inverse(system);
    }
    catch (error) {
        // Two groups of states with no rates between them leave more than one solution, which
        // makes the system singular.
        no_stationary_distribution<N>();
    }
    std::array<double, N> pi{};
    for (std::size_t i = 0; i < N; ++i) {
        pi[i] = inverted(i, N - 1);
        if (!std::isfinite(pi[i]) || pi[i] < -frequency_rounding)
            no_stationary_distribution<N>();
        // Tiny negatives within frequency_rounding, such as -1e-13, become 0 so that callers get
        // no negative frequency.
        pi[i] = std::fmax(pi[i], 0.0);
    }
    // A solution that does not solve the system means the inverse was too ill-conditioned.
    for (std::size_t c = 0; c < N; ++c) {
        double flow = 0.0;
        double scale = 0.0;
        for (std::size_t r = 0; r < N; ++r) {
            flow += pi[r] * rates(r, c);
            scale += std::fabs(pi[r] * rates(r, c));
        }
        // The terms of each column should cancel; measuring the rest against their absolute sum
        // makes the test independent of the matrix's scale.
        if (std::fabs(flow) > 1e-9 * scale)
            no_stationary_distribution<N>();
    }
    return pi;
}

template <std::size_t N> double mean_rate_of(const fixed_matrix<double, N, N>& rates)
{
    const std::array<double, N> pi = stationary(rates);
    double rate = 0.0;
    for (std::size_t i = 0; i < N; ++i)
        rate -= pi[i] * rates(i, i);
    return rate;
}

template <std::size_t N>
fixed_matrix<double, N, N> scaled_to_distance(const fixed_matrix<double, N, N>& rates)
{
    const double rate = mean_rate_of(rates);
    // The negated form also catches NaN. If C, G and T lead only to A and A is never left, pi is
    // (1, 0, 0, 0) and the rate is 0.
    if (!(rate > 0))
        throw std::runtime_error(std::string("has no substitutions at its stationary ") +
                                 state_words<N>::singular + " frequencies");
    // A matrix with mean rate 1 is multiplied by 0.01, so a diagonal of -1 becomes -0.01; one
    // common factor leaves the stationary frequencies unchanged.
    constexpr double distance_rate = 1.0 / 100;
    fixed_matrix<double, N, N> scaled;
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = 0; c < N; ++c)
            scaled(r, c) = rates(r, c) * (distance_rate / rate);
    return scaled;
}

} // namespace

base_frequencies stationary_frequencies(const rate_matrix& rates)
{
    return stationary(rates);
}

state_frequencies stationary_frequencies(const state_rate_matrix& rates)
{
    return stationary(rates);
}

double mean_rate(const rate_matrix& rates)
{
    return mean_rate_of(rates);
}

double mean_rate(const state_rate_matrix& rates)
{
    return mean_rate_of(rates);
}

rate_matrix to_distance_scale(const rate_matrix& rates)
{
    return scaled_to_distance(rates);
}

state_rate_matrix to_distance_scale(const state_rate_matrix& rates)
{
    return scaled_to_distance(rates);
}

} // namespace phylokit
