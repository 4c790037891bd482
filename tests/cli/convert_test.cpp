/*
 * Runs the convert command between FASTA and EMBL and checks the exact text it writes, the
 * normalising of letters and line breaks, and the messages for input it refuses. Shared constants
 * hold one alignment in three forms: as typed, as normalised FASTA and as EMBL. Bad input ends
 * with status 1 and bad options with status 2, in both cases with nothing on standard output where
 * that is checked.
 */
#include "cli_runner.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The first sequence mixes cases, uses U, holds a gap and ambiguity codes, and is split over two
// lines of 13 and 2 letters, so it touches each rule of the normalising.
const std::string fasta_text = ">seq_one\nacgu-ACGUNayr\nAC\n>seq_two\nACGTTACGTAAAACG\n";
// Letters are in upper case, U has become T and the sequence stands on one line. The gap and the
// codes N, Y and R stay.
const std::string fasta_normalised = ">seq_one\nACGT-ACGTNAYRAC\n>seq_two\nACGTTACGTAAAACG\n";
// The gap counts towards both the length and "other": 4 A, 3 C, 2 G, 2 T and the four signs -, N,
// Y and R make 15. Letters are in lower case, in groups of ten, with the last position at the
// right.
const std::string embl_text =
    "ID   seq_one; ; ; ; ; ; 15 BP.\n"
    "SQ   Sequence 15 BP; 4 A; 3 C; 2 G; 2 T; 4 other;\n"
    "     acgt-acgtn ayrac                                                         15\n"
    "//\n"
    "ID   seq_two; ; ; ; ; ; 15 BP.\n"
    "SQ   Sequence 15 BP; 6 A; 3 C; 3 G; 3 T; 0 other;\n"
    "     acgttacgta aaacg                                                         15\n"
    "//\n";

TEST(ConvertCli, FastaToEmblAndBack)
{
    temp_file fasta(fasta_text);
    const cli_result to_embl = run_cli({"convert", "--to", "embl", fasta.path()});
    EXPECT_EQ(to_embl.status, 0);
    EXPECT_EQ(to_embl.err, "");
    EXPECT_EQ(to_embl.out, embl_text);

    // There is no --from, so EMBL must be recognised from the text. The way back gives the
    // normalised FASTA and not the typed one, since case, U and line breaks were lost on the way
    // out.
    const cli_result back = run_cli({"convert", "--to=fasta", "-"}, to_embl.out);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, fasta_normalised);
}

TEST(ConvertCli, TheSameFormatNormalises)
{
    const cli_result r = run_cli({"convert", "--from", "fasta", "--to", "fasta"}, fasta_text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, fasta_normalised);
}

TEST(ConvertCli, RejectedInputPrintsTheReadersMessageOnly)
{
    // The position counts from 1, the records are those reported as found before the error, and
    // the excerpt is the text just before the place of the error.
    struct row {
        const char* name;
        std::vector<std::string> options;
        std::string text;
        int line;
        int column;
        int records;
        std::string excerpt;
    };
    const row rows[] = {
        {"FASTA with a position number", {"--to", "embl"}, ">a\nACGU 4\n", 2, 6, 1, ">a\nACGU "},
        {"FASTA read as EMBL", {"--from", "embl", "--to", "fasta"}, ">a\nAC\n", 1, 1, 0, ""},
        {"EMBL without //", {"--to", "fasta"}, "ID   a\nSQ\n     ac\n", 1, 1, 0, ""},
        {"Stockholm with an unpaired bracket",
         {"--to", "fasta"},
         "# STOCKHOLM 1.0\na AC\n#=GC SS_cons (.\n//\n",
         3,
         14,
         0,
         "0\na AC\n#=GC SS_cons "},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_file file(r.text);
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        args.push_back(file.path());
        const cli_result got = run_cli(args);
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "Parsing failed at line " + std::to_string(r.line) + " and column " +
                               std::to_string(r.column) + " in file " + file.path() + "\n" +
                               std::to_string(r.records) +
                               " Sequences were found.\nError happened near:\n[...]" + r.excerpt +
                               "\n");
    }
}

