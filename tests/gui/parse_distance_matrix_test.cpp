/*
 * Checks which texts parse_distance_matrix turns into names and cells and which it refuses, down
 * to the exact wording of the message. Most checks are table-driven: a row's text goes into a
 * temp_file, read() runs the parser on its path and folds the result or the exception into an
 * outcome, and that is compared with the expected outcome. syntax(), beyond_32_bits() and
 * beyond_largest() build the expected messages, so a change of wording in the parser has to be
 * matched there. The test of untouched results calls the parser directly, because read() starts
 * from fresh, empty arguments.
 */
#include "parse_distance_matrix.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Holds either a result or an error: on failure names and cells stay empty, which is why the
// failing table rows begin with {{}, {}, ...}.
struct outcome {
    std::vector<std::string> names;
    // Row by row: with n names, the value in row r and column c (from 0) is at r * n + c.
    std::vector<double> cells;
    std::string error; // with "PATH" standing for the file's path
};

// Runs the parser on fresh arguments and turns a std::runtime_error into text. An exception of
// another type is not caught here, so it fails the running test instead of passing for a refusal.
outcome read(const std::string& path)
{
    outcome got;
    tMatrix<double> matrix;
    std::vector<std::string> names;
    try {
        parse_distance_matrix(path, matrix, names);
    }
    catch (const std::runtime_error& e) {
        got.error = e.what();
        // The path of a temporary file can't be written into a table, so its first occurrence
        // becomes PATH. Messages such as "Invalid number of rows" carry no path, and replace()
        // with npos as position would throw, hence the test below.
        std::string::size_type at = got.error.find(path);
        if (at != std::string::npos)
            got.error.replace(at, path.size(), "PATH");
        return got;
    }
    // The matrix must be square with one row per name. These are EXPECT checks because
    // googletest's ASSERT macros return without a value, which a function returning outcome can't
    // do.
    EXPECT_EQ(matrix.rows, names.size());
    EXPECT_EQ(matrix.columns, names.size());
    got.names = names;
    got.cells = matrix.cells;
    return got;
}

// Builds the parser's syntax message. The excerpt is the text just before the stop, at most its
// last 20 bytes, and the caret follows one dash per excerpt byte, line breaks included: the
// excerpt "3\nA 0 1 2\n" gives ten dashes, then the caret.
std::string syntax(int line, int column, const std::string& excerpt)
{
    return "Could not read the matrix file 'PATH'. Syntax error happend in line " +
           std::to_string(line) + " column " + std::to_string(column) + " :\n" + excerpt + "\n" +
           std::string(excerpt.size(), '-') + "^\n";
}

// Second part of a message, appended to syntax(). The value is passed as text because the message
// must repeat it digit for digit, even at thirty digits, which no built-in integer could carry.
std::string beyond_32_bits(const std::string& value)
{
    return "The value " + value +
           " is a whole number beyond 32 bits (from -2147483648 to 2147483647).\n";
}

// Also follows syntax(). It takes the number as spelled in the file, such as 1e999, which has no
// finite double.
std::string beyond_largest(const std::string& value)
{
    return "The value " + value +
           " is beyond 1e38 in magnitude, the most BIONJ can work with in single precision.\n";
}

// The three distances differ, so a swapped row or column would show in the cells.
const std::string abc = "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\n";
const std::vector<double> abc_cells = {0, 1, 2, 1, 0, 3, 2, 3, 0};

// One table row, shared by the tests below; name goes into the trace that identifies a failing
// row.
struct Case {
    const char* name;
    std::string text;
    outcome expected;
};

