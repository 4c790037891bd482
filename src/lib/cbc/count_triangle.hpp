#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace phylokit {

// The counts of every two of n records, each pair of records held once: the cells right of the
// diagonal of an n by n matrix, row after row, in 32 bits. That is an eighth of the memory of
// the whole matrix in doubles. The diagonal is 0 and the matrix symmetric, so nothing is lost.
class count_triangle {
  public:
    using count = std::uint32_t;

    count_triangle() = default;

    // n records, every count 0.
    explicit count_triangle(unsigned long n)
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
    count* row(unsigned long i) { return cells_.data() + row_start(i); }
    const count* row(unsigned long i) const { return cells_.data() + row_start(i); }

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
    std::vector<count> cells_;
};

} // namespace phylokit
