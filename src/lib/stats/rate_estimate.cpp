/*
 * Estimates the substitution rates between the four bases from all the sequence pairs of an
 * alignment at once. The base counts at each site give the pooled pair counts, whose
 * row-normalized form is treated as a matrix of change probabilities, and its logarithm gives the
 * rates. That logarithm is taken through a symmetric matrix with the same eigenvalues, so a small
 * Jacobi solver is enough. Input that gives no usable logarithm or rates ends in a
 * std::runtime_error that states the reason.
 */
#include "rate_estimate.hpp"

#include "rate_scale.hpp"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace phylokit {

namespace {

// Indexed by base code, so the order must match codes 0 to 3.
const char* const base_names = "ACGT";

// The eigenvalues and eigenvectors (columns of `vectors`) of a symmetric 4 x 4 matrix, by the
// cyclic Jacobi method, which converges quadratically and keeps the vectors orthonormal.
void symmetric_eigen(rate_matrix a, std::array<double, 4>& values, rate_matrix& vectors)
{
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            vectors(r, c) = r == c ? 1.0 : 0.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        double all = 0.0;
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) {
                all += a(r, c) * a(r, c);
                if (r != c)
                    off += a(r, c) * a(r, c);
            }
        // Both sums hold squares, so 1e-30 means off-diagonal entries of about 1e-15 relative to
        // the whole. With <= an all-zero matrix stops here too.
        if (off <= 1e-30 * all)
            break;
        for (std::size_t p = 0; p < 3; ++p)
            for (std::size_t q = p + 1; q < 4; ++q) {
                // Already zero, and theta below would divide by it.
                if (a(p, q) == 0)
                    continue;
                // t is the tangent of the rotation angle that zeroes a(p, q), taken as the smaller
                // root of t^2 + 2 theta t - 1 = 0, so |t| <= 1. With equal diagonal entries theta
                // is 0 and |t| is 1, a turn of 45 degrees.
                const double theta = (a(q, q) - a(p, p)) / (2 * a(p, q));
                const double t =
                    std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double cosine = 1 / std::sqrt(t * t + 1);
                const double sine = t * cosine;
                for (std::size_t k = 0; k < 4; ++k) {
                    const double kp = a(k, p);
                    const double kq = a(k, q);
                    a(k, p) = cosine * kp - sine * kq;
                    a(k, q) = sine * kp + cosine * kq;
                }
                // The rows must be turned after the columns, from the values just written, to
                // complete the two-sided rotation that keeps a symmetric and its eigenvalues
                // unchanged.
                for (std::size_t k = 0; k < 4; ++k) {
                    const double pk = a(p, k);
                    const double qk = a(q, k);
                    a(p, k) = cosine * pk - sine * qk;
                    a(q, k) = sine * pk + cosine * qk;
                }
                for (std::size_t k = 0; k < 4; ++k) {
                    const double kp = vectors(k, p);
                    const double kq = vectors(k, q);
                    vectors(k, p) = cosine * kp - sine * kq;
                    vectors(k, q) = sine * kp + cosine * kq;
                }
            }
    }
    for (std::size_t i = 0; i < 4; ++i)
        values[i] = a(i, i);
}

[[noreturn]] void cannot_estimate(const std::string& reason)
{
    throw std::runtime_error(reason);
}

} // namespace

