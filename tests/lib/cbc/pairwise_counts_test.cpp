// The counting by pair column and the compact triangle of counts, against the plain rescan; the
// matrix text written from the triangle, against print_distance_matrix.

#include "bdb_parser.hpp"
#include "cbc_rescan.hpp"
#include "cbcs.hpp"
#include "column_selection.hpp"
#include "compared_pair_sensor.hpp"
#include "count_cell.hpp"
#include "count_matrix_text.hpp"
#include "count_triangle.hpp"
#include "forester_parser.hpp"
#include "full_buffer.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_column_codes.hpp"
#include "pair_iterator.hpp"
#include "random_alignment.hpp"
#include "symmetric_pair_sensor.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace {

using view = pairwise_view<sequence_list>;

// The triangle's counts as the n by n matrix of compute_distance.
template <class Cell> tMatrix<double> square(const phylokit::basic_count_triangle<Cell>& counts)
{
    const unsigned long n = counts.size();
    tMatrix<double> m(n, n);
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = 0; j < n; ++j)
            m(i, j) = counts(i, j);
    return m;
}

// Rates by bytes in a way that tells many pairs of bases apart, so that the ratings fall into
// more classes than the byte codes have bits and the records' pairs are merged instead.
struct many_classes {
    int operator()(char x1, char x2, char y1, char y2) const
    {
        return x1 != y1 && (x2 + y2) % 3 == 0 ? 1 : 0;
    }
};

// The counts of pairwise_counts in cells of `Cell`, on one and on two threads, against the
// rescan's.
template <class Cell, class Classifier>
void expect_counts_in_cells(const sequence_list& list, const Classifier& classifier,
                            const tMatrix<double>& expected)
{
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        SCOPED_TRACE(sizeof(Cell));
        ProgressSink ignored;
        const phylokit::basic_count_triangle<Cell> counts =
            phylokit::detail::pairwise_counts_on<Cell>(view(list), classifier, threads, ignored);
        EXPECT_EQ(counts.size(), list.size());
        EXPECT_EQ(square(counts).cells, expected.cells);
    }
}

// compute_distance and pairwise_counts on one and on two threads, against the rescan: in 32-bit
// cells and in the narrowest cells that hold the most pairs of a record, which bound every count.
template <class Classifier>
void expect_rescan_counts(const sequence_list& list, const Classifier& classifier)
{
    const tMatrix<double> expected = counted_by_rescan(list, classifier);
    EXPECT_GT(std::accumulate(expected.cells.begin(), expected.cells.end(), 0.0), 0);
    const std::size_t most = phylokit::most_counted_pairs(view(list), phylokit::column_selection());
    EXPECT_LE(*std::max_element(expected.cells.begin(), expected.cells.end()), most);
    expect_counts_in_cells<std::uint32_t>(list, classifier, expected);
    phylokit::with_count_cell(most, [&](auto cell) {
        expect_counts_in_cells<decltype(cell)>(list, classifier, expected);
    });
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        tMatrix<double> m;
        phylokit::detail::compute_distance_on(view(list), m, classifier, threads);
        EXPECT_EQ(m.cells, expected.cells);
    }
}

// Gaps, N, lower case, T for U and wobble pairs in both orders, with surplus and unpartnered
// brackets and sequences shorter or longer than their structures (see random_alignment.hpp).
TEST(PairwiseCounts, EqualThePlainCountOnRandomAlignmentsForEveryClassifier)
{
    std::mt19937 random(170417);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        temp_file file(random_forester_alignment(random, 30 + 10 * round));
        sequence_list list;
        parse_forester(file.path(), list);
        {
            SCOPED_TRACE("PairSensor");
            expect_rescan_counts(list, PairSensor());
        }
        {
            SCOPED_TRACE("symmetric_pair_sensor");
            expect_rescan_counts(list, symmetric_pair_sensor());
        }
        {
            SCOPED_TRACE("hemi_pair_sensor");
            expect_rescan_counts(list, hemi_pair_sensor());
        }
        {
            SCOPED_TRACE("compared_pair_sensor");
            expect_rescan_counts(list, compared_pair_sensor());
        }
        {
            SCOPED_TRACE("many classes");
            expect_rescan_counts(list, many_classes());
        }
    }
}

// Two classifiers counted in one pass give what each gives alone: coded together (a CBC
// classifier with compared pairs, or with hemi-CBCs), and counted one after the other when
// their ratings fall into too many classes; progress rises to all pairs of records either way.
struct step_recorder : ProgressSink {
    bool update(unsigned long step, const std::string&) override
    {
        steps.push_back(step);
        return true;
    }
    std::vector<unsigned long> steps;
};

