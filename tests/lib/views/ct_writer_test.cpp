#include "bdb_parser.hpp"
#include "ascii.hpp"
#include "ct_parser.hpp"
#include "ct_writer.hpp"
#include "pair_iterator.hpp"
#include "range_text.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Records keep their mapping alive, so the file may go once it is read.
sequence_list read(void (*reader)(const std::string&, sequence_list&), const std::string& text)
{
    temp_file file(text);
    sequence_list list;
    reader(file.path(), list);
    return list;
}

std::string fasta_of(const sequence_list& records)
{
    std::ostringstream out;
    to_mixed_fasta(records, out);
    return out.str();
}

std::string ct_of(const sequence_list& records)
{
    std::ostringstream out;
    to_ct(ct_writer_view<sequence_list>(records), out);
    return out.str();
}

struct fasta_case {
    const char* name;
    std::string ct;
    std::string fasta;
};

const fasta_case fasta_cases[] = {
    {"equal names and sequences share a group",
     "1 dG = 1 a\n1 G 0 0 0 1\n1 dG = 2 a\n1 G 0 0 0 1\n1 dG = 3 b\n1 c 0 0 0 1\n",
     "> a\nG\n.\n.\n\n> b\nC\n.\n\n"},
    {"a trailing blank makes another name", "1 dG = 1 a\n1 G 0 0 0 1\n1 dG = 1 a \n1 G 0 0 0 1\n",
     "> a\nG\n.\n\n> a \nG\n.\n\n"},
    {"same letters in another order", "1 dG = 1 ab\n1 G 0 0 0 1\n1 dG = 1 ba\n1 G 0 0 0 1\n",
     "> ab\nG\n.\n\n> ba\nG\n.\n\n"},
    {"equal titles with different sequences keep both sequences",
     "2 dG = 1 t\n1 G 0 2 0 1\n2 C 1 0 0 2\n2 dG = 1 t\n1 G 0 2 0 1\n2 A 1 0 0 2\n",
     "> t\nGC\n..\n\n> t\nGA\n..\n\n"},
    {"untitled entries named by their energy text",
     "1 dG = -1 \n1 G 0 0 0 1\n1 dG = -1\n1 U 0 0 0 1\n1 dG = -1\n1 U 0 0 0 1\n",
     "> dG = -1\nG\n.\n\n> dG = -1\nU\n.\n.\n\n"},
    {"partner rules", "3 dG = 1 p\n1 a 0 2 3 1\n2 c 1 3 0 2\n3 g 2 0 1 3\n", "> p\nACG\n(.)\n\n"},
    {"unpaired bases", "2 dG = 1 u\n1 A 0 2 0 1\n2 C 1 0 0 2\n", "> u\nAC\n..\n\n"},
    {"a base paired with itself is no pair", "1 dG = 1 s\n1 A 0 0 1 1\n", "> s\nA\n.\n\n"},
    {"partners that do not point back are no pairs",
     "4 dG = 1 h\n1 A 0 2 3 1\n2 C 1 3 9 2\n3 G 2 4 0 3\n4 U 3 0 2 4\n", "> h\nACGU\n....\n\n"},
    {"crossing pairs take the next kind",
     "4 dG = 1 k\n1 A 0 2 3 1\n2 C 1 3 4 2\n3 G 2 4 1 3\n4 U 3 0 2 4\n", "> k\nACGU\n([)]\n\n"},
    {"T stays T", "2 dG = 1 d\n1 t 0 2 0 1\n2 T 1 0 0 2\n", "> d\nTT\n..\n\n"},
    {"NUL bytes in names reach the output", "1 dG = 1 a\0b\n1 G 0 0 0 1\n"s, "> a\0b\nG\n.\n\n"s},
    {"nothing for no records", "", ""},
};

TEST(ToMixedFasta, WritesGroupsOfFoldings)
{
    for (const auto& c : fasta_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fasta_of(read(parse_ct, c.ct)), c.fasta);
    }
}

struct ct_case {
    const char* name;
    std::string bdb;
    std::string ct;
};

