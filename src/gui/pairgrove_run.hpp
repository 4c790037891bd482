#pragma once

#include "bionj_clean.hpp"
#include "matrix_memory.hpp"
#include "parse_distance_matrix.hpp"
#include "progress_update.hpp"
#include "tMatrix.hpp"
#include "text_error.hpp"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// A pairGrove run that cannot give a tree. message() is the text of the message box (and of the
// command line's standard error), whole even where a name holds a NUL byte; title() is the box's
// title.
class pairgrove_failure : public text_error {
  public:
    pairgrove_failure(const char* title, const std::string& text) : text_error(text), title_(title)
    {
    }
    const char* title() const { return title_; }

  private:
    const char* title_;
};

// The pairGrove tool without its window: reads the distance matrix at `path`, refuses fewer
// than three taxa, and returns BIONJ's Newick line (ending in ");\n"). Throws
// pairgrove_failure with the exact text to show: "Failure while parsing matrix:\n" and the
// reader's message, or "BIONJ needs at least 3 nodes!". A matrix too large for the machine's
// memory is no rejection of the text: its phylokit::oversized_matrix goes to the caller as it is,
// like an allocation failure.
inline std::string run_pairgrove(const std::string& path)
{
    tMatrix<double> matrix;
    std::vector<std::string> names;
    try {
        parse_distance_matrix(path, matrix, names);
    }
    catch (const phylokit::oversized_matrix&) {
        throw;
    }
    catch (const std::runtime_error& e) {
        throw pairgrove_failure("Error", "Failure while parsing matrix:\n" + full_message(e));
    }
    if (matrix.rows < 3)
        throw pairgrove_failure("Error", "BIONJ needs at least 3 nodes!");

    std::ostringstream tree;
    ProgressSink progress;
    try {
        phylokit::bionj(matrix, names, tree, progress);
    }
    catch (const phylokit::oversized_matrix&) {
        throw;
    }
    catch (const std::runtime_error& e) {
        throw pairgrove_failure("Error", full_message(e));
    }
    return tree.str();
}
