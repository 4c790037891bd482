#include "bdb_parser.hpp"
#include "cbc_groups.hpp"
#include "cbcs.hpp"
#include "pair_iterator.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using groups = std::vector<std::vector<unsigned long>>;

tMatrix<double> square(unsigned long n, const std::vector<double>& cells)
{
    tMatrix<double> m(n, n);
    m.cells = cells;
    return m;
}

TEST(ZeroCbcGroups, JoinRecordsByChainsOfZeroCounts)
{
    struct Case {
        const char* name;
        tMatrix<double> counts;
        groups expected;
    };
    const Case cases[] = {
        {"no record", tMatrix<double>(), {}},
        {"one record", square(1, {0}), {{0}}},
        {"all apart", square(3, {0, 1, 2, 1, 0, 3, 2, 3, 0}), {{0}, {1}, {2}}},
        // 0-2 and 2-4 chain 0 and 4 together although 0-4 has a CBC.
        {"a chain joins what differs",
         square(5, {0, 1, 0, 1, 5, //
                    1, 0, 1, 0, 1, //
                    0, 1, 0, 2, 0, //
                    1, 0, 2, 0, 1, //
                    5, 1, 0, 1, 0}),
         {{0, 2, 4}, {1, 3}}},
        {"largest first, equal sizes by their first record",
         square(6, {0, 1, 1, 1, 1, 1, //
                    1, 0, 1, 0, 1, 1, //
                    1, 1, 0, 1, 0, 0, //
                    1, 0, 1, 0, 1, 1, //
                    1, 1, 0, 1, 0, 1, //
                    1, 1, 0, 1, 1, 0}),
         {{2, 4, 5}, {1, 3}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(phylokit::zero_cbc_groups(c.counts), c.expected);
        phylokit::count_triangle triangle(c.counts.rows);
        for (unsigned long i = 0; i < c.counts.rows; ++i)
            for (unsigned long j = i + 1; j < c.counts.rows; ++j)
                triangle.row(i)[j - i - 1] = static_cast<unsigned>(c.counts(i, j));
        EXPECT_EQ(phylokit::zero_cbc_groups(triangle), c.expected);
    }
}

// A hand-made alignment: a and c differ only by a hemi-CBC, b by CBCs from both, d by a CBC from
// a and c but not from b, so b and d are one group, a and c another, and e stands alone.
TEST(ZeroCbcGroups, GroupAHandMadeAlignment)
{
    temp_file file(">a\nGGAAACC\n((...))\n"
                   ">b\nCCAAAGG\n((...))\n"
                   ">c\nGGAAACU\n((...))\n"
                   ">d\nCCAAAGG\n((...))\n"
                   ">e\nUAAAAUA\n((...))\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    tMatrix<double> counts;
    phylokit::compute_distance(pairwise_view<sequence_list>(list), counts, PairSensor());
    EXPECT_EQ(phylokit::zero_cbc_groups(counts), (groups{{0, 2}, {1, 3}, {4}}));
}

phylokit::count_triangle triangle_of(unsigned long n, const std::vector<unsigned>& upper)
{
    phylokit::count_triangle t(n);
    std::size_t k = 0;
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = i + 1; j < n; ++j)
            t.row(i)[j - i - 1] = upper.at(k++);
    return t;
}

// A joins C through B although A and C differ by a CBC: the group's line says so.
TEST(ZeroCbcGroups, AChainedGroupNamesItsDifferingPairs)
{
    temp_file file(">A\nGGAAAAUCC\n(((...)))\n"
                   ">B\nAGAAAAACA\n(((...)))\n"
                   ">C\nCGAAAAACG\n(((...)))\n"
                   ">D\nACAAAAAGA\n(((...)))\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    ProgressSink ignored;
    const phylokit::count_triangle counts =
        phylokit::pairwise_counts(pairwise_view<sequence_list>(list), PairSensor(), ignored);
    const auto found = phylokit::zero_cbc_groups(counts);
    EXPECT_EQ(found, (groups{{0, 1, 2}, {3}}));
    EXPECT_EQ(phylokit::cbc_groups_text(found, counts, {"A", "B", "C", "D"}),
              "A B C\n"
              "# in this group: 'A' and 'C' differ by 1 CBC (joined through pairs without one)\n"
              "D\n");
}

TEST(ZeroCbcGroups, ChainLinesNameTheFirstThreePairsAndCountTheRest)
{
    // Records 0 to 5 are chained through 0; the pairs among 1 to 5 differ by 1 to 10 CBCs.
    const phylokit::count_triangle counts = triangle_of(6, {0, 0, 0, 0, 0, //
                                                            1, 2, 3, 4,    //
                                                            5, 6, 7,       //
                                                            8, 9,          //
                                                            10});
    const auto found = phylokit::zero_cbc_groups(counts);
    ASSERT_EQ(found, (groups{{0, 1, 2, 3, 4, 5}}));
    EXPECT_EQ(phylokit::cbc_groups_text(found, counts, {"a", "b", "c", "d", "e", "f"}),
              "a b c d e f\n"
              "# in this group: 'b' and 'c' differ by 1 CBC, 'b' and 'd' by 2 CBCs, 'b' and 'e' "
              "by 3 CBCs, and 7 more pairs differ (joined through pairs without one)\n");
    const phylokit::count_triangle three = triangle_of(3, {0, 0, 2});
    EXPECT_EQ(phylokit::cbc_groups_text(phylokit::zero_cbc_groups(three), three, {"a", "b", "c"}),
              "a b c\n"
              "# in this group: 'b' and 'c' differ by 2 CBCs (joined through pairs without one)\n");
    EXPECT_EQ(phylokit::cbc_groups_text({}, phylokit::count_triangle(), {}), "");
}

TEST(ZeroCbcGroups, PairsComparedOnTooFewBasePairsDoNotJoin)
{
    const phylokit::count_triangle counts = triangle_of(4, {0, 0, 1, 0, 0, 0});
    const phylokit::count_triangle compared = triangle_of(4, {5, 1, 5, 3, 2, 2});
    EXPECT_EQ(phylokit::zero_cbc_groups(counts, compared, 0), (groups{{0, 1, 2, 3}}));
    EXPECT_EQ(phylokit::zero_cbc_groups(counts, compared, 3), (groups{{0, 1, 2}, {3}}));
    EXPECT_EQ(phylokit::zero_cbc_groups(counts, compared, 5), (groups{{0, 1}, {2}, {3}}));
    EXPECT_EQ(phylokit::zero_cbc_groups(counts, compared, 10), (groups{{0}, {1}, {2}, {3}}));
}

} // namespace
