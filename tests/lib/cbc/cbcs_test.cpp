/*
 * Checks how CBCs are counted between records and how the resulting matrix is printed. Classifier
 * tables feed single base changes to PairSensor; alignment texts go through a temporary file and a
 * parser into a list, are counted, and are compared with written-out cells or with a slower rescan
 * of the same list. Further tests watch progress reports, stopping, thread counts and the memory
 * limit. The printing tests fill a matrix directly and compare the output with literal text or
 * with what printf or an equally formatted stream writes. Random input comes from fixed seeds, so
 * a failure can be repeated.
 */
#include "bdb_parser.hpp"
#include "cbc_rescan.hpp"
#include "cbcs.hpp"
#include "forester_parser.hpp"
#include "marna_parser.hpp"
#include "pair_iterator.hpp"
#include "random_alignment.hpp"
#include "stockholm_parser.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using view = pairwise_view<sequence_list>;

// `bases` holds the earlier pair and then the later one, opening base first: "GUCG" is G-U turning
// into C-G. The fifth character is the terminating NUL of the literal.
struct classifier_case {
    const char* name;
    const char bases[5];
    int expected;
};

// Order matters where a wobble pair meets a Watson-Crick pair: G-U to C-G counts, C-G to G-U does
// not. Between the two wobble pairs the change counts. Both bases have to change, so A-U to G-U
// gives 0.
const classifier_case classifier_cases[] = {
    {"Watson-Crick to Watson-Crick", "AUUA", 1},
    {"lower case", "auua", 1},
    {"T counts as U", "ATTA", 1},
    {"lower-case t", "gttg", 1},
    {"wobble G-U to U-G", "GTTG", 1},
    {"U-G to A-U", "UGAU", 1},
    {"A-U to U-G is not", "AUUG", 0},
    {"G-U to C-G", "GUCG", 1},
    {"C-G to G-U is not", "CGGU", 0},
    {"U-G to G-C", "UGGC", 1},
    {"G-C to U-G is not", "GCUG", 0},
    {"G-U to U-A", "GUUA", 1},
    {"U-A to G-U is not", "UAGU", 0},
    {"C-G to A-U", "CGAU", 1},
    {"G-C to C-G", "GCCG", 1},
    {"unchanged", "AUAU", 0},
    {"one partner changed", "AUGU", 0},
    {"gaps", "AU--", 0},
    {"dots", "..AU", 0},
    {"ambiguity codes", "NNAU", 0},
    {"R and Y", "RYAU", 0},
    {"non-canonical", "AAUU", 0},
    {"bytes above 127 are no letters", "\xE1\xF5\xC1\xD5", 0},
};

TEST(PairSensor, ClassifiesChangesOfBasePairs)
{
    const PairSensor sensor;
    for (const auto& c : classifier_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sensor(c.bases[0], c.bases[1], c.bases[2], c.bases[3]), c.expected);
    }
}

// The 18 are twelve changes among the four Watson-Crick pairs, four from a wobble pair to a
// Watson-Crick pair that changes both bases, and G-U to U-G in both directions. Rating
// Watson-Crick to wobble as well would give 22.
TEST(PairSensor, HoldsExactlyEighteenCombinations)
{
    const PairSensor sensor;
    const char letters[] = "ACGU";
    int found = 0;
    // Going through a std::string leaves out the NUL that a loop over the array itself would visit
    // as a fifth letter.
    for (char a : std::string(letters))
        for (char b : std::string(letters))
            for (char c : std::string(letters))
                for (char d : std::string(letters))
                    found += sensor(a, b, c, d);
    EXPECT_EQ(found, 18);
}

// Counts with PairSensor on a chosen number of threads. Tests that leave `threads` at 0 do not
// depend on how many are used.
template <class List> tMatrix<double> counted(const List& list, unsigned threads = 0)
{
    // The matrix starts with a wrong shape and stale values, so a count that failed to resize it
    // or to overwrite a cell would show up in the comparison.
    tMatrix<double> m(3, 1);
    m.cells.assign(3, 7.0);
    phylokit::detail::compute_distance_on(pairwise_view<List>(list), m, PairSensor(), threads);
    return m;
}

// `read` is the parser for the format of `text`. `cells` lists the expected matrix row by row, so
// n records need n * n values.
struct distance_case {
    const char* name;
    void (*read)(const std::string&, sequence_list&);
    std::string text;
    std::vector<double> cells;
};

