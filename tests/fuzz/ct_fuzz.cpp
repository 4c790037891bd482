#include "ct_parser.hpp"
#include "fuzz_input.hpp"

#include <iterator>

namespace {

// Every record holds one one-letter sequence piece and one partner per base line, and its
// length counts them. Partner numbers are taken as they stand (they may exceed the count), so
// only their number is checked. Strict records are always named; a lenient header may have
// neither title nor energy field.
void check_ct_records(sequence_list::const_iterator first, sequence_list::const_iterator last,
                      bool named)
{
    for (; first != last; ++first) {
        FUZZ_CHECK(first->fold_ranges.empty() && first->classification.empty());
        FUZZ_CHECK(first->partners.size() == first->sequence_length);
        FUZZ_CHECK(first->sequence_ranges.size() == first->sequence_length);
        for (const auto& piece : first->sequence_ranges) {
            FUZZ_CHECK(range_size(piece) == 1);
            const char c = *piece.first.address();
            FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        }
        FUZZ_CHECK(!named || range_size(first->name) > 0);
    }
}

struct reading {
    sequence_list records;
    bool accepted = true;
};

reading read(void (*reader)(const std::string&, sequence_list&), const std::string& path)
{
    reading r;
    try {
        reader(path, r.records);
    }
    catch (const std::runtime_error&) {
        r.accepted = false;
    }
    return r;
}

// Where a range lies in its text, so that ranges into two mappings of one file compare.
struct span {
    std::ptrdiff_t first, last;
    bool operator==(const span& other) const { return first == other.first && last == other.last; }
};

span span_of(const parsed_sequence::range_type& r)
{
    const char* begin = r.first.text()->begin();
    return {r.first.address() - begin, r.second.address() - begin};
}

bool same_record(const parsed_sequence& a, const parsed_sequence& b)
{
    if (!(span_of(a.name) == span_of(b.name)) || a.partners != b.partners ||
        a.sequence_length != b.sequence_length ||
        a.sequence_ranges.size() != b.sequence_ranges.size())
        return false;
    for (std::size_t i = 0; i < a.sequence_ranges.size(); ++i)
        if (!(span_of(a.sequence_ranges[i]) == span_of(b.sequence_ranges[i])))
            return false;
    return true;
}

} // namespace

// Both readers on the input, each with its own record checks and the frame's message checks;
// then the lenient reader against the strict one: a text the strict reader accepts gives the
// same records (the same ranges of the text) in lenient reading, and the complete entries that
// the strict reader read before a failure are the first records of the lenient reading too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    fuzz_reader(parse_ct, data, size, file,
                [](sequence_list::const_iterator first, sequence_list::const_iterator last, bool) {
                    check_ct_records(first, last, true);
                });
    fuzz_reader(parse_ct_lenient, data, size, file,
                [](sequence_list::const_iterator first, sequence_list::const_iterator last, bool) {
                    check_ct_records(first, last, false);
                });

    const std::string& path = file.write(data, size);
    const reading strict = read(parse_ct, path);
    const reading lenient = read(parse_ct_lenient, path);
    FUZZ_CHECK(!strict.accepted || lenient.accepted);
    if (strict.accepted)
        FUZZ_CHECK(lenient.records.size() == strict.records.size());
    FUZZ_CHECK(lenient.records.size() >= strict.records.size());
    auto l = lenient.records.begin();
    for (auto s = strict.records.begin(); s != strict.records.end(); ++s, ++l)
        FUZZ_CHECK(same_record(*s, *l));
    return 0;
}
