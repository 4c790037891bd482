#include "embl_parser.hpp"
#include "reader_cases.hpp"
#include "reader_frame_suite.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string x1_entry = "ID   X1; SV 1; linear; RNA; STD; PLN; 12 BP.\n"
                             "OC   Eukaryota; Viridiplantae.\n"
                             "SQ   Sequence 12 BP;\n"
                             "     acguacguac gu        12\n"
                             "//\n";

const accepted_case accepted[] = {
    {"one entry",
     x1_entry,
     {{"X1",
       {"acguacguac", "gu"},
       {},
       12,
       {"SV 1; linear; RNA; STD; PLN; 12 BP.", "Eukaryota", "Viridiplantae."}}}},
    {"an entry as ENA serves it",
     "ID   No305; SV 1; linear; unassigned DNA; STD; UNC; 965 BP.\nXX\nAC   No305;\nXX\n"
     "PR   Project:PRJEB1234;\nDT   01-JAN-2020 (Rel. 143, Created)\nDE   a sample\n"
     "OS   uncultured bacterium\nOC   Bacteria.\nOG   Plasmid pX\nMF   x\n"
     "FH   Key             Location/Qualifiers\nFT   source          1..12\n"
     "CO   join(A00001.1:1..12)\nSQ   Sequence 12 BP; 3 A; 3 C; 3 G; 3 T; 0 other;\n"
     "     acgtacgtac gt                                                     12\n//\n",
     {{"No305",
       {"acgtacgtac", "gt"},
       {},
       12,
       {"SV 1; linear; unassigned DNA; STD; UNC; 965 BP.", "Bacteria."}}}},
    {"the old ID line: the name ends at a blank",
     "ID   HSDNA   standard; DNA; HUM; 965 BP.  \nSQ\n     ac\n//\n",
     {{"HSDNA", {"ac"}, {}, 2, {"standard; DNA; HUM; 965 BP."}}}},
    {"an ID line with the name only, or no name",
     "ID   a;\nSQ\n     ac\n//\nID   ; ; ; ; ; 2 BP.\nSQ\n     gu\n//\n",
     {{"a", {"ac"}, {}, 2}, {"", {"gu"}, {}, 2, {"2 BP."}}}},
    {"dots are gaps too", "ID   a\nSQ\n     ac..-. 6\n//\n", {{"a", {"ac..-."}, {}, 6}}},
    {"classification over several lines",
     "ID   a\nOC   Eukaryota; Viridiplantae; Chlorophyta;\nOC   Chlorophyceae ;Volvocales.;\n"
     "SQ\n     ac\n//\n",
     {{"a",
       {"ac"},
       {},
       2,
       {"Eukaryota", "Viridiplantae", "Chlorophyta", "Chlorophyceae ", "Volvocales."}}}},
    {"empty lines between lines",
     "ID   a\n\n\nSQ   Sequence\n\n     ac gu\n\n//\n\n",
     {{"a", {"ac", "gu"}, {}, 4}}},
    {"two entries keep their own taxa; no ID line keeps the name",
     "ID   a\nOC   One.\nSQ\n     AC\n//\nOC   Two.\nSQ\n     G-\n//\n",
     {{"a", {"AC"}, {}, 2, {"One."}}, {"a", {"G-"}, {}, 2, {"Two."}}}},
    {"every ignored line code",
     "ID   a\nAC   x\nSV   x\nDT   x\nDE   x\nKW   x\nOS   x\nRC   x\nRP   x\nRX   x\nRG   x\n"
     "RA   x\nRT   x\nRN   x\nRL   x\nNI   x\nDR   x\nAH   x\nAS   x\nCO   x\nFH   x\nFT   x\n"
     "CC   x\nPR   x\nOG   x\nMF   x\nXX\nSQ\n     a\n//\n",
     {{"a", {"a"}, {}, 1}}},
    {"data lines with numbers, gaps and several lines",
     "ID   a\nSQ   Sequence 14 BP;\n     acgu-acgua 10\n     cgu-  14\n//\n",
     {{"a", {"acgu-acgua", "cgu-"}, {}, 14}}},
    {"the announced count is not used",
     "ID   a\nSQ   Sequence 99999999999999999999999 BP;\n     acgu\n//\n",
     {{"a", {"acgu"}, {}, 4}}},
    {"an XX line ends the data", "ID   a\nSQ\n     acgu\nXX\n//\n", {{"a", {"acgu"}, {}, 4}}},
    {"data at the start of a line that is no code line",
     "ID   a\nSQ\nACGT\nXXA\n//\n",
     {{"a", {"ACGT", "XXA"}, {}, 7}}},
    {"sequence header without data", "ID   a\nSQ   Sequence 0 BP;\n//\n", {{"a", {}, {}, 0}}},
    {"no line break at the end", "ID   a\nSQ\n     ac\n//", {{"a", {"ac"}, {}, 2}}},
    {"name with trailing blanks, code without blank",
     "IDname \t\nSQ\n     c\n//\n",
     {{"name", {"c"}, {}, 1}}},
    {"an entry without sequence", "ID   a\nXX\n//\n", {{"a", {}, {}, 0}}},
};