const ct_case ct_cases[] = {
    {"four-line example", ">test\ngca\n(.)\n",
     "  3  ENERGY = 0 test\n"
     "  1 G     0  2  3  1\n"
     "  2 C     1  3  0  2\n"
     "  3 A     2  0  1  3\n"},
    {"name starting with ENERGY", ">ENERGY = -1.5 tRNA\nGC\n()\n",
     "  2  ENERGY = -1.5 tRNA\n"
     "  1 G     0  2  2  1\n"
     "  2 C     1  0  1  2\n"},
    {"width 1 at nine bases", ">Yeast\nGGGAAACCC\n(((...)))\n",
     "  9  ENERGY = 0 Yeast\n"
     "  1 G     0  2  9  1\n"
     "  2 G     1  3  8  2\n"
     "  3 G     2  4  7  3\n"
     "  4 A     3  5  0  4\n"
     "  5 A     4  6  0  5\n"
     "  6 A     5  7  0  6\n"
     "  7 C     6  8  3  7\n"
     "  8 C     7  9  2  8\n"
     "  9 C     8  0  1  9\n"},
    {"width 2 at ten bases", ">w\nGGGAAAACCC\n(((....)))\n",
     "  10  ENERGY = 0 w\n"
     "   1 G      0   2  10   1\n"
     "   2 G      1   3   9   2\n"
     "   3 G      2   4   8   3\n"
     "   4 A      3   5   0   4\n"
     "   5 A      4   6   0   5\n"
     "   6 A      5   7   0   6\n"
     "   7 A      6   8   0   7\n"
     "   8 C      7   9   3   8\n"
     "   9 C      8  10   2   9\n"
     "  10 C      9   0   1  10\n"},
    {"unmatched brackets get partner 0", ">u\nACGUA\n)(.()\n",
     "  5  ENERGY = 0 u\n"
     "  1 A     0  2  0  1\n"
     "  2 C     1  3  0  2\n"
     "  3 G     2  4  0  3\n"
     "  4 U     3  5  5  4\n"
     "  5 A     4  0  4  5\n"},
    {"sequence pieces, gaps and dashes in the structure", ">g\nAC\n-u\n(--)\n",
     "  4  ENERGY = 0 g\n"
     "  1 A     0  2  4  1\n"
     "  2 C     1  3  0  2\n"
     "  3 -     2  4  0  3\n"
     "  4 U     3  0  1  4\n"},
    {"shorter structure: header keeps the length", ">s\nACGU\n()\n",
     "  4  ENERGY = 0 s\n"
     "  1 A     0  2  2  1\n"
     "  2 C     1  3  1  2\n"},
    {"one entry per structure line", ">two\nGC\n()\n..\n",
     "  2  ENERGY = 0 two\n"
     "  1 G     0  2  2  1\n"
     "  2 C     1  0  1  2\n"
     "  2  ENERGY = 0 two\n"
     "  1 G     0  2  0  1\n"
     "  2 C     1  0  0  2\n"},
    {"NUL bytes in names reach the output", ">a\0b\nG\n.\n"s,
     "  1  ENERGY = 0 a\0b\n  1 G     0  0  0  1\n"s},
};

TEST(ToCt, WritesOneEntryPerRecord)
{
    for (const auto& c : ct_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ct_of(read(parse_bdb, c.bdb)), c.ct);
    }
}

// CT text of one entry named "k" whose partners are `partners`; bases are all "A".
std::string ct_entry(const std::vector<unsigned long>& partners)
{
    std::string text = std::to_string(partners.size()) + " dG = -1 k\n";
    for (std::size_t i = 1; i <= partners.size(); ++i)
        text += std::to_string(i) + " A " + std::to_string(i - 1) + " " +
                std::to_string(i == partners.size() ? 0 : i + 1) + " " +
                std::to_string(partners[i - 1]) + " " + std::to_string(i) + "\n";
    return text;
}

// The partners of a bracket line, as the CT writer pairs its brackets.
std::vector<unsigned long> partners_of(const std::string& structure)
{
    const std::string bdb = ">k\n" + std::string(structure.size(), 'A') + "\n" + structure + "\n";
    return read(parse_ct, ct_of(read(parse_bdb, bdb))).front().partners;
}

