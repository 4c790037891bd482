#include "fasta_parser.hpp"
#include "reader_cases.hpp"
#include "reader_frame_suite.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// A long FASTA text made entry by entry, with the records it holds and the line and column its
// end has reached: long texts are read in parts, and their records and failure messages must be
// those of the text read in one.
class long_fasta {
  public:
    // Entry k in one of several layouts: line breaks of every kind, blanks and blank lines
    // before the header, an empty name, a body of a line break only, and the next header on the
    // line where the body ends. `prefix` false leaves out the blanks before the header.
    void add_entry(std::size_t k, bool prefix = true)
    {
        static const char* const breaks[] = {"\n", "\r\n", "\r", "\n\r"};
        const std::string lf = breaks[k % 4];
        if (prefix && k % 7 == 3) {
            add(" \t");
            add_break(lf);
            add_break(lf);
        }
        const std::string name = k % 11 == 5 ? "" : "s" + std::to_string(k) + " \t of ";
        add(">" + name);
        add_break(lf);
        record_text record{name, {}, {}, 0};
        if (k % 13 == 6)
            add_break(lf);
        for (std::size_t line = 0; k % 13 != 6 && line < 1 + k % 3; ++line) {
            std::string run;
            for (std::size_t i = 0; i < 60; ++i)
                run += "ACGUacgu-.NX"[(k * 7 + line * 3 + i) % 12];
            record.sequence.push_back(run);
            record.length += run.size();
            add(run);
            if (k % 5 != 2 || line < k % 3)
                add_break(lf);
        }
        records_.push_back(record);
    }
    // Text without line breaks.
    void add(const std::string& piece)
    {
        for (char c : piece)
            column_ += c == '\t' ? 4 - (column_ - 1) % 4 : 1;
        text_ += piece;
    }
    void add_break(const std::string& lf)
    {
        text_ += lf;
        ++line_;
        column_ = 1;
    }

    const std::string& text() const { return text_; }
    const std::vector<record_text>& records() const { return records_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }

  private:
    std::string text_;
    std::vector<record_text> records_;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
};

constexpr std::size_t long_entries = 6000;

TEST(FastaReader, ReadsALongTextAsOne)
{
    long_fasta fasta;
    for (std::size_t k = 0; k < long_entries; ++k)
        fasta.add_entry(k);
    ASSERT_GT(fasta.text().size(), std::size_t(700000));
    std::vector<accepted_case> cases = {{"a long text", fasta.text(), fasta.records()}};
    // Blank lines before the first entry, and after the last.
    cases.push_back(
        {"a long text between blank lines", "\n\n \n" + fasta.text() + "\n \n\n", fasta.records()});
    expect_accepted(parse_fasta, cases);
}

// A fault in entry `faulty` of a long text, and what the message of the text read in one says.
struct long_fault {
    std::string text;
    std::size_t stop;
    std::size_t line;
    std::size_t column;
    std::size_t records;
};

enum class fault_kind { position_number, header_without_body, header_at_the_end };

long_fault long_text_with_fault(fault_kind kind, std::size_t faulty)
{
    long_fasta fasta;
    long_fault fault{};
    for (std::size_t k = 0; k < faulty; ++k)
        fasta.add_entry(k);
    switch (kind) {
    case fault_kind::position_number:
        fasta.add(">n");
        fasta.add_break("\n");
        fasta.add("ACGU ");
        fault = {"", fasta.text().size(), fasta.line(), fasta.column(), faulty + 1};
        fasta.add("4");
        fasta.add_break("\n");
        break;
    case fault_kind::header_without_body:
    case fault_kind::header_at_the_end:
        fault = {"", fasta.text().size(), fasta.line(), fasta.column(), faulty};
        fasta.add(">bad");
        if (kind == fault_kind::header_without_body)
            fasta.add_break("\n");
        break;
    }
    if (kind != fault_kind::header_at_the_end)
        for (std::size_t k = faulty; k < long_entries; ++k)
            fasta.add_entry(k, k != faulty);
    fault.text = fasta.text();
    return fault;
}

TEST(FastaReader, FailsInALongTextAsInOne)
{
    // The first entries, those around the first two hundred kilobytes (where the text is cut
    // into parts), one in the middle, the last.
    std::vector<std::size_t> faulty = {0, 1, long_entries / 2, long_entries - 1};
    long_fasta whole;
    for (std::size_t k = 0; k < long_entries; ++k) {
        const std::size_t before = whole.text().size();
        whole.add_entry(k);
        for (std::size_t cut : {std::size_t(1) << 18, std::size_t(1) << 19})
            if (before <= cut + 300 && whole.text().size() + 300 >= cut)
                faulty.push_back(k);
    }
    for (fault_kind kind : {fault_kind::position_number, fault_kind::header_without_body,
                            fault_kind::header_at_the_end}) {
        for (std::size_t k : kind == fault_kind::header_at_the_end
                                 ? std::vector<std::size_t>{0, long_entries / 2, long_entries}
                                 : faulty) {
            SCOPED_TRACE("fault of kind " + std::to_string(static_cast<int>(kind)) + " in entry " +
                         std::to_string(k));
            const long_fault fault = long_text_with_fault(kind, k);
            temp_file file(fault.text);
            sequence_list list;
            const std::size_t excerpt = std::min<std::size_t>(fault.stop, 20);
            EXPECT_EQ(failure_of(parse_fasta, file.path(), list),
                      failure_prefix(file.path(), fault.line, fault.column, fault.records) +
                          "Error happened near:\n[...]" +
                          fault.text.substr(fault.stop - excerpt, excerpt) + "\n");
            ASSERT_EQ(list.size(), fault.records);
            // The records before the fault are those of the text without it.
            auto record = list.begin();
            for (std::size_t r = 0; r < k; ++r, ++record) {
                ASSERT_EQ(range_text(record->name), whole.records()[r].name);
            }
            if (kind == fault_kind::position_number) {
                EXPECT_EQ(texts(list.back().sequence_ranges), std::vector<std::string>{"ACGU"});
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fasta, ReaderFrame,
                         ::testing::Values(reader_under_test{
                             "fasta", parse_fasta, ">a desc\nACGU\nGG\n>b\nAAAA\n", 2, "1\n"}));

} // namespace
