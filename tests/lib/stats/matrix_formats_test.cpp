#include "matrix_formats.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using phylokit::matrix_format;

const std::vector<std::string> names = {"Chlamy", "Volvox", "Gonium"};

std::uint32_t count(std::size_t i, std::size_t j)
{
    const std::uint32_t upper[3][3] = {{0, 3, 12}, {3, 0, 1}, {12, 1, 0}};
    return upper[i][j];
}

double distance(std::size_t i, std::size_t j)
{
    return i == j ? 0.0 : 0.0125 * static_cast<double>(i + j) + (i + j == 3 ? 1e-7 : 0.0);
}

TEST(MatrixFormats, AreNamedAsTheOptionNamesThem)
{
    matrix_format format = matrix_format::own;
    EXPECT_TRUE(phylokit::matrix_format_named("phylip", format));
    EXPECT_EQ(format, matrix_format::phylip);
    EXPECT_TRUE(phylokit::matrix_format_named("csv", format));
    EXPECT_EQ(format, matrix_format::csv);
    EXPECT_TRUE(phylokit::matrix_format_named("helixor", format));
    EXPECT_EQ(format, matrix_format::own);
    EXPECT_FALSE(phylokit::matrix_format_named("PHYLIP", format));
    EXPECT_FALSE(phylokit::matrix_format_named("", format));
}

// PHYLIP's own rules: the count, then a name field of exactly 10 characters before the values.
TEST(PhylipMatrix, PutsNamesInTheTenColumnField)
{
    std::ostringstream counts;
    phylokit::write_phylip_matrix(counts, names, count);
    EXPECT_EQ(counts.str(), "    3\n"
                            "Chlamy     0 3 12\n"
                            "Volvox     3 0 1\n"
                            "Gonium     12 1 0\n");
    std::ostringstream distances;
    phylokit::write_phylip_matrix(distances, {"a", "0123456789", "c"}, distance);
    EXPECT_EQ(distances.str(), "    3\n"
                               "a          0.000000 0.012500 0.025000\n"
                               "0123456789 0.012500 0.000000 0.037500\n"
                               "c          0.025000 0.037500 0.000000\n");
}

TEST(PhylipMatrix, RefusesNamesTheFieldCannotHold)
{
    for (const std::string& name : {std::string("Chlamydomonas"), std::string("H. sapiens"),
                                    std::string("a\tb"), std::string()}) {
        SCOPED_TRACE(name);
        std::ostringstream out;
        try {
            phylokit::write_phylip_matrix(out, {"a", name, "c"}, count);
            FAIL() << "written";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The name '" + name +
                          "' does not fit PHYLIP's name field of 1 to 10 characters without "
                          "blanks; use --format csv for such names");
        }
        EXPECT_EQ(out.str(), "");
    }
}

// Distances go out as the shortest text that reads back to the same double.
TEST(CsvMatrix, WritesAHeaderRowAndOneRowPerRecord)
{
    std::ostringstream counts;
    phylokit::write_csv_matrix(counts, names, count);
    EXPECT_EQ(counts.str(), ",Chlamy,Volvox,Gonium\n"
                            "Chlamy,0,3,12\n"
                            "Volvox,3,0,1\n"
                            "Gonium,12,1,0\n");
    std::ostringstream distances;
    phylokit::write_csv_matrix(distances, {"Homo sapiens", "a,b", "say \"hi\""}, distance);
    EXPECT_EQ(distances.str(), ",Homo sapiens,\"a,b\",\"say \"\"hi\"\"\"\n"
                               "Homo sapiens,0,0.0125,0.025\n"
                               "\"a,b\",0.0125,0,0.03750010000000001\n"
                               "\"say \"\"hi\"\"\",0.025,0.03750010000000001,0\n");
}

TEST(CsvMatrix, NoRecordsGiveTheEmptyHeader)
{
    std::ostringstream out;
    phylokit::write_csv_matrix(out, {}, count);
    EXPECT_EQ(out.str(), "\n");
}

} // namespace