TEST(PairwiseCounts, TwoClassifiersInOnePassCountAsEachAlone)
{
    std::mt19937 random(2525);
    temp_file file(random_forester_alignment(random, 70));
    sequence_list list;
    parse_forester(file.path(), list);
    const phylokit::column_selection all;
    const auto expect_both = [&](const auto& first, const auto& second) {
        step_recorder progress;
        const auto both =
            phylokit::pairwise_counts_of_both(view(list), first, second, all, progress);
        EXPECT_EQ(square(both.first).cells, counted_by_rescan(list, first).cells);
        EXPECT_EQ(square(both.second).cells, counted_by_rescan(list, second).cells);
        ASSERT_FALSE(progress.steps.empty());
        EXPECT_TRUE(std::is_sorted(progress.steps.begin(), progress.steps.end()));
        EXPECT_EQ(progress.steps.back(), list.size() * (list.size() - 1) / 2);
    };
    expect_both(PairSensor(), compared_pair_sensor());
    expect_both(symmetric_pair_sensor(), hemi_pair_sensor());
    expect_both(many_classes(), compared_pair_sensor());
}

// More than 255 shared pairs, so that the byte tallies of a row are added up more than once:
// records alternate between G-C and C-G pairs (any case), with a random pair now and then.
TEST(PairwiseCounts, CountMoreSharedPairsThanAByteHolds)
{
    std::mt19937 random(255);
    const char* const canonical[] = {"AU", "UA", "GC", "CG", "GU", "UG", "gt", "tg", "ua", "NN"};
    const int pairs = 600;
    const std::string structure = std::string(pairs, '(') + "..." + std::string(pairs, ')');
    std::string text;
    for (int r = 0; r < 8; ++r) {
        std::string bases(structure.size(), 'A');
        for (int k = 0; k < pairs; ++k) {
            const char* pair = random() % 5 == 0 ? canonical[random() % 10]
                               : r % 2           ? (random() % 2 ? "CG" : "cg")
                                                 : (random() % 2 ? "GC" : "gc");
            bases[static_cast<std::size_t>(k)] = pair[0];
            bases[structure.size() - 1 - static_cast<std::size_t>(k)] = pair[1];
        }
        text += ">r" + std::to_string(r) + "\n" + bases + "\n" + structure + "\n";
    }
    temp_file file(text);
    sequence_list list;
    parse_bdb(file.path(), list);
    expect_rescan_counts(list, PairSensor());
    expect_rescan_counts(list, hemi_pair_sensor());
    const phylokit::count_triangle counts = phylokit::pairwise_counts(view(list), PairSensor());
    EXPECT_GT(counts.largest(), 255u);
    ProgressSink ignored;
    const auto both = phylokit::pairwise_counts_of_both(
        view(list), PairSensor(), compared_pair_sensor(), phylokit::column_selection(), ignored);
    EXPECT_EQ(square(both.first).cells, square(counts).cells);
    EXPECT_EQ(square(both.second).cells, counted_by_rescan(list, compared_pair_sensor()).cells);
    EXPECT_GT(both.second.largest(), 255u);
    // Two bytes hold the 600 pairs of a record; the byte tallies are added to them as to 32 bits.
    EXPECT_EQ(phylokit::count_cell_bytes(
                  phylokit::most_counted_pairs(view(list), phylokit::column_selection())),
              2u);
    const auto narrow = phylokit::pairwise_counts_of_both<std::uint16_t>(
        view(list), PairSensor(), compared_pair_sensor(), phylokit::column_selection(), ignored);
    EXPECT_EQ(square(narrow.first).cells, square(counts).cells);
    EXPECT_EQ(square(narrow.second).cells, square(both.second).cells);
}

