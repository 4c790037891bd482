#include "ungapped_record.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

bool is_gap(char c)
{
    return c == '-' || c == '.';
}

// The address of every column of a piece list, in order.
std::vector<const char*> column_addresses(const parsed_sequence::piece_list& pieces)
{
    std::vector<const char*> columns;
    for (const auto& piece : pieces)
        for (const char* c = piece.first.address(); c != piece.second.address(); ++c)
            columns.push_back(c);
    return columns;
}

// Appends the columns `kept` of `columns` to `pieces`, one piece per run of columns that lie
// side by side in the text.
void append_runs(const std::vector<const char*>& columns, const std::vector<std::size_t>& kept,
                 const mapped_text* text, parsed_sequence::piece_list& pieces)
{
    for (std::size_t i = 0; i < kept.size();) {
        std::size_t j = i + 1;
        while (j < kept.size() && columns[kept[j]] == columns[kept[j - 1]] + 1)
            ++j;
        pieces.push_back(std::make_pair(borrowed_position(text, columns[kept[i]]),
                                        borrowed_position(text, columns[kept[j - 1]] + 1)));
        i = j;
    }
}

} // namespace

parsed_sequence ungapped(const parsed_sequence& aligned)
{
    const std::vector<const char*> bases = column_addresses(aligned.sequence_ranges);
    const std::vector<const char*> structure = column_addresses(aligned.fold_ranges);
    const bool has_structure = !aligned.fold_ranges.empty();
    const std::size_t columns =
        has_structure && structure.size() < bases.size() ? structure.size() : bases.size();

    // The new number (from 1) of every column that stays, 0 for a gap.
    std::vector<unsigned long> renumbered(columns, 0);
    std::vector<std::size_t> kept;
    for (std::size_t c = 0; c < columns; ++c)
        if (!is_gap(*bases[c])) {
            kept.push_back(c);
            renumbered[c] = kept.size();
        }

    parsed_sequence record;
    record.name = aligned.name;
    record.classification = aligned.classification;
    if (!kept.empty()) {
        append_runs(bases, kept, aligned.sequence_ranges.text().get(), record.sequence_ranges);
        if (has_structure)
            append_runs(structure, kept, aligned.fold_ranges.text().get(), record.fold_ranges);
    }
    record.partners.reserve(kept.size());
    for (std::size_t c : kept) {
        const unsigned long partner = c < aligned.partners.size() ? aligned.partners[c] : 0;
        record.partners.push_back(partner != 0 && partner <= columns ? renumbered[partner - 1] : 0);
    }
    record.sequence_length = kept.size();
    return record;
}
