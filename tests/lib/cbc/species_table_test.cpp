// The species table: the map's syntax, and counts on a hand-made map.

#include "count_triangle.hpp"
#include "species_table.hpp"
#include "text_error.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using entries = std::vector<std::pair<std::string, std::string>>;

std::string refusal(const std::string& text)
{
    try {
        phylokit::parse_species_map(text);
        return "accepted";
    }
    catch (const text_error& e) {
        return e.message();
    }
}

TEST(SpeciesMap, ReadsNamesAndSpeciesSeparatedByBlanksOrTabs)
{
    const phylokit::species_map map =
        phylokit::parse_species_map("a\tX\n  b   Homo sapiens \t\r\n\n \t\nc\tX\na X\nd Y");
    EXPECT_EQ(map.species_of, (entries{{"a", "X"}, {"b", "Homo sapiens"}, {"c", "X"}, {"d", "Y"}}));
    EXPECT_TRUE(phylokit::parse_species_map("").species_of.empty());
}

TEST(SpeciesMap, RefusesALineWithoutSpeciesAndARecordOfTwoSpecies)
{
    EXPECT_EQ(refusal("a X\n\nb \t\n"),
              "Line 3 of the species map holds a name but no species: 'b'.");
    EXPECT_EQ(refusal("a X\nb Y\na Z\n"), "The species map gives 'a' two species: 'X' and 'Z'.");
}

phylokit::count_triangle triangle_of(unsigned long n, const std::vector<unsigned>& upper)
{
    phylokit::count_triangle t(n);
    std::size_t k = 0;
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = i + 1; j < n; ++j)
            t.row(i)[j - i - 1] = upper.at(k++);
    return t;
}

// Records a1, a2, a3 of species A, b1, b2 of B; x is in no map, y of the map in no record.
TEST(SpeciesTable, CountsPairsOfSameAndDifferentSpeciesWithAndWithoutCbc)
{
    const std::vector<std::string> names = {"a1", "b1", "x", "a2", "b2", "a3"};
    // Upper triangle in record order: a1 b1 x a2 b2 a3.
    const phylokit::count_triangle counts = triangle_of(6, {2, 1, 0, 3, 1, // a1
                                                            4, 1, 0, 2,    // b1
                                                            0, 0, 0,       // x
                                                            5, 0,          // a2
                                                            3});           // b2
    const phylokit::species_map map =
        phylokit::parse_species_map("a1 A\na2 A\na3 A\nb1 B\nb2 B\ny C\n");
    const phylokit::species_table table = phylokit::tabulate_species(counts, names, map);
    // Same species: a1-a2 0, a1-a3 1, a2-a3 0, b1-b2 0. Different: a1-b1 2, a1-b2 3, b1-a2 1,
    // b1-a3 2, a2-b2 5, b2-a3 3.
    EXPECT_EQ(table.records, 5u);
    EXPECT_EQ(table.species, 2u);
    EXPECT_EQ(table.same_with_cbc, 1u);
    EXPECT_EQ(table.same_without_cbc, 3u);
    EXPECT_EQ(table.different_with_cbc, 6u);
    EXPECT_EQ(table.different_without_cbc, 0u);
    EXPECT_EQ(phylokit::species_table_text(table), "# 5 records of 2 species, 10 pairs\n"
                                                   "pairs\tCBC\tno CBC\n"
                                                   "same species\t1\t3\n"
                                                   "different species\t6\t0\n"
                                                   "P(different species | CBC)\t0.857143\t6 of 7\n"
                                                   "P(same species | no CBC)\t1\t3 of 3\n");
    EXPECT_EQ(phylokit::species_left_out_text(table), "Not in the alignment, left out: 'y'\n"
                                                      "Not in the species map, left out: 'x'\n");
}

TEST(SpeciesTable, SaysUndefinedForAProbabilityOfNoPairs)
{
    const phylokit::species_table table = phylokit::tabulate_species(
        triangle_of(3, {0, 0, 0}), {"a", "b", "a"}, phylokit::parse_species_map("a A\nb A\n"));
    EXPECT_EQ(phylokit::species_table_text(table), "# 3 records of 1 species, 3 pairs\n"
                                                   "pairs\tCBC\tno CBC\n"
                                                   "same species\t0\t3\n"
                                                   "different species\t0\t0\n"
                                                   "P(different species | CBC)\tundefined\t0 of 0\n"
                                                   "P(same species | no CBC)\t1\t3 of 3\n");
    EXPECT_EQ(phylokit::species_left_out_text(table), "");
}

} // namespace
