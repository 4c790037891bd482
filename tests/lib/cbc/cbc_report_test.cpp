// Where the CBCs and hemi-CBCs lie: the enumeration of changes and the report written from it.

#include "bdb_parser.hpp"
#include "cbc_report.hpp"
#include "cbcs.hpp"
#include "forester_parser.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_changes.hpp"
#include "pair_iterator.hpp"
#include "random_alignment.hpp"
#include "symmetric_pair_sensor.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using view = pairwise_view<sequence_list>;
using names_view = name_data<base_adaptor<sequence_list>>;

// Three records on one structure of four pairs; names with a blank and a tab.
const std::string three_records = ">a b\nGGAUAAAAUCC\n((((...))))\n"
                                  ">c\td\nCGAGAAACUUG\n((((...))))\n"
                                  ">e\ncuauaaaaugg\n((((...))))\n";

// Eleven tab-separated column names. Each expected report starts with this row, and a data row
// holds its eleven fields in the same order.
const std::string header =
    "earlier\tlater\tkind\topening_column\tclosing_column\tearlier_pair\tlater_pair\t"
    "earlier_opening_position\tearlier_closing_position\tlater_opening_position\t"
    "later_closing_position\n";

template <class Classifier> std::string report(const sequence_list& list, const Classifier& c)
{
    const names_view names(list);
    std::ostringstream out;
    phylokit::write_cbc_report(out, view(list), names.name_begin(), names.name_end(), c);
    return out.str();
}

// The temp_file object ends with this function while the returned list is still in use, so the
// parser must leave nothing in the list that needs that object.
sequence_list read_bdb(const std::string& text)
{
    temp_file file(text);
    sequence_list list;
    parse_bdb(file.path(), list);
    return list;
}

TEST(CbcReport, ListsEveryCbcAndHemiCbc)
{
    // The pairs lie in columns 1-11, 2-10, 3-9 and 4-8. Pair 3-9 is A-U in all three records and
    // gives no row. Between "a b" and "e", pair 2-10 goes from G-C to U-G: both bases change, so
    // it is no hemi-CBC, and PairSensor does not rate it a CBC, so it is left out. The lower-case
    // bases of "e" come out as capitals, and the blank and the tab in the names as underscores,
    // which keeps the fields apart.
    const sequence_list list = read_bdb(three_records);
    EXPECT_EQ(report(list, PairSensor()), header +
                                              "a_b\tc_d\tCBC\t1\t11\tG-C\tC-G\t1\t11\t1\t11\n"
                                              "a_b\tc_d\themi-CBC\t2\t10\tG-C\tG-U\t2\t10\t2\t10\n"
                                              "a_b\tc_d\tCBC\t4\t8\tU-A\tG-C\t4\t8\t4\t8\n"
                                              "a_b\te\tCBC\t1\t11\tG-C\tC-G\t1\t11\t1\t11\n"
                                              "c_d\te\tCBC\t2\t10\tG-U\tU-G\t2\t10\t2\t10\n"
                                              "c_d\te\tCBC\t4\t8\tG-C\tU-A\t4\t8\t4\t8\n");
    // G-C to U-G is a CBC only by the order-free definition.
    EXPECT_EQ(report(list, symmetric_pair_sensor()),
              header + "a_b\tc_d\tCBC\t1\t11\tG-C\tC-G\t1\t11\t1\t11\n"
                       "a_b\tc_d\themi-CBC\t2\t10\tG-C\tG-U\t2\t10\t2\t10\n"
                       "a_b\tc_d\tCBC\t4\t8\tU-A\tG-C\t4\t8\t4\t8\n"
                       "a_b\te\tCBC\t1\t11\tG-C\tC-G\t1\t11\t1\t11\n"
                       "a_b\te\tCBC\t2\t10\tG-C\tU-G\t2\t10\t2\t10\n"
                       "c_d\te\tCBC\t2\t10\tG-U\tU-G\t2\t10\t2\t10\n"
                       "c_d\te\tCBC\t4\t8\tG-C\tU-A\t4\t8\t4\t8\n");
}

// Positions count the bases of each sequence without its gaps, so they differ between records
// and from the columns; a column list keeps the rows of the pairs inside it.
TEST(CbcReport, GivesPositionsInTheSequencesWithoutGaps)
{
    // The pairs lie in columns 1-9 and 3-7. In "a" the gap in column 2 makes column 3 the second
    // base, and the gap in column 8 makes column 9 the seventh. In "b" the one gap, in column 4,
    // leaves column 3 as the third base and makes column 9 the eighth.
    const sequence_list list = read_bdb(">a\nG-GAAAC-C\n(.(...).)\n"
                                        ">b\nCUC-AAGAG\n(.(...).)\n");
    EXPECT_EQ(report(list, PairSensor()), header + "a\tb\tCBC\t1\t9\tG-C\tC-G\t1\t7\t1\t8\n"
                                                   "a\tb\tCBC\t3\t7\tG-C\tC-G\t2\t6\t3\t6\n");
    const names_view names(list);
    std::ostringstream out;
    // Both columns of pair 1-9 lie outside 2-8, so its row goes. Pair 3-7 keeps its column numbers
    // and positions: they still count from the start of the alignment, not of the selection.
    phylokit::write_cbc_report(out, view(list), names.name_begin(), names.name_end(), PairSensor(),
                               phylokit::column_selection("2-8"));
    EXPECT_EQ(out.str(), header + "a\tb\tCBC\t3\t7\tG-C\tC-G\t2\t6\t3\t6\n");
}

