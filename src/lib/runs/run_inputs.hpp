#pragma once

#include "aligncode_functions.hpp"
#include "parsed_sequence.hpp"
#include "structure_states.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the tool runs read their inputs, each kind of input in one place.

// One reader of a structural alignment, with the label its rejection is reported under.
struct alignment_reader {
    const char* label;
    void (*read)(const std::string& file_name, sequence_list& sequences);
};

// The readers of a structural alignment, in the order they are tried: RNAforester
// ("Forester parser: "), MARNA ("Marna parser: "), bracket-dot-bracket ("BDB parser: "),
// Stockholm ("Stockholm parser: "). No text is read by two of them, so the order decides only
// how a rejection is reported.
const std::vector<alignment_reader>& structure_alignment_readers();

// Tries `readers` in order on `path` and returns the records of the first one that accepts the
// file. The list is emptied after each rejection, so a reader that failed part-way leaves no
// records behind. When every reader rejects the file, throws run_failure ("Failure") with
// "Error while parsing!\n" followed, per reader, by its label, its message and "\n". Only the
// readers' std::runtime_error is caught; anything else (std::bad_alloc) passes through.
sequence_list read_structure_alignment(
    const std::string& path,
    const std::vector<alignment_reader>& readers = structure_alignment_readers());

// The alignment format of a text by its first non-blank character: ">" is FASTA, "# STOCKHOLM"
// there is Stockholm, anything else EMBL. Empty when the text has no non-blank character (blanks,
// tabs, line breaks, vertical tabs and form feeds only, or nothing).
std::optional<phylokit::FileType> detect_alignment_format(std::string_view text);

// Reads the nucleotide alignment in the file at `path` as `from`, or as the format detected from
// its text when `from` is empty; the file is mapped once for both. A file without any non-blank
// character is the empty alignment. Throws run_failure ("Failure") with the reader's message,
// with the message of a file whose sequences differ in length, or with "'<name>' holds '<c>' at
// site <s>, which is no nucleotide code." for the first character that is no nucleotide or
// ambiguity code, gap or "." (phylokit::require_nucleotides); an allocation failure goes to the
// caller as it is.
phylokit::AlignCode
read_nucleotide_alignment(const std::string& path,
                          std::optional<phylokit::FileType> from = std::nullopt);

// Reads the structure alignment at `path` (read_structure_alignment, checked as
// phylokit::check_alignment checks it) as sequence-structure states: every column of a record
// is its base with its pairing in the record's structure (phylokit::record_states), the pairs
// as the CBC counting finds them (brackets of the four kinds, or a reader's partners). Throws
// run_failure ("Failure") when no reader accepts the file, saying "The input is a nucleotide
// alignment without structures; sequence-structure states need a structure alignment
// (RNAforester, MARNA, bracket-dot-bracket, or Stockholm with a structure line)." when it reads
// as a nucleotide alignment, or with the message of require_nucleotides; text_error when the
// records are not aligned with their structures or each other.
phylokit::state_alignment read_structure_states(const std::string& path);
