/*
 * Checks how alignments are read from and written to FASTA and EMBL text, comparing whole strings
 * on both sides. Input text goes through a temporary file into parse_file, and the resulting
 * AlignCode is turned back into text by write_file or by its stream operator. The stream listing
 * also serves as a snapshot: tests compare it before and after a failed parse, or between two
 * formats, to see whether the content is the same.
 */
#include "aligncode_functions.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using phylokit::AlignCode;
using phylokit::FileType;

// An exception from write_file passes straight through and the partial output is lost with the
// local stream, so tests of refused output call write_file on a stream of their own.
std::string written(const AlignCode& code, FileType type)
{
    std::ostringstream out;
    phylokit::write_file(code, out, type);
    return out.str();
}

std::string listing(const AlignCode& code)
{
    std::ostringstream out;
    out << code;
    return out.str();
}

// The temporary file has to stay in scope until parse_file returns, because the parser is handed
// only its path.
AlignCode read_text(const std::string& text, FileType type)
{
    temp_file file(text);
    AlignCode code;
    phylokit::parse_file(code, file.path(), type);
    return code;
}

// Takes the alignment by reference so that the caller can inspect it after the failed parse.
// ADD_FAILURE does not end the test, so a parse that wrongly succeeds goes on to return an empty
// string, which then fails the comparison with the expected message as well.
std::string failure_of(AlignCode& code, const std::string& text, FileType type)
{
    temp_file file(text);
    try {
        phylokit::parse_file(code, file.path(), type);
    }
    catch (const std::runtime_error& e) {
        return full_message(e);
    }
    ADD_FAILURE() << "accepted";
    return "";
}

TEST(AlignmentFiles, FastaIsWrittenBackNormalised)
{
    // The two lines of s1 are joined to 4 + 6 = 10 sites, lower case is raised, U becomes T, and X
    // and j, which have no code, become A. The header is kept whole, including the text after the
    // first word.
    const AlignCode code =
        read_text(">s1 first\nacgu\nACGUXj\n>s2\nACGTACGTAC\n>s3\nUUUU--NNry\n", FileType::fasta);
    EXPECT_EQ(code.get_num_sequences(), 3u);
    EXPECT_EQ(code.get_num_sites(), 10u);
    EXPECT_EQ(written(code, FileType::fasta),
              ">s1 first\nACGTACGTAA\n>s2\nACGTACGTAC\n>s3\nTTTT--NNRY\n");
}

TEST(AlignmentFiles, ListingOfTwoSequences)
{
    const AlignCode code = read_text(">x\nACGT\n>y\nAGGA\n", FileType::fasta);
    EXPECT_EQ(listing(code), "ALIGNCODE: 2 SEQ 4 SITES\n0:x:ACGT\n1:y:AGGA\n");
}

TEST(AlignmentFiles, AnEmptyFirstRecordIsAReferenceOfGaps)
{
    // A first record without sites does not break the equal-length rule: it takes the length of
    // the others, here 10, and is filled with gaps.
    const AlignCode code = read_text(">a\n\n>b\nACGTACGTAC\n>c\nACGTACGTAA\n", FileType::fasta);
    EXPECT_EQ(written(code, FileType::fasta), ">a\n----------\n>b\nACGTACGTAC\n>c\nACGTACGTAA\n");
    // Table 0 compares the reference with sequence 1, by reference code and then sequence code.
    // The reference is all gaps (code 4) and ACGTACGTAC has C (code 1) at sites 1, 5 and 9, hence
    // 3.
    EXPECT_EQ(code.get_matrix(0)(4, 1), 3u);
}

TEST(AlignmentFiles, FailuresLeaveTheAlignmentUnchanged)
{
    AlignCode code = read_text(">x\nACGT\n>y\nAGGA\n", FileType::fasta);
    const std::string before = listing(code);
    // Ten sites against nine: the records parse, but their lengths disagree.
    EXPECT_EQ(failure_of(code, ">a\nACGTACGTAC\n>b\nACGTACGTA\n", FileType::fasta),
              "Alignment broken, sequences have different size");
    EXPECT_EQ(listing(code), before);

    // The last header has no line after it, which is a syntax error and not an empty sequence.
    // Only the first 32 characters are compared, so the test does not depend on the column number.
    EXPECT_EQ(failure_of(code, ">a\nAC\n>b\n", FileType::fasta).substr(0, 32),
              "Parsing failed at line 3 and col");
    EXPECT_EQ(listing(code), before);

    EXPECT_EQ(failure_of(code, "ID   a\nSQ\n     ac\n//\nID   b\nSQ\n     a\n//\n", FileType::embl),
              "Alignment broken, sequences have different size");
    EXPECT_EQ(listing(code), before);
}

TEST(AlignmentFiles, NoRecordsGiveTheEmptyAlignment)
{
    AlignCode code = read_text(">x\nACGT\n>y\nAGGA\n", FileType::fasta);
    // Blank text counts as no records and is accepted, unlike the broken input above. The first
    // pass has to replace the two sequences already held.
    for (const char* text : {"", " \n\n\t"}) {
        SCOPED_TRACE(text);
        temp_file file(text);
        phylokit::parse_file(code, file.path(), FileType::fasta);
        EXPECT_EQ(listing(code), "ALIGNCODE: 0 SEQ 0 SITES\n");
        EXPECT_EQ(written(code, FileType::fasta), "");
        EXPECT_EQ(written(code, FileType::embl), "");
    }
}

