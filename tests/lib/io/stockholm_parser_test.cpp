#include "reader_cases.hpp"
#include "reader_frame_suite.hpp"
#include "stockholm_parser.hpp"
#include "temp_file.hpp"
#include "ungapped_record.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string header = "# STOCKHOLM 1.0\n";

// Two blocks; s2 has a structure of its own, s1 takes the consensus, which holds every WUSS
// character class: brackets of four kinds, a pseudoknot letter pair and unpaired marks.
const std::string two_blocks = header + "#=GF ID   test\n"
                                        "#=GS s1   DE first sequence\n"
                                        "\n"
                                        "s1           GCGAUAGCAA\n"
                                        "s2           GCG.U-GCAA\n"
                                        "#=GR s2 SS   ((.B......\n"
                                        "#=GC SS_cons <<<A.,:_[[\n"
                                        "\n"
                                        "s1           CGUUUCGCAU\n"
                                        "#=GR s1 PP   9999999999\n"
                                        "s2           CGU.UCGC-U\n"
                                        "#=GR s2 SS   ...b....))\n"
                                        "#=GC SS_cons ]]-a~{}>>>\n"
                                        "#=GC RF      xxxxxxxxxx\n"
                                        "//\n";

const accepted_case accepted[] = {
    {"two blocks, consensus and a structure of its own",
     two_blocks,
     {{"s1", {"GCGAUAGCAA", "CGUUUCGCAU"}, {"<<<A.,:_[[", "]]-a~{}>>>"}, 20, {}, {20, 19, 18, 14,
                                                                                  0,  0,  0,  0,
                                                                                  12, 11, 10, 9,
                                                                                  0,  4,  0,  17,
                                                                                  16, 3,  2,  1}},
      {"s2", {"GCG.U-GCAA", "CGU.UCGC-U"}, {"((.B......", "...b....))"}, 20, {}, {20, 19, 0, 14,
                                                                                  0,  0,  0, 0,
                                                                                  0,  0,  0, 0,
                                                                                  0,  4,  0, 0,
                                                                                  0,  0,  2, 1}}}},
    {"kinds pair with their own kind, so they may cross",
     header + "a ACGU\n#=GC SS_cons (<)>\n//\n",
     {{"a", {"ACGU"}, {"(<)>"}, 4, {}, {3, 4, 1, 2}}}},
    {"no structure",
     header + "a AC-U\nb A.GU\n//\n",
     {{"a", {"AC-U"}, {}, 4}, {"b", {"A.GU"}, {}, 4}}},
    {"two alignments, blank lines and blanks around them",
     "\n" + header + "a  AC \t\n#=GC\tSS_cons\t() \n//\n\n  \n" + header + "a GGU\n//",
     {{"a", {"AC"}, {"()"}, 2, {}, {2, 1}}, {"a", {"GGU"}, {}, 3}}},
    {"an alignment without sequences", header + "#=GF AU nobody\n//\n", {}},
    {"comments and other markup between aligned lines",
     header + "# a comment \xe4\n#=GS a AC X1\na AC\n#=GR a PP 99\n#=GC SS_cons_1 ..\n"
              "#=GC SS_cons ..\n//\n",
     {{"a", {"AC"}, {".."}, 2, {}, {0, 0}}}},
};

TEST(StockholmReader, AcceptsAndPairsRecords)
{
    expect_accepted(parse_stockholm, accepted);
}

const rejected_case rejected[] = {
    {"no header", "a ACGU\n//\n", 1, 1, 0},
    {"a line of another width in a block", header + "a ACGU\nb ACG\n//\n", 3, 1, 0},
    {"a name twice in a block", header + "a ACGU\na ACGU\n//\n", 3, 1, 0},
    {"a consensus twice in a block", header + "a AC\n#=GC SS_cons ..\n#=GC SS_cons ..\n//\n", 4, 1,
     0},
    {"#=GR before its sequence", header + "#=GR a SS ....\na ACGU\n//\n", 2, 1, 0},
    {"a sequence missing from a block", header + "a AC\nb AC\n\na GU\n//\n", 6, 1, 0},
    {"a structure missing from a block", header + "a AC\n#=GR a SS ..\n\na GU\n//\n", 6, 1, 0},
    {"a closing bracket without partner", header + "a ACGU\n#=GC SS_cons .>..\n//\n", 3, 15, 0},
    {"a bracket closed by another kind", header + "a ACGU\n#=GC SS_cons (..]\n//\n", 3, 17, 0},
    {"a letter never closed, across blocks",
     header + "a AC\n#=GC SS_cons A.\n\na GU\n#=GC SS_cons ..\n//\n", 3, 14, 0},
    {"a character outside WUSS", header + "a ACGU\n#=GC SS_cons ..*.\n//\n", 3, 1, 0},
    {"a character outside letters and gaps", header + "a AC*U\n//\n", 2, 1, 0},
    {"no // after the alignment", header + "a ACGU\n", 1, 1, 0},
    {"a header inside an alignment", header + "a ACGU\n" + header + "//\n", 3, 1, 0},
    {"text after //", header + "a ACGU\n//  x\n", 3, 1, 0},
    {"a failing second alignment", header + "a AC\n//\n" + header + "a A*\n//\n", 5, 1, 1},
    {"another version", "# STOCKHOLM 2.0\n//\n", 1, 13, 0},
};