TEST(ToMixedFasta, PutsCrossingPairsOnLevelsInOrderOfTheirFirstBase)
{
    struct level_case {
        const char* name;
        std::string structure;
    };
    // Each line is what the greedy rule writes for its pairs, so reading it back and writing it
    // again must give the same line.
    const level_case cases[] = {
        {"nested only", "((..((...))..))...(.)"},
        {"one crossing level, the stem that opens first keeps ()", "((((..[[[..))))..]]]"},
        {"two crossing levels", "((..[[..{{..))..]]..}}"},
        {"three crossing levels", "(.[.{.<.).].}.>"},
        {"a later pair goes back to () once the crossing is closed", "(([[))]]..((..[[..))]]"},
        {"four levels at once", "((.[[.{{.)).(.<<.).]].}}>>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned long> partners = partners_of(c.structure);
        const sequence_list records = read(parse_ct, ct_entry(partners));
        const std::string bdb = fasta_of(records);
        EXPECT_EQ(bdb,
                  "> k\n" + std::string(c.structure.size(), 'A') + "\n" + c.structure + "\n\n");
        // CT, bracket-dot-bracket and CT again: every pair is kept.
        EXPECT_EQ(read(parse_ct, ct_of(read(parse_bdb, bdb))).front().partners, partners);
    }
    // The rule is greedy: a short stem that opens first keeps (), the long one that crosses it
    // gets [].
    EXPECT_EQ(fasta_of(read(parse_ct, ct_entry(partners_of("([[[[)..]]]]")))),
              "> k\nAAAAAAAAAAAA\n([[[[)..]]]]\n\n");
}

TEST(ToMixedFasta, RefusesPairsThatCrossInMoreLevelsThanThereAreBrackets)
{
    // Five pairs that all cross each other: 1-6, 2-7, 3-8, 4-9, 5-10.
    std::vector<unsigned long> partners(10);
    for (unsigned long i = 1; i <= 5; ++i) {
        partners[i - 1] = i + 5;
        partners[i + 4] = i;
    }
    std::ostringstream out;
    try {
        to_mixed_fasta(read(parse_ct, ct_entry(partners)), out);
        FAIL() << "written";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The pairs of 'k' cross in more than four levels, more "
                                         "than the brackets (), [], {} and <> can write");
    }
    EXPECT_EQ(out.str(), "");
    partners[4] = partners[9] = 0;
    EXPECT_EQ(fasta_of(read(parse_ct, ct_entry(partners))), "> k\nAAAAAAAAAA\n([{<.)]}>.\n\n");
}

TEST(CompareRange, ComparesText)
{
    const sequence_list list =
        read(parse_bdb, ">a\nA\n.\n>a \nA\n.\n>ab\nA\n.\n>ba\nA\n.\n>a\nA\n.\n");
    std::vector<parsed_sequence::range_type> names;
    for (const auto& record : list)
        names.push_back(record.name);
    EXPECT_TRUE(compare_range(names[0], names[4]));
    EXPECT_FALSE(compare_range(names[0], names[1]));
    EXPECT_FALSE(compare_range(names[1], names[0]));
    EXPECT_FALSE(compare_range(names[2], names[3]));
    EXPECT_TRUE(compare_range(parsed_sequence::range_type(), parsed_sequence::range_type()));
}

// The scans of get_next_ct, column by column, for a record's structure walk.
std::vector<unsigned long> scanned_partners(const parsed_sequence& record)
{
    using walk = piece_walk<parsed_sequence, &parsed_sequence::fold_ranges>;
    const walk begin = walk::begin_of(record);
    const walk end = walk::end_of(record);
    std::vector<unsigned long> partners;
    unsigned long column = 1;
    for (walk at = begin; at != end; ++at, ++column)
        partners.push_back(detail::get_next_ct(begin, at, end, column));
    return partners;
}

std::vector<unsigned long> stacked_partners(const parsed_sequence& record)
{
    using walk = piece_walk<parsed_sequence, &parsed_sequence::fold_ranges>;
    return detail::partner_columns(walk::begin_of(record), walk::end_of(record));
}

