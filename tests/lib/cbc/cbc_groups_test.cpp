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

} // namespace
