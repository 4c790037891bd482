/*
 * Turns input files into records, coded nucleotides or structure states, and reports what the
 * parsers reject as run_failure. Structure alignments are found by trying one reader after
 * another, nucleotide alignments by how their text begins. Structure states use both: a file that
 * every structure reader rejects is read again as nucleotides, only to choose the message.
 */
#include "run_inputs.hpp"

#include "alignment_check.hpp"
#include "ascii.hpp"
#include "base_pair_list.hpp"
#include "bdb_parser.hpp"
#include "embl_parser.hpp"
#include "fasta_parser.hpp"
#include "forester_parser.hpp"
#include "mapped_text.hpp"
#include "marna_parser.hpp"
#include "nucleotide_check.hpp"
#include "pair_iterator.hpp"
#include "range_text.hpp"
#include "run_failure.hpp"
#include "stockholm_parser.hpp"
#include "text_error.hpp"

#include <memory>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::string_view stockholm_header = "# STOCKHOLM";

} // namespace

const std::vector<alignment_reader>& structure_alignment_readers()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<alignment_reader> readers = {
        {"Forester parser: ", parse_forester},
        {"Marna parser: ", parse_marna},
        {"BDB parser: ", parse_bdb},
        {"Stockholm parser: ", parse_stockholm},
    };
    return readers;
}

sequence_list read_structure_alignment(const std::string& path,
                                       const std::vector<alignment_reader>& readers)
{
    std::string failure = "Error while parsing!\n";
    for (const alignment_reader& reader : readers) {
        sequence_list sequences;
        try {
            reader.read(path, sequences);
            return sequences;
        }
        catch (const std::runtime_error& e) {
            failure += reader.label;
            failure += full_message(e);
            failure += '\n';
        }
    }
    throw run_failure("Failure", failure);
}

std::optional<phylokit::FileType> detect_alignment_format(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii::is_space(text[i]))
            continue;
        if (text[i] == '>')
            return phylokit::FileType::fasta;
        // The comparison stops at the end of the text, so a header cut short, such as "# STOCK"
        // alone, is unequal and counts as EMBL.
        if (text.compare(i, stockholm_header.size(), stockholm_header) == 0)
            return phylokit::FileType::stockholm;
        return phylokit::FileType::embl;
    }
    return std::nullopt;
}

phylokit::AlignCode read_nucleotide_alignment(const std::string& path,
                                              std::optional<phylokit::FileType> from)
{
    phylokit::AlignCode code;
    try {
        auto text = std::make_shared<const mapped_text>(path);
        // The result is a plain value that refers to nothing in the mapping, so `text` can be
        // moved into a parser afterwards.
        const std::optional<phylokit::FileType> format =
            detect_alignment_format(std::string_view(text->begin(), text->size()));
        // A blank file skips the parsers even when `from` names a format, and `code` stays empty.
        if (format) {
            sequence_list records;
            switch (from.value_or(*format)) {
            case phylokit::FileType::fasta:
                parse_fasta_mapped(std::move(text), records);
                break;
            case phylokit::FileType::embl:
                parse_embl_mapped(std::move(text), records);
                break;
            case phylokit::FileType::stockholm:
                parse_stockholm_mapped(std::move(text), records);
                break;
            }
            // DNAMapper reads any other letter as A: a protein would pass as nucleotides.
            phylokit::require_nucleotides(records);
            code.read_sequences(records);
        }
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", full_message(e));
    }
    return code;
}

namespace {

const char* const nucleotides_only =
    "The input is a nucleotide alignment without structures; sequence-structure states need a "
    "structure alignment (RNAforester, MARNA, bracket-dot-bracket, or Stockholm with a "
    "structure line).";

sequence_list structure_records(const std::string& path)
{
    try {
        return read_structure_alignment(path);
    }
    catch (const run_failure&) {
        bool nucleotides = false;
        try {
            // A blank file reads without error but has no names, so it keeps the structure
            // readers' message instead of being called a nucleotide alignment.
            nucleotides = read_nucleotide_alignment(path).get_sequence_names().size() > 0;
        }
        catch (const run_failure&) {
        }
        if (nucleotides)
            throw run_failure("Failure", nucleotides_only);
        // The inner handler has ended, so this passes on the structure readers' failure, not the
        // one from the nucleotide attempt.
        throw;
    }
}

} // namespace

phylokit::state_alignment read_structure_states(const std::string& path)
{
    using records_view = pairwise_view<sequence_list>;
    const sequence_list records = structure_records(path);
    const records_view view(records);
    // Has to come before the loop: `columns` sizes the pairings of every record, and the pair
    // positions index them without a bounds check.
    const unsigned long long columns = phylokit::check_alignment(view);
    try {
        phylokit::require_nucleotides(records);
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", e.what());
    }

    phylokit::state_alignment states;
    // The pairs, pairings and bases are reused from record to record; each pass empties or
    // overwrites them first, so that no pair of an earlier record marks a later one.
    std::vector<phylokit::detail::base_pair<unsigned long long>> pairs;
    std::vector<std::size_t> scratch;
    std::vector<phylokit::pairing> pairings;
    std::string bases;
    for (auto record = view.begin(); record != view.end(); ++record) {
        bases.assign(view.sequence_begin(record), view.sequence_end(record));
        pairs.clear();
        phylokit::detail::append_base_pairs(view, record, pairs, scratch);
        pairings.assign(columns, phylokit::pairing::unpaired);
        for (const auto& pair : pairs) {
            // Each base is marked by the side its partner lies on. With open 0 and close 3 in four
            // columns, the pairings become downstream, unpaired, unpaired, upstream.
            pairings[pair.open] = phylokit::pairing::downstream;
            pairings[pair.close] = phylokit::pairing::upstream;
        }
        states.add_sequence(range_text(record->name), phylokit::record_states(bases, pairings));
    }
    return states;
}