TEST(CbcReport, NoChangeLeavesTheHeaderAlone)
{
    // No records at all, then two records with a shared pair that is the same in both.
    EXPECT_EQ(report(sequence_list(), PairSensor()), header);
    EXPECT_EQ(report(read_bdb(">a\nGAC\n(.)\n>b\nGAC\n(.)\n"), PairSensor()), header);
}

// A stream that takes `room` bytes and then fails, counting the blocks it is offered.
class filling_buffer : public std::streambuf {
  public:
    explicit filling_buffer(std::size_t room) : room_(room) {}
    int blocks = 0;

  protected:
    // Returning less than `count` is how a stream buffer reports failure; ostream::write then sets
    // badbit. Once the room is used up, each further block is still counted but takes 0 bytes.
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        ++blocks;
        const std::size_t taken = std::min(room_, static_cast<std::size_t>(count));
        room_ -= taken;
        return static_cast<std::streamsize>(taken);
    }
    // The class sets up no put area, so single characters arrive here; eof makes them fail without
    // counting as a block.
    int_type overflow(int_type) override { return traits_type::eof(); }

  private:
    std::size_t room_;
};

TEST(CbcReport, AStreamErrorStopsTheWriting)
{
    std::mt19937 random(3);
    temp_file file(random_forester_alignment(random, 120));
    sequence_list list;
    parse_forester(file.path(), list);
    const names_view names(list);

    std::ostringstream whole;
    phylokit::write_cbc_report(whole, view(list), names.name_begin(), names.name_end(),
                               PairSensor());
    // 196608 bytes. In a report that fits into one block, a count of 1 below would prove nothing
    // about stopping.
    ASSERT_GT(whole.str().size(), 3u << 16) << "the report must take several blocks";

    // The header alone is 169 bytes, so 100 bytes of room run out before the first data row.
    filling_buffer full(100);
    std::ostream out(&full);
    phylokit::write_cbc_report(out, view(list), names.name_begin(), names.name_end(), PairSensor());
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(full.blocks, 1);
}

// On random alignments: changes come in the order of the pairs of records, then of the opening
// column; per pair of records, the CBCs are as many as compute_distance counts with the same
// classifier and the hemi-CBCs as many as it counts with hemi_pair_sensor; and the report's
// rows are the changes.
char rna(char base)
{
    // Plain character ranges, independent of the locale; anything but a letter passes unchanged.
    // Capitals come first so that 't' becomes 'T' and then 'U'.
    if (base >= 'a' && base <= 'z')
        base = static_cast<char>(base - 'a' + 'A');
    return base == 'T' ? 'U' : base;
}

template <class Classifier> void check_changes(const sequence_list& list, const Classifier& c)
{
    // The matrices serve as an independent count. They are filled before the enumeration because n
    // is read from their rows.
    tMatrix<double> cbcs, hemi_cbcs;
    phylokit::compute_distance(view(list), cbcs, c);
    phylokit::compute_distance(view(list), hemi_cbcs, hemi_pair_sensor());
    const unsigned long n = cbcs.rows;

    tMatrix<double> cbcs_seen(n, n), hemi_cbcs_seen(n, n);
    std::tuple<unsigned long, unsigned long, unsigned long long> previous(0, 0, 0);
    bool first = true;
    std::string expected_report = header;
    phylokit::for_each_pair_change(view(list), c, [&](const phylokit::located_change& change) {
        const auto at = std::make_tuple(change.earlier, change.later, change.open);
        // The strict comparison also catches a change reported twice, since one pair of records
        // has one change at most per opening column.
        EXPECT_TRUE(first || previous < at);
        EXPECT_LT(change.earlier, change.later);
        EXPECT_LT(change.open, change.close);
        first = false;
        previous = at;
        const bool is_cbc = change.kind == phylokit::pair_change::cbc;
        EXPECT_TRUE(is_cbc || change.kind == phylokit::pair_change::hemi_cbc);
        (is_cbc ? cbcs_seen : hemi_cbcs_seen)(change.earlier, change.later) += 1;
        // Columns in a change count from 0 and in the report from 1, hence the + 1. The positions
        // further down already count from 1 and are written as they are.
        expected_report += "r" + std::to_string(change.earlier) + "\tr" +
                           std::to_string(change.later) + (is_cbc ? "\tCBC\t" : "\themi-CBC\t") +
                           std::to_string(change.open + 1) + "\t" +
                           std::to_string(change.close + 1) + "\t";
        expected_report +=
            {rna(change.earlier_open_base), '-', rna(change.earlier_close_base), '\t',
             rna(change.later_open_base),   '-', rna(change.later_close_base)};
        for (const unsigned long long position :
             {change.earlier_open_position, change.earlier_close_position,
              change.later_open_position, change.later_close_position})
            expected_report += "\t" + std::to_string(position);
        expected_report += '\n';
        // True after each change, because the totals below need the whole enumeration.
        return true;
    });
    // Changes are added at (earlier, later), above the diagonal. The distance matrix mirrors its
    // counts below it, so comparing the lower half would fail.
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = i + 1; j < n; ++j) {
            EXPECT_EQ(cbcs_seen(i, j), cbcs(i, j)) << i << ", " << j;
            EXPECT_EQ(hemi_cbcs_seen(i, j), hemi_cbcs(i, j)) << i << ", " << j;
        }
    EXPECT_EQ(report(list, c), expected_report);
}

TEST(CbcReport, ChangesAddUpToTheMatricesOnRandomAlignments)
{
    // One generator runs through all rounds, so each round gets a different alignment, yet every
    // run of the test sees the same three.
    std::mt19937 random(1717);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        temp_file file(random_forester_alignment(random, 25 + 10 * round));
        sequence_list list;
        parse_forester(file.path(), list);
        check_changes(list, PairSensor());
        check_changes(list, symmetric_pair_sensor());
    }
}

} // namespace
