#include "fasta_parser.hpp"
#include "reader_cases.hpp"
#include "reader_frame_suite.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

const accepted_case accepted[] = {
    {"two entries with a description and a blank inside the sequence",
     ">s1 description\nACGU\nAC-U\n>s2\nGG CC\n",
     {{"s1 description", {"ACGU", "AC-U"}, {}, 8}, {"s2", {"GG", "CC"}, {}, 4}}},
    {"empty name", ">\nACGU\n", {{"", {"ACGU"}, {}, 4}}},
    {"a body of one line break", ">a\n\n>b\nAC\n", {{"a", {}, {}, 0}, {"b", {"AC"}, {}, 2}}},
    {"leading whitespace", "\n \t\n>a\nAC\n", {{"a", {"AC"}, {}, 2}}},
    {"whitespace only", " \n\t\r\n\v\f\n", {}},
    {"empty text", "", {}},
    {"any letter in either case", ">x\nacgXJz\n", {{"x", {"acgXJz"}, {}, 6}}},
    {"vertical tab and form feed split runs", ">x\nAC\vGG\fU\n", {{"x", {"AC", "GG", "U"}, {}, 5}}},
    {"no line break at the end", ">x\nAC", {{"x", {"AC"}, {}, 2}}},
    {"name keeps blanks, bytes above 127 and the rest of its line",
     "> n\xe4me ; 1 \t\nAC\n",
     {{" n\xe4me ; 1 \t", {"AC"}, {}, 2}}},
    {"whitespace before the next header",
     ">a\nAC\n  \n\t>b\nG\n",
     {{"a", {"AC"}, {}, 2}, {"b", {"G"}, {}, 1}}},
    {"gaps only", ">a\n----\n", {{"a", {"----"}, {}, 4}}},
    {"dots are gaps too", ">a\nAC.GT\n..-.\n", {{"a", {"AC.GT", "..-."}, {}, 9}}},
};

TEST(FastaReader, AcceptsAndSplitsRecords)
{
    expect_accepted(parse_fasta, accepted);
}

const rejected_case rejected[] = {
    {"a header without body", ">a\n>b\nAC\n", 1, 1, 0},
    {"a trailing position number", ">s\nACGU 4\n", 2, 6, 1},
    {"a header at the end without body", ">a\nAC\n>b", 3, 1, 1},
    {"a header at the end without line break", ">a\nAC\n>b\nG\n>c", 5, 1, 2},
    {"text before the first header", "x\n>a\nAC\n", 1, 1, 0},
    {"a star in the body", ">a\nAC*GT\n", 2, 3, 1},
    {"a byte above 127 in the body", ">a\nAC\xe4GT\n", 2, 3, 1},
    {"a digit after whitespace only", "  \n1", 1, 1, 0},
};

TEST(FastaReader, RejectsAtTheStopPosition)
{
    expect_rejected(parse_fasta, rejected);
}

TEST(FastaReader, FailureMessageShowsTheTextBeforeTheStop)
{
    temp_file file(">s1\nACGUACGUACGUACGUACGU 60\n");
    sequence_list list;
    EXPECT_EQ(failure_of(parse_fasta, file.path(), list),
              failure_prefix(file.path(), 2, 22, 1) +
                  "Error happened near:\n[...]CGUACGUACGUACGUACGU \n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(texts(list.front().sequence_ranges),
              std::vector<std::string>{"ACGUACGUACGUACGUACGU"});
}

INSTANTIATE_TEST_SUITE_P(Fasta, ReaderFrame,
                         ::testing::Values(reader_under_test{
                             "fasta", parse_fasta, ">a desc\nACGU\nGG\n>b\nAAAA\n", 2, "1\n"}));

} // namespace
