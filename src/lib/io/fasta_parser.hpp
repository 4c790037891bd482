#pragma once

#include "mapped_text.hpp"
#include "parsed_sequence.hpp"

#include <memory>
#include <string>

// Reads FASTA text: entries of a ">" header line, whose rest is the name (possibly empty, blanks
// kept), and a body of letters, gaps ("-") and whitespace. Appends one record per entry with one
// sequence piece per run of letters and gaps; any letter counts, in either case. Text before the
// first ">" may only be whitespace, and a text of whitespace only holds no entry. Throws
// text_error (a std::runtime_error) with the reading frame's message when the text is not
// accepted to its end; an entry whose body stops at a character that is neither a letter, a gap
// nor whitespace stays in the list with the pieces before it.
void parse_fasta(const std::string& file_name, sequence_list& sequences);
// The same over a text that is mapped already (a name of its own, so that parse_fasta stays one
// function whose address callers can take).
void parse_fasta_mapped(std::shared_ptr<const mapped_text> text, sequence_list& sequences);
