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
    const row rows[] = {
        {"header", ">a\nAC\n", FileType::fasta},
        {"header after blanks", " \t\r\n\v\f>a\nAC\n", FileType::fasta},
        {"line code", "ID   a\n", FileType::embl},
        {"Stockholm header after a blank line", "\n# STOCKHOLM 1.0\n//\n", FileType::stockholm},
        {"another comment", "# STOCK\n", FileType::embl},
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
    temp_file fasta(">a\nacgu\n>b\nACGA\n");
    EXPECT_EQ(converted(fasta.path(), std::nullopt, FileType::embl),
              "ID   a; ; ; ; ; ; 4 BP.\nSQ   Sequence 4 BP; 1 A; 1 C; 1 G; 1 T; 0 other;\n"
              "     acgt                                                                      4\n"
              "//\n"
              "ID   b; ; ; ; ; ; 4 BP.\nSQ   Sequence 4 BP; 2 A; 1 C; 1 G; 0 T; 0 other;\n"
              "     acga                                                                      4\n"
              "//\n");
    EXPECT_EQ(converted(fasta.path(), FileType::fasta, FileType::fasta), ">a\nACGT\n>b\nACGA\n");
    temp_file embl("ID   a\nSQ\n     acgu\n//\n");
    EXPECT_EQ(converted(embl.path(), std::nullopt, FileType::fasta), ">a\nACGT\n");
    // Stockholm's structures are left behind, its "." gaps written as "-".
    temp_file stockholm("# STOCKHOLM 1.0\na AC.U\nb ACGA\n#=GC SS_cons (..)\n//\n");
    for (std::optional<FileType> from :
         {std::optional<FileType>(), std::optional(FileType::stockholm)})
        EXPECT_EQ(converted(stockholm.path(), from, FileType::fasta), ">a\nAC-T\n>b\nACGA\n");
}

TEST(ConvertRun, ABlankTextIsAnEmptyAlignment)
{
    for (const char* text : {"", "\n \n"}) {
        temp_file file(text);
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
            ADD_FAILURE() << "converted";
        }
        catch (const run_failure& failure) {
            EXPECT_EQ(failure.title(), "Failure");
            EXPECT_EQ(failure.message(), r.message);
        }
    }
}

} // namespace
