/*
 * Alignment text goes into a temporary file, a conversion run reads that file by path, and the
 * returned text is compared whole. The source format is optional: left empty, the run works it out
 * from the text, and given, it forces that reader even on text of the other format. Rejected input
 * has to surface as a run_failure whose title and message are both checked.
 */
#include "convert_run.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using phylokit::FileType;

std::string converted(const std::string& path, std::optional<FileType> from, FileType to)
{
    return run_text(run_convert, path, convert_options{from, to});
}

using phylokit::FileType;

TEST(ConvertRun, DetectsTheFormatByTheFirstNonBlankCharacter)
{
    struct row {
        const char* name;
        std::string text;
        std::optional<FileType> format;
    };
    // Space, tab, line breaks, vertical tab and form feed all count as blanks. In "  x>" the first
    // other character is x, so the later > does not make it FASTA.
    const row rows[] = {
        {"header", ">a\nAC\n", FileType::fasta},
        {"header after blanks", " \t\r\n\v\f>a\nAC\n", FileType::fasta},
        {"line code", "ID   a\n", FileType::embl},
        {"anything else", "  x>", FileType::embl},
        {"blanks only", " \n\t\r\v\f", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(detect_alignment_format(r.text), r.format);
    }
}

TEST(ConvertRun, WritesTheOtherFormat)
{
    // Lower case and U are normalised on the way: acgu comes out as ACGT, even from FASTA to
    // FASTA.
    temp_file fasta(">a\nacgu\n>b\nACGA\n");
    EXPECT_EQ(converted(fasta.path(), std::nullopt, FileType::embl),
              "ID a\nSQ Sequence 4 BP;\n    ACGT\n//\nID b\nSQ Sequence 4 BP;\n    ACGA\n//\n");
    EXPECT_EQ(converted(fasta.path(), FileType::fasta, FileType::fasta), ">a\nACGT\n>b\nACGA\n");
    temp_file embl("ID   a\nSQ\n     acgu\n//\n");
    EXPECT_EQ(converted(embl.path(), std::nullopt, FileType::fasta), ">a\nACGT\n");
}

TEST(ConvertRun, ABlankTextIsAnEmptyAlignment)
{
    for (const char* text : {"", "\n \n"}) {
        temp_file file(text);
        // The list needs elements of one type, hence a typed empty optional instead of a bare
        // nullopt.
        for (std::optional<FileType> from :
             {std::optional<FileType>(), std::optional(FileType::embl),
              std::optional(FileType::fasta)}) {
            EXPECT_EQ(converted(file.path(), from, FileType::fasta), "");
            EXPECT_EQ(converted(file.path(), from, FileType::embl), "");
        }
    }
}

TEST(ConvertRun, FailuresAreRunFailures)
{
    temp_file unequal(">a\nAC\n>b\nACG\n");
    temp_file fasta(">a\nAC\n");
    struct row {
        const char* name;
        std::string path;
        std::optional<FileType> from;
        std::string message;
    };
    const row rows[] = {
        {"a missing file", "/nonexistent/helixor/alignment", std::nullopt,
         "Unable to open file /nonexistent/helixor/alignment"},
        {"sequences of different lengths", unequal.path(), std::nullopt,
         "Alignment broken, sequences have different size"},
        {"FASTA read as EMBL", fasta.path(), FileType::embl,
         "Parsing failed at line 1 and column 1 in file " + fasta.path() +
             "\n0 Sequences were found.\nError happened near:\n[...]\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            converted(r.path, r.from, FileType::fasta);
            // Reached only when nothing was thrown; an exception of another type escapes the
            // handler and fails the test too.
            ADD_FAILURE() << "converted";
        }
        catch (const run_failure& failure) {
            EXPECT_EQ(failure.title(), "Failure");
            EXPECT_EQ(failure.message(), r.message);
        }
    }
}

} // namespace