// Every count fits the narrowest cell of the largest: one byte up to 255, two up to 65,535.
TEST(CountCell, IsTheNarrowestThatHoldsTheLargestCount)
{
    const std::pair<unsigned long long, std::size_t> cases[] = {
        {0, 1},     {1, 1},     {255, 1},         {256, 2},
        {65535, 2}, {65536, 4}, {4294967295u, 4}, {4294967296u, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(phylokit::count_cell_bytes(c.first), c.second);
        EXPECT_EQ(phylokit::with_count_cell(c.first, [](auto cell) { return sizeof cell; }),
                  c.second);
        EXPECT_EQ(phylokit::with_count_cell(
                      c.first, [](auto cell) { return std::is_unsigned<decltype(cell)>::value; }),
                  true);
    }
}

// The bound is the most base pairs of one record, counted on the chosen columns only: 256 pairs
// take two bytes, the same record cut to 255 by the columns one.
TEST(CountCell, TheBoundIsTheMostPairsOfARecordOnTheColumns)
{
    const auto record = [](const std::string& name, int pairs) {
        const std::string structure = std::string(pairs, '(') + "..." + std::string(pairs, ')');
        return ">" + name + "\n" + std::string(pairs, 'G') + "AAA" + std::string(pairs, 'C') +
               "\n" + structure + "\n";
    };
    temp_file file(record("a", 256) + record("b", 200) + record("c", 256));
    sequence_list list;
    parse_bdb(file.path(), list);
    EXPECT_EQ(phylokit::most_counted_pairs(view(list), phylokit::column_selection()), 256u);
    // Column 1 pairs with column 515, the last of the 256-pair records.
    const phylokit::column_selection cut("2-515");
    EXPECT_EQ(phylokit::most_counted_pairs(view(list), cut), 255u);
    ProgressSink ignored;
    const phylokit::count_triangle compared =
        phylokit::pairwise_counts(view(list), compared_pair_sensor(), cut, ignored);
    const auto narrow =
        phylokit::pairwise_counts<std::uint8_t>(view(list), compared_pair_sensor(), cut, ignored);
    EXPECT_EQ(compared(0, 2), 255u);
    EXPECT_EQ(narrow(0, 2), 255u);
    EXPECT_EQ(square(narrow).cells, square(compared).cells);

    // Counted in the narrowest cells at once: one byte on the cut columns, two on all.
    const phylokit::any_count_triangle cut_counts =
        phylokit::narrowest_pairwise_counts(view(list), compared_pair_sensor(), cut, ignored);
    ASSERT_EQ(cut_counts.index(), 0u);
    EXPECT_EQ(square(std::get<0>(cut_counts)).cells, square(compared).cells);
    const phylokit::any_count_triangle all_counts = phylokit::narrowest_pairwise_counts(
        view(list), compared_pair_sensor(), phylokit::column_selection(), ignored);
    ASSERT_EQ(all_counts.index(), 1u);
    EXPECT_EQ(std::get<1>(all_counts)(0, 2), 256u);
    EXPECT_EQ(square(std::get<1>(all_counts)).cells,
              square(phylokit::pairwise_counts(view(list), compared_pair_sensor())).cells);
}

// The classes of PairSensor's table over the bases that occur: one per canonical pair in its
// upper-case RNA form, nothing for the others, and every rating read back from bits and masks.
TEST(PairwiseCounts, ClassesKeepEveryRating)
{
    const std::string letters = "ACGUTacgu-N";
    std::vector<std::pair<char, char>> bases;
    for (char a : letters)
        for (char b : letters)
            bases.emplace_back(a, b);
    const std::size_t codes = bases.size();
    const auto table_of = [&](const auto& classify) {
        std::vector<unsigned char> table(codes * codes);
        for (std::size_t x = 0; x < codes; ++x)
            for (std::size_t y = 0; y < codes; ++y)
                table[x * codes + y] =
                    static_cast<unsigned char>(classify(bases[x].first, bases[x].second,
                                                        bases[y].first, bases[y].second) == 1);
        return table;
    };

    std::vector<unsigned char> bit, mask;
    const std::vector<unsigned char> table = table_of(PairSensor());
    ASSERT_TRUE(phylokit::detail::pair_classes(table, codes, bit, mask));
    unsigned char bits = 0;
    for (std::size_t x = 0; x < codes; ++x) {
        bits = static_cast<unsigned char>(bits | bit[x]);
        for (std::size_t y = 0; y < codes; ++y)
            EXPECT_EQ(table[x * codes + y] != 0, (mask[x] & bit[y]) != 0);
    }
    EXPECT_EQ(bits, 0x3f);

    EXPECT_FALSE(phylokit::detail::pair_classes(table_of(many_classes()), codes, bit, mask));
}

// Pair columns beyond the byte limit are left to the merge: the coding says so instead of
// taking the memory.
TEST(PairwiseCounts, CodingRefusesTooManyPairColumns)
{
    temp_file file(">a\nGGAAACC\n((...))\n>b\nCCAAAGG\n((...))\n>c\nCCAAAGG\n(.....)\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    phylokit::detail::alignment_pairs<std::uint32_t> all;
    ASSERT_TRUE(phylokit::detail::collect_alignment_pairs(view(list), all));
    const std::vector<unsigned char> bit(all.bases.size(), 1), mask(all.bases.size(), 1);
    phylokit::detail::pair_column_codes coded;
    ASSERT_TRUE(phylokit::detail::code_pair_columns(all, bit, mask, coded));
    EXPECT_EQ(coded.columns, 2u);
    EXPECT_FALSE(phylokit::detail::code_pair_columns(all, bit, mask, coded, 3 * 2 - 1));
}

TEST(CountTriangle, HoldsEachPairOfRecordsOnce)
{
    phylokit::count_triangle counts(4);
    EXPECT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts.largest(), 0u);
    counts.row(0)[0] = 1; // (0, 1)
    counts.row(0)[2] = 3; // (0, 3)
    counts.row(2)[0] = 7; // (2, 3)
    EXPECT_EQ(counts(1, 0), 1u);
    EXPECT_EQ(counts(0, 3), 3u);
    EXPECT_EQ(counts(3, 2), 7u);
    EXPECT_EQ(counts(2, 2), 0u);
    EXPECT_EQ(counts(1, 3), 0u);
    EXPECT_EQ(counts.largest(), 7u);
    EXPECT_EQ(phylokit::count_triangle(1).largest(), 0u);
    EXPECT_EQ(phylokit::count_triangle().size(), 0u);
}

using name_range = std::pair<const char*, const char*>;

// What print_distance_matrix writes for the same counts on a fresh stream, whole values and
// aligned, as the pairSens run called it.
std::string printed(const phylokit::count_triangle& counts, const std::vector<name_range>& names)
{
    std::ostringstream out;
    phylokit::print_distance_matrix(out, square(counts), names.begin(), names.end(), true, true);
    return out.str();
}

struct text_case {
    const char* name;
    unsigned long records;
    // Counts of row i right of the diagonal, row after row; repeated to fill the triangle.
    std::vector<phylokit::count_triangle::count> counts;
};

const text_case text_cases[] = {
    {"no record", 0, {}},
    {"one record", 1, {}},
    {"all zero", 3, {0}},
    {"largest 9", 3, {9, 1, 0}},
    {"largest 10", 3, {10, 1, 0}},
    // The largest counts of one and of two bytes.
    {"largest 255", 4, {255, 254, 0, 9}},
    {"largest 65535", 4, {65535, 255, 256, 0}},
    {"largest 999999", 4, {999999, 5, 0}},
    // From a million on, the stream's general notation: 1e+06, 1.23457e+08.
    {"a million and more", 4, {1000000, 123456789, 5, 0, 4294967295u, 12}},
    {"counts above the table", 5, {70000, 65535, 65536, 3}},
    // Several bands of rows and several blocks of text.
    {"many records", 300, {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144}},
};

TEST(CountMatrixText, IsWhatPrintDistanceMatrixWrites)
{
    const std::vector<std::string> some_names = {"seq 1", "b", "long name", "t\tx ",
                                                 std::string("a\0b", 3)};
    for (const text_case& c : text_cases) {
        SCOPED_TRACE(c.name);
        phylokit::count_triangle counts(c.records);
        std::size_t k = 0;
        for (unsigned long i = 0; i < c.records; ++i)
            for (unsigned long j = i + 1; j < c.records; ++j)
                counts.row(i)[j - i - 1] = c.counts[k++ % c.counts.size()];
        std::vector<std::string> name_texts;
        for (unsigned long r = 0; r < c.records; ++r)
            name_texts.push_back(some_names[r % some_names.size()] + std::to_string(r / 5));
        std::vector<name_range> names;
        for (const std::string& name : name_texts)
            names.emplace_back(name.data(), name.data() + name.size());

        const std::string expected = printed(counts, names);
        EXPECT_EQ(phylokit::count_matrix_text(counts, names.begin(), names.end()), expected);
        std::ostringstream out;
        phylokit::write_count_matrix(out, counts, names.begin(), names.end());
        EXPECT_EQ(out.str(), expected);
        // The same text from the narrowest cells that hold the counts.
        phylokit::with_count_cell(counts.largest(), [&](auto cell) {
            using Cell = decltype(cell);
            SCOPED_TRACE(sizeof(Cell));
            phylokit::basic_count_triangle<Cell> narrow(c.records);
            for (unsigned long i = 0; i < c.records; ++i)
                for (unsigned long j = i + 1; j < c.records; ++j)
                    narrow.row(i)[j - i - 1] = static_cast<Cell>(counts(i, j));
            EXPECT_EQ(phylokit::count_matrix_text(narrow, names.begin(), names.end()), expected);
            std::ostringstream narrow_out;
            phylokit::write_count_matrix(narrow_out, narrow, names.begin(), names.end());
            EXPECT_EQ(narrow_out.str(), expected);
        });
    }
}

TEST(CountMatrixText, AStreamErrorStopsTheWriting)
{
    const unsigned long n = 400;
    phylokit::count_triangle counts(n);
    const std::string name = "record";
    const std::vector<name_range> names(n, name_range(name.data(), name.data() + name.size()));
    full_buffer buffer(1000);
    std::ostream out(&buffer);
    phylokit::write_count_matrix(out, counts, names.begin(), names.end());
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(buffer.taken, printed(counts, names).substr(0, 1000));
}

} // namespace
