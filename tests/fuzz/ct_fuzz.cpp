#include "ct_parser.hpp"
#include "fuzz_input.hpp"

// Every record holds one one-letter sequence piece and one partner per base line, and its
// length counts them. Partner numbers are taken as they stand (they may exceed the count), so
// only their number is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_file file;
    fuzz_reader(parse_ct, data, size, file,
                [](sequence_list::const_iterator first, sequence_list::const_iterator last, bool) {
                    for (; first != last; ++first) {
                        FUZZ_CHECK(first->fold_ranges.empty() && first->classification.empty());
                        FUZZ_CHECK(first->partners.size() == first->sequence_length);
                        FUZZ_CHECK(first->sequence_ranges.size() == first->sequence_length);
                        for (const auto& piece : first->sequence_ranges) {
                            FUZZ_CHECK(range_size(piece) == 1);
                            const char c = *piece.first.address();
                            FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
                        }
                        FUZZ_CHECK(range_size(first->name) > 0);
                    }
                });
    return 0;
}