TEST(ConvertCli, AnAlignmentThatIsNoNucleotidesIsRejected)
{
    // M, K and V are also ambiguity codes for nucleotides, so the first letter that gives the
    // protein away is L at site 4.
    const cli_result got = run_cli({"convert", "--to", "embl"}, ">n\nACGT\n>p\nMKVLAQ\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "'p' holds 'L' at site 4, which is no nucleotide code.\n");
}

TEST(ConvertCli, SequencesOfDifferentLengthsAreRejected)
{
    const cli_result got = run_cli({"convert", "--to", "embl"}, ">a\nACGT\n>b\nACG\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "Alignment broken, sequences have different size\n");
}

TEST(ConvertCli, NamesThatEmblCannotCarryAreRejected)
{
    // The name is a letter outside ASCII, written as its two UTF-8 bytes. The message gives the
    // sequence's number, counted from 1, and not the name.
    const cli_result got = run_cli({"convert", "--to", "embl"}, ">\xc3\xa4\nACGT\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err,
              "The name of sequence 1 holds a character that an EMBL ID line cannot carry\n");
    // The semicolon separates the fields of an ID line, so a name that holds one in its first word
    // would be cut short when read back.
    const cli_result semicolon =
        run_cli({"convert", "--to", "embl"}, ">a\nACGT\n>seq;two three\nACGT\n");
    EXPECT_EQ(semicolon.status, 1);
    EXPECT_EQ(semicolon.out, "");
    EXPECT_EQ(semicolon.err, "The name of sequence 2 holds a \";\" in its first word, which would "
                             "end it on an EMBL ID line\n");
}

// Messages about standard input say so, not the name of the file it was copied to.
TEST(ConvertCli, RejectedStandardInputIsNamedSo)
{
    const cli_result got = run_cli({"convert", "--to", "fasta"}, ">a\nAC*\n");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "Parsing failed at line 2 and column 3 in file standard input\n"
                       "1 Sequences were found.\nError happened near:\n[...]>a\nAC\n");
}

TEST(ConvertCli, BlankInputIsAnEmptyAlignment)
{
    // Two blank texts are run with and without --from embl, so emptiness must be accepted both
    // when the format is guessed and when it is given.
    for (const std::string& text : {std::string(), std::string(" \n\t\n")})
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"convert", "--to", "embl"},
              std::vector<std::string>{"convert", "--from", "embl", "--to", "fasta"}}) {
            // The number of arguments, 3 or 5, tells the two command lines apart in a failure's
            // trace.
            SCOPED_TRACE(args.size());
            const cli_result got = run_cli(args, text);
            EXPECT_EQ(got.status, 0);
            EXPECT_EQ(got.out, "");
            EXPECT_EQ(got.err, "");
        }
}

TEST(ConvertCli, ASingleSequenceIsKept)
{
    // One sequence is enough to convert, and its U is counted as T.
    const cli_result got = run_cli({"convert", "--to", "embl"}, ">only\nACGU\n");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out,
              "ID   only; ; ; ; ; ; 4 BP.\n"
              "SQ   Sequence 4 BP; 1 A; 1 C; 1 G; 1 T; 0 other;\n"
              "     acgt                                                                      4\n"
              "//\n");
}

TEST(ConvertCli, UsageErrors)
{
    struct row {
        std::vector<std::string> args;
        std::string what;
    };
    // Format names are case-sensitive, as the row with FASTA shows, and stockholm can be read but
    // not written, so the lists in the messages for --from and --to differ.
    const row rows[] = {
        {{"convert"}, "convert: missing --to fasta|embl"},
        {{"convert", "-"}, "convert: missing --to fasta|embl"},
        {{"convert", "--to"}, "convert: option '--to' needs a value"},
        {{"convert", "--to", "genbank"},
         "convert: unknown format 'genbank' for --to (use fasta or embl)"},
        {{"convert", "--to", "fasta", "--from=FASTA"},
         "convert: unknown format 'FASTA' for --from (use fasta or embl or stockholm)"},
        {{"convert", "--to", "stockholm"},
         "convert: unknown format 'stockholm' for --to (use fasta or embl)"},
        {{"convert", "--to", "fasta", "--to", "embl"}, "convert: option '--to' given twice"},
        {{"convert", "--to", "fasta", "--keep-partial"},
         "convert: unknown option '--keep-partial'"},
        {{"convert", "--to", "fasta", "a", "b"}, "convert: more than one FILE"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The input is a valid alignment, so the refusal can come from the arguments alone.
        const cli_result got = run_cli(r.args, ">a\nAC\n");
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "helixor-cli: " + r.what + "\nTry 'helixor-cli --help'.\n");
    }
}

TEST(ConvertCli, Help)
{
    const cli_result got = run_cli({"convert", "--help"});
    EXPECT_EQ(got.status, 0);
    // The first 80 characters are the whole usage line, counting its newline. A longer or shorter
    // line needs another number here.
    EXPECT_EQ(got.out.substr(0, 80),
              "Usage: helixor-cli convert --to fasta|embl [--from fasta|embl|stockholm] [FILE]\n");
    const cli_result general = run_cli({"--help"});
    EXPECT_NE(general.out.find("  convert   --to fasta|embl [--from fasta|embl|stockholm] [FILE]"),
              std::string::npos);
}

} // namespace
