#pragma once

#include "fixed_matrix.hpp"
#include "model_error.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

// Numerics of the small square matrices behind the substitution models: norms, the matrix
// exponential by Taylor series and by Pade approximation, inverse and determinant. Everything
// works in fixed storage; nothing allocates.
namespace phylokit {

// The two ways of computing exp(t A).
enum class ExpMType { Pade = 0, Taylor = 1 };

namespace detail {

// The smallness threshold of det, pivot and normalize_log_det.
constexpr double eps = std::numeric_limits<double>::epsilon();

template <std::size_t N> void swap_rows(fixed_matrix<double, N, N>& m, std::size_t a, std::size_t b)
{
    for (std::size_t c = 0; c < N; ++c)
        std::swap(m(a, c), m(b, c));
}

// For det: puts into row k the first row below it whose element in column k exceeds eps,
// negating `sign` for the exchange. Sets `singular` when there is none.
template <std::size_t N>
void pivot(fixed_matrix<double, N, N>& a, std::size_t k, double& sign, bool& singular)
{
    for (std::size_t i = k + 1; i < N; ++i) {
        if (std::fabs(a(i, k)) > eps) {
            swap_rows(a, i, k);
            sign = -sign;
            return;
        }
    }
    singular = true;
}

// The 4 x 4 double matrix of the first four rows and columns of a 16 x 16 count table.
inline fixed_matrix<double, 4, 4> copy_sub44(const fixed_matrix<unsigned long, 16, 16>& n)
{
    fixed_matrix<double, 4, 4> m;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            m(r, c) = static_cast<double>(n(r, c));
    return m;
}

} // namespace detail

// The Frobenius norm: the square root of the sum of squares of all elements.
template <std::size_t N> double norm(const fixed_matrix<double, N, N>& a)
{
    double sum = 0.0;
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = 0; c < N; ++c)
            sum += a(r, c) * a(r, c);
    return std::sqrt(sum);
}

// The smallest absolute element over the sum of all absolute elements; NaN for the zero
// matrix (0/0).
template <std::size_t N> double taylor_threshold(const fixed_matrix<double, N, N>& a)
{
    double smallest = std::fabs(a(0, 0));
    double sum = 0.0;
    for (std::size_t r = 0; r < N; ++r)
        for (std::size_t c = 0; c < N; ++c) {
            const double v = std::fabs(a(r, c));
            smallest = v < smallest ? v : smallest;
            sum += v;
        }
    return smallest / sum;
}

// Gauss-Jordan elimination with full pivoting. The largest remaining element is the pivot;
// among equal ones the last in row-major order. Throws error::singular_matrix when a pivot is
// 0, or when no element qualifies at all (every candidate is NaN).
template <std::size_t N> fixed_matrix<double, N, N> inverse(const fixed_matrix<double, N, N>& m)
{
    fixed_matrix<double, N, N> a = m;
    fixed_matrix<double, N, N> b = fixed_matrix<double, N, N>::identity();
    bool used[N] = {};
    for (std::size_t pass = 0; pass < N; ++pass) {
        bool found = false;
        double largest = 0.0;
        std::size_t row = 0;
        std::size_t column = 0;
        for (std::size_t j = 0; j < N; ++j) {
            if (used[j])
                continue;
            for (std::size_t k = 0; k < N; ++k) {
                if (!used[k] && std::fabs(a(j, k)) >= largest) {
                    largest = std::fabs(a(j, k));
                    row = j;
                    column = k;
                    found = true;
                }
            }
        }
        if (!found)
            throw error::singular_matrix;
        used[column] = true;
        if (row != column) {
            detail::swap_rows(a, row, column);
            detail::swap_rows(b, row, column);
        }
        const double p = a(column, column);
        if (p == 0.0)
            throw error::singular_matrix;
        for (std::size_t c = 0; c < N; ++c) {
            a(column, c) /= p;
            b(column, c) /= p;
        }
        for (std::size_t r = 0; r < N; ++r) {
            if (r == column)
                continue;
            const double factor = a(r, column);
            for (std::size_t c = 0; c < N; ++c) {
                a(r, c) -= a(column, c) * factor;
                b(r, c) -= b(column, c) * factor;
            }
        }
    }
    return b;
}

// Gaussian elimination; 0.0 for a matrix that has no usable pivot in some column.
template <std::size_t N> double det(const fixed_matrix<double, N, N>& m)
{
    fixed_matrix<double, N, N> a = m;
    double product = 1.0;
    for (std::size_t k = 0; k + 1 < N; ++k) {
        if (std::fabs(a(k, k)) < detail::eps) {
            bool singular = false;
            detail::pivot(a, k, product, singular);
            if (singular)
                return 0.0;
        }
        for (std::size_t i = k + 1; i < N; ++i) {
            if (std::fabs(a(i, k)) > detail::eps) {
                const double factor = a(i, k) / a(k, k);
                for (std::size_t c = 0; c < N; ++c)
                    a(i, c) -= factor * a(k, c);
            }
        }
        product *= a(k, k);
    }
    return a(N - 1, N - 1) * product;
}