TEST(EmblReader, AcceptsAndSplitsRecords)
{
    expect_accepted(parse_embl, accepted);
}

const rejected_case rejected[] = {
    {"a line code not in the table", "ID   a\nZZ   x\nSQ\n     a\n//\n", 2, 1, 0},
    {"a line of blanks", "ID   a\n   \nSQ\n     a\n//\n", 2, 1, 0},
    {"a blank first line", "\nID   a\n//\n", 1, 1, 0},
    {"text before the first code", "x ID   a\n//\n", 1, 1, 0},
    {"punctuation inside sequence data", "ID   a\nSQ\n     ac*gu\n//\n", 3, 8, 0},
    {"a byte above 127 in the ID line", "ID   n\xe4me\nSQ\n     a\n//\n", 1, 7, 0},
    {"a control character in an ignored line", "XX  \x01\n//\n", 1, 5, 0},
    {"no // after the only entry", "ID   a\nSQ\n     acgu\n", 1, 1, 0},
    {"no // after the last entry", "ID   a\nSQ\n     acgu\n//\nID   b\nOC   x.\nSQ\n     gg\n", 5,
     1, 1},
    {"lines after the last //", "ID   a\nSQ\n     acgu\n//\n\nXX\n", 6, 1, 1},
    {"an ID line after sequence data without //",
     "ID   a\nSQ\n     acgu\nID   b\nSQ\n     gg\n//\n", 4, 1, 0},
    {"an ID line after an empty SQ without //", "ID   a\nSQ\nID   b\nSQ\n     gg\n//\n", 3, 1, 0},
    {"an empty OC line", "ID   a\nOC\n//\n", 2, 1, 0},
    {"text after //", "ID   a\n//  x\n", 2, 5, 1},
};

TEST(EmblReader, RejectsAtTheStopPosition)
{
    expect_rejected(parse_embl, rejected);
}

TEST(EmblReader, AnEntryWithoutIdBeforeAnyOtherIsNamedByAnEmptyRangeOfTheText)
{
    temp_file file("XX\n//\nSQ\n     a\n//\n");
    sequence_list list;
    parse_embl(file.path(), list);
    ASSERT_EQ(list.size(), 2u);
    for (const parsed_sequence& record : list) {
        EXPECT_EQ(range_text(record.name), "");
        ASSERT_TRUE(record.name.first.text());
        EXPECT_EQ(record.name.first.line(), 1u);
        EXPECT_EQ(record.name.first.column(), 1u);
    }
}

TEST(EmblReader, UnterminatedEntryMessageShowsTheTextBeforeIt)
{
    temp_file file(x1_entry + "ID   X2\nSQ\n     acgu\n");
    sequence_list list;
    EXPECT_EQ(failure_of(parse_embl, file.path(), list),
              failure_prefix(file.path(), 6, 1, 1) +
                  "Error happened near:\n[...]uac gu        12\n//\n\n");
    EXPECT_EQ(list.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Embl, ReaderFrame,
                         ::testing::Values(reader_under_test{
                             "embl", parse_embl,
                             "ID   a\nOC   X; Y.\nSQ   Sequence 4 BP;\n     acgu   4\n//\n"
                             "ID   b\nSQ\n     gg--\n//\n",
                             2, "ZZ   x\n"}));

} // namespace
