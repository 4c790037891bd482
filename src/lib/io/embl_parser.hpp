#pragma once

#include "mapped_text.hpp"
#include "parsed_sequence.hpp"

#include <memory>
#include <string>

// Reads entries of the EMBL flat-file format: lines that start with a two-letter line code, each
// entry closed by a "//" line. Keeps the "ID" line's rest as the name (an entry without one takes
// the previous entry's name), the taxa of the "OC" lines as the classification and the "SQ" data
// as sequence pieces, one per run of letters and gaps; reads past the other known lines. The
// "SQ" line's counts are not used. Appends one record per entry.
//
// Throws text_error (a std::runtime_error) with the reading frame's message when the text is not
// accepted to its end, and also when the last entry has no "//" line (the message then names the
// first line of that entry) or when an "ID" line follows an entry's "SQ" data without a "//"
// between them. Records of the complete entries before the failure stay in the list.
void parse_embl(const std::string& file_name, sequence_list& sequences);
// The same over a text that is mapped already (a name of its own, so that parse_embl stays one
// function whose address callers can take).
void parse_embl_mapped(std::shared_ptr<const mapped_text> text, sequence_list& sequences);
