#include "run_inputs.hpp"

#include "ascii.hpp"
#include "bdb_parser.hpp"
#include "embl_parser.hpp"
#include "fasta_parser.hpp"
#include "forester_parser.hpp"
#include "mapped_text.hpp"
#include "marna_parser.hpp"
#include "nucleotide_check.hpp"
#include "run_failure.hpp"
#include "text_error.hpp"

#include <memory>
#include <stdexcept>
#include <utility>

const std::vector<alignment_reader>& structure_alignment_readers()
{
    static const std::vector<alignment_reader> readers = {
        {"Forester parser: ", parse_forester},
        {"Marna parser: ", parse_marna},
        {"BDB parser: ", parse_bdb},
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
    for (char c : text) {
        if (ascii::is_space(c))
            continue;
        return c == '>' ? phylokit::FileType::fasta : phylokit::FileType::embl;
    }
    return std::nullopt;
}

phylokit::AlignCode read_nucleotide_alignment(const std::string& path,
                                              std::optional<phylokit::FileType> from)
{
    phylokit::AlignCode code;
    try {
        auto text = std::make_shared<const mapped_text>(path);
        const std::optional<phylokit::FileType> format =
            detect_alignment_format(std::string_view(text->begin(), text->size()));
        if (format) {
            sequence_list records;
            if (from.value_or(*format) == phylokit::FileType::fasta)
                parse_fasta_mapped(std::move(text), records);
            else
                parse_embl_mapped(std::move(text), records);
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
