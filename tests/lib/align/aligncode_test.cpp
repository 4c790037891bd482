/*
 * Checks AlignCode by changing it side by side with a plain table of codes and comparing the two
 * after the changes. An AlignCode shows sequence 0 as the reference, and each other sequence also
 * as a list of its differences from it and a 16 by 16 table of code pairs; a write through an
 * iterator has to keep all of these in step. The helper expect_same rebuilds the lists and tables
 * from the plain rows and is the main check, while from_rows builds the alignment from text.
 * Further tests cover iterator arithmetic, identity thresholds, resizing and reading from records.
 */
#include "aligncode.hpp"

#include <gtest/gtest.h>
#include <list>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using phylokit::AlignCode;
using phylokit::DNAMapper;
using code_row = std::vector<unsigned char>;

constexpr unsigned char A = 0, C = 1, G = 2, T = 3, gap = DNAMapper::gap_code;

// Uses the mapper of AlignCode itself, so the plain table and the alignment under test agree on
// codes by construction. The mapping is checked separately, against literal rows such as those of
// CharactersWithoutACodeReadAsA.
unsigned char code_of(char c)
{
    return AlignCode::mapper.to_code(c);
}

code_row codes_of(const std::string& text)
{
    code_row row;
    for (char c : text)
        row.push_back(code_of(c));
    return row;
}

// The alignment as a plain table of codes, sequence by sequence, kept next to the AlignCode
// under test and changed site by site in the same way.
struct plain_alignment {
    std::vector<code_row> rows;

    // Lower case, U and characters without a code are mapped here too, so a test may pass the same
    // raw texts to from_rows and to this constructor.
    explicit plain_alignment(const std::vector<std::string>& texts)
    {
        for (const std::string& t : texts)
            rows.push_back(codes_of(t));
    }
};

// An alignment of the given rows, built column by column.
AlignCode from_rows(const std::vector<std::string>& rows)
{
    // Starts with all sequences and no sites, then appends one column per site. There must be at
    // least one row, and no row may be shorter than the first, since its width is used to index
    // all of them.
    AlignCode code(rows.size(), 0);
    for (std::size_t p = 0; p < rows.front().size(); ++p) {
        std::vector<char> column;
        for (const std::string& row : rows)
            column.push_back(row[p]);
        code.push_back(column);
    }
    return code;
}

// Every way of reading the alignment agrees with the plain table: the iterators of every
// sequence, the difference lists (exactly the differing sites, in order) and the count tables
// (each summing to the number of sites).
void expect_same(const AlignCode& code, const plain_alignment& plain)
{
    const std::size_t n = plain.rows.size();
    const std::size_t sites = plain.rows.front().size();
    ASSERT_EQ(code.get_num_sites(), sites);
    ASSERT_EQ(code.get_sequence_names().size(), n);
    // A single sequence is reported as 0 sequences, though its name and sites are still there.
    ASSERT_EQ(code.get_num_sequences(), n > 1 ? n : 0);
    for (std::size_t s = 0; s < n; ++s) {
        SCOPED_TRACE("sequence " + std::to_string(s));
        code_row walked;
        for (auto it = code.begin(s); it != code.end(s); ++it)
            walked.push_back(*it);
        EXPECT_EQ(walked, plain.rows[s]);
        code_row backwards;
        // Walks down from the end and decrements before reading, so the end position itself is
        // never dereferenced. It tests the backward steps apart from the forward ones.
        for (auto it = code.end(s); it != code.begin(s);)
            backwards.insert(backwards.begin(), *--it);
        EXPECT_EQ(backwards, plain.rows[s]);
    }
    // List and table k belong to sequence k + 1, because the reference has none of its own. The
    // bound is written k + 1 < n so that a single row gives no rounds.
    for (std::size_t k = 0; k + 1 < n; ++k) {
        SCOPED_TRACE("difference list " + std::to_string(k));
        AlignCode::difference_list expected;
        AlignCode::count_matrix counts;
        for (std::size_t p = 0; p < sites; ++p) {
            const unsigned char r = plain.rows[0][p];
            const unsigned char c = plain.rows[k + 1][p];
            if (c != r)
                expected.emplace_back(p, c);
            // Counted at every site, equal codes included, with the reference code first. The
            // table is thus not symmetric, and its cells add up to the number of sites.
            ++counts(r, c);
        }
        EXPECT_EQ(AlignCode::difference_list(code.begin_difference(k), code.end_difference(k)),
                  expected);
        unsigned long sum = 0;
        for (std::size_t r = 0; r < 16; ++r)
            for (std::size_t c = 0; c < 16; ++c) {
                EXPECT_EQ(code.get_matrix(k)(r, c), counts(r, c)) << r << ", " << c;
                sum += code.get_matrix(k)(r, c);
            }
        EXPECT_EQ(sum, sites);
    }
}

