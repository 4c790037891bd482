// Counting on chosen columns: the list's syntax, and counts equal to those of the cut alignment.

#include "bdb_parser.hpp"
#include "cbcs.hpp"
#include "column_selection.hpp"
#include "compared_pair_sensor.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_iterator.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using view = pairwise_view<sequence_list>;

// The selected columns among the first `width`, counted from 1, as text: "1 2 5".
std::string selected(const phylokit::column_selection& columns, unsigned long long width)
{
    // contains() counts from 0 and the list from 1, so index c is written as c + 1. The walk goes
    // upward, so the text ascends whatever the order of the list.
    std::string text;
    for (unsigned long long c = 0; c < width; ++c)
        if (columns.contains(c))
            text += (text.empty() ? "" : " ") + std::to_string(c + 1);
    return text;
}

// Gives the message of the text_error thrown by the constructor, or "accepted" if none is thrown.
// An exception of another type passes through and fails the calling test.
std::string refusal(const std::string& list)
{
    try {
        phylokit::column_selection columns(list);
        return "accepted";
    }
    catch (const text_error& e) {
        return e.message();
    }
}

TEST(ColumnSelection, ReadsListsOfColumnsCountedFromOne)
{
    EXPECT_TRUE(phylokit::column_selection().selects_all());
    EXPECT_EQ(selected(phylokit::column_selection(), 3), "1 2 3");
    EXPECT_FALSE(phylokit::column_selection("1-3").selects_all());
    EXPECT_EQ(selected(phylokit::column_selection("1-3"), 6), "1 2 3");
    EXPECT_EQ(selected(phylokit::column_selection("5,2-3"), 6), "2 3 5");
    // Overlaps are allowed: columns 3, 4 and 5 are each named twice here and selected once.
    EXPECT_EQ(selected(phylokit::column_selection("2-4,3-5,5"), 7), "2 3 4 5");
    EXPECT_EQ(selected(phylokit::column_selection("6-6,1"), 7), "1 6");
}

TEST(ColumnSelection, RefusesMalformedLists)
{
    const std::string form = "' is not of the form 1-120,260-400 (columns counted from 1).";
    // Column 0 is refused because counting begins at 1, and blanks, signs and empty entries are
    // not skipped over. The last number exceeds 2^64 - 1 and must be refused, not wrapped to some
    // smaller column.
    for (const char* list : {"", "0", "0-4", "a", "1-", "-3", "1,,2", "1-3,", " 1-3", "1 - 3",
                             "1-3-5", "+1", "1.5", "99999999999999999999"})
        EXPECT_EQ(refusal(list), "The column list '" + std::string(list) + form) << list;
    // A well-formed range that runs backwards has a message of its own, which names the range
    // besides the whole list.
    EXPECT_EQ(refusal("1-5,9-5"),
              "The column list '1-5,9-5' holds the range 9-5, which ends before it begins.");
    EXPECT_EQ(refusal("1-120,260-400"), "accepted");
}

TEST(ColumnSelection, RefusesColumnsBeyondTheAlignment)
{
    const phylokit::column_selection columns("1-120,260-400");
    EXPECT_NO_THROW(columns.check_within(400));
    try {
        columns.check_within(399);
        // Reached only if check_within(399) returns; without this line a missing exception would
        // go unnoticed.
        ADD_FAILURE() << "column 400 of 399 accepted";
    }
    catch (const text_error& e) {
        EXPECT_EQ(e.message(), "The column list '1-120,260-400' reaches column 400, but the "
                               "alignment has 399 columns.");
    }
    EXPECT_NO_THROW(phylokit::column_selection().check_within(0));
}

