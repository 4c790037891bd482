#include "species_table.hpp"

#include "text_error.hpp"

#include <cstddef>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace phylokit {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

std::string quoted_list(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += quoted(name);
    }
    return text;
}

std::string probability_row(const char* label, unsigned long long part, unsigned long long whole)
{
    std::ostringstream row;
    row << label << '\t';
    if (whole == 0)
        row << "undefined";
    else
        row << static_cast<double>(part) / static_cast<double>(whole);
    row << '\t' << part << " of " << whole << '\n';
    return row.str();
}

} // namespace

species_map parse_species_map(const std::string& text)
{
    species_map map;
    std::unordered_map<std::string, std::size_t> entry_of;
    std::size_t line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ++line_number;
        std::size_t last = end;
        while (last > start && (is_blank(text[last - 1]) || text[last - 1] == '\r'))
            --last;
        std::size_t at = start;
        while (at < last && is_blank(text[at]))
            ++at;
        if (at < last) {
            const std::size_t name_start = at;
            while (at < last && !is_blank(text[at]))
                ++at;
            std::string name = text.substr(name_start, at - name_start);
            while (at < last && is_blank(text[at]))
                ++at;
            if (at == last)
                throw text_error(
                    "Line " + std::to_string(line_number) +
                    " of the species map holds a name but no species: " + quoted(name) + ".");
            std::string species = text.substr(at, last - at);
            const auto known = entry_of.find(name);
            if (known == entry_of.end()) {
                entry_of.emplace(name, map.species_of.size());
                map.species_of.emplace_back(std::move(name), std::move(species));
            }
            else if (map.species_of[known->second].second != species)
                throw text_error("The species map gives " + quoted(name) +
                                 " two species: " + quoted(map.species_of[known->second].second) +
                                 " and " + quoted(species) + ".");
        }
        start = end + 1;
    }
    return map;
}

species_table tabulate_species(const count_triangle& counts, const std::vector<std::string>& names,
                               const species_map& map)
{
    species_table table;
    // Species numbered in the order the map first names them.
    std::unordered_map<std::string, unsigned long> species_number;
    std::unordered_map<std::string, unsigned long> species_of_name;
    for (const auto& entry : map.species_of) {
        const auto number = species_number.emplace(entry.second, species_number.size()).first;
        species_of_name.emplace(entry.first, number->second);
    }

    constexpr unsigned long unmapped = static_cast<unsigned long>(-1);
    std::vector<unsigned long> species(names.size(), unmapped);
    std::unordered_set<std::string> present;
    std::unordered_set<std::string> reported;
    std::vector<bool> species_seen(species_number.size(), false);
    for (std::size_t r = 0; r < names.size(); ++r) {
        present.insert(names[r]);
        const auto found = species_of_name.find(names[r]);
        if (found == species_of_name.end()) {
            if (reported.insert(names[r]).second)
                table.records_not_in_map.push_back(names[r]);
            continue;
        }
        species[r] = found->second;
        ++table.records;
        if (!species_seen[found->second]) {
            species_seen[found->second] = true;
            ++table.species;
        }
    }
    for (const auto& entry : map.species_of)
        if (present.count(entry.first) == 0)
            table.names_not_in_alignment.push_back(entry.first);

    // The mapped records, so that the pairs loop skips nothing.
    std::vector<unsigned long> mapped;
    for (unsigned long r = 0; r < species.size(); ++r)
        if (species[r] != unmapped)
            mapped.push_back(r);
    for (std::size_t a = 0; a < mapped.size(); ++a) {
        const unsigned long i = mapped[a];
        const count_triangle::count* row = counts.row(i);
        for (std::size_t b = a + 1; b < mapped.size(); ++b) {
            const unsigned long j = mapped[b];
            const bool cbc = row[j - i - 1] != 0;
            if (species[i] == species[j])
                ++(cbc ? table.same_with_cbc : table.same_without_cbc);
            else
                ++(cbc ? table.different_with_cbc : table.different_without_cbc);
        }
    }
    return table;
}

std::string species_table_text(const species_table& table)
{
    const unsigned long long pairs = table.same_with_cbc + table.same_without_cbc +
                                     table.different_with_cbc + table.different_without_cbc;
    std::ostringstream text;
    text << "# " << table.records << (table.records == 1 ? " record" : " records") << " of "
         << table.species << " species, " << pairs << (pairs == 1 ? " pair\n" : " pairs\n");
    text << "pairs\tCBC\tno CBC\n";
    text << "same species\t" << table.same_with_cbc << '\t' << table.same_without_cbc << '\n';
    text << "different species\t" << table.different_with_cbc << '\t' << table.different_without_cbc
         << '\n';
    text << probability_row("P(different species | CBC)", table.different_with_cbc,
                            table.different_with_cbc + table.same_with_cbc);
    text << probability_row("P(same species | no CBC)", table.same_without_cbc,
                            table.same_without_cbc + table.different_without_cbc);
    return text.str();
}

std::string species_left_out_text(const species_table& table)
{
    std::string text;
    if (!table.names_not_in_alignment.empty())
        text +=
            "Not in the alignment, left out: " + quoted_list(table.names_not_in_alignment) + "\n";
    if (!table.records_not_in_map.empty())
        text += "Not in the species map, left out: " + quoted_list(table.records_not_in_map) + "\n";
    return text;
}

} // namespace phylokit