// Works from the counts per site, so the cost grows with the sites and the differences, not with
// the pairs of sequences. Each pair is counted in both orders, which makes the result symmetric: a
// site with 3 A and 2 G adds 6 to (A, A), 2 to (G, G) and 6 to both (A, G) and (G, A), in all 5 *
// 4 = 20.
divergence_matrix pooled_pair_counts(const AlignCode& code)
{
    const unsigned long n = code.get_num_sequences();
    const unsigned long sites = code.get_num_sites();
    divergence_matrix pooled;
    if (n < 2)
        return pooled;
    // Base counts per site: every sequence holds the reference's code but where it differs.
    constexpr std::size_t classes = 5; // A, C, G, T, anything else
    const auto fold = [](AlignCode::code_type c) -> std::size_t { return c < 4 ? c : 4; };
    std::vector<std::array<unsigned long, classes>> counts(sites);
    {
        unsigned long p = 0;
        for (auto it = code.begin(0); it != code.end(0); ++it, ++p)
            counts[p][fold(*it)] = n;
    }
    std::vector<std::size_t> reference(sites);
    {
        unsigned long p = 0;
        for (auto it = code.begin(0); it != code.end(0); ++it, ++p)
            reference[p] = fold(*it);
    }
    for (unsigned long k = 0; k + 1 < n; ++k)
        for (auto d = code.begin_difference(k); d != code.end_difference(k); ++d) {
            --counts[d->first][reference[d->first]];
            ++counts[d->first][fold(d->second)];
        }
    for (const std::array<unsigned long, classes>& site : counts)
        for (std::size_t x = 0; x < 4; ++x) {
            const double nx = static_cast<double>(site[x]);
            if (nx == 0)
                continue;
            pooled(x, x) += nx * (nx - 1);
            for (std::size_t y = 0; y < 4; ++y)
                if (y != x)
                    pooled(x, y) += nx * static_cast<double>(site[y]);
        }
    return pooled;
}

rate_matrix rates_from_pooled_counts(const divergence_matrix& pooled)
{
    std::array<double, 4> frequency{};
    for (std::size_t x = 0; x < 4; ++x) {
        for (std::size_t y = 0; y < 4; ++y)
            frequency[x] += pooled(x, y);
    }
    double total = 0.0;
    for (double f : frequency)
        total += f;
    // Tested before the single bases, so that an alignment without any pairs gets this message and
    // not one about a missing A.
    if (!(total > 0))
        cannot_estimate("no two sequences share a site with a base in both");
    for (std::size_t x = 0; x < 4; ++x)
        if (!(frequency[x] > 0))
            cannot_estimate(std::string("the alignment holds no ") + base_names[x] +
                            " that pairs with a base of another sequence");

    // Pi^-1 S is similar to the symmetric M = Pi^-1/2 S Pi^-1/2, whose eigenvectors V give
    // log(Pi^-1 S) = Pi^-1/2 V log(L) V^T Pi^1/2.
    rate_matrix m;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            m(x, y) = pooled(x, y) / std::sqrt(frequency[x] * frequency[y]);
    std::array<double, 4> values{};
    rate_matrix vectors;
    symmetric_eigen(m, values, vectors);
    std::array<double, 4> logs{};
    for (std::size_t k = 0; k < 4; ++k) {
        // A real logarithm needs positive eigenvalues.
        if (!(values[k] > 0))
            cannot_estimate("the sequences differ too much for the logarithm of their pooled "
                            "divergences");
        logs[k] = std::log(values[k]);
    }
    rate_matrix rates;
    bool any = false;
    for (std::size_t x = 0; x < 4; ++x) {
        double off_diagonal = 0.0;
        for (std::size_t y = 0; y < 4; ++y) {
            if (x == y)
                continue;
            double sum = 0.0;
            for (std::size_t k = 0; k < 4; ++k)
                sum += vectors(x, k) * logs[k] * vectors(y, k);
            // The root undoes the symmetric scaling: with frequencies 400 for x and 100 for y it
            // is 0.5 here and 2 for (y, x). Sampling noise can make an off-diagonal entry of the
            // logarithm negative, which no rate may be, hence the floor at 0.
            const double rate = std::fmax(0.0, sum * std::sqrt(frequency[y] / frequency[x]));
            rates(x, y) = rate;
            off_diagonal += rate;
        }
        // Set from the floored rates, not from the logarithm, so that each row still sums to zero.
        rates(x, x) = -off_diagonal;
        any = any || off_diagonal > 0;
    }
    if (!any)
        cannot_estimate("the alignment shows no substitutions");
    try {
        return to_distance_scale(rates);
    }
    catch (const std::runtime_error&) {
        cannot_estimate("the substitutions it shows do not link every base with the others");
    }
}

// With fewer than two sequences the pooled counts stay zero and the call throws.
rate_matrix estimate_rate_matrix(const AlignCode& code)
{
    return rates_from_pooled_counts(pooled_pair_counts(code));
}

} // namespace phylokit
