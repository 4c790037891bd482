#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

// The foldConv run without its window: reads a file as CT text if the CT reader accepts it and
// as bracket-dot-bracket text otherwise, and converts it into the other notation. Front ends
// (the window, helixor-cli) supply the file and the answer to the partial-read question, and
// show the result.

// Asked when the CT reader rejects the text after n >= 1 complete entries. Gets the question's
// text ("Continue to Transform?\n" ...) and answers true to convert those n entries. It may
// also end the run by throwing.
using partial_read_question = std::function<bool(const std::string& question)>;

// Which CT text the run reads: the strict format (parse_ct), or also the variants that folding
// and drawing programs write (parse_ct_lenient).
enum class ct_reading { strict, lenient };

// Runs the conversion on `file_name` and returns the converted text. Throws run_failure
// ("Failure", parse_failure_text(...)) when neither reader accepts the file, and run_cancelled
// when `ask` answers false; anything else (an allocation failure) goes to the caller as it is.
std::string run_foldconv(const std::string& file_name, const partial_read_question& ask,
                         ct_reading reading = ct_reading::strict);

// The same run writing the converted text to `out` as it is made, for text too large to be held
// whole. Everything that rejects the file, and the question, comes before the first byte is
// written; a stream error stops the writing and stays in the stream's state.
void write_foldconv(const std::string& file_name, const partial_read_question& ask,
                    std::ostream& out, ct_reading reading = ct_reading::strict);

// "Continue to Transform?\nCT-Parser: <reason> but <n> Sequences found.\n"
std::string partial_read_question_text(const std::string& ct_reason, std::size_t records);

// "Failure while parsing!\nCT-Parser: <CT reason>\n<bracket-dot-bracket reason>\n"
std::string parse_failure_text(const std::string& ct_reason, const std::string& bdb_reason);
