#pragma once

#include "aligncode.hpp"
#include "mapped_text.hpp"

#include <iosfwd>
#include <memory>
#include <string>

namespace phylokit {

enum class FileType { fasta = 0, embl = 1, stockholm = 2 };

// Replaces `code` with the alignment in the file at `path`, read by parse_fasta, parse_embl or
// parse_stockholm (whose structures are not kept).
// The readers' std::runtime_error passes through, as does AlignCode::read_sequences' error for
// sequences of different lengths; `code` is then unchanged. A file without records gives the
// empty alignment.
void parse_file(AlignCode& code, const std::string& path, FileType type);
// The same over a text that is mapped already.
void parse_mapped_file(AlignCode& code, std::shared_ptr<const mapped_text> text, FileType type);

// Writes every sequence of `code`, names as they are and codes as characters ("T" for U, "A"
// for characters without a code of their own, "-" for gaps):
//   fasta: ">" name, a line feed, the whole sequence in upper case on one line;
//   embl:  the flat-file layout other EMBL readers take: "ID   <name>; ; ; ; ; ; <sites> BP.",
//          "SQ   Sequence <sites> BP; <a> A; <c> C; <g> G; <t> T; <other> other;", data lines
//          of 60 lower-case characters in groups of ten after five blanks, each ending with the
//          count so far right-aligned to column 80, and "//".
// An alignment without names, or a type other than fasta and embl, writes nothing. For embl,
// throws std::runtime_error before
// writing anything when a name holds a character other than printable ASCII, blank or tab,
// which the ID line cannot carry, or a blank, tab or ";", which would end the name there.
void write_file(const AlignCode& code, std::ostream& out, FileType type);

// "ALIGNCODE: <n> SEQ <sites> SITES", then one line "<s>:<name>:<sequence>" per sequence.
std::ostream& operator<<(std::ostream& out, const AlignCode& code);

} // namespace phylokit
