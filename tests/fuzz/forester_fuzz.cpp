#include "forester_parser.hpp"
#include "fuzz_input.hpp"

// Runs go to records by position from the first record of every block, so piece counts never
// grow along the list; pieces come from the reader's character sets, and the length is the sum
// of the sequence pieces. A file that is read whole gave its first record one structure run and
// one nucleotide run per block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    fuzz_reader(
        parse_forester, data, size, file,
        [](sequence_list::const_iterator first, sequence_list::const_iterator last, bool success) {
            if (success) {
                FUZZ_CHECK(first != last && !first->fold_ranges.empty());
                FUZZ_CHECK(first->fold_ranges.size() == first->sequence_ranges.size());
            }
            size_t folds = ~size_t(0), sequences = ~size_t(0);
            for (; first != last; ++first) {
                FUZZ_CHECK(first->fold_ranges.size() <= folds);
                FUZZ_CHECK(first->sequence_ranges.size() <= sequences);
                folds = first->fold_ranges.size();
                sequences = first->sequence_ranges.size();
                size_t length = 0;
                for (const auto& piece : first->sequence_ranges) {
                    FUZZ_CHECK(range_in_set(piece, nucleotide_chars));
                    length += range_size(piece);
                }
                FUZZ_CHECK(first->sequence_length == length);
                for (const auto& piece : first->fold_ranges)
                    FUZZ_CHECK(range_in_set(piece, structure_chars));
                FUZZ_CHECK(range_size(first->name) > 0);
                FUZZ_CHECK(first->partners.empty() && first->classification.empty());
            }
        });
    return 0;
}