// Must stay below abc and abc_cells, since globals in one source file are initialised in order of
// definition. Columns count from 1 and tabs jump to columns 5, 9 and so on: in "A\t1-2" the 1
// stands in column 5 and the hyphen in column 6. Damage in the first matrix row is reported where
// reading stopped, as at column 6 in "A 0.5.1", but in a later row at that row's column 1. Whole
// numbers are held to the 32-bit range, while values with a fraction or exponent may reach 1e38.
const Case cases[] = {
    {"three taxa", abc, {{"A", "B", "C"}, abc_cells, ""}},
    {"CR LF and CR line breaks",
     "3\r\nA 0 1 2\rB 1 0 3\r\nC 2 3 0\r",
     {{"A", "B", "C"}, abc_cells, ""}},
    {"as pairSens prints it",
     "3\n    seq_1  0  2 11\n        b  2  0  3\nlong_name 11  3  0\n",
     {{"seq_1", "b", "long_name"}, {0, 2, 11, 2, 0, 3, 11, 3, 0}, ""}},
    {"two-word names, tabs, blanks around everything",
     " 2 \nHomo sapiens 0 5\t\n\tE.coli\t5  0 \n",
     {{"Homo sapiens", "E.coli"}, {0, 5, 5, 0}, ""}},
    {"words with digits and the other name characters",
     "3\n16S_rRNA 0 1 1\nclade|A/B 1 0 1\n_9 1 1 0\n",
     {{"16S_rRNA", "clade|A/B", "_9"}, {0, 1, 1, 1, 0, 1, 1, 1, 0}, ""}},
    {"signed values kept as they are",
     "2\nA +0 -2\nB 7 -2147483648\n",
     {{"A", "B"}, {0, -2, 7, -2147483648.0}, ""}},
    {"no final line break",
     "3\nA 0 1 2\nB 1 0 3\nC 2 3 0",
     {{}, {}, syntax(4, 1, "3\nA 0 1 2\nB 1 0 3\n")}},
    {"empty line at the end: the excerpt is the last 20 bytes",
     abc + "\n",
     {{}, {}, syntax(5, 1, "1 2\nB 1 0 3\nC 2 3 0\n")}},
    {"empty line between rows",
     "3\nA 0 1 2\n\nB 1 0 3\nC 2 3 0\n",
     {{}, {}, syntax(3, 1, "3\nA 0 1 2\n")}},
    {"a word after the count", "3 taxa\nA 0 1 2\n", {{}, {}, syntax(1, 3, "3 ")}},
    {"real values as distance prints them",
     "2\n a  0.00000e+00  1.07326e-01\nbb  1.07326e-01  0.00000e+00\n",
     {{"a", "bb"}, {0, 0.107326, 0.107326, 0}, ""}},
    {"fractions, exponents and signs",
     "2\nA 0.5 +1.25 \nB -2e-3 7E2\n",
     {{"A", "B"}, {0.5, 1.25, -0.002, 700}, ""}},
    {"a number cut off after its fraction", "1\nA 0.5.1\n", {{}, {}, syntax(2, 6, "1\nA 0.5")}},
    {"a point without digits after it", "1\nA 5.\n", {{}, {}, syntax(2, 4, "1\nA 5")}},
    {"a real value beyond a double",
     "1\nA 1e999\n",
     {{}, {}, syntax(2, 3, "1\nA ") + beyond_largest("1e999")}},
    {"values up to 1e38 in magnitude", "2\nA 1e38 -1e38\nB 0 1e-300\n",
     {{"A", "B"}, {1e38, -1e38, 0, 1e-300}, ""}},
    {"a value beyond what BIONJ's single precision holds",
     "2\nA 0 1\nB 1.5e38 0\n",
     {{}, {}, syntax(3, 1, "2\nA 0 1\n") + beyond_largest("1.5e38")}},
    {"a negative one", "1\nA -3e39\n", {{}, {}, syntax(2, 3, "1\nA ") + beyond_largest("-3e39")}},
    {"a value that would be read as 0",
     "1\nA 1e-400\n",
     {{}, {}, syntax(2, 3, "1\nA ") +
                  "The value 1e-400 is so close to 0 that it would be read as 0.\n"}},
    {"a count beyond 32 bits",
     " 4294967299\nA 0\n",
     {{}, {}, syntax(1, 2, " ") + beyond_32_bits("4294967299")}},
    {"no digit before the point is no value", "1\nA .5\n", {{}, {}, syntax(2, 5, "1\nA .5")}},
    {"a damaged value in a later row", "2\nA 0 1\nB 1-2 1\n", {{}, {}, syntax(3, 1, "2\nA 0 1\n")}},
    {"a tab reaches the next stop", "1\nA\t1-2\n", {{}, {}, syntax(2, 6, "1\nA\t1")}},
    {"a hyphen in a name", "1\nA-b 0\n", {{"A-b"}, {0}, ""}},
    {"a value beyond 32 bits", "1\nA 2147483648\n", {{}, {}, syntax(2, 3, "1\nA ") + beyond_32_bits("2147483648")}},
    {"a value below 32 bits", "1\nA -2147483649\n", {{}, {}, syntax(2, 3, "1\nA ") + beyond_32_bits("-2147483649")}},
    {"a value beyond 32 bits before an empty line",
     "1\na 99999999999\n\n",
     {{}, {}, syntax(2, 3, "1\na ") + beyond_32_bits("99999999999")}},
    {"a value beyond 32 bits in a matrix PHYLIP's layout would take but for it",
     "2\nA 0 1\nB 99999999999 0\n",
     {{}, {}, syntax(3, 1, "2\nA 0 1\n") + beyond_32_bits("99999999999")}},
    {"a whole value of thirty digits",
     "1\nA 123456789012345678901234567890\n",
     {{}, {}, syntax(2, 3, "1\nA ") + beyond_32_bits("123456789012345678901234567890")}},
    {"an empty file", "", {{}, {}, syntax(1, 1, "")}},
    {"more rows than the count",
     "3\nA 0 1 2\nB 1 0 3\nC 2 3 0\nD 1 1 1\n",
     {{}, {}, "Invalid number of rows"}},
    {"a negative count", "-1\nA 0\n", {{}, {}, "Invalid number of rows"}},
    {"fewer rows than a count the file could hold",
     "2\nA 0 1\n",
     {{}, {}, "Invalid number of rows"}},
    {"a huge count sizes nothing",
     "2000000000\nA 0 1\nB 1 0\n",
     {{}, {}, "Invalid number of rows"}},
    {"a row with too few values",
     "3\nA 0 1 2\nB 1 0\nC 2 3 0\n",
     {{}, {}, "invalid number of columns"}},
    {"more numbers than the count: the first ones belong to the name",
     "2\nA 0 1 9\nB 1 0\n",
     {{"A 0", "B"}, {1, 9, 1, 0}, ""}},
    {"a name word with digits before too few values",
     "3\n16S_rRNA 0 1\nB 1 0 3\nC 2 3 0\n",
     {{}, {}, "invalid number of columns"}},
    {"only numbers, fewer than the count", "2\n1\nB 1 0\n", {{}, {}, "invalid number of columns"}},
    {"a number cut off by a hyphen before too few values",
     "2\nA 1-2 0\nB 1 0\n",
     {{}, {}, syntax(2, 4, "2\nA 1")}},
    {"the same in a later row", "2\nA 1 0\nB 1-2 0\n", {{}, {}, syntax(3, 1, "2\nA 1 0\n")}},
    {"a row without a value stops where one was due", "1\nA b\n", {{}, {}, syntax(2, 4, "1\nA b")}},
    {"the same with blanks before the line break",
     "1\nA b \t\n",
     {{}, {}, syntax(2, 9, "1\nA b \t")}},
};

