#include "bionj_clean.hpp"
#include "newick_writer.hpp"
#include "parse_distance_matrix.hpp"
#include "read_bionj_tables.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string tree_text(const newick_tree& tree)
{
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

// BIONJ's tree of the text as the full reader reads it.
std::string tree_by_full_reader(const std::string& path, std::vector<std::string>& names)
{
    tMatrix<double> matrix;
    parse_distance_matrix(path, matrix, names);
    ProgressSink sink;
    std::vector<std::uint32_t> taxa;
    return tree_text(phylokit::bionj(matrix, names, taxa, sink));
}

// Texts in the plain form, each with values that differ enough that any value read otherwise
// than by the full reader, or put in another cell, changes the tree.
TEST(ReadBionjTables, TakesThePlainFormAsTheFullReaderReadsIt)
{
    const char* const texts[] = {
        "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n",
        "4\nA 0 3 5 6\nB 3 0 6 7\nC 5 6 0 7\nD 6 7 7 0\n",
        // line breaks of every kind, tabs, blanks before and after everything
        "4\r\nA 0 3 5 6\r\nB 3 0 6 7\r\nC 5 6 0 7\r\nD 6 7 7 0\r\n",
        "4\rA 0 3 5 6\rB 3 0 6 7\rC 5 6 0 7\rD 6 7 7 0\r",
        " \t4 \n  A\t0\t3 \t5 6 \nB 3 0 6 7\t\n C 5 6 0 7\nD 6 7 7 0\n \t",
        // a diagonal that is no zero, no symmetry, upper triangle as variances
        "5\nt1 9 5 9 9 8\nt2 5 -4 10 10 9\nt3 9 10 0 8 7\nt4 9 1 8 7 3\nt5 8 9 7 2 0\n",
        // numbers of every length and form the full reader takes, leading zeros, signs
        "4\nA 0 0003 12345678 -6\nB 3 0 6 2147483647\nC 12345678 6 0 -2147483648\nD -6 7 7 0\n",
        "4\nA 0 3.5 5e1 6\nB 3.5 0 +6 7.25E+0\nC 50 6 0 1.07326e-01\nD 6 7.25 0.107326 0\n",
        // names the full reader takes as they stand: digits only, bytes above 127, punctuation
        "4\n5 0 3 5 6\nx-1 3 0 6 7\n\xc3\xa9t\xc3\xa9 5 6 0 7\na(b),c;d 6 7 7 0\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        temp_file file(text);
        std::vector<std::string> expected_names;
        const std::string expected = tree_by_full_reader(file.path(), expected_names);

        phylokit::bionj_tables tables;
        std::vector<std::string> names;
        ASSERT_TRUE(read_bionj_tables(file.path(), tables, names));
        EXPECT_EQ(tables.taxa(), expected_names.size());
        EXPECT_EQ(names, expected_names);
        ProgressSink sink;
        std::vector<std::uint32_t> taxa;
        EXPECT_EQ(tree_text(phylokit::bionj(std::move(tables), names, taxa, sink)), expected);
        EXPECT_EQ(tables.taxa(), 0u);
    }
}

// Anything else is left to the full reader, which says what is wrong or reads another layout.
TEST(ReadBionjTables, LeavesEverythingElseToTheFullReader)
{
    const char* const texts[] = {
        "",
        "2\nA 0 1\nB 1 0\n",                              // fewer than 3 taxa
        "+3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n",                // a count with a sign
        "3 taxa\nA 0 1 2\nB 1 0 3\nC 2 3 0\n",            // more on the count line
        "3\nA 0 1 2\nB 1 0 3\nC 2 3 0",                   // no last line break
        "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n\n",               // an empty line at the end
        "\n3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n",               // one at the start
        "3\nA 0 1 2\n\nB 1 0 3\nC 2 3 0\n",               // one between rows
        "3\nHomo sapiens 0 1 2\nB 1 0 3\nC 2 3 0\n",      // a name of two words
        "3\n 0 1 2\nB 1 0 3\nC 2 3 0\n",                  // no name
        "3\nA 0 1\nB 1 0 3\nC 2 3 0\n",                   // a row too short
        "3\nA 0 1 2 4\nB 1 0 3\nC 2 3 0\n",               // a row too long
        "3\nA 0 1 2\nB 1 0 3\n",                          // too few rows
        "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\nD 1 1 1\n",        // too many rows
        "3\nA 0 0.5.1 2\nB 1 0 3\nC 2 3 0\n",             // a damaged value
        "3\nA 0 2147483648 2\nB 1 0 3\nC 2 3 0\n",        // a value beyond 32 bits
        "3\nA 0 1e39 2\nB 1 0 3\nC 2 3 0\n",              // beyond what BIONJ takes
        "3\nA 0 12-250 2\nB 1 0 3\nC 2 3 0\n",            // no number
        "    3\nA          0\nB          1  0\nC          2  3  0\n", // PHYLIP, lower triangle
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        temp_file file(text);
        phylokit::bionj_tables tables;
        std::vector<std::string> names{"left over"};
        EXPECT_FALSE(read_bionj_tables(file.path(), tables, names));
        EXPECT_EQ(tables.taxa(), 0u);
        EXPECT_TRUE(names.empty());
    }
    phylokit::bionj_tables tables;
    std::vector<std::string> names;
    EXPECT_FALSE(read_bionj_tables(temp_directory() + "/helixor-no-such-matrix", tables, names));
}

} // namespace
