#pragma once

#include <cstddef>

namespace phylokit {

namespace detail {

struct bionj_state;

// An array of doubles for the large tables of one BIONJ run. Join steps walk whole columns, one
// element in each of many rows, which with ordinary pages costs a translation miss per row;
// a large array is therefore aligned to 2 MiB and, where the system offers it, backed by huge
// pages before it is first touched. The elements are left uninitialised.
class page_buffer {
  public:
    page_buffer() = default;
    explicit page_buffer(std::size_t count);
    ~page_buffer();
    page_buffer(page_buffer&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    page_buffer& operator=(page_buffer&& other) noexcept;
    page_buffer(const page_buffer&) = delete;
    page_buffer& operator=(const page_buffer&) = delete;

    double* data() { return data_; }
    const double* data() const { return data_; }
    double& operator[](std::size_t i) { return data_[i]; }
    const double& operator[](std::size_t i) const { return data_[i]; }

  private:
    double* data_ = nullptr;
};

} // namespace detail

// The distances and variances of n taxa as BIONJ works on them, for a reader that fills them
// straight from its text, row by row, so that no n by n matrix is ever held beside them:
// row p of an n by n matrix (distances below the diagonal, variances above it, the diagonal
// ignored) goes in with set_row. Rows not set are undefined; a run takes the tables over with
// every row set.
class bionj_tables {
  public:
    bionj_tables() = default;
    // Room for n taxa, n >= 3; throws std::bad_alloc when there is none.
    explicit bionj_tables(std::size_t n);

    std::size_t taxa() const { return taxa_; }

    // Row p of the matrix: `row` holds its n cells, of which the diagonal one is ignored.
    void set_row(std::size_t p, const double* row);

  private:
    friend struct detail::bionj_state;

    std::size_t taxa_ = 0;
    detail::page_buffer dist_; // packed lower triangle, row p: the distances to q < p
    detail::page_buffer var_;  // packed upper triangle, row p: the variances to q > p
    double largest_ = 0;       // the largest distance magnitude; NaN once any is not a number
};

} // namespace phylokit
