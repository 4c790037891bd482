/*
 * Checks the counting that hands out rows one at a time against the triangle of counts held as a
 * whole. Random alignments are written as text, parsed from a temporary file and counted both
 * ways. The group tests compare the groups and their printed text, with and without a least number
 * of compared pairs. The row tests record what the callbacks receive: each row once, then the
 * finish of its block, with blocks in ascending order. A finish that answers false must end the
 * run.
 */
#include "bdb_parser.hpp"
#include "cbc_groups.hpp"
#include "cbcs.hpp"
#include "compared_pair_sensor.hpp"
#include "counted_groups.hpp"
#include "counted_rows.hpp"
#include "forester_parser.hpp"
#include "pair_iterator.hpp"
#include "pairwise_counts.hpp"
#include "random_alignment.hpp"
#include "symmetric_pair_sensor.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using records_view = pairwise_view<sequence_list>;

// Bracket-dot-bracket text of records drawn from a few templates of one structure: within a
// template, single bases change (no CBC), and now and then a record swaps the bases of one pair
// (a CBC against its template), so that groups form and some are joined through chains.
std::string templated_alignment(std::mt19937& random, int records, int templates)
{
    // The structure has 39 columns and 11 pairs (4, 3 and 4), so 11 is the most pairs that two
    // records can have compared.
    const std::string structure = "((((....))))..(((...)))...((((.....))))";
    const char* const canonical[] = {"AU", "UA", "GC", "CG", "GU", "UG"};
    std::vector<std::pair<std::size_t, std::size_t>> pairs, open;
    {
        std::vector<std::size_t> stack;
        for (std::size_t k = 0; k < structure.size(); ++k)
            if (structure[k] == '(')
                stack.push_back(k);
            else if (structure[k] == ')') {
                // A closing bracket belongs to the latest opening one still on the stack, so inner
                // pairs come first: the first entry is (3, 8). The structure must be balanced,
                // since back() and pop_back() need a non-empty stack.
                pairs.emplace_back(stack.back(), k);
                stack.pop_back();
            }
    }
    std::uniform_int_distribution<int> percent(0, 99);
    // Draws an index from 0 to n - 1. n must be at least 1, because 0 - 1 wraps around in size_t;
    // hence templates must not be 0.
    const auto any = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    std::vector<std::string> bases;
    for (int t = 0; t < templates; ++t) {
        std::string s(structure.size(), 'A');
        for (char& c : s)
            c = "ACGU"[any(4)];
        // The paired positions are overwritten last, so each pair of a template is canonical while
        // the loops keep their random bases.
        for (const auto& p : pairs) {
            const char* pair = canonical[any(6)];
            s[p.first] = pair[0];
            s[p.second] = pair[1];
        }
        bases.push_back(s);
    }
    std::ostringstream text;
    for (int r = 0; r < records; ++r) {
        std::string s = bases[any(bases.size())];
        // About half of the records get one position redrawn, perhaps as a gap or as the base it
        // had. One position is only one side of a pair, so this step alone cannot change both
        // bases.
        if (percent(random) < 50)
            s[any(s.size())] = "ACGU-"[any(5)];
        // About 15 in 100 records get a new canonical pair. It is not a CBC each time: the draw
        // may repeat the old pair or share a base with it, as A-U and G-U do.
        if (percent(random) < 15) {
            const auto& p = pairs[any(pairs.size())];
            const char* pair = canonical[any(6)];
            s[p.first] = pair[0];
            s[p.second] = pair[1];
        }
        text << ">r" << r << "\n" << s << "\n" << structure << "\n";
    }
    return text.str();
}

std::vector<std::string> names_of(unsigned long n)
{
    std::vector<std::string> names;
    for (unsigned long r = 0; r < n; ++r)
        names.push_back("r" + std::to_string(r));
    return names;
}

// The groups and their text, counted row by row, against those of the whole triangle.
// Returns whether the text holds a chained group.
template <class Classifier>
bool expect_triangle_groups(const sequence_list& list, const Classifier& classifier,
                            phylokit::count_triangle::count min_compared)
{
    SCOPED_TRACE(min_compared);
    const phylokit::column_selection all;
    ProgressSink ignored;
    const phylokit::count_triangle counts =
        phylokit::pairwise_counts(records_view(list), classifier, all, ignored);
    const phylokit::count_triangle compared =
        phylokit::pairwise_counts(records_view(list), compared_pair_sensor(), all, ignored);
    // With a minimum of 0 the compared pairs play no part, so the expected groups come from the
    // CBC counts alone.
    const auto expected = min_compared == 0
                              ? phylokit::zero_cbc_groups(counts)
                              : phylokit::zero_cbc_groups(counts, compared, min_compared);
    phylokit::counted_groups found;
    EXPECT_TRUE(phylokit::count_zero_cbc_groups(records_view(list), classifier, all, min_compared,
                                                ignored, found));
    EXPECT_EQ(found.groups, expected);
    const std::vector<std::string> names = names_of(list.size());
    const std::string text = phylokit::cbc_groups_text(expected, counts, names);
    // found.differences takes the place of the whole triangle here, so equal texts show that it
    // holds each count the text needs.
    EXPECT_EQ(phylokit::cbc_groups_text(found.groups, found.differences, names), text);
    // The phrase is looked for in the expected text, so the answer does not depend on the
    // row-by-row result.
    return text.find("# in this group") != std::string::npos;
}

} // namespace

