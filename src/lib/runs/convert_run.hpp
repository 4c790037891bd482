#pragma once

#include "aligncode_functions.hpp"
#include "run_context.hpp"

#include <iosfwd>
#include <optional>
#include <string>

struct convert_options {
    // The format to read; empty: the format detected from the text (see
    // read_nucleotide_alignment).
    std::optional<phylokit::FileType> from;
    // The format to write.
    phylokit::FileType to = phylokit::FileType::fasta;
};

// Reads the alignment file at `path` as read_nucleotide_alignment does and writes it to `out`
// as `options.to`. A file without any non-blank character is an empty alignment and writes
// nothing. Throws run_failure ("Failure") with the reader's message, or with the message of a
// file that is no alignment (sequences of different lengths) or cannot be written as `to`; an
// allocation failure goes to the caller as it is. The run reports no progress.
void run_convert(const std::string& path, const convert_options& options, std::ostream& out,
                 run_context& context);