// Runs the whole table in one test. The checks are non-fatal, so one wrong row does not hide those
// after it.
TEST(ParseDistanceMatrix, ReadsOrRejects)
{
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared inside the loop so that each text has its own file, which must outlive the
        // read() below.
        temp_file file(row.text);
        outcome got = read(file.path());
        EXPECT_EQ(got.error, row.expected.error);
        EXPECT_EQ(got.names, row.expected.names);
        // Compares doubles exactly, without tolerance: 1.07326e-01 in a file must give the very
        // double that the literal 0.107326 gives.
        EXPECT_EQ(got.cells, row.expected.cells);
    }
}

// Whatever stands before a row's last n fields is its name, as the pairSens matrix prints
// names taken from any alignment.
TEST(ParseDistanceMatrix, ReadsAnyNameBeforeTheLastValues)
{
    struct Name {
        const char* name;
        std::string row;      // before the values
        std::string expected; // the name read
    };
    // With a count of 3 the split is made from the right: "x -1 1 0 -3" yields the values 1, 0, -3
    // and the name "x -1", although -1 is itself a number. Blanks around the name are dropped,
    // those inside it stay, and an empty name is accepted.
    const Name rows[] = {
        {"Rfam accession with a range", "AB012345.1/12-250", "AB012345.1/12-250"},
        {"hyphen alone", "-", "-"},
        {"slashes and an equals sign", "a/b=c", "a/b=c"},
        {"digits only", "12345", "12345"},
        {"negative-looking", "x -1", "x -1"},
        {"ends like a fraction", "x 0.5", "x 0.5"},
        {"brackets, comma, colon", "(a,b):c", "(a,b):c"},
        {"bytes above 127", "\xC3\xA9t\xC3\xA9 \xFF", "\xC3\xA9t\xC3\xA9 \xFF"},
        {"inner blanks kept, outer ones dropped", " \tHomo \t sapiens\t ", "Homo \t sapiens"},
        {"blanks as the printer writes them", "___", "___"},
        {"padded as the printer aligns it", "      seq_1", "seq_1"},
        {"nothing but blanks", " \t ", ""},
        {"nothing at all", "", ""},
    };
    for (const Name& row : rows) {
        SCOPED_TRACE(row.name);
        // The odd name sits in the middle row, so a wrong split would also disturb its neighbours.
        // The -3 here faces a 3 in row C, which shows that a full square is taken as written and
        // not made symmetric.
        temp_file file("3\nA 0 1 2\n" + row.row + " 1 0 -3\nC 2 3 0\n");
        const outcome got = read(file.path());
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.names, (std::vector<std::string>{"A", row.expected, "C"}));
        EXPECT_EQ(got.cells, (std::vector<double>{0, 1, 2, 1, 0, -3, 2, 3, 0}));
    }
}

