#pragma once

#include "alignment_input.hpp"

#include <optional>
#include <string>

// Reads the alignment file at `path` as `from`, or as the format detected from its text when
// `from` is empty (see read_alignment_input), and returns it written as `to`. A file without any
// non-blank character is an empty alignment and gives "". Throws run_failure ("Failure") with the
// reader's message, or with the message of a file that is no alignment (sequences of different
// lengths) or cannot be written as `to`; an allocation failure goes to the caller as it is.
std::string run_convert(const std::string& path, std::optional<phylokit::FileType> from,
                        phylokit::FileType to);
