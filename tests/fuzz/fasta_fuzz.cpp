// The FASTA reader: record pieces and lengths, the failure message, and the alignment the
// records make, written as FASTA and EMBL and read back.

#include "alignment_checks.hpp"
#include "fasta_parser.hpp"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    static temp_file written("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_reader(
        parse_fasta, data, size, file,
        [&](sequence_list::const_iterator first, sequence_list::const_iterator last, bool success) {
            for (auto it = first; it != last; ++it)
                check_sequence_pieces(*it);
            // Any text without ">" is whitespace (accepted, no records) or rejected.
            if (text.find('>') == std::string::npos)
                FUZZ_CHECK(first == last);
            if (success)
                check_alignment_round_trip(first, last, written);
        });
    return 0;
}