std::string debug_text(const AlignCode& code)
{
    std::ostringstream out;
    code.debug(out);
    return out.str();
}

TEST(AlignCode, ShapesOfNewAlignments)
{
    const AlignCode empty;
    EXPECT_EQ(empty.get_num_sequences(), 0u);
    EXPECT_EQ(empty.get_num_sites(), 0u);
    EXPECT_TRUE(empty.get_sequence_names().empty());

    const AlignCode gaps(3, 4);
    expect_same(gaps, plain_alignment({"----", "----", "----"}));
    EXPECT_EQ(gaps.get_sequence_names(), std::vector<std::string>(3, "not available"));
    // Table 1 compares sequence 2 with the reference; all 4 sites are gap against gap.
    EXPECT_EQ(gaps.get_matrix(1)(gap, gap), 4u);

    // No sequences at all is the empty alignment, whatever the number of sites.
    const AlignCode none(0, 7);
    // The 7 is dropped: without sequences there is nothing to hold sites, so the count of sites is
    // 0.
    EXPECT_EQ(none.get_num_sites(), 0u);
    EXPECT_TRUE(none.get_sequence_names().empty());
}

TEST(AlignCode, ASingleSequenceCountsAsNoneButKeepsItsSites)
{
    AlignCode code(1, 2);
    EXPECT_EQ(code.get_num_sequences(), 0u);
    EXPECT_EQ(code.get_sequence_names().size(), 1u);
    code.push_back(std::vector<char>{'G'});
    // The two sites from the constructor are gaps, and the pushed column adds the G after them.
    expect_same(code, plain_alignment({"--G"}));
}

TEST(AlignCode, ColumnsAndSingleCharacters)
{
    AlignCode code = from_rows({"ACGU", "ACGA", "TC,X", "ac-u"});
    plain_alignment plain({"ACGT", "ACGA", "TCAA", "AC-T"});
    expect_same(code, plain);
    // There is one line for each sequence after the reference, with site and letter of each
    // difference. TCAA against ACGT differs at sites 0, 2 and 3 and agrees at site 1, which gives
    // (0, T)(2, A)(3, A).
    EXPECT_EQ(debug_text(code), "Aligncode: 4 seq 4 sites\nref:ACGT\n(3, A)\n(0, T)(2, A)(3, A)\n"
                                "(2, -)\n");

    // A single character, unlike a vector, is appended to every sequence. The column is therefore
    // equal throughout and adds no difference; n has code 5.
    code.push_back('n');
    for (code_row& row : plain.rows)
        row.push_back(5);
    expect_same(code, plain);

    // A column of the wrong length changes nothing.
    try {
        code.push_back(std::vector<char>{'A', 'C'});
        ADD_FAILURE() << "accepted";
    }
    catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "Sequence items and available sequences do not match");
    }
    expect_same(code, plain);

    // An alignment without sequences takes only an empty column, and stays empty.
    AlignCode empty;
    empty.push_back(std::vector<char>{});
    EXPECT_EQ(empty.get_num_sites(), 0u);
    EXPECT_THROW(empty.push_back(std::vector<char>{'A'}), std::logic_error);
}

TEST(AlignCode, CharactersWithoutACodeReadAsA)
{
    const AlignCode code = from_rows({",XU\xe4", "uZ*\xff"});
    expect_same(code, plain_alignment({"AATA", "TAAA"}));
    // At site 3 both sequences hold a byte without a code. Both read as A, so no difference is
    // listed there.
    EXPECT_EQ(debug_text(code), "Aligncode: 2 seq 4 sites\nref:AATA\n(0, T)(2, A)\n");
}

