#include "rate_scale.hpp"

#include <cmath>
#include <stdexcept>

namespace phylokit {

namespace {

// Frequencies this far below 0 are rounding of a true 0; further is no distribution.
constexpr double frequency_rounding = 1e-12;

[[noreturn]] void no_stationary_distribution()
{
    throw std::runtime_error(
        "has no single stationary distribution: some bases cannot be reached from the others");
}

} // namespace

base_frequencies stationary_frequencies(const rate_matrix& rates)
{
    // pi R = 0 is R^T pi = 0; one of its equations is redundant and gives way to sum pi = 1.
    rate_matrix system;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            system(r, c) = r == 3 ? 1.0 : rates(c, r);
    rate_matrix inverted;
    try {
        inverted = inverse(system);
    }
    catch (error) {
        no_stationary_distribution();
    }
    base_frequencies pi{};
    for (std::size_t i = 0; i < 4; ++i) {
        pi[i] = inverted(i, 3);
        if (!std::isfinite(pi[i]) || pi[i] < -frequency_rounding)
            no_stationary_distribution();
        pi[i] = std::fmax(pi[i], 0.0);
    }
    // A solution that does not solve the system means the inverse was too ill-conditioned.
    for (std::size_t c = 0; c < 4; ++c) {
        double flow = 0.0;
        double scale = 0.0;
        for (std::size_t r = 0; r < 4; ++r) {
            flow += pi[r] * rates(r, c);
            scale += std::fabs(pi[r] * rates(r, c));
        }
        if (std::fabs(flow) > 1e-9 * scale)
            no_stationary_distribution();
    }
    return pi;
}

double mean_rate(const rate_matrix& rates)
{
    const base_frequencies pi = stationary_frequencies(rates);
    double rate = 0.0;
    for (std::size_t i = 0; i < 4; ++i)
        rate -= pi[i] * rates(i, i);
    return rate;
}

rate_matrix to_distance_scale(const rate_matrix& rates)
{
    const double rate = mean_rate(rates);
    if (!(rate > 0))
        throw std::runtime_error("has no substitutions at its stationary base frequencies");
    constexpr double distance_rate = 1.0 / 100;
    rate_matrix scaled;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            scaled(r, c) = rates(r, c) * (distance_rate / rate);
    return scaled;
}

} // namespace phylokit
