#pragma once

// Tables of accepted and rejected texts for the readers, and the loops that check them: records
// field by field, rejections by the position and record count the message names.

#include "parsed_sequence.hpp"
#include "range_text.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using reader_function = void (*)(const std::string&, sequence_list&);

inline std::vector<std::string> texts(const parsed_sequence::piece_list& ranges)
{
    std::vector<std::string> out;
    for (const auto& r : ranges)
        out.push_back(range_text(r));
    return out;
}

struct record_text {
    std::string name;
    std::vector<std::string> sequence;
    std::vector<std::string> fold;
    unsigned long length;
    // EMBL's taxa; empty for every other format.
    std::vector<std::string> classification = {};
    // Stockholm's paired columns; empty for every other format.
    std::vector<unsigned long> partners = {};
};

struct accepted_case {
    const char* name;
    std::string text;
    std::vector<record_text> records;
};

template <class Cases> void expect_accepted(reader_function read, const Cases& cases)
{
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        sequence_list list;
        ASSERT_NO_THROW(read(file.path(), list));
        ASSERT_EQ(list.size(), c.records.size());
        auto it = list.begin();
        for (const record_text& expected : c.records) {
            EXPECT_EQ(range_text(it->name), expected.name);
            EXPECT_EQ(texts(it->sequence_ranges), expected.sequence);
            EXPECT_EQ(texts(it->fold_ranges), expected.fold);
            EXPECT_EQ(it->sequence_length, expected.length);
            EXPECT_EQ(it->partners, expected.partners);
            std::vector<std::string> taxa;
            for (const auto& taxon : it->classification)
                taxa.push_back(range_text(taxon));
            EXPECT_EQ(taxa, expected.classification);
            ++it;
        }
    }
}

// The first two lines of the reading frame's failure message.
inline std::string failure_prefix(const std::string& path, std::size_t line, std::size_t column,
                                  std::size_t records)
{
    return "Parsing failed at line " + std::to_string(line) + " and column " +
           std::to_string(column) + " in file " + path + "\n" + std::to_string(records) +
           " Sequences were found.\n";
}

// Reads `path` and returns the whole failure message; a read that succeeds fails the test.
inline std::string failure_of(reader_function read, const std::string& path, sequence_list& list)
{
    try {
        read(path, list);
    }
    catch (const std::runtime_error& e) {
        return full_message(e);
    }
    ADD_FAILURE() << "accepted";
    return "";
}

struct rejected_case {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    std::size_t records;
};

template <class Cases> void expect_rejected(reader_function read, const Cases& cases)
{
    for (const rejected_case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        sequence_list list;
        const std::string prefix = failure_prefix(file.path(), c.line, c.column, c.records);
        EXPECT_EQ(failure_of(read, file.path(), list).substr(0, prefix.size()), prefix);
        EXPECT_EQ(list.size(), c.records);
    }
}
