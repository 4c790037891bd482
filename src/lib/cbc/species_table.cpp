#include "species_table.hpp"

#include "text_error.hpp"

#include <algorithm>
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

species_tally::species_tally(const std::vector<std::string>& names, const species_map& map)
{
    // Species numbered in the order the map first names them.
    std::unordered_map<std::string, unsigned long> species_number;
    std::unordered_map<std::string, unsigned long> species_of_name;
    for (const auto& entry : map.species_of) {
        const auto number = species_number.emplace(entry.second, species_number.size()).first;
        species_of_name.emplace(entry.first, number->second);
    }

    species_.assign(names.size(), unmapped);
    std::unordered_set<std::string> present;
    std::unordered_set<std::string> reported;
    std::vector<bool> species_seen(species_number.size(), false);
    for (std::size_t r = 0; r < names.size(); ++r) {
        present.insert(names[r]);
        const auto found = species_of_name.find(names[r]);
        if (found == species_of_name.end()) {
            if (reported.insert(names[r]).second)
                table_.records_not_in_map.push_back(names[r]);
            continue;
        }
        species_[r] = found->second;
        mapped_.push_back(static_cast<unsigned long>(r));
        ++table_.records;
        if (!species_seen[found->second]) {
            species_seen[found->second] = true;
            ++table_.species;
        }
    }
    for (const auto& entry : map.species_of)
        if (present.count(entry.first) == 0)
            table_.names_not_in_alignment.push_back(entry.first);
}

void species_tally::add_row(unsigned long i, const count_triangle::count* row,
                            species_table& pairs) const
{
    if (species_[i] == unmapped)
        return;
    // The mapped records after i, so that the loop skips nothing.
    for (auto j = std::upper_bound(mapped_.begin(), mapped_.end(), i); j != mapped_.end(); ++j) {
        const bool cbc = row[*j - i - 1] != 0;
        if (species_[i] == species_[*j])
            ++(cbc ? pairs.same_with_cbc : pairs.same_without_cbc);
        else
            ++(cbc ? pairs.different_with_cbc : pairs.different_without_cbc);
    }
}

void add_pairs(species_table& table, const species_table& pairs)
{
    table.same_with_cbc += pairs.same_with_cbc;
    table.same_without_cbc += pairs.same_without_cbc;
    table.different_with_cbc += pairs.different_with_cbc;
    table.different_without_cbc += pairs.different_without_cbc;
}

species_table tabulate_species(const count_triangle& counts, const std::vector<std::string>& names,
                               const species_map& map)
{
    const species_tally tally(names, map);
    species_table table = tally.table();
    for (unsigned long i = 0; i < counts.size(); ++i)
        tally.add_row(i, counts.row(i), table);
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