TEST(CountedGroups, EqualTheGroupsOfTheWholeTriangle)
{
    std::mt19937 random(2929);
    int chained = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The rounds grow from 20 records of one template to 95 records of six.
        temp_file file(templated_alignment(random, 20 + 15 * round, 1 + round));
        sequence_list list;
        parse_bdb(file.path(), list);
        // 0 sets no minimum, 1 and 9 tolerate gaps and broken pairs to different degrees, and 11
        // asks for every pair of the structure.
        for (const phylokit::count_triangle::count min_compared : {0u, 1u, 9u, 11u}) {
            chained += expect_triangle_groups(list, PairSensor(), min_compared);
            chained += expect_triangle_groups(list, symmetric_pair_sensor(), min_compared);
        }
    }
    // The templates make groups joined through pairs that differ, with and without the least
    // number of compared pairs.
    EXPECT_GT(chained, 10);
    // Records of random structures, nearly all apart.
    for (int round = 0; round < 3; ++round) {
        temp_file file(random_forester_alignment(random, 25 + 10 * round));
        sequence_list list;
        parse_forester(file.path(), list);
        expect_triangle_groups(list, PairSensor(), 0);
        expect_triangle_groups(list, PairSensor(), 2);
    }
}

TEST(CountedGroups, NoRecordAndOneRecord)
{
    for (const std::string& text : {std::string(), std::string(">a\nGGGAAACCC\n(((...)))\n")}) {
        temp_file file(text);
        sequence_list list;
        // The empty text is not parsed; the list simply stays empty.
        if (!text.empty())
            parse_bdb(file.path(), list);
        ProgressSink ignored;
        phylokit::counted_groups found;
        ASSERT_TRUE(phylokit::count_zero_cbc_groups(
            records_view(list), PairSensor(), phylokit::column_selection(), 0, ignored, found));
        EXPECT_EQ(found.groups.size(), list.size());
        // The names come from names_of and not from the record, so the record "a" is printed as
        // "r0".
        EXPECT_EQ(phylokit::cbc_groups_text(found.groups, found.differences, names_of(list.size())),
                  list.empty() ? "" : "r0\n");
    }
}

// Rows in blocks of a few pairs: every row once, with the counts of the triangle, and every
// block finished after its rows and in row order.
TEST(CountedRows, EveryRowOnceBlocksInOrder)
{
    std::mt19937 random(77);
    temp_file file(templated_alignment(random, 60, 4));
    sequence_list list;
    parse_bdb(file.path(), list);
    const unsigned long n = list.size();
    const phylokit::column_selection all;
    ProgressSink ignored;
    const phylokit::count_triangle counts =
        phylokit::pairwise_counts(records_view(list), PairSensor(), all, ignored);
    const phylokit::count_triangle compared =
        phylokit::pairwise_counts(records_view(list), compared_pair_sensor(), all, ignored);
    // The 60 records make 1770 pairs, and row 0 alone has 59, more than the first two block sizes.
    for (const unsigned long block : {1ul, 50ul, 1000ul, phylokit::one_block}) {
        SCOPED_TRACE(block);
        std::vector<int> taken(n, 0);
        std::vector<bool> same(n, true);
        unsigned long next_block = 0;
        bool in_order = true;
        ASSERT_TRUE(phylokit::for_each_counted_row_of_both(
            records_view(list), PairSensor(), compared_pair_sensor(), all, block, ignored,
            [](unsigned) {}, [](unsigned long) { return true; },
            [&](unsigned long i, unsigned, const phylokit::count_triangle::count* row,
                const phylokit::count_triangle::count* second) {
                // Counted outside the loop below, because the last row has no pairs and would
                // otherwise leave no trace.
                ++taken[i];
                // A row starts right of the diagonal: the count of (i, j) is at j - i - 1, so (2,
                // 3) is at index 0 of row 2.
                for (unsigned long j = i + 1; j < n; ++j)
                    if (row[j - i - 1] != counts(i, j) || second[j - i - 1] != compared(i, j))
                        same[i] = false;
            },
            [&](unsigned long first, unsigned long last) {
                // A block is [first, last): it must start where the one before ended and hold at
                // least one row. Its rows are looked up in taken now, since a check after the run
                // could not tell whether they came before the finish.
                in_order = in_order && first == next_block && last > first;
                for (unsigned long i = first; i < last; ++i)
                    in_order = in_order && taken[i] == 1;
                next_block = last;
                return true;
            }));
        EXPECT_TRUE(in_order);
        // Together with in_order this shows that the blocks cover the rows from 0 to n without a
        // gap.
        EXPECT_EQ(next_block, n);
        EXPECT_EQ(taken, std::vector<int>(n, 1));
        EXPECT_EQ(same, std::vector<bool>(n, true));
    }
}

// A finish that answers false ends the counting.
TEST(CountedRows, AFinishAnsweringFalseStops)
{
    std::mt19937 random(78);
    temp_file file(templated_alignment(random, 40, 2));
    sequence_list list;
    parse_bdb(file.path(), list);
    ProgressSink ignored;
    unsigned long blocks = 0;
    // Blocks of 1 pair give many more than three finishes for 40 records. The finish answers true
    // twice and false the third time, which the return value must report.
    EXPECT_FALSE(phylokit::for_each_counted_row(
        records_view(list), PairSensor(), phylokit::column_selection(), 1, ignored, [](unsigned) {},
        [](unsigned long) { return true; },
        [](unsigned long, unsigned, const phylokit::count_triangle::count*) {},
        [&](unsigned long, unsigned long) { return ++blocks < 3; }));
    // Exactly 3: a higher number would mean that finish was called again after it had answered
    // false.
    EXPECT_EQ(blocks, 3u);
}