// Anything but a regular file gets the same message, whether it is absent or merely of another
// kind.
TEST(ParseDistanceMatrix, RefusesWhatIsNotARegularFile)
{
    struct Source {
        const char* name;
        std::string path;
    };
    // /dev/null can be opened and reads as empty, yet the expected message differs from the
    // syntax(1, 1, "") of an empty regular file, so the kind of file has to be checked before its
    // contents. The paths assume a Unix-like system.
    const Source sources[] = {
        {"missing", "/nonexistent/matrix.txt"}, {"directory", "/tmp"}, {"device", "/dev/null"}};
    for (const Source& row : sources) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read(row.path).error, "Could not open the matrix file 'PATH'");
    }
}

// A caller may go on using its old matrix and names after an exception, so the parser must not
// write to either before the whole text is accepted.
TEST(ParseDistanceMatrix, LeavesTheResultsAloneOnFailure)
{
    // Row A is complete and row B lacks a value, so the failure comes after good data has been
    // seen; a parser that stored rows as it went would be caught.
    temp_file file("3\nA 0 1 2\nB 1 0\nC 2 3 0\n");
    tMatrix<double> matrix(1, 1);
    // Values the file does not contain, so leftovers can be told from anything parsed.
    matrix(0, 0) = 7;
    std::vector<std::string> names = {"kept"};
    EXPECT_THROW(parse_distance_matrix(file.path(), matrix, names), std::runtime_error);
    EXPECT_EQ(matrix.rows, 1u);
    EXPECT_EQ(matrix.cells, std::vector<double>{7});
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

// One matrix of four taxa in every layout the reader takes; each must read to the same names
// and cells, so pairGrove builds the same tree from each.
const std::vector<std::string> four_names = {"Turkey", "Salmo gair", "H. Sapiens", "Chimp"};
// Symmetric with a zero diagonal, as a triangular file needs: it gives one half, and the rest must
// be filled in. 0.25 in row 3, column 4 returns in row 4, column 3.
const std::vector<double> four_cells = {0,   0.5, 0.9, 1.5,  0.5, 0,   0.7,  0.8,
                                        0.9, 0.7, 0,   0.25, 1.5, 0.8, 0.25, 0};

TEST(ParseDistanceMatrix, ReadsEveryPhylipLayoutToTheSameMatrix)
{
    // "Salmo gair" and "H. Sapiens" fill ten columns exactly, so in "Salmo gair0.5" the value
    // starts at column 11 and only the fixed width separates it from the name. In the lower
    // triangle row k has k - 1 values, in the upper one 4 - k, so Turkey or Chimp stands alone on
    // its line. Wrapped rows go on in lines that begin with a blank or tab.
    const Case layouts[] = {
        {"square, names in ten columns as dnadist writes them",
         "    4\n"
         "Turkey     0.000000 0.500000 0.900000 1.500000\n"
         "Salmo gair 0.500000 0.000000 0.700000 0.800000\n"
         "H. Sapiens 0.900000 0.700000 0.000000 0.250000\n"
         "Chimp      1.500000 0.800000 0.250000 0.000000\n",
         {four_names, four_cells, ""}},
        {"square with rows wrapped over lines",
         "4\n"
         "Turkey     0.000000 0.500000\n  0.900000 1.500000\n"
         "Salmo gair 0.500000\n 0.000000 0.700000\n 0.800000\n"
         "H. Sapiens 0.900000 0.700000 0.000000 0.250000\n"
         "Chimp\n 1.5 0.8\n\t0.25 0\n",
         {four_names, four_cells, ""}},
        {"lower-triangular",
         "4\n"
         "Turkey    \n"
         "Salmo gair 0.5\n"
         "H. Sapiens 0.9 0.7\n"
         "Chimp      1.5 0.8 0.25\n",
         {four_names, four_cells, ""}},
        {"upper-triangular, CR LF line breaks",
         "4\r\n"
         "Turkey     0.5 0.9 1.5\r\n"
         "Salmo gair 0.7 0.8\r\n"
         "H. Sapiens 0.25\r\n"
         "Chimp\r\n",
         {four_names, four_cells, ""}},
        {"names glued to the first value",
         "4\n"
         "Turkey    0 0.5 0.9 1.5\n"
         "Salmo gair0.5 0 0.7 0.8\n"
         "H. Sapiens0.9 0.7 0 0.25\n"
         "Chimp     1.5 0.8 0.25 0\n",
         {four_names, four_cells, ""}},
    };
    for (const Case& layout : layouts) {
        SCOPED_TRACE(layout.name);
        temp_file file(layout.text);
        const outcome got = read(file.path());
        EXPECT_EQ(got.error, layout.expected.error);
        EXPECT_EQ(got.names, layout.expected.names);
        EXPECT_EQ(got.cells, layout.expected.cells);
    }
}

TEST(ParseDistanceMatrix, TakesLongNamesAsTheFirstWordOfTheirRow)
{
    temp_file file("3\nGorilla_gorilla\nHomo_sapiens 0.2\nPan 0.1 0.3\n");
    const outcome got = read(file.path());
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.names, (std::vector<std::string>{"Gorilla_gorilla", "Homo_sapiens", "Pan"}));
    // Built from a lower triangle: 0.2 is Homo_sapiens to Gorilla_gorilla, 0.1 and 0.3 are Pan to
    // those two, and each is mirrored above the zero diagonal.
    EXPECT_EQ(got.cells, (std::vector<double>{0, 0.2, 0.1, 0.2, 0, 0.3, 0.1, 0.3, 0}));
}

