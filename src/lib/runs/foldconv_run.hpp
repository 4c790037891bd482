#pragma once

#include "run_context.hpp"

#include <cstddef>
#include <iosfwd>
#include <string>

// Which CT text the foldConv run reads: the strict format (parse_ct), or also the variants that
// folding and drawing programs write (parse_ct_lenient).
enum class ct_reading { strict, lenient };

struct foldconv_options {
    ct_reading reading = ct_reading::strict;
};

// The foldConv run without its window: reads the file at `path` as CT text if the CT reader
// accepts it and as bracket-dot-bracket text otherwise, and writes it in the other notation to
// `out`. When the CT reader rejects the text after n >= 1 complete entries, the run asks
// `context` the partial-read question (partial_read_question_text): yes converts those n
// entries, no ends the run with run_cancelled. Throws run_failure ("Failure",
// parse_failure_text(...)) when neither reader accepts the file; anything else (an allocation
// failure) goes to the caller as it is. The text is written as it is made, for text too large
// to be held whole.
void run_foldconv(const std::string& path, const foldconv_options& options, std::ostream& out,
                  run_context& context);

// "Continue to Transform?\nCT-Parser: <reason> but <n> Sequences found.\n"
std::string partial_read_question_text(const std::string& ct_reason, std::size_t records);

// "Failure while parsing!\nCT-Parser: <CT reason>\n<bracket-dot-bracket reason>\n"
std::string parse_failure_text(const std::string& ct_reason, const std::string& bdb_reason);
