#pragma once

#include "bionj_tables.hpp"
#include "tMatrix.hpp"

#include <cstddef>
#include <vector>

namespace phylokit::detail {

// The first element of row p of a packed lower triangle (p > q at row_start(p) + q). For p = 0,
// p - 1 wraps around but the product is 0, which is right.
inline std::size_t row_start(std::size_t p)
{
    return p * (p - 1) / 2;
}

// The working state of one run. Clusters sit in "slots", the active ones in ascending index
// order; every so often the absorbed clusters are squeezed out (order kept), so that the work
// of a join follows the number of clusters left, not the number of taxa.
//
// - Distances: a packed lower triangle of the slots, row p holding the distances to the slots
//   below it. An absorbed cluster's distances are +0.0, which adds nothing to any sum: a sum
//   that starts at +0.0 never becomes -0.0.
// - Variances: a packed upper triangle, row p holding the variances to the slots above it, so
//   that the input is copied row after row.
// - Sums: S of each active slot, or an estimate of it between the full recounts (the pair
//   choice says when each is which); -infinity for an absorbed slot, which makes every
//   criterion that involves it +infinity or NaN.
struct bionj_state {
    std::size_t taxa;        // n, the rows of the input
    std::size_t slots;       // clusters held, active or absorbed
    unsigned long remaining; // r, the number of active clusters
    std::vector<std::size_t> taxon;
    std::vector<char> active;
    page_buffer dist;
    page_buffer var;
    std::vector<double> sum;
    // The largest magnitude of every distance held so far; not finite once any distance is not.
    double largest;

    // Copies the distances and variances of `m`, an n by n matrix with n >= 3 and at least
    // n * n cells, into the working tables.
    explicit bionj_state(const tMatrix<double>& m);
    // The same from a matrix that the run may use up: the memory of the rows already copied is
    // given back to the system as the copy goes on, so that the input and the tables do not
    // both stay whole in memory. `m` is left empty.
    explicit bionj_state(tMatrix<double>&& m);
    // Takes over tables whose every row is set; `tables` is left empty.
    explicit bionj_state(bionj_tables&& tables);

    double& distance(std::size_t a, std::size_t b)
    {
        return a > b ? dist[row_start(a) + b] : dist[row_start(b) + a];
    }
    double distance(std::size_t a, std::size_t b) const
    {
        return a > b ? dist[row_start(a) + b] : dist[row_start(b) + a];
    }

    double& variance(std::size_t a, std::size_t b)
    {
        return a < b ? var[upper_start(a) + (b - a - 1)] : var[upper_start(b) + (a - b - 1)];
    }
    double variance(std::size_t a, std::size_t b) const
    {
        return a < b ? var[upper_start(a) + (b - a - 1)] : var[upper_start(b) + (a - b - 1)];
    }

    // Where row p of each triangle starts, indexed by the other slot q: dist[dist_row(p) + q]
    // is d(p, q) for q < p, var[var_row(p) + q] is v(p, q) for q > p. The variance index wraps
    // round for p = 0 and comes right again once q is added. The join steps walk rows through
    // these, a contiguous row part and a column part whose rows they step through.
    static std::size_t dist_row(std::size_t p) { return row_start(p); }
    std::size_t var_row(std::size_t p) const { return upper_start(p) - p - 1; }

    // Raises `largest` to the magnitude of a distance about to be held; a distance that is not
    // a number makes it NaN for good.
    void note_distance(double x) { note_magnitude(largest, x); }

    static void note_magnitude(double& largest, double x)
    {
        double a = x < 0 ? -x : x;
        if (!(a <= largest) && largest == largest)
            largest = a;
    }

    // The first element of row p of a packed upper triangle of `slots` rows.
    static std::size_t upper_start(std::size_t p, std::size_t slots)
    {
        return p * (2 * slots - p - 1) / 2;
    }

    // Squeezes absorbed clusters out of every table, keeping the order of the rest; new slot k
    // was old slot kept[k].
    void compact(std::vector<std::size_t>& kept);

  private:
    // The first element of row p of the packed upper triangle of the current slots.
    std::size_t upper_start(std::size_t p) const { return upper_start(p, slots); }

    void copy_rows(const tMatrix<double>& m, bool release);
};

} // namespace phylokit::detail
