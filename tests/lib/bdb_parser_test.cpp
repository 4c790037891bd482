#include "bdb_parser.hpp"
#include "reader_frame_suite.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const parsed_sequence::piece_list& ranges)
{
    std::vector<std::string> out;
    for (const auto& r : ranges)
        out.push_back(text_of(r));
    return out;
}

struct record_text {
    std::string name;
    std::vector<std::string> sequence;
    std::vector<std::string> fold;
    unsigned long length;
};

struct accepted_case {
    const char* name;
    std::string text;
    std::vector<record_text> records;
};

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
    {"two entries",
     ">a\nAC\n..\n>b\nGGG\n(.)\n",
     {{"a", {"AC"}, {".."}, 2}, {"b", {"GGG"}, {"(.)"}, 3}}},
};

TEST(BdbReader, AcceptsAndSplitsRecords)
{
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        sequence_list list;
        ASSERT_NO_THROW(parse_bdb(file.path(), list));
        ASSERT_EQ(list.size(), c.records.size());
        auto it = list.begin();
        for (const record_text& expected : c.records) {
            EXPECT_EQ(text_of(it->name), expected.name);
            EXPECT_EQ(texts(it->sequence_ranges), expected.sequence);
            EXPECT_EQ(texts(it->fold_ranges), expected.fold);
            EXPECT_EQ(it->sequence_length, expected.length);
            EXPECT_TRUE(it->partners.empty());
            EXPECT_TRUE(it->classification.empty());
            ++it;
        }
    }
}

struct rejected_case {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    std::size_t records;
};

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
    for (const auto& c : rejected) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        sequence_list list;
        try {
            parse_bdb(file.path(), list);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e) {
            const std::string prefix = "Parsing failed at line " + std::to_string(c.line) +
                                       " and column " + std::to_string(c.column) + " in file " +
                                       file.path() + "\n" + std::to_string(c.records) +
                                       " Sequences were found.\n";
            EXPECT_EQ(full_message(e).substr(0, prefix.size()), prefix);
        }
        EXPECT_EQ(list.size(), c.records);
    }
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
