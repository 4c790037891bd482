#pragma once

#include "distance.hpp"

#include <cstddef>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

// What becomes of the pairs of a distance matrix whose distance fails, shared by the matrices of
// every kind of sequence: a pair without a shared site fails the computation; under
// saturated_pairs::cap, a pair too divergent for the model gets the cap, and is counted.
namespace phylokit {
namespace detail {

// Whether a model's failure says that the two sequences differ too much for it, rather than
// that the model or its numerics failed. A GTR search that does not converge counts too: on
// real data that is a likelihood still rising at any time the search reaches, a distance
// beyond any cap.
bool too_divergent(const std::exception_ptr& cause);

// The capped pairs of one row of a matrix: rows are filled by one thread each, and joined in
// row order at the end, so the pairs named are the same whatever the number of threads.
struct row_caps {
    unsigned long count = 0;
    std::size_t named = 0;
    std::pair<unsigned long, unsigned long> first[capped_pairs::named];

    void add(unsigned long a, unsigned long b)
    {
        if (named < capped_pairs::named)
            first[named++] = {a, b};
        ++count;
    }
};

// The rows' caps in row order into `capped`, when it is given.
void join_caps(const std::vector<row_caps>& rows, capped_pairs* capped);

// The distance of the pair (first, second) compared on `sites` sites, as `compute()` gives it;
// what it throws becomes a pair_distance_error naming the pair (no_shared_site when `sites` is
// 0), unless the pair is too divergent and `saturated` caps such pairs. Under the cap, a
// distance that is not finite or above `cap` is set to it too.
template <class Compute>
double policed_distance(double sites, const Compute& compute, saturated_pairs saturated, double cap,
                        unsigned long first, unsigned long second, row_caps& caps)
{
    if (sites == 0)
        throw pair_distance_error(first, second, std::make_exception_ptr(no_shared_site()));
    const bool capping = saturated == saturated_pairs::cap;
    double distance = 0.0;
    try {
        distance = compute();
    }
    catch (...) {
        std::exception_ptr cause = std::current_exception();
        if (!capping || !too_divergent(cause))
            throw pair_distance_error(first, second, std::move(cause));
        distance = std::numeric_limits<double>::infinity();
    }
    // NaN fails the comparison too.
    if (capping && !(distance <= cap)) {
        caps.add(first, second);
        return cap;
    }
    return distance;
}

} // namespace detail
} // namespace phylokit
