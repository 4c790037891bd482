// The Stockholm reader: record pieces from the format's character sets, lengths, partners that
// pair columns symmetrically with brackets or letters of one kind, the base pairs the views
// enumerate from them, the failure message, and that an accepted text ends with "//".

#include "base_pair_list.hpp"
#include "fuzz_input.hpp"
#include "pair_iterator.hpp"
#include "stockholm_parser.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* residue_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.-";
constexpr const char* wuss_chars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz<>()[]{}.,_-:~";

// The character at 0-based column `column` of a record's structure.
char structure_at(const parsed_sequence& record, size_t column)
{
    for (const auto& piece : record.fold_ranges) {
        if (column < range_size(piece))
            return piece.first.address()[column];
        column -= range_size(piece);
    }
    FUZZ_CHECK(false);
    return '\0';
}

// Whether `open` and `close` are the two ends of one kind of pair.
bool pair_of_one_kind(char open, char close)
{
    const std::string opening = "<([{", closing = ">)]}";
    const size_t k = opening.find(open);
    if (k != std::string::npos)
        return closing[k] == close;
    return open >= 'A' && open <= 'Z' && close == open - 'A' + 'a';
}

void check_record(const parsed_sequence& record)
{
    FUZZ_CHECK(range_size(record.name) > 0 && record.classification.empty());
    for (const char* p = record.name.first.address(); p != record.name.second.address(); ++p)
        FUZZ_CHECK(*p != ' ' && *p != '\t');
    size_t length = 0;
    for (const auto& piece : record.sequence_ranges) {
        FUZZ_CHECK(range_in_set(piece, residue_chars));
        length += range_size(piece);
    }
    FUZZ_CHECK(record.sequence_length == length);
    size_t structure_length = 0;
    for (const auto& piece : record.fold_ranges) {
        FUZZ_CHECK(range_in_set(piece, wuss_chars));
        structure_length += range_size(piece);
    }
    if (record.fold_ranges.empty()) {
        FUZZ_CHECK(record.partners.empty());
        return;
    }
    FUZZ_CHECK(structure_length == length && record.partners.size() == length);
    size_t paired = 0;
    for (size_t column = 0; column < length; ++column) {
        const unsigned long partner = record.partners[column];
        if (partner == 0)
            continue;
        FUZZ_CHECK(partner <= length && partner != column + 1);
        FUZZ_CHECK(record.partners[partner - 1] == column + 1);
        const size_t open = std::min<size_t>(column, partner - 1);
        const size_t close = std::max<size_t>(column, partner - 1);
        FUZZ_CHECK(pair_of_one_kind(structure_at(record, open), structure_at(record, close)));
        ++paired;
    }
    // Every bracket and letter is paired: the reader rejects a structure that leaves one open.
    for (size_t column = 0; column < length; ++column)
        if (record.partners[column] == 0)
            FUZZ_CHECK(std::string(".,_-:~").find(structure_at(record, column)) !=
                       std::string::npos);

    // The views enumerate exactly these pairs, each once, in order of opening column.
    sequence_list one{record};
    const pairwise_view<sequence_list> view(one);
    std::vector<phylokit::detail::base_pair<unsigned>> pairs;
    std::vector<size_t> scratch;
    FUZZ_CHECK(phylokit::detail::append_base_pairs(view, view.begin(), pairs, scratch));
    FUZZ_CHECK(pairs.size() * 2 == paired);
    for (size_t i = 0; i < pairs.size(); ++i) {
        FUZZ_CHECK(record.partners[pairs[i].open] == pairs[i].close + 1);
        FUZZ_CHECK(i == 0 || pairs[i - 1].open < pairs[i].open);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static temp_file file("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_reader(
        parse_stockholm, data, size, file,
        [&](sequence_list::const_iterator first, sequence_list::const_iterator last, bool success) {
            for (auto it = first; it != last; ++it)
                check_record(*it);
            if (!success)
                return;
            const size_t end = text.find_last_not_of(" \t\r\n");
            FUZZ_CHECK(end != std::string::npos && end >= 1 && text.compare(end - 1, 2, "//") == 0);
            FUZZ_CHECK(text.find("# STOCKHOLM 1.0") != std::string::npos);
        });
    return 0;
}
