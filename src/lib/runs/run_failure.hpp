#pragma once

#include "text_error.hpp"

#include <exception>
#include <string>
#include <vector>

namespace phylokit {
class AlignCode;
class pair_distance_error;
} // namespace phylokit

// How every tool run fails: the title and the text that the window shows in its box and the
// command line prints on standard error. The text is carried whole, NUL bytes included
// (message()).
class run_failure : public text_error {
  public:
    run_failure(std::string title, std::string text)
        : text_error(std::move(text)), title_(std::move(title))
    {
    }
    const std::string& title() const { return title_; }

  private:
    std::string title_;
};

// A run that the user ended (the partial-read question answered No, or a cancel through the
// run's progress): no result, and nothing to show.
class run_cancelled : public std::exception {
  public:
    const char* what() const noexcept override { return "The run was cancelled"; }
};

// The failure that the exception in flight stands for; call it inside a catch block, as the one
// catch ladder of every front end. A run_failure stays as it is. Anything else gets the title
// "Failure" and as text: "Not enough memory for this input" for an allocation failure (or a
// container that cannot grow), the whole message of any other std::exception, the description
// in words of a phylokit::error (which is thrown by value and is no std::exception), and a
// general text for anything else.
run_failure current_run_failure();

// The text of a failed distance: what the model reported, in words (as current_run_failure
// words it), and on a second line "between sequence <i> "<name>" and sequence <j> "<name>"",
// sequences of `code` counted from 1; for a pair without a shared base, "'<name>' and '<name>'
// share no site with a base in both". An allocation failure is rethrown instead: it is no fault
// of the pair.
std::string pair_failure_text(const phylokit::pair_distance_error& failure,
                              const phylokit::AlignCode& code);
// The same for sequences named `names`.
std::string pair_failure_text(const phylokit::pair_distance_error& failure,
                              const std::vector<std::string>& names);