// Bracket-dot-bracket text of random records on one structure of two hairpins, the first of
// 4 pairs in columns 1 to 12, the second of 4 pairs in columns 17 to 28, cut to [first, last).
std::string two_hairpins(std::mt19937& random, int records, std::size_t first, std::size_t last)
{
    const std::string structure = "((((....))))....((((....))))";
    const char* const pairs[] = {"GC", "CG", "AU", "UA", "GU", "UG", "AA", "-C"};
    // Both bounds are included, so pick reaches the eight entries of pairs: six canonical ones,
    // A-A, and a gap facing C.
    std::uniform_int_distribution<int> pick(0, 7), base(0, 3);
    std::ostringstream text;
    for (int r = 0; r < records; ++r) {
        std::string sequence(structure.size(), 'A');
        for (char& c : sequence)
            c = "ACGU"[base(random)];
        for (std::size_t helix : {0u, 16u})
            for (std::size_t k = 0; k < 4; ++k) {
                const char* pair = pairs[pick(random)];
                // The bases go where the brackets match: for helix 16 and k = 1 these are indices
                // 17 and 26, columns 18 and 27.
                sequence[helix + k] = pair[0];
                sequence[helix + 11 - k] = pair[1];
            }
        // The cut comes after the whole record is drawn, so the random draws do not depend on
        // first and last. One seed therefore gives the same records under every cut.
        text << ">r" << r << "\n"
             << sequence.substr(first, last - first) << "\n"
             << structure.substr(first, last - first) << "\n";
    }
    return text.str();
}

sequence_list read_bdb(const std::string& text)
{
    temp_file file(text);
    sequence_list list;
    parse_bdb(file.path(), list);
    return list;
}

template <class Classifier>
std::vector<unsigned> counts_of(const sequence_list& list, const Classifier& classifier,
                                const phylokit::column_selection& columns)
{
    ProgressSink ignored;
    const phylokit::count_triangle counts =
        phylokit::pairwise_counts(view(list), classifier, columns, ignored);
    // The triangle is flattened row by row, (0, 1), (0, 2) and so on, so that two countings
    // compare as plain vectors.
    std::vector<unsigned> cells;
    for (unsigned long i = 0; i < counts.size(); ++i)
        for (unsigned long j = i + 1; j < counts.size(); ++j)
            cells.push_back(counts(i, j));
    return cells;
}

TEST(ColumnSelection, CountsAsTheCutAlignmentDoes)
{
    struct Case {
        const char* list;
        std::size_t first, last; // the cut, counted from 0, last excluded
    };
    // "3-10" keeps the pairs 3-10 and 4-9, so the cut structure "((....))" stays balanced. The
    // last list can be set against the uncut alignment because columns 13 to 16 are unpaired.
    const Case cases[] = {
        {"1-12", 0, 12}, {"17-28", 16, 28}, {"3-10", 2, 10}, {"1-28", 0, 28}, {"1-12,17-28", 0, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::mt19937 random(25);
        const sequence_list whole = read_bdb(two_hairpins(random, 40, 0, 28));
        // Back to the same seed, so that the cut alignment holds the very records of the whole
        // one.
        random.seed(25);
        const sequence_list cut = read_bdb(two_hairpins(random, 40, c.first, c.last));
        const phylokit::column_selection columns(c.list);
        const phylokit::column_selection all;
        EXPECT_EQ(counts_of(whole, PairSensor(), columns), counts_of(cut, PairSensor(), all));
        EXPECT_EQ(counts_of(whole, hemi_pair_sensor(), columns),
                  counts_of(cut, hemi_pair_sensor(), all));
        EXPECT_EQ(counts_of(whole, compared_pair_sensor(), columns),
                  counts_of(cut, compared_pair_sensor(), all));
    }
    // A pair with one column outside the list does not count.
    std::mt19937 random(25);
    const sequence_list whole = read_bdb(two_hairpins(random, 40, 0, 28));
    const std::vector<unsigned> none(40 * 39 / 2, 0);
    // Without column 12 its partner, column 1, must not count either, so both lists leave the same
    // seven pairs.
    EXPECT_EQ(counts_of(whole, compared_pair_sensor(), phylokit::column_selection("1-11,13-28")),
              counts_of(whole, compared_pair_sensor(), phylokit::column_selection("2-11,17-28")));
    // Columns 5 to 8 are the first loop and 13 to 16 the stretch between the hairpins, so the 780
    // pairs of records all count 0.
    EXPECT_EQ(counts_of(whole, compared_pair_sensor(), phylokit::column_selection("5-8,13-16")),
              none);
}

} // namespace