// In "only pairs with both columns alike", the first record pairs columns 0-6 and 1-5, the second
// only 0-6. A-U to U-A at 0-6 counts; the change at 1-5 does not, though its bases would qualify.
// In "opening bracket without partner", pair 0-2 counts, but the lone bracket in column 3 keeps
// 4-6 from counting. In "pair beyond the sequence", the first record has 8 bases, so pair 0-8
// drops out and two remain. The two wobble cases swap the records: the direction follows their
// order in the list, and the count is mirrored across the diagonal.
const distance_case distance_cases[] = {
    {"identical records",
     parse_bdb,
     ">a\nGGGAAACCC\n(((...)))\n>b\nGGGAAACCC\n(((...)))\n",
     {0, 0, 0, 0}},
    {"three changed pairs, one opening in column 0",
     parse_bdb,
     ">a\nGGGAAACCC\n(((...)))\n>b\nCCCAAAGGG\n(((...)))\n",
     {0, 3, 3, 0}},
    {"only pairs with both columns alike are compared",
     parse_bdb,
     ">a\nAGAAACU\n((...))\n>b\nUCAAAGA\n(.....)\n",
     {0, 1, 1, 0}},
    {"no brackets",
     parse_bdb,
     ">a\nGGGAAACCC\n.........\n>b\nCCCAAAGGG\n(((...)))\n",
     {0, 0, 0, 0}},
    {"wobble first counts", parse_bdb, ">a\nAUAAAG\n.(...)\n>b\nAAAAAU\n.(...)\n", {0, 1, 1, 0}},
    {"wobble second does not", parse_bdb, ">b\nAAAAAU\n.(...)\n>a\nAUAAAG\n.(...)\n", {0, 0, 0, 0}},
    {"lower case", parse_bdb, ">a\ngggaaaccc\n(((...)))\n>b\ncccaaaggg\n(((...)))\n", {0, 3, 3, 0}},
    {"opening bracket without partner ends the pairs",
     parse_bdb,
     ">a\nGACGGAC\n(.)((.)\n>b\nCAGCCAG\n(.)((.)\n",
     {0, 1, 1, 0}},
    {"unpartnered outer bracket hides the inner pairs",
     parse_bdb,
     ">a\nGGAAAC\n((...)\n>b\nCCAAAG\n((...)\n",
     {0, 0, 0, 0}},
    {"pair beyond the sequence is not compared",
     parse_bdb,
     ">a\nGGGAAACC\n(((...)))\n>b\nCCCAAAGGG\n(((...)))\n",
     {0, 2, 2, 0}},
    {"structure over two blocks",
     parse_forester,
     ">a\nand\n>b\n((..\n((..\nGGAA\nCCAA\n..))\n..))\nAACC\nAAGG\n",
     {0, 2, 2, 0}},
    {"record without structure piece",
     parse_marna,
     "a GGGAAACCC\nb CCCAAAGGG\nc CCCAAAGGG\na (((...)))\nb (((...)))\n",
     {0, 3, 0, 3, 0, 0, 0, 0, 0}},
    {"one record", parse_bdb, ">a\nGGGAAACCC\n(((...)))\n", {0}},
    {"pairs of a pseudoknot count too",
     parse_bdb,
     ">a\nGGACCACCAAGG\n((.[[.))..]]\n>b\nCCAGGAGGAACC\n((.[[.))..]]\n",
     {0, 4, 4, 0}},
    {"each bracket kind pairs with its own kind",
     parse_bdb,
     ">a\nGGACCACCAAGG\n((.{{.))..}}\n>b\nGGAGGACCAACC\n((.{{.))..}}\n",
     {0, 2, 2, 0}},
};

TEST(ComputeDistance, CountsSharedPairsRatedCbc)
{
    for (const auto& c : distance_cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        sequence_list list;
        c.read(file.path(), list);
        const tMatrix<double> m = counted(list);
        EXPECT_EQ(m.rows, list.size());
        EXPECT_EQ(m.columns, list.size());
        EXPECT_EQ(m.cells, c.cells);
        // The rescan must agree with the written-out cells too, which supports its use as the
        // yardstick for the random alignments below.
        EXPECT_EQ(counted_by_rescan(list).cells, c.cells);
    }
}

