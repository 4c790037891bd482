#pragma once

#include "parsed_sequence.hpp"
#include "source_text.hpp"

#include <boost/spirit/include/classic_parser.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Where a grammar's start rule stopped, and whether it matched at all.
struct grammar_outcome {
    bool matched;
    text_cursor stop;
};

// Runs a grammar's start rule over the whole text without skipping anything.
template <class Grammar>
grammar_outcome run_grammar(const source_text& text, const Grammar& grammar)
{
    text_cursor first = text.begin();
    auto info = boost::spirit::classic::parse(first, text.end(), grammar);
    return {info.hit, info.stop};
}

// The frame every reader runs its grammar in: maps `file_name`, hands the text to `read`, and
// accepts the file only when the grammar matched and stopped exactly at the end of the text.
// Otherwise throws text_error with the failure message; records appended before the failure stay
// in `sequences`. A file that cannot be opened as a regular file throws "Unable to open file ".
void read_with_frame(const std::string& file_name, sequence_list& sequences,
                     const std::function<grammar_outcome(const source_text&)>& read);

// The same over a text that is mapped already, for a caller that looked at it first.
void read_with_frame(std::shared_ptr<const mapped_text> text, sequence_list& sequences,
                     const std::function<grammar_outcome(const source_text&)>& read);

// A reader's whole entry point: runs Grammar, constructed from the caller's list and the text,
// in the reading frame above.
template <class Grammar>
void read_with_grammar(const std::string& file_name, sequence_list& sequences)
{
    read_with_frame(file_name, sequences, [&sequences](const source_text& text) {
        return run_grammar(text, Grammar(sequences, text));
    });
}

// "Parsing failed at line L and column C in file F\nN Sequences were found.\nError happened
// near:\n[...]E\n", E being the at most 20 bytes before `stop`.
std::string parse_failure_message(const mapped_text& text, const char* stop,
                                  std::size_t record_count);
