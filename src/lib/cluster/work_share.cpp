#include "work_share.hpp"

namespace phylokit {

namespace {

// floor(k * count / ranks) for k <= ranks, without the product k * count, which may not fit.
unsigned long share_start(unsigned long count, unsigned long k, unsigned long ranks)
{
    return k * (count / ranks) + k * (count % ranks) / ranks;
}

// The first row before which at least `pairs` pairs lie.
unsigned long first_row_after(unsigned long n, unsigned long long pairs)
{
    unsigned long low = 0, high = n;
    while (low < high) {
        const unsigned long middle = low + (high - low) / 2;
        if (pairs_before_row(n, middle) >= pairs)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

unsigned long long pairs_before_row(unsigned long n, unsigned long i)
{
    const unsigned long long rows = n, row = i;
    return row * (2 * rows - row - 1) / 2;
}

index_range even_share(unsigned long count, unsigned rank, unsigned ranks)
{
    return {share_start(count, rank, ranks), share_start(count, rank + 1ul, ranks)};
}

index_range triangle_share(unsigned long n, unsigned rank, unsigned ranks)
{
    const unsigned long long total = n < 2 ? 0 : pairs_before_row(n, n);
    const auto start = [&](unsigned long k) -> unsigned long {
        if (k == 0)
            return 0;
        if (k == ranks)
            return n;
        return first_row_after(n, share_start(total, k, ranks));
    };
    return {start(rank), start(rank + 1ul)};
}

index_range lower_triangle_share(unsigned long n, unsigned rank, unsigned ranks)
{
    // Row a of the lower triangle holds the pairs of row n - 1 - a of the upper one.
    const index_range mirrored = triangle_share(n, ranks - 1 - rank, ranks);
    return {n - mirrored.last, n - mirrored.first};
}

} // namespace phylokit