// Pairs of a Stockholm structure are counted whatever marks them, the pseudoknot letters and the
// pairs they cross included; a sequence's own structure replaces the consensus for it.
TEST(ComputeDistance, CountsEveryPairOfAStockholmStructure)
{
    // The consensus pairs columns 0-6 and 2-5 by angle brackets and 1-7 by A and a, counting from
    // 0. From "a" to "b" these go G-C to C-G, G-C to C-G and A-U to U-A, hence 3. Record "c" has
    // the bases of "b", but its own structure is all dots, so its row and column stay 0.
    temp_file file("# STOCKHOLM 1.0\n"
                   "a          GAGAACCU\n"
                   "b          CUCAAGGA\n"
                   "c          CUCAAGGA\n"
                   "#=GR c SS  ........\n"
                   "#=GC SS_cons <A<..>>a\n"
                   "//\n");
    sequence_list list;
    parse_stockholm(file.path(), list);
    EXPECT_EQ(counted(list).cells, (std::vector<double>{0, 3, 0, 3, 0, 0, 0, 0, 0}));
}

TEST(ComputeDistance, NoRecordGivesAnEmptyMatrix)
{
    // The matrix handed over is 3 by 1, so an empty list has to shrink it, not merely leave it
    // alone.
    const tMatrix<double> m = counted(sequence_list());
    EXPECT_EQ(m.rows, 0u);
    EXPECT_EQ(m.columns, 0u);
    EXPECT_TRUE(m.cells.empty());
}

// Random structures with surplus and unpartnered brackets, split over blocks, with sequences
// shorter or longer than their structures: the counts equal those of the rescan, on one thread
// and on two.
TEST(ComputeDistance, MatchesTheRescanOnRandomAlignments)
{
    std::mt19937 random(20240611);
    const std::string bases = "ACGUacgtNN-";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int records = 40 + 10 * round;
        std::vector<std::string> structures[2], sequences[2];
        for (int block = 0; block < 2; ++block) {
            // Block 0 is 10 to 13 columns wide and block 1 is 30 to 33, depending on the round. A
            // pair may open in the first block and close in the second.
            const int width = 10 + 20 * block + round;
            std::string consensus;
            std::uniform_int_distribution<int> pick(0, 9);
            for (int k = 0; k < width; ++k) {
                // Of the ten equally likely values, three give an opening bracket, three a closing
                // one, three a dot and one a dash. Nothing balances them, so surplus brackets on
                // both sides are common.
                const int r = pick(random);
                consensus += r < 3 ? '(' : r < 6 ? ')' : r < 9 ? '.' : '-';
            }
            for (int r = 0; r < records; ++r) {
                // Each record is a lightly altered copy of the consensus, with about one character
                // in ten drawn anew. Independent structures would share few pairs and leave little
                // to count.
                std::string s = consensus;
                for (char& ch : s)
                    if (pick(random) == 0)
                        ch = "().-"[pick(random) % 4];
                structures[block].push_back(s);
                // Up to two characters shorter or longer than the structure piece of the same
                // block.
                std::uniform_int_distribution<int> length(width - 2, width + 2);
                std::string q(static_cast<std::size_t>(length(random)), 'A');
                for (char& ch : q)
                    ch = bases[static_cast<std::size_t>(pick(random)) % bases.size()];
                sequences[block].push_back(q);
            }
        }
        temp_file file(forester_text(records, structures, sequences));
        sequence_list list;
        parse_forester(file.path(), list);
        const tMatrix<double> expected = counted_by_rescan(list);
        double total = 0;
        for (double cell : expected.cells)
            total += cell;
        // Without a single CBC, a counter that returned zeros throughout would pass the
        // comparisons below.
        EXPECT_GT(total, 0);
        EXPECT_EQ(counted(list, 1).cells, expected.cells);
        EXPECT_EQ(counted(list, 2).cells, expected.cells);
        EXPECT_EQ(counted(list).cells, expected.cells);
    }
}

