/*
 * Checks the PHYLIP and CSV matrix writers and the lookup of a format by its name. The writers
 * take a stream, the row names and a function that gives cell (i, j), so the tests pass small cell
 * functions instead of stored matrices. Small matrices are compared with literal text. Large ones
 * are compared with text built cell by cell through snprintf, and PHYLIP output is also parsed
 * back by a small reader that applies that layout's own rules.
 */
#include "matrix_formats.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using phylokit::matrix_format;

const std::vector<std::string> names = {"Chlamy", "Volvox", "Gonium"};

std::uint32_t count(std::size_t i, std::size_t j)
{
    // The 12 is wider than the other counts, so the expected texts show that cells are not padded
    // to a common width.
    const std::uint32_t upper[3][3] = {{0, 3, 12}, {3, 0, 1}, {12, 1, 0}};
    return upper[i][j];
}

double distance(std::size_t i, std::size_t j)
{
    // Only cells (1, 2) and (2, 1) of a 3 by 3 matrix have i + j == 3. Their value is 0.0375 +
    // 1e-7, which six decimals cut to 0.037500 but the shortest exact text must keep, so the two
    // layouts are told apart.
    return i == j ? 0.0 : 0.0125 * static_cast<double>(i + j) + (i + j == 3 ? 1e-7 : 0.0);
}

TEST(MatrixFormats, AreNamedAsTheOptionNamesThem)
{
    // Starts at a value other than the first one expected, and each later lookup also expects a
    // change, so a lookup that returned true without setting the format would fail.
    matrix_format format = matrix_format::own;
    EXPECT_TRUE(phylokit::matrix_format_named("phylip", format));
    EXPECT_EQ(format, matrix_format::phylip);
    EXPECT_TRUE(phylokit::matrix_format_named("csv", format));
    EXPECT_EQ(format, matrix_format::csv);
    EXPECT_TRUE(phylokit::matrix_format_named("helixor", format));
    EXPECT_EQ(format, matrix_format::own);
    // Names match by case, and the empty name is no format. What the format holds after a refusal
    // is not checked.
    EXPECT_FALSE(phylokit::matrix_format_named("PHYLIP", format));
    EXPECT_FALSE(phylokit::matrix_format_named("", format));
}

// PHYLIP's own rules: the count, then a name field of exactly 10 characters before the values.
TEST(PhylipMatrix, PutsNamesInTheTenColumnField)
{
    std::ostringstream counts;
    phylokit::write_phylip_matrix(counts, names, count);
    // The count is right-aligned in five columns. "Chlamy" takes six of its ten columns, so four
    // blanks of padding and the one before the first value make five.
    EXPECT_EQ(counts.str(), "    3\n"
                            "Chlamy     0 3 12\n"
                            "Volvox     3 0 1\n"
                            "Gonium     12 1 0\n");
    std::ostringstream distances;
    phylokit::write_phylip_matrix(distances, {"a", "0123456789", "c"}, distance);
    // The ten-character name leaves no padding; the single blank after it belongs to the first
    // value.
    EXPECT_EQ(distances.str(), "    3\n"
                               "a          0.000000 0.012500 0.025000\n"
                               "0123456789 0.012500 0.000000 0.037500\n"
                               "c          0.025000 0.037500 0.000000\n");
}

// What PHYLIP's programs take from each row: the name in the first 10 columns, blanks at its end
// dropped, and then blank-separated numbers to the end of the line.
struct phylip_row {
    std::string name;
    std::vector<double> values;
};

std::vector<phylip_row> read_as_phylip(const std::string& text, std::size_t& count)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    count = std::stoul(line);
    std::vector<phylip_row> rows;
    while (std::getline(in, line)) {
        phylip_row row;
        row.name = line.substr(0, 10);
        // For a field of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole name is erased.
        row.name.erase(row.name.find_last_not_of(' ') + 1);
        std::istringstream values(line.substr(10));
        for (double v = 0; values >> v;)
            row.values.push_back(v);
        // The loop above ends at the first failed read. Being at the end of the text then tells a
        // finished row from one cut short by something that is no number.
        EXPECT_TRUE(values.eof()) << line;
        rows.push_back(row);
    }
    return rows;
}

