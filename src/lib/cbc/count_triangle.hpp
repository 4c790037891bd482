#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace phylokit {

// The counts of every two of n records, each pair of records held once: the cells right of the
// diagonal of an n by n matrix, row after row, each an unsigned `Cell`. With 32-bit cells that is
// an eighth of the memory of the whole matrix in doubles, with 8-bit cells a thirty-second. The
// diagonal is 0 and the matrix symmetric, so nothing is lost.
//
// A count is read out as a `count`, whatever the cell: comparing or adding counts then never
// wraps at the width of a narrow cell, and a count of 8 bits is never taken for a character.
template <class Cell> class basic_count_triangle {
  public:
    using cell = Cell;
    using count = std::uint32_t;

    basic_count_triangle() = default;

    // n records, every count 0.
    explicit basic_count_triangle(unsigned long n)
        : n_(n), cells_(n < 2 ? 0 : static_cast<std::size_t>(n) * (n - 1) / 2, 0)
    {
    }

    unsigned long size() const { return n_; }

    // The count of records i and j, in either order; 0 when i equals j.
    count operator()(unsigned long i, unsigned long j) const
    {
        if (i == j)
            return 0;
        if (j < i)
            std::swap(i, j);
        return row(i)[j - i - 1];
    }

    // Row i's cells right of the diagonal: the count of records i and j at [j - i - 1], for j
    // from i + 1 to n - 1.
    Cell* row(unsigned long i) { return cells_.data() + row_start(i); }
    const Cell* row(unsigned long i) const { return cells_.data() + row_start(i); }

    // The largest count, 0 for fewer than two records.
    count largest() const
    {
        return cells_.empty() ? 0 : *std::max_element(cells_.begin(), cells_.end());
    }

  private:
    std::size_t row_start(unsigned long i) const
    {
        return static_cast<std::size_t>(i) * (2 * n_ - i - 1) / 2;
    }

    unsigned long n_ = 0;
    std::vector<Cell> cells_;
};

// The triangle of 32-bit cells, which holds any count.
using count_triangle = basic_count_triangle<std::uint32_t>;

} // namespace phylokit
