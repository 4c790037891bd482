/*
 * Runs the command-line program's pairsens command as a separate process and compares its exit
 * status, standard output and standard error with exact texts. The tests share one convention:
 * status 0 for a result, 1 for input that is rejected or output that cannot be written, and 2 for
 * a misused command line. Input comes from the example files, from temporary files or through
 * standard input, and small hand-made alignments cover cases whose counts can be checked by hand.
 * Most tests go through run_cli; those that need a redirection, a pipe or a resource limit build a
 * shell command for run_shell instead.
 */
#include "cli_runner.hpp"
#include "example_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Initialised before the tests run and then shared by them as a constant. It is the output of a
// run without options, so a deliberate change to the default matrix means updating this expected
// text, which several tests here compare against.
const std::string its2_matrix = expected_output("its2.pairsens");

// One expected text serves four input formats, so whatever differs between the formats must be
// gone by the time the matrix is written.
TEST(PairsensCli, PrintsTheMatrixOfEveryExampleFormat)
{
    for (const char* example : {"its2_forester.txt", "its2_marna.txt", "its2.bdb", "its2.sto"}) {
        // Adds the file name to a failure message, since the checks below read the same for every
        // pass of the loop.
        SCOPED_TRACE(example);
        const cli_result r = run_cli({"pairsens", std::string(HELIXOR_EXAMPLES) + "/" + example});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, its2_matrix);
    }
}

// Leaving out the file argument and giving "-" are two spellings of the same request, so both runs
// get the same bytes and must print the same matrix.
TEST(PairsensCli, ReadsStandardInput)
{
    const std::string text = contents(std::string(HELIXOR_EXAMPLES) + "/its2_marna.txt");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"pairsens"}, std::vector<std::string>{"pairsens", "-"}}) {
        const cli_result r = run_cli(args, text);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, its2_matrix);
    }
}

