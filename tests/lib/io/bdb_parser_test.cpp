#include "bdb_parser.hpp"
#include "reader_cases.hpp"
#include "reader_frame_suite.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const accepted_case accepted[] = {
    {"two sequence lines",
     ">s1\nACGU\nGGCC\n((....))\n",
     {{"s1", {"ACGU", "GGCC"}, {"((....))"}, 8}}},
    {"unbalanced and shorter structure kept", ">s1\nACGU\n((.\n", {{"s1", {"ACGU"}, {"((."}, 4}}},
    {"two structure lines",
     ">x\nACGUAC\n((..))\n(....)\n",
     {{"x", {"ACGUAC"}, {"((..))"}, 6}, {"x", {"ACGUAC"}, {"(....)"}, 6}}},
    {"two structures on one line",
     ">x\nACGUAC\n((..)) (....)\n",
     {{"x", {"ACGUAC"}, {"((..))"}, 6}, {"x", {"ACGUAC"}, {"(....)"}, 6}}},
    {"name keeps trailing blanks", "> my seq \t\nAC\n..\n", {{"my seq \t", {"AC"}, {".."}, 2}}},
    {"blank lines and indentation",
     "\n  >n\n\n   \n  acgu  \n\n\t ....  \n\n",
     {{"n", {"acgu"}, {"...."}, 4}}},
    {"O is a nucleotide", ">o\nACOU\n....\n", {{"o", {"ACOU"}, {"...."}, 4}}},
    {"last structure without line break", ">a\nAC\n()", {{"a", {"AC"}, {"()"}, 2}}},
    {"gapped structure line is a structure", ">a\nAC--\n--((\n", {{"a", {"AC--"}, {"--(("}, 4}}},
    {"bytes above 127 and NUL in names",
     std::string(">\xE4\0\xFF\nAC\n..\n", 11),
     {{std::string("\xE4\0\xFF", 3), {"AC"}, {".."}, 2}}},
    {"brackets of crossing pairs",
     ">k\nACGUACGUAC\n([{<..)]}>\n",
     {{"k", {"ACGUACGUAC"}, {"([{<..)]}>"}, 10}}},
    {"a line starting with > names an entry, though a structure may hold one",
     ">a\nAC\n<>\n>b\nAC\n..\n",
     {{"a", {"AC"}, {"<>"}, 2}, {"b", {"AC"}, {".."}, 2}}},
    {"two entries",
     ">a\nAC\n..\n>b\nGGG\n(.)\n",
     {{"a", {"AC"}, {".."}, 2}, {"b", {"GGG"}, {"(.)"}, 3}}},
};

TEST(BdbReader, AcceptsAndSplitsRecords)
{
    expect_accepted(parse_bdb, accepted);
}

const rejected_case rejected[] = {
    {"empty file", "", 1, 1, 0},
    {"no name line", "  \n ACGU\n", 2, 2, 0},
    {"empty name", ">\nACGU\n....\n", 1, 2, 0},
    {"structure right after name", ">a\n....\n", 2, 1, 0},
    {"R is no nucleotide", ">a\nACGRU\n.....\n", 2, 4, 0},
    {"two runs on a sequence line", ">a\nACGU ACGU\n....\n", 2, 6, 0},
    {"sequence line needs a structure after it", ">a\nACGU", 2, 5, 0},
    {"gap-only line is a sequence line", ">a\nACGU\n------\n", 4, 1, 0},
    {"entry without structure after a good entry", ">a\nAC\n..\n>b\nAC\n>c\nAC\n..\n", 4, 1, 1},
    {"tab columns in the stop position", ">a\nAC\n..\n\t>b\n\tx\n", 4, 5, 1},
};

TEST(BdbReader, RejectsAtTheStopPosition)
{
    expect_rejected(parse_bdb, rejected);
}

TEST(BdbReader, FailureMessageOfTwoEntries)
{
    temp_file file(">a\nACGU\n....\n>b\nCGCGGAAAUU\n(((..)))..\nx\n");
    sequence_list list;
    try {
        parse_bdb(file.path(), list);
        FAIL() << "accepted";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(full_message(e), "Parsing failed at line 7 and column 1 in file " + file.path() +
                                       "\n2 Sequences were found.\nError happened near:\n"
                                       "[...]CGGAAAUU\n(((..)))..\n\n");
    }
    EXPECT_EQ(list.size(), 2u);
}

TEST(BdbReader, ExcerptKeepsNulBytes)
{
    const std::string text(">a\nAC\n..\n\0x", 11);
    temp_file file(text);
    sequence_list list;
    try {
        parse_bdb(file.path(), list);
        FAIL() << "accepted";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(full_message(e), "Parsing failed at line 4 and column 1 in file " + file.path() +
                                       "\n1 Sequences were found.\nError happened near:\n[...]" +
                                       text.substr(0, 9) + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bdb, ReaderFrame,
    ::testing::Values(reader_under_test{
        "bdb", parse_bdb, ">a\nACGU\nGG\n(..)..\n>b\nAAAAAAAAAAAAAAAAAAAAAA\n....\n", 2, "x\n"}));

} // namespace