TEST(PartnerColumns, ScanAnswers)
{
    struct partner_case {
        const char* name;
        std::string structure;
        std::vector<unsigned long> partners;
    };
    const partner_case cases[] = {
        {"nested", "((.))", {5, 4, 0, 2, 1}},
        {"side by side", "()()", {2, 1, 4, 3}},
        {"leading closing bracket", ")()", {0, 3, 2}},
        {"opening bracket never closed", "(()", {0, 3, 2}},
        {"surplus closing bracket", "())(", {2, 1, 0, 0}},
        {"dots and dashes", "(-..-)", {6, 0, 0, 0, 0, 1}},
        {"each kind with its own kind", "([{<)]}>", {5, 6, 7, 8, 1, 2, 3, 4}},
        {"other kinds between a pair", "(<]>)", {5, 4, 0, 2, 1}},
        {"unmatched of one kind, matched of another", "[(]", {3, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sequence_list list = read(parse_bdb, ">a\nA\n" + c.structure + "\n");
        EXPECT_EQ(scanned_partners(list.front()), c.partners);
        EXPECT_EQ(stacked_partners(list.front()), c.partners);
    }
}

TEST(PartnerColumns, OnePassAgreesWithTheScansAcrossPieces)
{
    std::mt19937 random(4);
    const char alphabet[] = "((()))[]{}<>.-";
    std::string text;
    std::vector<std::size_t> cuts;
    for (int n = 0; n < 200; ++n) {
        const std::size_t length = 1 + random() % 40;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % (sizeof alphabet - 1)];
        cuts.push_back(text.size());
    }
    temp_file file(text);
    auto mapped = std::make_shared<const mapped_text>(file.path());
    auto at = [&](std::size_t offset) { return text_position(mapped, mapped->begin() + offset); };
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(text.substr(start, cut - start));
        // Split each structure into up to three pieces, so walks cross piece ends both ways.
        parsed_sequence record;
        const std::size_t third = (cut - start) / 3;
        std::size_t from = start;
        for (std::size_t to : {start + third, start + 2 * third, cut})
            if (to > from) {
                record.fold_ranges.push_back({at(from), at(to)});
                from = to;
            }
        EXPECT_EQ(stacked_partners(record), scanned_partners(record));
        start = cut;
    }
}

TEST(RoundTrip, BracketsThroughCtGiveTheSameStructureLines)
{
    const std::string bdb = ">first\nGGGAAACCCAGGUUCCU\n(((...)))((....))\n.((.....))......." +
                            std::string("\n>second\nACGUACGUAC\n..........\n(((....)))\n");
    const sequence_list records = read(parse_bdb, bdb);
    const sequence_list back = read(parse_ct, ct_of(records));
    EXPECT_EQ(fasta_of(back), "> first\nGGGAAACCCAGGUUCCU\n(((...)))((....))\n.((.....)).......\n\n"
                              "> second\nACGUACGUAC\n..........\n(((....)))\n\n");
}

TEST(RoundTrip, CtWrittenFromGaplessRecordsReadsBackWithoutLoss)
{
    const sequence_list records =
        read(parse_bdb, ">tRNA-like\nGCGGAUUUAG\nCUCAGUUG\n((((.((..))..)).))\n"
                        ">ENERGY = -2.5 named\ngacu\n(..)\n");
    const sequence_list back = read(parse_ct, ct_of(records));
    ASSERT_EQ(back.size(), records.size());
    auto original = records.begin();
    for (const parsed_sequence& record : back) {
        const std::string name = range_text(original->name);
        EXPECT_EQ(range_text(record.name), name.rfind("ENERGY", 0) == 0 ? "named" : name);
        std::string sequence;
        for (const auto& piece : record.sequence_ranges)
            sequence += range_text(piece);
        std::string expected_sequence;
        for (const auto& piece : original->sequence_ranges)
            for (char c : range_text(piece))
                expected_sequence += ascii::to_upper(c);
        EXPECT_EQ(sequence, expected_sequence);
        EXPECT_EQ(record.partners, stacked_partners(*original));
        EXPECT_EQ(record.sequence_length, original->sequence_length);
        ++original;
    }
}

} // namespace