struct write_case {
    const char* name;
    std::vector<std::string> rows;
    // Writes, in order: sequence, site, character (a code when below 16).
    struct write {
        unsigned long sequence;
        unsigned long site;
        char value;
    };
    std::vector<write> writes;
    std::vector<std::string> expected;
};

TEST(AlignCode, WritesThroughTheProxy)
{
    // Writing the reference is the widest case. When A becomes G at site 0, sequence 1, equal
    // until then, gains a difference; sequence 2, which holds G, loses one; sequences 3 and 4 keep
    // their T and C, but their counts move from the row of A to the row of G.
    const write_case cases[] = {
        {"the reference's own code removes the difference",
         {"ACGT", "ACGT", "AGGT", "ACGA"},
         {{3, 3, 'T'}},
         {"ACGT", "ACGT", "AGGT", "ACGT"}},
        {"a new difference", {"ACGT", "ACGT"}, {{1, 2, 'c'}}, {"ACGT", "ACCT"}},
        {"a difference changes its code", {"ACGT", "AGGT"}, {{1, 1, 'T'}}, {"ACGT", "ATGT"}},
        {"the same code changes nothing", {"ACGT", "AGGT"}, {{1, 1, 'G'}}, {"ACGT", "AGGT"}},
        {"a code instead of a character",
         {"ACGT", "ACGT"},
         {{1, 0, static_cast<char>(gap)}, {1, 3, static_cast<char>(15)}},
         {"ACGT", "-CGK"}},
        {"a byte above 127 writes A", {"CCCC", "CCCC"}, {{1, 1, '\xe4'}}, {"CCCC", "CACC"}},
        {"writing the reference keeps every other sequence",
         {"ACGT", "ACGT", "GCGT", "TCGT", "CCGT"},
         {{0, 0, 'G'}},
         {"GCGT", "ACGT", "GCGT", "TCGT", "CCGT"}},
        {"the reference at several sites",
         {"AAAA", "AAAC", "CAAA"},
         {{0, 3, 'C'}, {0, 0, 'C'}, {0, 1, 'u'}},
         {"CTAC", "AAAC", "CAAA"}},
        {"every site of one sequence",
         {"ACGTACGT", "ACGTACGT"},
         {{1, 0, 'T'},
          {1, 1, 'T'},
          {1, 2, 'T'},
          {1, 3, 'T'},
          {1, 4, 'T'},
          {1, 5, 'T'},
          {1, 6, 'T'},
          {1, 7, 'T'}},
         {"ACGTACGT", "TTTTTTTT"}},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.name);
        AlignCode code = from_rows(c.rows);
        plain_alignment plain(c.rows);
        for (const write_case::write& w : c.writes) {
            auto it = code.begin(w.sequence) + static_cast<long>(w.site);
            *it = w.value;
            // The cast to unsigned char matters: where char is signed, a byte such as 0xe4 is
            // negative and would pass the test for a code below 16. As 228 it goes through the
            // mapper and gives A.
            plain.rows[w.sequence][w.site] = static_cast<unsigned char>(w.value) < 16
                                                 ? static_cast<unsigned char>(w.value)
                                                 : code_of(w.value);
            // Reads back through the same iterator, which must still be usable after its own write
            // has added or removed a difference.
            EXPECT_EQ(*it, plain.rows[w.sequence][w.site]);
            expect_same(code, plain);
        }
        expect_same(code, plain_alignment(c.expected));
    }
}

TEST(AlignCode, TheWrittenDifferenceMovesOneCountInTheTable)
{
    AlignCode code = from_rows({"ACGT", "ACGT", "ACGT", "AGGT"});
    EXPECT_EQ(*(code.begin(3) + 0), A);
    EXPECT_EQ(*(code.begin(3) + 1), G);
    // The reference has its only C at site 1, where sequence 3 has G. So the cell for C against G
    // holds 1 and the cell for C against C holds 0 until the write.
    EXPECT_EQ(code.get_matrix(2)(C, G), 1u);
    EXPECT_EQ(code.get_matrix(2)(C, C), 0u);
    auto it = code.begin(3);
    ++it;
    *it = 'C';
    EXPECT_EQ(code.begin_difference(2), code.end_difference(2));
    EXPECT_EQ(code.get_matrix(2)(C, G), 0u);
    EXPECT_EQ(code.get_matrix(2)(C, C), 1u);
}

