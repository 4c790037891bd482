#pragma once

// Checks shared by the FASTA and EMBL fuzz targets: the records' pieces and lengths, and the
// alignment they make written as FASTA and as EMBL and read back.

#include "aligncode_functions.hpp"
#include "ascii.hpp"
#include "fuzz_input.hpp"
#include "range_text.hpp"

#include <algorithm>
#include <sstream>
#include <string>

// Every piece is a non-empty run of ASCII letters and gaps; the length counts them.
inline void check_sequence_pieces(const parsed_sequence& record)
{
    size_t length = 0;
    for (const auto& piece : record.sequence_ranges) {
        for (const char* c = piece.first.address(); c != piece.second.address(); ++c)
            FUZZ_CHECK(ascii::is_letter(*c) || *c == '-' || *c == '.');
        length += range_size(piece);
    }
    FUZZ_CHECK(record.sequence_length == length);
    FUZZ_CHECK(record.fold_ranges.empty() && record.partners.empty());
}

// The sequence of a record as the alignment writes it: upper case, "T" for "U", "A" for
// letters without a code of their own; "-" for either gap.
inline std::string normalised(const parsed_sequence& record)
{
    const std::string written = "ACGT-NVHMRDWSBYK";
    std::string out;
    for (const auto& piece : record.sequence_ranges)
        for (const char c : range_text(piece)) {
            char upper = ascii::to_upper(c);
            if (upper == 'U')
                upper = 'T';
            else if (upper == 'O')
                upper = 'N';
            else if (upper == '.')
                upper = '-';
            else if (written.find(upper) == std::string::npos)
                upper = 'A';
            out += upper;
        }
    return out;
}

inline std::string listing(const phylokit::AlignCode& code)
{
    std::ostringstream out;
    out << code;
    return out.str();
}

// Reads the records into an alignment when their lengths allow it, then checks its listing
// against the records and reads it back from its own FASTA and EMBL output.
inline void check_alignment_round_trip(sequence_list::const_iterator first,
                                       sequence_list::const_iterator last, temp_file& file)
{
    const sequence_list records(first, last);
    phylokit::AlignCode code;
    try {
        code.read_sequences(records);
    }
    catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string(e.what()) == "Alignment broken, sequences have different size");
        size_t length = 0;
        bool differ = false;
        for (const auto& r : records) {
            if (length == 0)
                length = r.sequence_length;
            else if (r.sequence_length != length)
                differ = true;
        }
        FUZZ_CHECK(differ);
        return;
    }
    size_t sites = 0;
    for (const auto& r : records)
        sites = r.sequence_length > sites ? r.sequence_length : sites;
    FUZZ_CHECK(code.get_num_sites() == sites);
    std::string expected = "ALIGNCODE: " + std::to_string(records.size() > 1 ? records.size() : 0) +
                           " SEQ " + std::to_string(sites) + " SITES\n";
    size_t s = 0;
    for (const auto& r : records) {
        const std::string sequence = normalised(r);
        expected += std::to_string(s++) + ":" + range_text(r.name) + ":" +
                    (sequence.empty() ? std::string(sites, '-') : sequence) + "\n";
    }
    FUZZ_CHECK(listing(code) == expected);

    std::ostringstream fasta;
    phylokit::write_file(code, fasta, phylokit::FileType::fasta);
    phylokit::AlignCode from_fasta;
    phylokit::parse_file(from_fasta, file.write(fasta.str()), phylokit::FileType::fasta);
    FUZZ_CHECK(listing(from_fasta) == expected);

    // The empty alignment writes an empty text, which is no EMBL file (an EMBL text has at
    // least one line); the convert run treats a blank input as the empty alignment instead.
    if (code.get_sequence_names().empty())
        return;
    std::ostringstream embl;
    try {
        phylokit::write_file(code, embl, phylokit::FileType::embl);
    }
    catch (const std::runtime_error&) {
        FUZZ_CHECK(embl.str().empty());
        return; // a name that an ID line cannot carry
    }
    phylokit::AlignCode from_embl;
    phylokit::parse_file(from_embl, file.write(embl.str()), phylokit::FileType::embl);
    // An EMBL entry is named by the name's first word; the rest is its description.
    phylokit::AlignCode expected_names = code;
    for (size_t i = 0; i < code.get_sequence_names().size(); ++i) {
        const std::string& name = code.get_sequence_name(i);
        const size_t start = std::min(name.find_first_not_of(" \t"), name.size());
        const size_t end = std::min(name.find_first_of(" \t", start), name.size());
        expected_names.set_sequence_name(name.substr(start, end - start), i);
    }
    FUZZ_CHECK(listing(from_embl) == listing(expected_names));
}