// The input fits none of the formats, so the error lists one block per parser, in the order
// Forester, Marna, BDB, Stockholm. The text after "[...]" is what stands before the point of
// failure: nothing for a parser that stops at column 1, and "junk" for Marna, which gets past four
// characters and stops at column 5.
TEST(PairsensCli, RejectedInputPrintsTheFailureTextOnly)
{
    temp_file file("junk\n");
    const std::string& path = file.path();
    const cli_result r = run_cli({"pairsens", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error while parsing!\n"
                     "Forester parser: Parsing failed at line 1 and column 1 in file " +
                         path +
                         "\n0 Sequences were found.\nError happened near:\n[...]\n\n"
                         "Marna parser: Parsing failed at line 1 and column 5 in file " +
                         path +
                         "\n0 Sequences were found.\nError happened near:\n[...]junk\n\n"
                         "BDB parser: Parsing failed at line 1 and column 1 in file " +
                         path +
                         "\n0 Sequences were found.\nError happened near:\n[...]\n\n"
                         "Stockholm parser: Parsing failed at line 1 and column 1 in file " +
                         path + "\n0 Sequences were found.\nError happened near:\n[...]\n\n");
}

// Every message about standard input says so, not the name of the file it was copied to.
TEST(PairsensCli, RejectedStandardInputIsNamedSo)
{
    const cli_result r = run_cli({"pairsens"}, "junk\n");
    EXPECT_EQ(r.status, 1);
    // Three of the four parsers stop at the very first character and so share this wording;
    // Marna's block differs in its column and in the text it quotes, and is spelled out below.
    const std::string at_start = "Parsing failed at line 1 and column 1 in file standard input\n"
                                 "0 Sequences were found.\nError happened near:\n[...]\n\n";
    EXPECT_EQ(r.err, "Error while parsing!\nForester parser: " + at_start +
                         "Marna parser: Parsing failed at line 1 and column 5 in file standard "
                         "input\n0 Sequences were found.\nError happened near:\n[...]junk\n\n"
                         "BDB parser: " +
                         at_start + "Stockholm parser: " + at_start);
}

TEST(PairsensCli, MessagesKeepNulBytes)
{
    // The length must be given: built from the bare literal, the string would end at the leading
    // NUL and be empty. The 6 bytes are the NUL, the four letters and the line feed.
    const std::string text("\0junk\n", 6);
    temp_file file(text);
    const cli_result r = run_cli({"pairsens", file.path()});
    EXPECT_EQ(r.status, 1);
    // The NUL counts as a column, so the failure moves from column 5 to column 6, and the quoted
    // text is the five bytes before it, NUL included. Printing the message as a C string would cut
    // it off at that byte.
    const std::string marna =
        "Marna parser: Parsing failed at line 1 and column 6 in file " + file.path() +
        "\n0 Sequences were found.\nError happened near:\n[...]" + text.substr(0, 5) + "\n";
    // Searches for Marna's block alone, because what the other parsers say about this input is not
    // the point here.
    EXPECT_NE(r.err.find(marna), std::string::npos) << r.err;
}

// A file that cannot be opened takes the same route as one that cannot be parsed: every parser
// adds its own line, and the status is 1, not the 2 of a usage error.
TEST(PairsensCli, MissingFileIsRejected)
{
    const cli_result r = run_cli({"pairsens", "/nonexistent/helixor.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error while parsing!\n"
                     "Forester parser: Unable to open file /nonexistent/helixor.txt\n"
                     "Marna parser: Unable to open file /nonexistent/helixor.txt\n"
                     "BDB parser: Unable to open file /nonexistent/helixor.txt\n"
                     "Stockholm parser: Unable to open file /nonexistent/helixor.txt\n");
}

// A command line with its expected status. The status also selects the check on standard output: 0
// expects the usage text there, anything else expects nothing.
struct usage_case {
    const char* name;
    std::vector<std::string> args;
    int status;
};

TEST(PairsensCli, UsageErrorsAndHelp)
{
    // The files "a" and "b" need not exist, because the surplus argument is refused as a usage
    // error.
    const usage_case cases[] = {
        {"unknown option", {"pairsens", "--fast"}, 2},
        {"two files", {"pairsens", "a", "b"}, 2},
        {"help", {"pairsens", "--help"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_result r = run_cli(c.args);
        EXPECT_EQ(r.status, c.status);
        // Calling rfind with position 0 tests for a prefix: it can match at the start or not at
        // all. The rest of the help text may therefore change without touching this test, while a
        // new output option in the first usage line does require an edit.
        if (c.status == 0)
            EXPECT_EQ(r.out.rfind("Usage: helixor-cli pairsens [--hemi | --report | --groups | "
                                  "--compared | --species MAP |\n",
                                  0),
                      0u);
        else
            EXPECT_EQ(r.out, "");
    }
}

// Option values and combinations that are refused with status 2. Apart from the first, which ends
// at the option lacking its value, each command line names a readable example, so the option is
// the sole reason for the refusal.
TEST(PairsensCli, OptionsThatDoNotFit)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // Each err leaves out the closing hint, which the loop appends. "map.txt" is never created:
    // the conflict between options has to be reported, not a failure to open the map. The same
    // holds for an option without effect, which is refused and not ignored, even when it asks for
    // the default, as "--format=helixor" with "--groups" does.
    const Case cases[] = {
        {"definition without a value",
         {"pairsens", "--definition"},
         "helixor-cli: pairsens: option '--definition' needs a value\n"},
        {"unknown definition",
         {"pairsens", "--definition", "loose", example},
         "helixor-cli: pairsens: unknown definition 'loose' (directed or symmetric)\n"},
        {"definition twice",
         {"pairsens", "--definition=directed", "--definition", "symmetric", example},
         "helixor-cli: pairsens: option '--definition' given twice\n"},
        {"two outputs",
         {"pairsens", "--report", "--groups", example},
         "helixor-cli: pairsens: --hemi, --report, --groups, --compared, --species and "
         "--pairs-below exclude each other\n"},
        {"species and compared",
         {"pairsens", "--species", "map.txt", "--compared", example},
         "helixor-cli: pairsens: --hemi, --report, --groups, --compared, --species and "
         "--pairs-below exclude each other\n"},
        {"malformed columns",
         {"pairsens", "--columns", "1-120;260-400", example},
         "helixor-cli: pairsens: The column list '1-120;260-400' is not of the form "
         "1-120,260-400 (columns counted from 1).\n"},
        {"columns ending before they begin",
         {"pairsens", "--columns", "20-10", example},
         "helixor-cli: pairsens: The column list '20-10' holds the range 20-10, which ends "
         "before it begins.\n"},
        {"least compared pairs without groups",
         {"pairsens", "--min-compared", "3", example},
         "helixor-cli: pairsens: --min-compared has no effect without --groups\n"},
        {"least compared pairs not a number",
         {"pairsens", "--groups", "--min-compared", "-3", example},
         "helixor-cli: pairsens: --min-compared takes a number of base pairs, not '-3'\n"},
        {"pairs below and groups",
         {"pairsens", "--pairs-below", "2", "--groups", example},
         "helixor-cli: pairsens: --hemi, --report, --groups, --compared, --species and "
         "--pairs-below exclude each other\n"},
        {"pairs below no CBC",
         {"pairsens", "--pairs-below", "0", example},
         "helixor-cli: pairsens: --pairs-below takes a number of CBCs above 0, not '0'\n"},
        {"pairs below a word",
         {"pairsens", "--pairs-below", "few", example},
         "helixor-cli: pairsens: --pairs-below takes a number of CBCs above 0, not 'few'\n"},
        {"a format for the close pairs",
         {"pairsens", "--pairs-below", "2", "--format", "csv", example},
         "helixor-cli: pairsens: --format has no effect with --pairs-below\n"},
        {"empty species map",
         {"pairsens", "--species", "", example},
         "helixor-cli: pairsens: empty MAP for --species\n"},
        {"unknown format",
         {"pairsens", "--format", "nexus", example},
         "helixor-cli: pairsens: unknown format 'nexus' (helixor or phylip or csv)\n"},
        {"a format for the report",
         {"pairsens", "--report", "--format", "csv", example},
         "helixor-cli: pairsens: --format has no effect with --report\n"},
        {"a format for the groups, even the default one",
         {"pairsens", "--format=helixor", "--groups", example},
         "helixor-cli: pairsens: --format has no effect with --groups\n"},
        {"a format for the species table",
         {"pairsens", "--species", "map.txt", "--format", "phylip", example},
         "helixor-cli: pairsens: --format has no effect with --species\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // The whole error text is compared, so a second complaint about the same command line
        // would fail the test.
        EXPECT_EQ(r.err, c.err + "Try 'helixor-cli --help'.\n");
    }
}

// The example's names hold blanks and are longer than PHYLIP's field: refused, with the way out.
TEST(PairsensCli, MatricesForOtherPrograms)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    // The name is refused with status 1, not 2: the options are valid, and the misfit shows up
    // only once the records have been read. Nothing may reach standard output before that, or a
    // partial matrix would be left behind.
    const cli_result phylip = run_cli({"pairsens", "--format", "phylip", example});
    EXPECT_EQ(phylip.status, 1);
    EXPECT_EQ(phylip.out, "");
    EXPECT_EQ(phylip.err,
              "The name 'Chlamydomonas reinhardtii' does not fit PHYLIP's name field of "
              "1 to 10 characters without blanks; use --format csv for such names\n");
    const cli_result csv = run_cli({"pairsens", "--hemi", "--format", "csv", example});
    EXPECT_EQ(csv.status, 0);
    // Compares the header row alone. It starts with a comma because the corner cell above the row
    // names is empty.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              ",Chlamydomonas reinhardtii,Chlamydomonas incerta,Volvox carteri,Gonium pectorale");
    // Naming the default format must change nothing.
    const cli_result helixor = run_cli({"pairsens", "--format", "helixor", example});
    EXPECT_EQ(helixor.out, its2_matrix);
    const cli_result compared = run_cli({"pairsens", "--compared", "--format", "csv", example});
    EXPECT_EQ(compared.status, 0);
    // The matrix of compared pairs has the same header as the hemi-CBC one, so records keep their
    // names and order whichever count is printed.
    EXPECT_EQ(compared.out.substr(0, compared.out.find('\n')),
              csv.out.substr(0, csv.out.find('\n')));
}

TEST(PairsensCli, HemiCbcsDefinitionsAndGroups)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    const std::string symmetric_matrix = expected_output("its2.pairsens-symmetric");
    const std::string groups = expected_output("its2.pairsens-groups");
    // "directed by name" expects the matrix of a run without options, which fixes directed as the
    // default. Both spellings of an option value, after a blank and after "=", are covered. The
    // groups come out alike under either definition for this example, although the matrices have
    // separate expected texts.
    const Case cases[] = {
        {"directed by name", {"pairsens", "--definition", "directed", example}, its2_matrix},
        {"symmetric", {"pairsens", "--definition", "symmetric", example}, symmetric_matrix},
        {"symmetric after =", {"pairsens", "--definition=symmetric", example}, symmetric_matrix},
        {"hemi-CBCs", {"pairsens", "--hemi", example}, expected_output("its2.pairsens-hemi")},
        {"groups", {"pairsens", "--groups", example}, groups},
        {"groups, symmetric",
         {"pairsens", "--groups", "--definition", "symmetric", example},
         groups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

// Pins the report's column order and row order: records are paired in input order, and within a
// pair the rows go by opening column. From G-C to U-A both bases change, which makes a CBC; from
// G-C to G-U one base changes, which makes the single hemi-CBC row. Under the symmetric definition
// C-G to G-U is a CBC as well.
TEST(PairsensCli, ReportsWhereEachCbcIs)
{
    const std::string text = contents(std::string(HELIXOR_EXAMPLES) + "/its2_marna.txt");
    const cli_result r = run_cli({"pairsens", "--report", "--definition", "symmetric"}, text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "earlier\tlater\tkind\topening_column\tclosing_column\tearlier_pair\tlater_pair\t"
              "earlier_opening_position\tearlier_closing_position\tlater_opening_position\t"
              "later_closing_position\n"
              "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t1\t9\tG-C\tC-G\t1\t9\t1\t9\n"
              "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t2\t8\tG-C\tC-G\t2\t8\t2\t8\n"
              "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t3\t7\tG-C\tC-G\t3\t7\t3\t7\n"
              "Chlamydomonas_reinhardtii\tVolvox_carteri\tCBC\t3\t7\tG-C\tU-A\t3\t7\t3\t7\n"
              "Chlamydomonas_reinhardtii\tVolvox_carteri\tCBC\t10\t21\tA-U\tU-A\t10\t21\t10\t21\n"
              "Chlamydomonas_reinhardtii\tGonium_pectorale\themi-CBC\t3\t7\tG-C\tG-U\t3\t7\t3\t7\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t1\t9\tC-G\tG-C\t1\t9\t1\t9\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t2\t8\tC-G\tG-C\t2\t8\t2\t8\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t3\t7\tC-G\tU-A\t3\t7\t3\t7\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t10\t21\tA-U\tU-A\t10\t21\t10\t21\n"
              "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t1\t9\tC-G\tG-C\t1\t9\t1\t9\n"
              "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t2\t8\tC-G\tG-C\t2\t8\t2\t8\n"
              "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t3\t7\tC-G\tG-U\t3\t7\t3\t7\n"
              "Volvox_carteri\tGonium_pectorale\tCBC\t3\t7\tU-A\tG-U\t3\t7\t3\t7\n"
              "Volvox_carteri\tGonium_pectorale\tCBC\t10\t21\tU-A\tA-U\t10\t21\t10\t21\n");
}

// Records that cannot be counted column by column are refused before anything is written.
TEST(PairsensCli, RefusesRecordsThatCannotBeCounted)
{
    // The cases use different output options, so the check has to come before each of those kinds
    // of output. In the third structure the brackets at columns 1 and 11 have no partner, and
    // likewise in the fourth; the message names the first. The last column list is well formed and
    // fails with status 1, not 2, because its end can be compared with the 11 columns only after
    // the alignment is read.
    const struct {
        const char* input;
        std::vector<std::string> options;
        const char* err;
    } cases[] = {
        // Each folded on its own and pasted together.
        {">a\nGGGGAAACCCC\n((((...))))\n>b\nCCCCAAAAGGGG\n((((....))))\n"
         ">c\nCCCCAAAGGGG\n((((...))))\n",
         {},
         "The records are not aligned: 'a' has 11 columns, 'b' has 12.\n"},
        {">a\nGGGGAAACCCC\n((((...))))\n>b\nCCCCAAAGGGG\n((((...)))\n",
         {"--report"},
         "The record 'b' is not aligned with its structure: the sequence has 11 columns, the "
         "structure 10.\n"},
        {">a\nGGGGAAACCCC\n)(((...))))\n",
         {"--groups"},
         "The structure of 'a' does not balance: the bracket at column 1 has no partner.\n"},
        {">a\nGGGGAAACCCC\n((((...)))(\n",
         {"--compared"},
         "The structure of 'a' does not balance: the bracket at column 1 has no partner.\n"},
        {">a\nGGGGAAACCCC\n((((...))))\n",
         {"--columns", "1-12"},
         "The column list '1-12' reaches column 12, but the alignment has 11 columns.\n"},
    };
    for (const auto& c : cases) {
        // The input itself labels the case, as the table has no names.
        SCOPED_TRACE(c.input);
        std::vector<std::string> args = {"pairsens"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const cli_result r = run_cli(args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// A and C differ by a CBC at columns 1 and 9, joined through B; D differs from all three by
// its second pair. Columns 2 to 8 leave the first pair out.
const char* const chained = ">A\nGGAAAAUCC\n(((...)))\n>B\nAGAAAAACA\n(((...)))\n"
                            ">C\nCGAAAAACG\n(((...)))\n>D\nACAAAAAGA\n(((...)))\n";

// The structure pairs columns 1-9, 2-8 and 3-7. A has G-C, G-C and A-U there, B has G-C at 2-8
// alone, C has C-G and G-C at the first two, and D has C-G at 2-8 alone; the rest is A-A, which is
// no base pair. A pair of columns is compared where both records can pair, so A and C are compared
// on 2 and A and B on 1.
TEST(PairsensCli, ComparedPairsColumnsAndChainedGroups)
{
    // With columns 2-8 the pair 1-9 drops out, and with it the CBC between A and C: their count
    // falls from 2 compared pairs to 1, and the note on their group disappears. With two compared
    // pairs required, A and C do have enough, but their CBC keeps them apart. Columns "1,9" keep
    // just the outer pair, which B and D lack, so the report holds a single row.
    const struct {
        std::vector<std::string> options;
        const char* out;
    } cases[] = {
        {{"--compared"}, "4\nA 0 1 2 1\nB 1 0 1 1\nC 2 1 0 1\nD 1 1 1 0\n"},
        {{"--columns", "2-8"}, "4\nA 0 0 0 1\nB 0 0 0 1\nC 0 0 0 1\nD 1 1 1 0\n"},
        {{"--columns", "2-8", "--compared"}, "4\nA 0 1 1 1\nB 1 0 1 1\nC 1 1 0 1\nD 1 1 1 0\n"},
        {{"--groups"},
         "A B C\n# in this group: 'A' and 'C' differ by 1 CBC (joined through pairs without one)\n"
         "D\n"},
        {{"--groups", "--columns", "2-8"}, "A B C\nD\n"},
        // A-B and B-C are compared on one pair only: with two needed, nothing joins.
        {{"--groups", "--min-compared", "2"}, "A\nB\nC\nD\n"},
        {{"--groups", "--min-compared", "1"},
         "A B C\n# in this group: 'A' and 'C' differ by 1 CBC (joined through pairs without one)\n"
         "D\n"},
        {{"--report", "--columns", "1,9"},
         "earlier\tlater\tkind\topening_column\tclosing_column\tearlier_pair\tlater_pair\t"
         "earlier_opening_position\tearlier_closing_position\tlater_opening_position\t"
         "later_closing_position\n"
         "A\tC\tCBC\t1\t9\tG-C\tC-G\t1\t9\t1\t9\n"},
    };
    for (const auto& c : cases) {
        // Reading options[0] requires every case to have at least one option. The first two are
        // enough for a label, and a case with a single option gets no trailing blank.
        SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
        std::vector<std::string> args = {"pairsens"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const cli_result r = run_cli(args, chained);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(PairsensCli, TheSpeciesTableListsWhatTheMapAndTheAlignmentDoNotShare)
{
    // The record name ends at the first blank or tab, and the rest of the line is the species,
    // which may itself hold a blank. E is missing from the alignment and D from the map, so each
    // direction of the mismatch occurs once.
    temp_file map("A Genus one\nB\tGenus one\nC Genus two\nE Genus two\n");
    const cli_result r = run_cli({"pairsens", "--species", map.path()}, chained);
    EXPECT_EQ(r.status, 0);
    // Leaving records out is a notice, not a failure: the status stays 0 and the notices go to
    // standard error, which keeps the table on standard output clean for other programs.
    EXPECT_EQ(r.err, "Not in the alignment, left out: 'E'\n"
                     "Not in the species map, left out: 'D'\n");
    // A-B same species, no CBC; A-C different, CBC; B-C different, no CBC.
    EXPECT_EQ(r.out, "# 3 records of 2 species, 3 pairs\n"
                     "pairs\tCBC\tno CBC\n"
                     "same species\t0\t1\n"
                     "different species\t1\t1\n"
                     "P(different species | CBC)\t1\t1 of 1\n"
                     "P(same species | no CBC)\t0.5\t1 of 2\n");

    // A map that cannot be opened is an input failure with status 1, unlike the empty map name,
    // which is a usage error with status 2.
    const cli_result missing = run_cli({"pairsens", "--species", "/nonexistent/map.txt"}, chained);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "The species map '/nonexistent/map.txt' cannot be opened\n");
    // Two different species for one name leave no way to choose, so the run stops instead of
    // letting the first or the last line win.
    temp_file conflicting("A X\nA Y\n");
    const cli_result twice = run_cli({"pairsens", "--species", conflicting.path()}, chained);
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(twice.err, "The species map gives 'A' two species: 'X' and 'Y'.\n");
}

// Asking for the report must not let its header line out before parsing has succeeded. The start
// of the error text is enough here, as the full wording is pinned by the tests above.
TEST(PairsensCli, TheReportOfARejectedInputIsTheFailureTextOnly)
{
    const cli_result r = run_cli({"pairsens", "--report"}, "junk\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error while parsing!\nForester parser: ", 0), 0u) << r.err;
}

TEST(PairsensCli, AFailedWriteOfTheReportIsReported)
{
    // Every write to /dev/full fails on Linux with "No space left on device". Since output is
    // buffered, such a failure may surface only when the buffer is flushed, so the program has to
    // check for it before it exits with success.
    const std::string alignment = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    const cli_result r = run_shell(
        quoted(HELIXOR_CLI) + " pairsens --report " + quoted(alignment) + " >/dev/full", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "helixor-cli: could not write to standard output: No space left on device\n");
}

// Names as alignments from Rfam carry them (accessions with ranges, hyphens, "=", digits only,
// a negative-looking word, bytes above 127, brackets): the printed matrix reads back, and
// pairgrove builds its tree, brackets in names turned into "_".
TEST(PairsensCli, EveryMatrixReadsBackIntoPairgrove)
{
    // The two columns of digits, signs and blanks in these names are what could be mistaken for
    // numbers or field borders when the matrix is read back. The escape \x96 ends before the "l",
    // which is no hexadecimal digit.
    const std::string alignment =
        ">AB012345.1/12-250\nGGGAAACCCAGCUAAAAAGCUA\n(((...)))((((....)))).\n"
        ">AF-1 = clone 3\nCCCAAAGGGAGCUAAAAAGCUA\n(((...)))((((....)))).\n"
        ">12345\nGGUAAAACCUGCUAAAAAGCAA\n(((...)))((((....)))).\n"
        ">x -1\nGGGAAAUCCAGCUAAAAAGCUA\n(((...)))((((....)))).\n"
        ">\xC3\x96lbaum (1)\nGGGAAAUCCAGCUAAAAAGCUA\n(((...)))((((....)))).\n";
    temp_file file(alignment);
    // The status of a pipe is that of its last command, here pairgrove, so the empty error text
    // and the exact tree have to vouch for pairsens.
    const cli_result r = run_shell(quoted(HELIXOR_CLI) + " pairsens " + quoted(file.path()) +
                                       " | " + quoted(HELIXOR_CLI) + " pairgrove",
                                   "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Blanks in names come back as "_", and the names holding "=" or parentheses are quoted.
    // Negative branch lengths are expected values here.
    EXPECT_EQ(r.out, "(12345:1.2625,((x_-1:-0.333333,AB012345.1/12-250:0.333333):0.125,"
                     "'AF-1_=_clone_3':2.375):0.125,'\xC3\x96lbaum_(1)':-0.2625);\n");
}

// 64,000 records without base pairs need 2 GB of counts of one byte: within the machine's memory,
// so the size guard lets them through, but beyond the address space the shell grants here, so
// the allocation itself would fail.
TEST(PairsensCli, AnAllocationFailureIsARejectionNotACrash)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    // Each record is a single unpaired base, which keeps the input small while the number of
    // record pairs grows with the square.
    std::string alignment;
    for (int i = 0; i < 64000; ++i)
        alignment += ">s\nA\n.\n";
    temp_file file(alignment);
    // The shell's limit is in units of 1024 bytes, so the process gets about 976 MB. Half of a
    // 64000 by 64000 matrix at one byte a count is about 2,048,000,000 bytes, or 1953 MB, twice as
    // much. The limit ends with this shell and does not touch the test process.
    const cli_result r = run_shell(
        "ulimit -v 1000000; " + quoted(HELIXOR_CLI) + " pairsens " + quoted(file.path()), "");
    // The matrix is refused before it is allocated, for what the address-space limit leaves.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string start = "The input holds 64000 records; their 64000 by 64000 matrix would "
                              "need 1953 MB of memory, more than the ";
    // The message goes on with the memory still available, which varies between machines and
    // builds, so the text is checked before and after that figure.
    EXPECT_EQ(r.err.substr(0, start.size()), start);
    EXPECT_NE(r.err.find(" MB that this process may still take (ulimit -v). The groups "),
              std::string::npos);
#endif
}

} // namespace