// Bases of any byte, NUL and bytes above 127 included, give more combinations than the table
// takes; they are rated one by one with the same result.
TEST(ComputeDistance, ManyDistinctBasesAreRatedOneByOne)
{
    using record = sequence<const char*>;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255), canonical(0, 3);
    // Twenty nested pairs around a loop of three, 43 columns, shared by all records.
    const std::string structure = std::string(20, '(') + "..." + std::string(20, ')');
    std::vector<std::string> texts;
    texts.reserve(61);
    texts.push_back(structure);
    for (int r = 0; r < 60; ++r) {
        // Even records draw from all 256 byte values, which supplies the many combinations. Odd
        // records draw from A, C, G and U, so pairs of odd records supply real CBCs and keep the
        // total above zero.
        std::string bases;
        for (std::size_t k = 0; k < structure.size(); ++k)
            bases += r % 2 ? "ACGU"[canonical(random)] : static_cast<char>(byte(random));
        texts.push_back(bases);
    }
    std::list<record> list;
    // The records hold pointers into `texts`, with the structure in texts[0] and the bases of
    // record r in texts[r + 1]. `texts` must therefore stay unchanged and outlive `list`.
    for (int r = 0; r < 60; ++r) {
        record rec;
        const std::string& bases = texts[static_cast<std::size_t>(r) + 1];
        rec.sequence_ranges.emplace_back(bases.data(), bases.data() + bases.size());
        rec.fold_ranges.emplace_back(texts[0].data(), texts[0].data() + texts[0].size());
        list.push_back(rec);
    }
    const tMatrix<double> expected = counted_by_rescan(list);
    double total = 0;
    for (double cell : expected.cells)
        total += cell;
    EXPECT_GT(total, 0);
    EXPECT_EQ(counted(list, 2).cells, expected.cells);
}

// A sink that records every report and answers false from the report numbered `stop_at` on.
class recording_sink : public ProgressSink {
  public:
    // With the default the number of reports stays below `stop_at`, so the sink keeps answering
    // true.
    explicit recording_sink(std::size_t stop_at = SIZE_MAX) : stop_at_(stop_at) {}
    bool update(unsigned long step, const std::string& message) override
    {
        // The report is stored before the comparison, so steps.size() is its own number counted
        // from 1. With `stop_at` 3 the answers are true, true, false.
        steps.push_back(step);
        messages += message;
        return steps.size() < stop_at_;
    }
    std::vector<unsigned long> steps;
    std::string messages;

  private:
    std::size_t stop_at_;
};

// Odd and even records carry opposite strands of the same three-pair hairpin: two records of
// different parity differ by 3 CBCs, two of equal parity by none.
std::string hairpins(int records)
{
    std::string text;
    for (int r = 0; r < records; ++r)
        text +=
            ">r" + std::to_string(r) + (r % 2 ? "\nGGGAAACCC\n" : "\nCCCAAAGGG\n") + "(((...)))\n";
    return text;
}

// The pairs of records counted rise to all n (n - 1) / 2 of them, reported on the caller's thread,
// on one thread and on two; the counts are those of a run without a sink.
TEST(ComputeDistance, ReportsThePairsCountedRisingToAll)
{
    temp_file file(hairpins(60));
    sequence_list list;
    parse_bdb(file.path(), list);
    for (unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        recording_sink sink;
        tMatrix<double> m;
        phylokit::detail::compute_distance_on(view(list), m, PairSensor(), threads, sink);
        // Has to end the test on failure, since back() on an empty vector is undefined.
        ASSERT_FALSE(sink.steps.empty());
        EXPECT_TRUE(std::is_sorted(sink.steps.begin(), sink.steps.end()));
        // Together with the sorted check, finding no equal neighbours means that the steps rise
        // strictly.
        EXPECT_EQ(std::adjacent_find(sink.steps.begin(), sink.steps.end()), sink.steps.end());
        // 60 records make 1770 pairs, and the last report has to reach that number.
        EXPECT_EQ(sink.steps.back(), 60u * 59u / 2u);
        EXPECT_EQ(sink.messages, "");
        EXPECT_EQ(m.cells, counted(list, threads).cells);
    }
}

