#include "fasta_parser.hpp"
#include "nucleotide_check.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

std::optional<phylokit::foreign_letter> first_foreign(const std::string& fasta)
{
    temp_file file(fasta);
    sequence_list records;
    parse_fasta(file.path(), records);
    return phylokit::find_foreign_letter(records);
}

TEST(NucleotideCheck, EveryNucleotideAmbiguityAndGapCodePasses)
{
    EXPECT_FALSE(first_foreign(">a\nACGTURYSWKMBDHVN-\n>b\nacgturyswkmbdhvn-\n"));
    // FASTA's reader refuses it, but other formats write "." for a gap.
    EXPECT_TRUE(phylokit::is_nucleotide_code('.'));
    for (char c : std::string("EFIJLOPQXZ*?0 "))
        EXPECT_FALSE(phylokit::is_nucleotide_code(c)) << c;
}

TEST(NucleotideCheck, AProteinIsRefusedAtItsFirstForeignLetter)
{
    // M, K and V are ambiguity codes; L is none.
    const std::string protein = ">p1\nMKVLAAGIVG\n>p2\nMKVLAAGIVA\n>p3\nMKVLSAGIVA\n";
    temp_file file(protein);
    sequence_list records;
    parse_fasta(file.path(), records);
    try {
        phylokit::require_nucleotides(records);
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "'p1' holds 'L' at site 4, which is no nucleotide code.");
    }
}

TEST(NucleotideCheck, SitesCountAlongTheWholeSequenceAcrossLines)
{
    const auto found = first_foreign(">a\nACGT\n>b\nACG\nTAC\nGTE\n");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->sequence, "b");
    EXPECT_EQ(found->site, 9u);
    EXPECT_EQ(found->letter, 'E');
}

TEST(NucleotideCheck, ALetterThatCannotBePrintedIsShownAsItsByte)
{
    phylokit::foreign_letter found{"x y", 12, '\xC3'};
    EXPECT_EQ(phylokit::foreign_letter_message(found),
              "'x y' holds '\\xC3' at site 12, which is no nucleotide code.");
}

} // namespace
