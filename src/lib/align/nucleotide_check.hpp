#pragma once

#include "parsed_sequence.hpp"

#include <optional>
#include <string>

// DNAMapper reads every character it does not know as A, which suits callers that have checked
// their text; a protein or a damaged file would otherwise become a nucleotide alignment without
// a word. These tell such a text from an alignment of nucleotides.
namespace phylokit {

// Whether c is a nucleotide or ambiguity code (A C G T U R Y S W K M B D H V N in either case),
// the gap "-" or the "." that some alignments write for a gap.
bool is_nucleotide_code(char c);

// The first character of an alignment that is no nucleotide code: which sequence holds it, at
// which site (counted from 1 along the aligned sequence), and the character itself.
struct foreign_letter {
    std::string sequence;
    unsigned long site = 0;
    char letter = '\0';
};

// The first such character, record by record and site by site; empty when there is none.
std::optional<foreign_letter> find_foreign_letter(const sequence_list& records);

// "'<sequence>' holds '<letter>' at site <site>, which is no nucleotide code." A letter that is
// no printable ASCII character is shown as its byte, "\xNN".
std::string foreign_letter_message(const foreign_letter& found);

// Throws std::runtime_error with foreign_letter_message for the first character of `records`
// that is no nucleotide code.
void require_nucleotides(const sequence_list& records);

} // namespace phylokit