TEST(PhylipMatrix, ReadsBackByPhylipsRules)
{
    const std::vector<std::string> long_names = {"a", "0123456789", "x_y.z|w/v", "c"};
    std::ostringstream out;
    // On the diagonal both terms are the same quotient, so the cell is exactly 0; elsewhere it is
    // 1 / (1 + i + j), for example 0.5 at (0, 1).
    phylokit::write_phylip_matrix(out, long_names, [](std::size_t i, std::size_t j) {
        return 1.0 / static_cast<double>(1 + i + j) -
               (i == j ? 1.0 / static_cast<double>(1 + 2 * i) : 0.0);
    });
    std::size_t count = 0;
    const std::vector<phylip_row> rows = read_as_phylip(out.str(), count);
    ASSERT_EQ(count, 4u);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].name, long_names[i]);
        ASSERT_EQ(rows[i].values.size(), 4u);
        // Rounding to six decimals moves a value by at most half a unit of the last one, 5e-7: 1/6
        // is written as 0.166667, about 3.3e-7 off.
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(rows[i].values[j], i == j ? 0.0 : 1.0 / static_cast<double>(1 + i + j),
                        5e-7);
    }
}

TEST(PhylipMatrix, RefusesNamesTheFieldCannotHold)
{
    // "H. sapiens" has exactly ten characters, so only its blank can be the reason to refuse it.
    for (const std::string& name : {std::string("Chlamydomonas"), std::string("H. sapiens"),
                                    std::string("a\tb"), std::string()}) {
        SCOPED_TRACE(name);
        std::ostringstream out;
        try {
            // The bad name stands second, so a writer that checked names row by row would already
            // have written the count and the first row. The empty stream expected below requires
            // all names to be checked before any output.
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

// The text of PHYLIP's layout as printf writes it, cell by cell with `format`.
template <class Cell>
std::string printf_phylip_text(const std::vector<std::string>& row_names, Cell cell,
                               const char* format)
{
    // The longest cell written here, 1e300 with six decimals, takes 309 characters with its
    // leading blank. snprintf would cut a longer one silently.
    char text[512];
    std::snprintf(text, sizeof text, "%5zu\n", row_names.size());
    std::string expected = text;
    for (std::size_t i = 0; i < row_names.size(); ++i) {
        std::snprintf(text, sizeof text, "%-10s", row_names[i].c_str());
        expected += text;
        for (std::size_t j = 0; j < row_names.size(); ++j) {
            // The format must fit the type that cell returns, "%u" for std::uint32_t and "%.6f"
            // for double, as nothing checks it here.
            std::snprintf(text, sizeof text, format, cell(i, j));
            expected += text;
        }
        expected += '\n';
    }
    return expected;
}

// Every cell as printf writes it, in a matrix of more columns than are taken at a time and more
// rows than a block holds: counts of every number of digits, and distances of every size,
// exact ties at the sixth decimal among them, some rows of distances hundreds of digits long.
TEST(PhylipMatrix, WritesEveryCellAsPrintfDoes)
{
    std::vector<std::string> many_names;
    for (int i = 0; i < 400; ++i)
        many_names.push_back("t" + std::to_string(i));
    // A fixed scatter of values from 0 to 1000002, the same in every run.
    const auto mix = [](std::size_t i, std::size_t j) { return (i * 7919 + j * 104729) % 1000003; };
    // Rows 7, 57, 107 and so on count down from the largest 32-bit value, ten digits long. Other
    // even rows stay below 2000 and other odd rows below 12.
    const auto counts = [&](std::size_t i, std::size_t j) {
        return i % 50 == 7 ? std::uint32_t(4294967295u - j)
                           : static_cast<std::uint32_t>(mix(i, j) % (i % 2 == 0 ? 2000 : 12));
    };
    std::ostringstream count_text;
    phylokit::write_phylip_matrix(count_text, many_names, counts);
    EXPECT_EQ(count_text.str(), printf_phylip_text(many_names, counts, " %u"));

    // Scaling by a power of two is exact here, so ties survive: cell (7, 0) is 55433 / 128 =
    // 433.0703125, half way between two texts of six decimals. Rows 3, 103, 203 and 303 hold the
    // very long numbers.
    const auto distances = [&](std::size_t i, std::size_t j) {
        if (i % 100 == 3)
            return 1e300 / static_cast<double>(j + 1);
        return std::ldexp(static_cast<double>(mix(i, j)), -static_cast<int>((i + j) % 60));
    };
    std::ostringstream distance_text;
    phylokit::write_phylip_matrix(distance_text, many_names, distances);
    EXPECT_EQ(distance_text.str(), printf_phylip_text(many_names, distances, " %.6f"));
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
    // A comma or a quote puts the name in quotes, with inner quotes doubled; a blank alone does
    // not.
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
