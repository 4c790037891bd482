#pragma once

#include "count_triangle.hpp"

#include <string>
#include <utility>
#include <vector>

namespace phylokit {

// Which species each record of an alignment belongs to, as a user writes it down: record names
// with their species names, each record name once, in the order of the text.
struct species_map {
    std::vector<std::pair<std::string, std::string>> species_of;
};

// Reads a species map: per line a record name, then blanks or tabs, then the species name, which
// is the rest of the line without its trailing blanks, tabs and carriage return (so "Homo
// sapiens" is one species). Lines of blanks only are skipped. A record named twice with the same
// species counts once. Throws text_error for a line without species ("Line 3 of the species map
// holds a name but no species: 'a'.") and for a record given two species ("The species map gives
// 'a' two species: 'X' and 'Y'.").
species_map parse_species_map(const std::string& text);

// The table behind the CBC species concept: over every two records that the map names, how many
// pairs of the same and of different species differ by a CBC or by none. A CBC between two
// ITS2 sequences is taken as a sign of two species, its absence as weak evidence of one; the
// table shows how well that holds on data whose species are known.
struct species_table {
    unsigned long records = 0; // records of the alignment that the map names
    unsigned long species = 0; // species of those records
    unsigned long long same_with_cbc = 0;
    unsigned long long same_without_cbc = 0;
    unsigned long long different_with_cbc = 0;
    unsigned long long different_without_cbc = 0;
    // Names of the map that no record has, in the map's order, and names of records that the
    // map lacks, in record order, each once: both are left out of the table.
    std::vector<std::string> names_not_in_alignment;
    std::vector<std::string> records_not_in_map;
};

// The table of the records with `names` (one per record, as the map writes them, in record
// order) whose CBCs are `counts`. Records that share a name share its species.
species_table tabulate_species(const count_triangle& counts, const std::vector<std::string>& names,
                               const species_map& map);

// The table row by row, for counts that are not held all at once: the records' species by
// `names` and `map` as tabulate_species reads them.
class species_tally {
  public:
    species_tally(const std::vector<std::string>& names, const species_map& map);

    // The table without its pairs: the records and species counted, and what was left out.
    const species_table& table() const { return table_; }

    // Adds the pairs of record i with every later record of the map, whose counts `row` holds
    // at [j - i - 1], to the four counts of pairs of `pairs`.
    void add_row(unsigned long i, const count_triangle::count* row, species_table& pairs) const;

  private:
    static constexpr unsigned long unmapped = static_cast<unsigned long>(-1);
    std::vector<unsigned long> species_; // per record, unmapped when the map lacks it
    std::vector<unsigned long> mapped_;  // the records of the map, in increasing order
    species_table table_;
};

// Adds the four counts of pairs of `pairs` to those of `table`.
void add_pairs(species_table& table, const species_table& pairs);

// The table as text:
//   # 10 records of 3 species, 45 pairs
//   pairs<TAB>CBC<TAB>no CBC
//   same species<TAB>2<TAB>10
//   different species<TAB>25<TAB>8
//   P(different species | CBC)<TAB>0.925926<TAB>25 of 27
//   P(same species | no CBC)<TAB>0.555556<TAB>10 of 18
// with "undefined" for a probability of no pairs. Numbers are written as a fresh stream writes
// them (6 significant digits).
std::string species_table_text(const species_table& table);

// What the table left out, one line each, empty when nothing was: "Not in the alignment, left
// out: 'x', 'y'" for names of the map, "Not in the species map, left out: 'a'" for records.
std::string species_left_out_text(const species_table& table);

} // namespace phylokit
