#include "work_share.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

using phylokit::index_range;

std::vector<index_range> shares(unsigned long count, unsigned ranks, bool triangle)
{
    std::vector<index_range> all;
    for (unsigned k = 0; k < ranks; ++k)
        all.push_back(triangle ? phylokit::triangle_share(count, k, ranks)
                               : phylokit::even_share(count, k, ranks));
    return all;
}

// The shares of the ranks in order cover [0, count) once, in order.
void expect_in_order(const std::vector<index_range>& all, unsigned long count)
{
    unsigned long next = 0;
    for (const index_range& share : all) {
        EXPECT_EQ(share.first, next);
        EXPECT_LE(share.first, share.last);
        next = share.last;
    }
    EXPECT_EQ(next, count);
}

TEST(EvenShare, RankKTakesFloorKNOverPOnwards)
{
    const std::vector<index_range> three = shares(10, 3, false);
    EXPECT_EQ(three[0].first, 0u);
    EXPECT_EQ(three[0].last, 3u);
    EXPECT_EQ(three[1].last, 6u);
    EXPECT_EQ(three[2].last, 10u);
    for (const auto& [count, ranks] : std::vector<std::pair<unsigned long, unsigned>>{
             {10, 1}, {10, 4}, {10, 7}, {3, 7}, {0, 2}, {1000, 8}, {~0ul, 5}}) {
        const std::vector<index_range> all = shares(count, ranks, false);
        expect_in_order(all, count);
        for (const index_range& share : all) {
            EXPECT_GE(share.size(), count / ranks);
            EXPECT_LE(share.size(), count / ranks + 1);
        }
    }
    // More ranks than replicates: some ranks have none.
    EXPECT_EQ(phylokit::even_share(3, 0, 7).size(), 0u);
    EXPECT_EQ(phylokit::even_share(3, 6, 7).size(), 1u);
}

TEST(TriangleShare, RowsOfAboutEqualPairs)
{
    // 5 records, 10 pairs: rows hold 4, 3, 2, 1, 0; half of them lie before row 2.
    const std::vector<index_range> two = shares(5, 2, true);
    EXPECT_EQ(two[0].last, 2u);
    EXPECT_EQ(two[1].last, 5u);
    EXPECT_EQ(phylokit::pairs_before_row(5, 2), 7u);
    for (const auto& [n, ranks] : std::vector<std::pair<unsigned long, unsigned>>{
             {0, 3}, {1, 2}, {2, 3}, {7, 7}, {30, 4}, {1000, 7}, {100000, 8}}) {
        const std::vector<index_range> all = shares(n, ranks, true);
        expect_in_order(all, n);
        const unsigned long long total = phylokit::pairs_before_row(n, n);
        for (const index_range& share : all) {
            const unsigned long long pairs = phylokit::pairs_before_row(n, share.last) -
                                             phylokit::pairs_before_row(n, share.first);
            // Each share is off its part of the pairs by less than its first row's pairs.
            const long double ideal = static_cast<long double>(total) / ranks;
            EXPECT_LE(static_cast<long double>(pairs), ideal + n) << n << " " << ranks;
        }
    }
}

// The lower triangle's shares mirror the upper one's: in order, row a holding a pairs, each rank
// about its part of them.
TEST(LowerTriangleShare, RowsOfAboutEqualPairs)
{
    for (const auto& [n, ranks] : std::vector<std::pair<unsigned long, unsigned>>{
             {0, 3}, {1, 2}, {2, 3}, {5, 2}, {7, 7}, {30, 4}, {1000, 7}, {100000, 8}}) {
        std::vector<index_range> all;
        for (unsigned k = 0; k < ranks; ++k)
            all.push_back(phylokit::lower_triangle_share(n, k, ranks));
        expect_in_order(all, n);
        const unsigned long long total = n < 2 ? 0 : n * (n - 1ull) / 2;
        for (const index_range& share : all) {
            const unsigned long long pairs =
                (share.last * (share.last - 1ull) - share.first * (share.first - 1ull)) / 2;
            const long double ideal = static_cast<long double>(total) / ranks;
            EXPECT_LE(static_cast<long double>(pairs), ideal + n) << n << " " << ranks;
        }
    }
}

} // namespace
