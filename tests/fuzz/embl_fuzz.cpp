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
                for (const auto& taxon : it->classification)
                    FUZZ_CHECK(range_text(taxon).find(';') == std::string::npos);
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
