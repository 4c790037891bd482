#pragma once

#include "aligncode.hpp"
#include "mapped_text.hpp"

#include <iosfwd>
#include <memory>
#include <string>

namespace phylokit {

enum class FileType { fasta = 0, embl = 1 };

// Replaces `code` with the alignment in the file at `path`, read by parse_fasta or parse_embl.
// The readers' std::runtime_error passes through, as does AlignCode::read_sequences' error for
// sequences of different lengths; `code` is then unchanged. A file without records gives the
// empty alignment.
void parse_file(AlignCode& code, const std::string& path, FileType type);
// The same over a text that is mapped already.
void parse_mapped_file(AlignCode& code, std::shared_ptr<const mapped_text> text, FileType type);

// Writes every sequence of `code`, names as they are and codes as upper-case characters
// ("T" for U, "A" for characters without a code of their own):
//   fasta: ">" name, a line feed, the whole sequence on one line;
//   embl:  "ID " name, "SQ Sequence <sites> BP;", the sequence in lines of 60 characters in
//          groups of 6, each line indented by four blanks, and "//".
// An alignment without names writes nothing. For embl, throws std::runtime_error before
// writing anything when a name holds a character other than printable ASCII, blank or tab,
// which the ID line cannot carry.
void write_file(const AlignCode& code, std::ostream& out, FileType type);

// "ALIGNCODE: <n> SEQ <sites> SITES", then one line "<s>:<name>:<sequence>" per sequence.
std::ostream& operator<<(std::ostream& out, const AlignCode& code);

} // namespace phylokit