// A text in no layout gets the message of the reader's own layout, whatever PHYLIP would have
// made of parts of it.
TEST(ParseDistanceMatrix, TextsInNoLayoutKeepTheOwnLayoutsMessage)
{
    const Case texts[] = {
        {"a lower triangle without the last line break",
         "3\nA\nB 1\nC 2 3",
         {{}, {}, syntax(2, 2, "3\nA")}},
        {"a lower triangle with an empty line",
         "3\nA\nB 1\n\nC 2 3\n",
         {{}, {}, syntax(2, 2, "3\nA")}},
        {"rows that fit no layout", "3\nA\nB 1\nC 2\n", {{}, {}, syntax(2, 2, "3\nA")}},
        {"a continuation before the first row",
         "2\n 1\nA 0 1\n",
         {{}, {}, "invalid number of columns"}},
        {"one taxon without a value", "1\nA\n", {{}, {}, syntax(2, 2, "1\nA")}},
        {"a damaged value where the triangle wants a name",
         "3\nA\nB 0.5.1\nC 2 3\n",
         {{}, {}, syntax(2, 2, "3\nA")}},
        {"too many rows", "2\nA\nB 1\nC 2\n", {{}, {}, syntax(2, 2, "2\nA")}},
        {"a square with a damaged value in a wrapped row",
         "2\nA 0\n 1\nB 1 0.5.1\n",
         {{}, {}, syntax(4, 1, "2\nA 0\n 1\n")}},
    };
    for (const Case& text : texts) {
        SCOPED_TRACE(text.name);
        temp_file file(text.text);
        const outcome got = read(file.path());
        EXPECT_EQ(got.error, text.expected.error);
        // read() copies names only when the parser returned normally, so a filled list here means
        // that a text was wrongly accepted.
        EXPECT_TRUE(got.names.empty());
    }
}

} // namespace