TEST(AlignmentFiles, ASingleSequenceIsWrittenToo)
{
    const AlignCode code = read_text(">only\nACGU\n", FileType::fasta);
    // A lone sequence has nothing to be compared with and is counted as 0 sequences, so a writer
    // that looped up to get_num_sequences() would drop it.
    EXPECT_EQ(code.get_num_sequences(), 0u);
    EXPECT_EQ(written(code, FileType::fasta), ">only\nACGT\n");
    EXPECT_EQ(
        written(code, FileType::embl),
        "ID   only; ; ; ; ; ; 4 BP.\nSQ   Sequence 4 BP; 1 A; 1 C; 1 G; 1 T; 0 other;\n"
        "     acgt                                                                      4\n//\n");
    EXPECT_EQ(listing(code), "ALIGNCODE: 0 SEQ 4 SITES\n0:only:ACGT\n");
}

TEST(AlignmentFiles, EmblLayout)
{
    struct row {
        const char* name;
        std::string sequence;
        std::string sq;
        std::string data;
    };
    // A data line has five blanks, then up to six groups of ten letters, and a running site count
    // that ends at column 80. In the first row A, C, G and T give 3 + 2 + 2 + 2 = 9, and the gap,
    // N, R and Y are the 4 others. With no sites there is no data line at all.
    const row rows[] = {
        {"13 sites with gaps and codes of their own", "ACGTACGT-NRYA",
         "SQ   Sequence 13 BP; 3 A; 2 C; 2 G; 2 T; 4 other;\n",
         "     acgtacgt-n rya                                                           13\n"},
        {"a full line", std::string(60, 'A'),
         "SQ   Sequence 60 BP; 60 A; 0 C; 0 G; 0 T; 0 other;\n",
         "     aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa        60\n"},
        {"one more than a line", std::string(61, 'C'),
         "SQ   Sequence 61 BP; 0 A; 61 C; 0 G; 0 T; 0 other;\n",
         "     cccccccccc cccccccccc cccccccccc cccccccccc cccccccccc cccccccccc        60\n"
         "     c                                                                        61\n"},
        {"no sites", "", "SQ   Sequence 0 BP; 0 A; 0 C; 0 G; 0 T; 0 other;\n", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const AlignCode code =
            read_text(">n\n" + r.sequence + "\n>m\n" + r.sequence + "\n", FileType::fasta);
        const std::string id = "; ; ; ; ; ; " + std::to_string(r.sequence.size()) + " BP.\n";
        EXPECT_EQ(written(code, FileType::embl),
                  "ID   n" + id + r.sq + r.data + "//\nID   m" + id + r.sq + r.data + "//\n");
    }
    // A count of many digits still ends at column 80.
    const AlignCode long_one = read_text(">n\n" + std::string(120000, 'G') + "\n", FileType::fasta);
    // The count is right-aligned in its field: the six digits of 120000 take up blanks that stand
    // before 60 in the shorter cases.
    const std::string text = written(long_one, FileType::embl);
    EXPECT_NE(
        text.find("gggggggggg gggggggggg gggggggggg gggggggggg gggggggggg gggggggggg    120000\n"),
        std::string::npos);
}

TEST(AlignmentFiles, EmblNamesMustFitAnIdLine)
{
    AlignCode code = read_text(">good\nAC\n>b\xc3\xa4\xd0\x64\nAC\n", FileType::fasta);
    std::ostringstream out;
    try {
        phylokit::write_file(code, out, FileType::embl);
        ADD_FAILURE() << "written";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The name of sequence 2 holds a character that an EMBL ID line cannot carry");
    }
    // The first name is acceptable, yet nothing of it was written: names are checked before any
    // output.
    EXPECT_EQ(out.str(), "");
    // FASTA has no such limit, and the bytes of the name come back unchanged.
    EXPECT_EQ(written(code, FileType::fasta), ">good\nAC\n>b\xc3\xa4\xd0\x64\nAC\n");

    // A FASTA header's first word is the entry's name, the rest its description on a DE line,
    // so that nothing of it is lost and every EMBL reader takes the name whole.
    code = read_text(">s1  a description; with more\nAC\n> tab\t\nAC\n", FileType::fasta);
    // In the second header the blank before the word and the tab after it are dropped, and since
    // no description is left there is no DE line.
    EXPECT_EQ(written(code, FileType::embl),
              "ID   s1; ; ; ; ; ; 2 BP.\n"
              "DE   a description; with more\n"
              "SQ   Sequence 2 BP; 1 A; 1 C; 0 G; 0 T; 0 other;\n"
              "     ac                                                                        2\n"
              "//\n"
              "ID   tab; ; ; ; ; ; 2 BP.\n"
              "SQ   Sequence 2 BP; 1 A; 1 C; 0 G; 0 T; 0 other;\n"
              "     ac                                                                        2\n"
              "//\n");
    // Reading the EMBL text back yields just the first word as the name; the DE line is not joined
    // to it again.
    EXPECT_EQ(written(read_text(written(code, FileType::embl), FileType::embl), FileType::fasta),
              ">s1\nAC\n>tab\nAC\n");

    // A ";" in the first word would end the name on the ID line; two names of one first word
    // would name two entries alike.
    const std::pair<const char*, const char*> refusals[] = {
        {">good\nAC\n>a;b c\nAC\n", "The name of sequence 2 holds a \";\" in its first word, "
                                    "which would end it on an EMBL ID line"},
        {">s1 one\nAC\n>s2\nAC\n>s1 one\nAC\n>s1 two\nAC\n",
         "The names of sequences 1 and 4 begin with the same word 's1', which would name both on "
         "EMBL ID lines"},
    };
    // In the second case sequence 3 repeats the whole header of sequence 1, yet the message names
    // 1 and 4: what is refused is two different headers that share a first word.
    for (const auto& [text, message] : refusals) {
        SCOPED_TRACE(text);
        code = read_text(text, FileType::fasta);
        std::ostringstream refused;
        try {
            phylokit::write_file(code, refused, FileType::embl);
            ADD_FAILURE() << "written";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_EQ(refused.str(), "");
    }
}

TEST(AlignmentFiles, RoundTripsThroughBothFormats)
{
    std::string text;
    // The lengths lie around the 60 sites of an EMBL data line: none, less than one group, one
    // short of a line, exactly a line, one over, and two lines with 5 sites left.
    for (std::size_t sites : {0, 1, 6, 59, 60, 61, 125}) {
        SCOPED_TRACE(sites);
        std::string a(sites, 'A'), b(sites, 'T'), c(sites, '-');
        // The first sequence cycles through sixteen different letters, and the second uses lower
        // case and u, so it must be normalised on the way in.
        for (std::size_t p = 0; p < sites; ++p) {
            a[p] = "ACGT-NVHMRDWSBYK"[p % 16];
            b[p] = "acgu"[p % 4];
        }
        // The second record has an empty name, which must also survive both formats.
        const AlignCode first =
            read_text(">first.one\n" + a + "\n>\n" + b + "\n>third\n" + c + "\n", FileType::fasta);
        const std::string fasta = written(first, FileType::fasta);
        const AlignCode from_fasta = read_text(fasta, FileType::fasta);
        // The first output is already normalised, so reading and writing it again must not change
        // a byte.
        EXPECT_EQ(written(from_fasta, FileType::fasta), fasta);
        const AlignCode from_embl = read_text(written(first, FileType::embl), FileType::embl);
        EXPECT_EQ(written(from_embl, FileType::fasta), fasta);
        EXPECT_EQ(listing(from_embl), listing(first));
    }
}

TEST(AlignmentFiles, EmblOfAnotherWriterIsRead)
{
    // The name ends at the first semicolon of the ID line, or at the line's end if there is none,
    // and the XX and OC lines are passed over. The SQ counts are not held against the data: the
    // first entry declares 0 T and 3 other, though its three u are read as T.
    const AlignCode code = read_text("ID   X1; SV 1; linear; RNA; STD; PLN; 12 BP.\n"
                                     "XX\n"
                                     "OC   Eukaryota; Viridiplantae.\n"
                                     "SQ   Sequence 12 BP; 3 A; 3 C; 3 G; 0 T; 3 other;\n"
                                     "     acguacguac gu        12\n"
                                     "//\n"
                                     "ID   X2\n"
                                     "SQ   Sequence 12 BP;\n"
                                     "     acguacguac ga        12\n"
                                     "//\n",
                                     FileType::embl);
    EXPECT_EQ(written(code, FileType::fasta), ">X1\nACGTACGTACGT\n>X2\nACGTACGTACGA\n");
}

// What EMBOSS and Biopython write for an alignment (tests/data/embl) reads as that alignment,
// and our data lines are the ones Biopython writes.
TEST(AlignmentFiles, EmblOfPeersIsReadAndMatchesOurs)
{
    const std::string data = std::string(HELIXOR_TEST_DATA) + "/embl/";
    AlignCode fasta;
    phylokit::parse_file(fasta, data + "peer_input.fasta", FileType::fasta);
    for (const char* peer : {"emboss_seqret.embl", "biopython.embl"}) {
        SCOPED_TRACE(peer);
        AlignCode embl;
        phylokit::parse_file(embl, data + peer, FileType::embl);
        EXPECT_EQ(listing(embl), listing(fasta));
    }
    // Keeps the lines that begin with five blanks, which are the sequence data. Header lines may
    // differ between writers, so they stay out of the comparison.
    auto data_lines = [](std::istream& in) {
        std::string lines, line;
        while (std::getline(in, line))
            if (line.compare(0, 5, "     ") == 0)
                lines += line + '\n';
        return lines;
    };
    std::ifstream biopython(data + "biopython.embl");
    std::istringstream ours(written(fasta, FileType::embl));
    EXPECT_EQ(data_lines(ours), data_lines(biopython));
}

} // namespace