// Scales every row whose sum exceeds eps to sum 1; other rows stay as they are.
template <std::size_t N> void normalize_log_det(fixed_matrix<double, N, N>& a)
{
    for (std::size_t r = 0; r < N; ++r) {
        double sum = 0.0;
        for (std::size_t c = 0; c < N; ++c)
            sum += a(r, c);
        if (sum > detail::eps)
            for (std::size_t c = 0; c < N; ++c)
                a(r, c) /= sum;
    }
}

// exp(t A) by its Taylor series. From the 7th power on, the series stops after the first term
// whose norm is at most taylor_threshold(A): an absolute bound that does not depend on t, so for
// large t the result is far less accurate than exp_pade's. The zero matrix gives I at once.
// A term that is no longer finite (t^k or A^k overflowed) throws std::runtime_error: the sum
// would never meet the bound again. A matrix with a zero element has the bound 0, which only a
// term of exactly 0 meets (in practice one whose k! overflowed, from k = 171 on); so that no
// series can run on without end, one that has not met its bound after taylor_max_power terms
// throws std::runtime_error too.
constexpr unsigned taylor_max_power = 200;

template <std::size_t N>
fixed_matrix<double, N, N> exp_taylor(const fixed_matrix<double, N, N>& a, double t)
{
    const double threshold = taylor_threshold(a);
    fixed_matrix<double, N, N> e = fixed_matrix<double, N, N>::identity() + a * t;
    if (std::isnan(threshold))
        return e;
    fixed_matrix<double, N, N> power = a;
    double t_power = t;
    double factorial = 1.0;
    for (unsigned k = 2; k <= taylor_max_power; ++k) {
        power = power * a;
        t_power *= t;
        factorial *= k;
        const fixed_matrix<double, N, N> term = power * (t_power / factorial);
        const double size = norm(term);
        if (!std::isfinite(size))
            throw std::runtime_error("overflow in Taylor exponential of matrix");
        e = e + term;
        if (k >= 7 && size <= threshold)
            return e;
    }
    throw std::runtime_error("Taylor exponential of matrix did not converge");
}

// exp(t A) by the diagonal Pade approximant of degree 6 with scaling and squaring (Moler and
// Van Loan, "Nineteen dubious ways to compute the exponential of a matrix", 1978 and 2003):
// t A is scaled by 2^-s until its largest absolute row sum is at most 1/2, the approximant
// D^-1 N is formed and squared s times. Throws error::singular_matrix when D cannot be
// inverted (a NaN element), std::runtime_error when t A has an infinite row sum.
template <std::size_t N>
fixed_matrix<double, N, N> exp_pade(const fixed_matrix<double, N, N>& a, double t)
{
    using matrix = fixed_matrix<double, N, N>;
    matrix h = a * t;
    double nu = 0.0;
    for (std::size_t r = 0; r < N; ++r) {
        double row = 0.0;
        for (std::size_t c = 0; c < N; ++c)
            row += std::fabs(h(r, c));
        if (row > nu)
            nu = row;
    }
    if (std::isinf(nu))
        throw std::runtime_error("overflow in exponential of matrix");
    int s = 0;
    if (nu > 0.5) {
        s = static_cast<int>(std::floor(std::log2(nu))) + 2;
        s = s > 0 ? s : 0;
        h = h * std::ldexp(1.0, -s);
    }

    constexpr int q = 6;
    double coefficient[q + 1];
    coefficient[0] = 1.0;
    for (int k = 1; k <= q; ++k)
        coefficient[k] = coefficient[k - 1] * (q + 1 - k) / (k * (2 * q + 1 - k));

    // Even and odd parts in powers of H^2 by Horner steps: N = even + odd, D = even - odd.
    const matrix h2 = h * h;
    const matrix identity = matrix::identity();
    matrix even = identity * coefficient[6];
    even = h2 * even + identity * coefficient[4];
    even = h2 * even + identity * coefficient[2];
    even = h2 * even + identity * coefficient[0];
    matrix odd = identity * coefficient[5];
    odd = h2 * odd + identity * coefficient[3];
    odd = h2 * odd + identity * coefficient[1];
    odd = h * odd;

    matrix e = inverse(matrix(even - odd)) * (even + odd);
    for (int i = 0; i < s; ++i)
        e = e * e;
    return e;
}

// exp(t A) by the chosen method. Throws std::runtime_error: "zero in exponential of matrix" for
// t = 0, and likewise when t is infinite or NaN or the method is neither Pade nor Taylor.
template <std::size_t N>
fixed_matrix<double, N, N> exp(const fixed_matrix<double, N, N>& a, double t, ExpMType method)
{
    if (t == 0.0)
        throw std::runtime_error("zero in exponential of matrix");
    if (!std::isfinite(t))
        throw std::runtime_error("infinite or undefined time in exponential of matrix");
    switch (method) {
    case ExpMType::Pade:
        return exp_pade(a, t);
    case ExpMType::Taylor:
        return exp_taylor(a, t);
    }
    throw std::runtime_error("unknown method of exponential of matrix");
}

} // namespace phylokit