namespace {

// distmat's layout, tabs and all, for the four taxa above with their distances in percent.
TEST(ParseDistanceMatrix, ReadsTheMatrixOfEmbossDistmat)
{
    // An upper triangle with its diagonal: row k opens with k tabs, and its values run from the
    // diagonal to the last column. The name and the row's number follow after two tabs.
    const std::string text = "Distance Matrix\n"
                             "---------------\n"
                             "\n"
                             "Using the Kimura correction method\n"
                             "Gap weighting is 0.000000\n"
                             "\n"
                             "\t    1\t    2\t    3\t    4\n"
                             "\t  0.00\t 50.00\t 90.00\t150.00\t\tTurkey 1\n"
                             "\t\t  0.00\t 70.00\t 80.00\t\tSalmo_gair 2\n"
                             "\t\t\t  0.00\t 25.00\t\tH._Sapiens 3\n"
                             "\t\t\t\t  0.00\t\tChimp 4\n";
    temp_file file(text);
    const outcome got = read(file.path());
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.names, (std::vector<std::string>{"Turkey", "Salmo_gair", "H._Sapiens", "Chimp"}));
    // Percentages are kept as they stand, so 50.00 becomes 50 and not 0.5; the lower half is
    // mirrored from the upper.
    EXPECT_EQ(got.cells,
              (std::vector<double>{0, 50, 90, 150, 50, 0, 70, 80, 90, 70, 0, 25, 150, 80, 25, 0}));

    // A row that does not end with its number, or one value short, is no distmat matrix.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Chimp 4", "Chimp 5"},
                                   {"\t 25.00\t\tH._Sapiens", "\t\tH._Sapiens"}}) {
        // A fresh copy for each round, so that the damages are tried one at a time.
        std::string broken = text;
        // The searched piece must occur in the text, or find() returns npos and replace() throws.
        // The second pair removes 25.00, leaving the third row with its 0.00 alone.
        broken.replace(broken.find(from), from.size(), to);
        temp_file damaged(broken);
        EXPECT_EQ(read(damaged.path()).error, syntax(1, 1, ""));
    }
}

} // namespace
