#include "nucleotide_check.hpp"

#include "parallel_for.hpp"
#include "range_text.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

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

namespace {

// A thread is worth starting for checking about this many characters.
constexpr double characters_per_thread = 5e5;

// The first character of `record` that is no nucleotide code, and its site from 1; site 0 when
// there is none.
struct first_foreign {
    unsigned long site = 0;
    char letter = '\0';
};

first_foreign first_foreign_letter(const parsed_sequence& record)
{
    unsigned long site = 0;
    char letter = '\0';
    for (const auto& piece : record.sequence_ranges) {
        const bool clean = for_each_char(piece, [&](char c) {
            ++site;
            letter = c;
            return nucleotide_codes[static_cast<unsigned char>(c)];
        });
        if (!clean)
            return {site, letter};
    }
    return {};
}

} // namespace

std::optional<foreign_letter> find_foreign_letter(const sequence_list& records)
{
    // Each record is checked by one thread, on all cores; the first record that holds a foreign
    // letter is the one reported, as a walk in order would find it.
    std::vector<const parsed_sequence*> ordered;
    double characters = 0;
    for (const parsed_sequence& record : records) {
        ordered.push_back(&record);
        characters += static_cast<double>(record.sequence_length);
    }
    std::vector<first_foreign> found(ordered.size());
    parallel_for(ordered.size(), threads_for(characters, characters_per_thread), [&] {
        return [&](unsigned long k, loop_state&) { found[k] = first_foreign_letter(*ordered[k]); };
    });
    for (std::size_t k = 0; k < found.size(); ++k)
        if (found[k].site != 0)
            return foreign_letter{range_text(ordered[k]->name), found[k].site, found[k].letter};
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