// A false answer stops the counting quietly: no row is started after it and no report follows,
// and the matrix is left empty. On one thread the rows after it are never counted; with a helper
// thread, which may count all other rows before the caller's first report, only the first answer
// is sure to come before the end.
TEST(ComputeDistance, AFalseAnswerStopsTheCounting)
{
    temp_file file(hairpins(60));
    sequence_list list;
    parse_bdb(file.path(), list);
    // One thread stops at the third report. Two threads stop at the first, since a second report
    // before the end is not certain there.
    for (const auto& [threads, stop_at] : {std::pair<unsigned, std::size_t>{1, 3}, {2, 1}}) {
        SCOPED_TRACE(threads);
        recording_sink sink(stop_at);
        // Starts as 2 by 2, so the empty matrix checked below has to come from the stopped run.
        tMatrix<double> m(2, 2);
        phylokit::detail::compute_distance_on(view(list), m, PairSensor(), threads, sink);
        EXPECT_EQ(sink.steps.size(), stop_at);
        // On one thread the last report must lie below 1770. With two threads the helper may
        // already have finished the other rows, so nothing is asked there.
        if (threads == 1) {
            EXPECT_LT(sink.steps.back(), 60u * 59u / 2u);
        }
        EXPECT_EQ(m.rows, 0u);
        EXPECT_EQ(m.columns, 0u);
        EXPECT_TRUE(m.cells.empty());
    }
}

TEST(ComputeDistance, RefusesMatricesBeyondHalfTheMemory)
{
    // 20000 * 20000 * 8 bytes are about 3 GB, well under half of 24 GB. The next call passes a
    // memory size of 0, which must not refuse even the large matrix.
    EXPECT_NO_THROW(phylokit::refuse_oversized_matrix(20000, 8, "records", 24ull << 30));
    EXPECT_NO_THROW(phylokit::refuse_oversized_matrix(500000, 8, "records", 0));
    try {
        // 500000 * 500000 * 8 = 2,000,000,000,000 bytes, which divided by 1048576 and rounded
        // gives the 1907349 MB of the message. FAIL is reached only if no exception is thrown.
        phylokit::refuse_oversized_matrix(500000, 8, "records", 24ull << 30);
        FAIL() << "accepted";
    }
    catch (const phylokit::oversized_matrix& e) {
        EXPECT_EQ(e.message(), "The input holds 500000 records; their 500000 by 500000 matrix "
                               "would need 1907349 MB of memory, more than half of this "
                               "machine's 24576 MB.");
    }
}

using name_range = std::pair<const char*, const char*>;

// The ranges point into the strings of `names`, so that vector must outlive them and stay
// unchanged; a temporary vector must not be passed if the result is kept.
std::vector<name_range> ranges_of(const std::vector<std::string>& names)
{
    std::vector<name_range> out;
    for (const std::string& n : names)
        out.emplace_back(n.data(), n.data() + n.size());
    return out;
}

// `cells` is row by row and needs the square of the number of names. `text` is the complete
// output, including the count line.
struct print_case {
    const char* name;
    std::vector<std::string> names;
    std::vector<double> cells;
    bool integer_values;
    bool aligned;
    std::string text;
};

// Aligned integers take the width of the largest value: 9 needs one place, 10 two, 1000 four.
// Names are set right to the longest one, with a tab counted as one character. Scientific cells
// are 12 wide after a separating blank. The NUL case gives explicit lengths, because a std::string
// built from a plain literal would end at the NUL.
const print_case print_cases[] = {
    {"three records",
     {"seq 1", "b", "long_name"},
     {0, 2, 11, 2, 0, 3, 11, 3, 0},
     true,
     true,
     "3\n    seq_1  0  2 11\n        b  2  0  3\nlong_name 11  3  0\n"},
    {"no record", {}, {}, true, true, "0\n"},
    {"all zero", {"a", "bb"}, {0, 0, 0, 0}, true, true, "2\n a 0 0\nbb 0 0\n"},
    {"largest 9", {"a", "b"}, {0, 9, 9, 0}, true, true, "2\na 0 9\nb 9 0\n"},
    {"largest 10", {"a", "b"}, {0, 10, 10, 0}, true, true, "2\na  0 10\nb 10  0\n"},
    {"largest 1000", {"a", "b"}, {0, 1000, 1000, 0}, true, true, "2\na    0 1000\nb 1000    0\n"},
    {"blanks become underscores, tabs stay",
     {"a b c", "t\tx ", "n"},
     {0, 1, 1, 1, 0, 1, 1, 1, 0},
     true,
     true,
     "3\na_b_c 0 1 1\n t\tx_ 1 0 1\n    n 1 1 0\n"},
    {"NUL bytes survive", {std::string("a\0b", 3)}, {0}, true, true, std::string("1\na\0b 0\n", 8)},
    {"scientific",
     {"a", "b"},
     {0, 2, 2, 0},
     false,
     true,
     "2\na  0.00000e+00  2.00000e+00\nb  2.00000e+00  0.00000e+00\n"},
    {"not aligned",
     {"seq 1", "b", "long_name"},
     {0, 2, 11, 2, 0, 3, 11, 3, 0},
     true,
     false,
     "3\nseq_1 0 2 11\nb 2 0 3\nlong_name 11 3 0\n"},
};