TEST(StockholmReader, RejectsAtTheStopPosition)
{
    expect_rejected(parse_stockholm, rejected);
}

TEST(StockholmReader, UnpairedMessageShowsTheTextBeforeTheBracket)
{
    temp_file file(header + "a ACGU\n#=GC SS_cons ((.)\n//\n");
    sequence_list list(1);
    EXPECT_EQ(failure_of(parse_stockholm, file.path(), list),
              failure_prefix(file.path(), 3, 14, 1) +
                  "Error happened near:\n[...]a ACGU\n#=GC SS_cons \n");
    EXPECT_EQ(list.size(), 1u);
}

// Infernal's cmalign output: "#=GF" and "#=GR ... PP" lines, the consensus with its ":" and "_"
// marks and the "#=GC RF" line.
TEST(StockholmReader, ReadsWhatCmalignWrites)
{
    sequence_list list;
    parse_stockholm(std::string(HELIXOR_TEST_DATA) + "/stockholm/cmalign.sto", list);
    ASSERT_EQ(list.size(), 5u);
    const std::vector<unsigned long> partners = {9,  8,  7, 0, 0, 0, 3,  2,  1,  21, 20,
                                                 19, 18, 0, 0, 0, 0, 13, 12, 11, 10, 0};
    for (const parsed_sequence& record : list) {
        EXPECT_EQ(record.sequence_length, 22u);
        EXPECT_EQ(texts(record.fold_ranges), std::vector<std::string>{"<<<___>>><<<<____>>>>:"});
        EXPECT_EQ(record.partners, partners);
    }
    EXPECT_EQ(range_text(list.back().name), "Pandorina_morum");
    EXPECT_EQ(texts(list.back().sequence_ranges),
              std::vector<std::string>{"GGCAAAGCCAGCUAA--AGCUA"});
}

// The sequence alone: gap columns left out of the sequence and the structure, pieces split
// there, partners renumbered, and a pair with a gap at one end dropped at both.
TEST(UngappedRecord, LeavesOutGapColumns)
{
    temp_file file(header + "a  GC.AU\nb  --G-A\n#=GC SS_cons <(.>)\n\na  G-C\nb  GGC\n"
                            "#=GC SS_cons A.a\n//\n");
    sequence_list list;
    parse_stockholm(file.path(), list);
    ASSERT_EQ(list.size(), 2u);
    const parsed_sequence a = ungapped(list.front());
    EXPECT_EQ(range_text(a.name), "a");
    EXPECT_EQ(texts(a.sequence_ranges), (std::vector<std::string>{"GC", "AU", "G", "C"}));
    EXPECT_EQ(texts(a.fold_ranges), (std::vector<std::string>{"<(", ">)", "A", "a"}));
    EXPECT_EQ(a.partners, (std::vector<unsigned long>{3, 4, 1, 2, 6, 5}));
    EXPECT_EQ(a.sequence_length, 6u);
    const parsed_sequence b = ungapped(list.back());
    EXPECT_EQ(texts(b.sequence_ranges), (std::vector<std::string>{"G", "A", "GGC"}));
    EXPECT_EQ(b.partners, (std::vector<unsigned long>{0, 0, 5, 0, 3}));

    temp_file plain(header + "a  A-C\n//\n");
    sequence_list unfolded;
    parse_stockholm(plain.path(), unfolded);
    const parsed_sequence c = ungapped(unfolded.front());
    EXPECT_EQ(texts(c.sequence_ranges), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(c.fold_ranges.empty());
    EXPECT_EQ(c.partners, (std::vector<unsigned long>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Stockholm, ReaderFrame,
                         ::testing::Values(reader_under_test{
                             "stockholm", parse_stockholm,
                             header + "a ACGU\nb AC-U\n#=GC SS_cons <..>\n\na GG\nb G.\n"
                                      "#=GC SS_cons Aa\n//\n",
                             2, "a ACGU\n"}));

} // namespace