TEST(AlignCode, WritingAfterMovingBackKeepsTheSitesInOrder)
{
    // Moving back leaves the cursor on the difference at site 1, before site 3.
    AlignCode code = from_rows({"AAAAAA", "ACAAAC"});
    // Starts on the difference at site 5 and steps back to site 3, which has no difference. The
    // new entry has to go between those of sites 1 and 5, as expect_same compares the list in
    // order.
    auto it = code.begin(1) + 5;
    --it;
    --it;
    *it = 'G';
    expect_same(code, plain_alignment({"AAAAAA", "ACAGAC"}));
    // Lands on site 1, where a difference already exists, so this write must change its code and
    // not insert a second entry for the site.
    it -= 2;
    *it = 'T';
    expect_same(code, plain_alignment({"AAAAAA", "ATAGAC"}));
}

TEST(AlignCode, IteratorSteps)
{
    // The sequences differ at sites 2 and 7 only, so the steps below cross neither, one or both of
    // the differences, in both directions.
    AlignCode code = from_rows({"ACGTACGTAC", "ACCTACGAAC"});
    const std::string second = "ACCTACGAAC";
    for (long start = 0; start <= 10; ++start)
        for (long step = -10; step <= 10; ++step) {
            // A start of 10 is the end position and is allowed, but the target is dereferenced and
            // must lie within sites 0 to 9.
            if (start + step < 0 || start + step >= 10)
                continue;
            SCOPED_TRACE(std::to_string(start) + " + " + std::to_string(step));
            auto it = code.begin(1) + start;
            EXPECT_EQ(*(it + step), code_of(second[start + step]));
            // Subtracting the negated step must come out the same as adding it, so operator- is
            // tried with both signs too.
            EXPECT_EQ(*(it - -step), code_of(second[start + step]));
            auto moved = it;
            moved += step;
            EXPECT_EQ(moved, code.begin(1) + (start + step));
            EXPECT_EQ(*moved, code_of(second[start + step]));
            moved -= step;
            EXPECT_EQ(moved, it);
        }
    auto it = code.begin(1);
    // The postfix forms return the old position. The cursor goes through sites 0, 1, 2, back to 1
    // and then 0, and reads A, C, C, C, A.
    EXPECT_EQ(*it++, A);
    EXPECT_EQ(*it, C);
    EXPECT_EQ(*++it, C);
    EXPECT_EQ(*it--, C);
    EXPECT_EQ(*--it, A);
    // Both stand at site 0, so equality has to take the sequence into account and not just the
    // position.
    EXPECT_NE(code.begin(1), code.begin(0));
    EXPECT_EQ(code.begin(1) + 10, code.end(1));
    const AlignCode::const_sequence_iterator read_only = code.begin(1) + 2;
    EXPECT_EQ(*read_only, C);
    const AlignCode& view = code;
    EXPECT_EQ(view.begin(1) + 2, read_only);
    // Three before the end is site 7, where the sequence has A and the reference T; an iterator
    // that missed the difference would return T.
    EXPECT_EQ(*(view.end(1) - 3), A);
}

TEST(AlignCode, RandomWalksAndWritesAgreeWithThePlainTable)
{
    // The seed is fixed, so a failing round and step come back on the next run.
    std::mt19937 random(12);
    const std::string letters = "ACGT-N";
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::size_t n = 2 + random() % 4;
        const std::size_t sites = 1 + random() % 30;
        std::vector<std::string> rows(n, std::string(sites, 'A'));
        // About two thirds of the characters copy the reference, so differences stay sparse enough
        // for the cursor to pass sites without one. For row 0 the copy is of itself and leaves the
        // A in place.
        for (std::string& row : rows)
            for (char& c : row)
                c = random() % 3 ? rows[0][&c - row.data()] : letters[random() % letters.size()];
        AlignCode code = from_rows(rows);
        plain_alignment plain(rows);
        for (int step = 0; step < 60; ++step) {
            const unsigned long s = random() % n;
            const long p = static_cast<long>(random() % sites);
            // Arrive at the site from a detour on either side, so that the cursor comes to it
            // moving forward or moving back.
            const long detour = static_cast<long>(random() % sites);
            // Clamped to between 0 and the number of sites; the upper bound is the end position,
            // from which moving back is allowed.
            const long from = random() % 2 ? std::max<long>(p - detour, 0)
                                           : std::min<long>(p + detour, static_cast<long>(sites));
            auto it = code.begin(s) + from;
            // The distance may have either sign, so both operators are used to move forward and
            // back.
            if (random() % 2)
                it += p - from;
            else
                it -= from - p;
            ASSERT_EQ(it.position(), static_cast<unsigned long>(p));
            const char value = letters[random() % letters.size()];
            *it = value;
            plain.rows[s][static_cast<std::size_t>(p)] = code_of(value);
            // A failed ASSERT inside expect_same would leave only that function. The wrapper ends
            // the test at the first mismatch, before later steps add errors that merely follow
            // from it.
            ASSERT_NO_FATAL_FAILURE(expect_same(code, plain));
        }
    }
}