TEST(PrintDistanceMatrix, WritesCountLineAndAlignedRows)
{
    for (const auto& c : print_cases) {
        SCOPED_TRACE(c.name);
        tMatrix<double> m(c.names.size(), c.names.size());
        m.cells = c.cells;
        const std::vector<name_range> names = ranges_of(c.names);
        std::ostringstream out;
        phylokit::print_distance_matrix(out, m, names.begin(), names.end(), c.integer_values,
                                        c.aligned);
        EXPECT_EQ(out.str(), c.text);
    }
}

// Values are written as the stream itself writes them, whatever its format and whatever the value.
TEST(PrintDistanceMatrix, ValuesAreWrittenAsTheStreamWritesThem)
{
    const std::vector<double> values = {0,   1,  7,    999999, 1000000, 123456789,
                                        2.5, -3, -0.0, 0.25,   99999.5, 12};
    const std::size_t n = values.size();
    tMatrix<double> m(n, n);
    // Each row is the list of values shifted by one, so every value appears once in each row and
    // each column, the first and last included.
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            m(r, c) = values[(r + c) % n];
    const std::vector<std::string> name_texts(n, "a");
    const std::vector<name_range> names = ranges_of(name_texts);
    struct format {
        const char* name;
        void (*set)(std::ostream&);
    };
    const format formats[] = {
        {"fresh stream", [](std::ostream&) {}},
        {"precision 3", [](std::ostream& o) { o.precision(3); }},
        {"precision 0", [](std::ostream& o) { o.precision(0); }},
        {"showpos", [](std::ostream& o) { o << std::showpos; }},
        {"showpoint", [](std::ostream& o) { o << std::showpoint; }},
        {"fixed", [](std::ostream& o) { o << std::fixed; }},
        {"left with fill", [](std::ostream& o) { o << std::left << std::setfill('*'); }},
        {"fill", [](std::ostream& o) { o << std::setfill('*'); }},
    };
    for (bool aligned : {false, true}) {
        for (const format& f : formats) {
            SCOPED_TRACE(std::string(f.name) + (aligned ? ", aligned" : ""));
            std::ostringstream printed, expected;
            f.set(printed);
            f.set(expected);
            phylokit::print_distance_matrix(printed, m, names.begin(), names.end(), true, aligned);
            // 9 is the number of digits in 123456789, the largest value. It is a minimum only:
            // with default precision that value prints as 1.23457e+08, 11 characters, and is not
            // cut.
            const int width = aligned ? 9 : 0;
            expected << n << '\n';
            for (std::size_t r = 0; r < n; ++r) {
                expected << "a";
                // The width is set anew for each cell, because a stream resets it to 0 after each
                // formatted output.
                for (std::size_t c = 0; c < n; ++c)
                    expected << ' ' << std::setw(width) << m(r, c);
                expected << '\n';
            }
            EXPECT_EQ(printed.str(), expected.str());
        }
    }
}

