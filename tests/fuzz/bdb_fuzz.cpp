#include "bdb_parser.hpp"
#include "fuzz_input.hpp"

// Every record holds one structure piece and at least one sequence piece from the reader's
// character sets; its length is the sum of its sequence pieces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    fuzz_reader(parse_bdb, data, size, file,
                [](sequence_list::const_iterator first, sequence_list::const_iterator last, bool) {
                    for (; first != last; ++first) {
                        FUZZ_CHECK(first->fold_ranges.size() == 1);
                        FUZZ_CHECK(
                            range_in_set(first->fold_ranges.front(), bracket_structure_chars));
                        FUZZ_CHECK(*first->fold_ranges.front().first != '>');
                        FUZZ_CHECK(!first->sequence_ranges.empty());
                        size_t length = 0;
                        for (const auto& piece : first->sequence_ranges) {
                            FUZZ_CHECK(range_in_set(piece, nucleotide_chars));
                            length += range_size(piece);
                        }
                        FUZZ_CHECK(first->sequence_length == length);
                        FUZZ_CHECK(range_size(first->name) > 0);
                        FUZZ_CHECK(first->partners.empty() && first->classification.empty());
                    }
                });
    return 0;
}
