// The EMBL reader: record pieces, taxa and lengths, the failure message, that an accepted text
// ends with its "//" line, and the alignment the records make, written as FASTA and EMBL and
// read back.

#include "alignment_checks.hpp"
#include "embl_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    static temp_file written("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_reader(
        parse_embl, data, size, file,
        [&](sequence_list::const_iterator first, sequence_list::const_iterator last, bool success) {
            for (auto it = first; it != last; ++it) {
                check_sequence_pieces(*it);
                // Taxa hold no ";"; the rest of an "ID" line, kept with them, may. (A line
                // may follow another's code on the same line, so "ID" need not start it.)
                for (const auto& taxon : it->classification) {
                    const char* const text_begin = taxon.first.text()->begin();
                    const char* line = taxon.first.address();
                    while (line != text_begin && !text_stepping::is_line_break(line[-1]))
                        --line;
                    FUZZ_CHECK(range_text(taxon).find(';') == std::string::npos ||
                               std::string(line, taxon.first.address()).find("ID") !=
                                   std::string::npos);
                }
            }
            if (!success)
                return;
            // No entry is left open: the text ends with "//" and blanks or breaks.
            const size_t end = text.find_last_not_of(" \t\r\n");
            FUZZ_CHECK(end != std::string::npos && end >= 1 && text.compare(end - 1, 2, "//") == 0);
            FUZZ_CHECK(first != last);
            check_alignment_round_trip(first, last, written);
        });
    return 0;
}
