#pragma once

namespace phylokit {

// A run of consecutive indices [first, last): the replicates or rows one process does.
struct index_range {
    unsigned long first = 0;
    unsigned long last = 0;
    unsigned long size() const { return last - first; }
};

// Process `rank` of `ranks` takes the indices [floor(rank * count / ranks),
// floor((rank + 1) * count / ranks)) of `count` independent jobs of equal cost (bootstrap
// replicates): shares differ by at most one, a share may be empty, and the shares of the ranks
// in order are the jobs in order.
index_range even_share(unsigned long count, unsigned rank, unsigned ranks);

// The rows of the upper triangle of n records (row i holds the n - 1 - i pairs of record i with
// the records after it) that process `rank` of `ranks` takes: consecutive rows, with about
// equal numbers of pairs. Rank k's rows start at the first row before which at least
// floor(k * T / ranks) of the T = n (n - 1) / 2 pairs lie; the shares of the ranks in order are
// the rows in order.
index_range triangle_share(unsigned long n, unsigned rank, unsigned ranks);

// The rows of the lower triangle of n records (row a holds the a pairs of record a with the
// records before it) that process `rank` of `ranks` takes: the mirror image of triangle_share,
// consecutive rows with about equal numbers of pairs, the shares of the ranks in order being the
// rows in order.
index_range lower_triangle_share(unsigned long n, unsigned rank, unsigned ranks);

// The pairs of the rows before row i of that triangle: where row i starts in its cells.
unsigned long long pairs_before_row(unsigned long n, unsigned long i);

} // namespace phylokit