TEST(AlignCode, IdenticalSequencesAboveTheThreshold)
{
    // Of 100 sites, sequence 1 differs from the reference at 9, sequence 2 at 10, sequence 3 at
    // 11; 1 and 2 differ at 1 site, 1 and 3 at 2, 2 and 3 at 1.
    std::vector<std::string> rows(4, std::string(100, 'A'));
    for (int p = 0; p < 9; ++p)
        rows[1][p] = rows[2][p] = rows[3][p] = 'C';
    rows[2][9] = rows[3][9] = 'C';
    rows[3][50] = 'G';
    const AlignCode code = from_rows(rows);
    using pairs = AlignCode::identical_pairs;
    struct row {
        const char* name;
        float threshold;
        pairs expected;
    };
    // A pair is taken only if its identity is strictly above the threshold, and it is entered in
    // both orders. At 0.9, sequences 0 and 1 with 9 differences (0.91) pass and 0 and 2 with 10
    // (0.90) do not. The float 0.9f lies slightly below 0.9, so comparing it with 90/100 in double
    // would wrongly let the second pair in.
    const row cases[] = {
        {"0.9", 0.9f, {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 3}, {3, 2}}},
        {"negative is taken as its size",
         -0.9f,
         {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 3}, {3, 2}}},
        {"just below 0.9 takes 10 differences",
         0.899f,
         {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {2, 3}, {3, 2}}},
        {"0.99", 0.99f, {}},
        {"0.98 takes 1 difference", 0.98f, {{1, 2}, {2, 1}, {2, 3}, {3, 2}}},
        {"1 takes nothing", 1.0f, {}},
    };
    for (const row& r : cases) {
        SCOPED_TRACE(r.name);
        pairs found;
        code.get_identical_sequences(found, r.threshold);
        EXPECT_EQ(found, r.expected);
    }
    // Nothing passes at 0.99, since the closest pairs have one difference in 100 sites. The pair
    // already in the container must remain, so the call does not clear what it is given.
    pairs kept = {{7, 8}};
    code.get_identical_sequences(kept, 0.99f);
    EXPECT_EQ(kept, (pairs{{7, 8}}));
}

TEST(AlignCode, ResizeKeepsCodesAndFillsWithGaps)
{
    struct row {
        const char* name;
        std::vector<std::string> rows;
        unsigned long count;
        unsigned long sites;
        std::vector<std::string> expected;
    };
    // In the last case the new sequence is all gaps against the reference A-G-. Its list may hold
    // only sites 0 and 2, because at sites 1 and 3 the reference has a gap as well.
    const row cases[] = {
        {"2 x 5 to 3 x 8", {"ACGTA", "AGGTC"}, 3, 8, {"ACGTA---", "AGGTC---", "--------"}},
        {"fewer sites", {"ACGTA", "AGGTC", "TTTTT"}, 3, 2, {"AC", "AG", "TT"}},
        {"fewer sequences", {"ACGTA", "AGGTC", "TTTTT"}, 2, 5, {"ACGTA", "AGGTC"}},
        {"down to one sequence", {"ACGTA", "AGGTC"}, 1, 3, {"ACG"}},
        {"no sites", {"ACGTA", "AGGTC"}, 3, 0, {"", "", ""}},
        {"a new sequence against a gapped reference",
         {"A-G", "ACG"},
         3,
         4,
         {"A-G-", "ACG-", "----"}},
    };
    for (const row& r : cases) {
        SCOPED_TRACE(r.name);
        AlignCode code = from_rows(r.rows);
        code.set_sequence_name("first", 0);
        code.resize(r.count, r.sites);
        expect_same(code, plain_alignment(r.expected));
        EXPECT_EQ(code.get_sequence_name(0), "first");
        // Only growth creates a new last sequence, which then has the default name; otherwise the
        // last one is an old sequence.
        if (r.count > r.rows.size()) {
            EXPECT_EQ(code.get_sequence_name(r.count - 1), "not available");
        }
    }
    AlignCode code = from_rows({"AC", "GT"});
    code.resize(0, 4);
    EXPECT_EQ(code.get_num_sites(), 0u);
    EXPECT_TRUE(code.get_sequence_names().empty());

    // Growing from one sequence is a case of its own: the lists and tables for the second and
    // third sequences have to be built where none were in use.
    AlignCode single(1, 3);
    single.resize(3, 3);
    expect_same(single, plain_alignment({"---", "---", "---"}));
}

