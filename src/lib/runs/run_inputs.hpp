#pragma once

#include "aligncode_functions.hpp"

#include <optional>
#include <string>
#include <string_view>

// The alignment format of a text by its first non-blank character: ">" is FASTA, anything
// else EMBL. Empty when the text has no non-blank character (blanks, tabs, line breaks,
// vertical tabs and form feeds only, or nothing).
std::optional<phylokit::FileType> detect_alignment_format(std::string_view text);

// Reads the nucleotide alignment in the file at `path` as `from`, or as the format detected from
// its text when `from` is empty. A file without any non-blank character is the empty alignment.
// Throws run_failure ("Failure") with the reader's message, or with the message of a file whose
// sequences differ in length; an allocation failure goes to the caller as it is.
phylokit::AlignCode read_alignment_input(const std::string& path,
                                         std::optional<phylokit::FileType> from = std::nullopt);