// Distances: what printf's "%12.5e" writes on a fresh stream, and what the stream writes in any
// other format; on a matrix large enough to be formatted in many blocks on several threads.
TEST(PrintDistanceMatrix, DistancesAreWrittenAsPrintfAndTheStreamWriteThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Signed zeros, values close to a rounding step, three-digit exponents, infinities and NaNs of
    // both signs are the inputs on which a hand-written formatter would most easily differ from
    // printf.
    const std::vector<double> special = {
        0,       -0.0,     1,   2.5,  9.999995,     9.999985,      0.000015, 1e-310,
        1.5e300, -1.25e-7, inf, -inf, std::nan(""), -std::nan(""), 123456.5, 5.0};
    const std::size_t n = 600;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> share(0, 1);
    std::uniform_int_distribution<int> exponent(-12, 12);
    tMatrix<double> m(n, n);
    // Each seventh cell takes the next special value in turn. As 600 is no multiple of 7, these
    // cells move to other columns from row to row. The rest spread over some 25 powers of ten.
    for (std::size_t k = 0; k < n * n; ++k)
        m.cells[k] = k % 7 == 0 ? special[(k / 7) % special.size()]
                                : share(random) * std::pow(10.0, exponent(random));
    std::vector<std::string> name_texts;
    for (std::size_t r = 0; r < n; ++r)
        name_texts.push_back("s " + std::to_string(r));
    const std::vector<name_range> names = ranges_of(name_texts);
    // Builds the name as printed, with blanks as underscores and set right. `width` must not be
    // less than the length of the name, or the unsigned subtraction wraps around.
    const auto name_of = [&](std::size_t r, std::size_t width) {
        std::string name = name_texts[r];
        std::replace(name.begin(), name.end(), ' ', '_');
        return std::string(width - name.size(), ' ') + name;
    };

    std::ostringstream printed;
    phylokit::print_distance_matrix(printed, m, names.begin(), names.end(), false, true);
    std::string expected = std::to_string(n) + "\n";
    for (std::size_t r = 0; r < n; ++r) {
        // The longest names, such as "s 599", have 5 characters, which sets the width of the name
        // column.
        expected += name_of(r, 5);
        for (std::size_t c = 0; c < n; ++c) {
            char cell[64];
            std::snprintf(cell, sizeof cell, " %12.5e", m(r, c));
            expected += cell;
        }
        expected += '\n';
    }
    // Compared as a plain truth value: the texts run to more than 4.6 million characters, which
    // EXPECT_EQ would try to print on failure.
    EXPECT_TRUE(printed.str() == expected);

    struct format {
        const char* name;
        void (*set)(std::ostream&);
    };
    const format formats[] = {
        {"fresh stream", [](std::ostream&) {}},
        {"precision 0", [](std::ostream& o) { o.precision(0); }},
        {"precision 17", [](std::ostream& o) { o.precision(17); }},
        {"uppercase", [](std::ostream& o) { o << std::uppercase; }},
        {"showpos", [](std::ostream& o) { o << std::showpos; }},
        {"internal with fill", [](std::ostream& o) { o << std::internal << std::setfill('*'); }},
        {"fixed", [](std::ostream& o) { o << std::fixed; }},
    };
    for (bool aligned : {false, true}) {
        for (const format& f : formats) {
            SCOPED_TRACE(std::string(f.name) + (aligned ? ", aligned" : ""));
            std::ostringstream got, stream;
            f.set(got);
            f.set(stream);
            phylokit::print_distance_matrix(got, m, names.begin(), names.end(), false, aligned);
            // Aligned printing imposes scientific notation, five decimals and right adjustment, so
            // "fixed", "internal" and the precisions lose their effect, while uppercase, showpos
            // and the fill character stay. These settings must come after f.set, or that call
            // would override them.
            if (aligned)
                stream << std::scientific << std::showpoint << std::right << std::setprecision(5);
            stream << n << '\n';
            for (std::size_t r = 0; r < n; ++r) {
                // Unaligned names get their own length as width, which means no padding; a cell
                // width of 0 does the same for values.
                stream << name_of(r, aligned ? 5 : name_texts[r].size());
                for (std::size_t c = 0; c < n; ++c)
                    stream << ' ' << std::setw(aligned ? 12 : 0) << m(r, c);
                stream << '\n';
            }
            EXPECT_TRUE(got.str() == stream.str());
        }
    }
}

TEST(PrintDistanceMatrix, HelpersMeasureAndCopyNames)
{
    const std::string a = "ab c", b = "xyz";
    const name_range ra(a.data(), a.data() + a.size()), rb(b.data(), b.data() + b.size());
    EXPECT_EQ(phylokit::detail::get_size(ra), 4u);
    // A strict less-than on lengths: 4 is not below 3, but 3 is below 4.
    EXPECT_FALSE(phylokit::detail::compare_pair_length(ra, rb));
    EXPECT_TRUE(phylokit::detail::compare_pair_length(rb, ra));
    // The blank survives here, so the underscores in the printed matrix come from a separate step.
    EXPECT_EQ(phylokit::detail::prepare_for_print(ra), "ab c");
}

} // namespace
