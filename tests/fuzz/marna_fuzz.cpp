#include "fuzz_input.hpp"
#include "marna_parser.hpp"
#include "range_text.hpp"

// Every record holds one sequence piece, and at most one structure piece; the structure block
// completes records in order, so a record without a structure piece is followed only by such
// records. Names are never empty and never "ConSeq" or "Seq".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    fuzz_reader(
        parse_marna, data, size, file,
        [](sequence_list::const_iterator first, sequence_list::const_iterator last, bool success) {
            bool unfolded_seen = false;
            if (success)
                FUZZ_CHECK(first != last && !first->fold_ranges.empty());
            for (; first != last; ++first) {
                FUZZ_CHECK(first->sequence_ranges.size() == 1);
                FUZZ_CHECK(range_in_set(first->sequence_ranges.front(), nucleotide_chars));
                FUZZ_CHECK(first->sequence_length == range_size(first->sequence_ranges.front()));
                FUZZ_CHECK(first->fold_ranges.size() <= 1);
                if (first->fold_ranges.empty())
                    unfolded_seen = true;
                else {
                    FUZZ_CHECK(!unfolded_seen);
                    FUZZ_CHECK(range_in_set(first->fold_ranges.front(), structure_chars));
                }
                const std::string name = range_text(first->name);
                FUZZ_CHECK(!name.empty() && name != "ConSeq" && name != "Seq");
                FUZZ_CHECK(first->partners.empty() && first->classification.empty());
            }
        });
    return 0;
}