TEST(AlignCode, ClearResizeLeavesABlankShape)
{
    AlignCode code = from_rows({"ACGT", "AGGT", "TTTT"});
    code.set_sequence_name("a", 0);
    code.clear_resize(2, 6);
    EXPECT_EQ(code.get_num_sequences(), 2u);
    EXPECT_EQ(code.get_num_sites(), 6u);
    // Names of sequences that remain are kept, although their differences and counts are cleared.
    EXPECT_EQ(code.get_sequence_names(), (std::vector<std::string>{"a", "not available"}));
    EXPECT_EQ(code.begin_difference(0), code.end_difference(0));
    // The reference still shows its old codes, with A at the two added sites, and the blank line
    // is the empty difference list. The counts below are all 0 and do not add up to 6 sites, so
    // expect_same cannot be used on this state.
    EXPECT_EQ(debug_text(code), "Aligncode: 2 seq 6 sites\nref:ACGTAA\n\n");
    for (std::size_t r = 0; r < 16; ++r)
        for (std::size_t c = 0; c < 16; ++c)
            EXPECT_EQ(code.get_matrix(0)(r, c), 0u);

    code.clear_resize(0, 6);
    EXPECT_EQ(code.get_num_sites(), 0u);
    EXPECT_TRUE(code.get_sequence_names().empty());
}

// Records over positions that are plain pointers, without an address of their own.
using pointer_record = sequence<const char*>;

// The record stores pointers into the name and the pieces and copies no text. Both must outlive
// the record, so callers pass named strings and not temporaries.
pointer_record record_of(const std::string& name, const std::vector<std::string>& pieces)
{
    pointer_record r;
    r.name = {name.data(), name.data() + name.size()};
    for (const std::string& piece : pieces) {
        r.sequence_ranges.push_back({piece.data(), piece.data() + piece.size()});
        r.sequence_length += piece.size();
    }
    return r;
}

TEST(AlignCode, ReadsRecords)
{
    const std::string a = "a", b = "b", c = "c";
    const std::vector<std::string> pieces_a = {"ACG", "U"}, pieces_b = {"acgg"}, pieces_c = {};
    // A list offers no random access, so read_sequences has to get by with walking the records.
    // The first record has no pieces and becomes a reference of 4 gaps, while the pieces ACG and U
    // of the second are joined to ACGT.
    std::list<pointer_record> records = {record_of(c, pieces_c), record_of(a, pieces_a),
                                         record_of(b, pieces_b)};
    AlignCode code;
    code.read_sequences(records);
    expect_same(code, plain_alignment({"----", "ACGT", "ACGG"}));
    EXPECT_EQ(code.get_sequence_names(), (std::vector<std::string>{"c", "a", "b"}));

    const std::vector<std::string> short_piece = {"ACG"};
    // A length of 3 against 4 is refused, whereas the length of 0 in the first record was filled
    // with gaps. The refusal must leave the alignment as it was read before.
    records.push_back(record_of(c, short_piece));
    try {
        code.read_sequences(records);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Alignment broken, sequences have different size");
    }
    expect_same(code, plain_alignment({"----", "ACGT", "ACGG"}));

    code.read_sequences(std::list<pointer_record>());
    EXPECT_EQ(code.get_num_sites(), 0u);
    EXPECT_TRUE(code.get_sequence_names().empty());
}

} // namespace
