#include "nucleotide_check.hpp"

#include "range_text.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace phylokit {

namespace {

constexpr std::array<bool, 256> nucleotide_table()
{
    std::array<bool, 256> table{};
    for (const char* c = "ACGTURYSWKMBDHVNacgturyswkmbdhvn-."; *c; ++c)
        table[static_cast<unsigned char>(*c)] = true;
    return table;
}

constexpr std::array<bool, 256> nucleotide_codes = nucleotide_table();

} // namespace

bool is_nucleotide_code(char c)
{
    return nucleotide_codes[static_cast<unsigned char>(c)];
}

std::optional<foreign_letter> find_foreign_letter(const sequence_list& records)
{
    for (const parsed_sequence& record : records) {
        unsigned long site = 0;
        char letter = '\0';
        bool clean = true;
        for (const auto& piece : record.sequence_ranges) {
            clean = for_each_char(piece, [&](char c) {
                ++site;
                letter = c;
                return nucleotide_codes[static_cast<unsigned char>(c)];
            });
            if (!clean)
                break;
        }
        if (!clean)
            return foreign_letter{range_text(record.name), site, letter};
    }
    return std::nullopt;
}

std::string foreign_letter_message(const foreign_letter& found)
{
    const auto byte = static_cast<unsigned char>(found.letter);
    std::string letter(1, found.letter);
    if (byte < 0x20 || byte >= 0x7f) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
        letter = escaped;
    }
    return "'" + found.sequence + "' holds '" + letter + "' at site " + std::to_string(found.site) +
           ", which is no nucleotide code.";
}

void require_nucleotides(const sequence_list& records)
{
    if (const std::optional<foreign_letter> found = find_foreign_letter(records))
        throw std::runtime_error(foreign_letter_message(*found));
}

} // namespace phylokit
