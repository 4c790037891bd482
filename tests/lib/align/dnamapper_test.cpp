#include "aligncode.hpp"
#include "dnamapper.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using phylokit::DNAMapper;

TEST(DnaMapper, CodesOfEveryAcceptedCharacter)
{
    const DNAMapper& m = phylokit::get_mapper_instance();
    const char* const read_as[16] = {"Aa", "Cc", "Gg", "TtUu", "-.", "NnOo", "Vv", "Hh",
                                     "Mm", "Rr", "Dd", "Ww",   "Ss", "Bb",   "Yy", "Kk"};
    const std::string written = "ACGT-NVHMRDWSBYK";
    for (unsigned char code = 0; code < 16; ++code) {
        SCOPED_TRACE(written[code]);
        EXPECT_EQ(m.to_code(static_cast<char>(code)), code);
        EXPECT_EQ(m.to_char(code), written[code]);
        for (const char* c = read_as[code]; *c; ++c) {
            EXPECT_EQ(m.to_code(*c), code);
            EXPECT_EQ(m.to_char(static_cast<unsigned char>(*c)), *c);
        }
    }
    EXPECT_EQ(DNAMapper::gap_code, m.to_code('-'));
    EXPECT_EQ(DNAMapper::gap_code, m.to_code('.'));
}

TEST(DnaMapper, EveryOtherCharacterReadsAsA)
{
    // Values 0 to 15 are codes; from 16 on every character without a code of its own is A.
    const DNAMapper& m = phylokit::get_mapper_instance();
    for (char c : std::string(",X*1 EFIJLPQZefijlpqz\x7f")) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(m.to_code(c), 0);
        EXPECT_EQ(m.to_char(static_cast<unsigned char>(c)), '\0');
    }
    for (int byte = 128; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(m.to_code(static_cast<char>(byte)), 0);
        EXPECT_EQ(m.to_char(static_cast<unsigned char>(byte)), '\0');
    }
}

TEST(DnaMapper, BothInstancesHaveTheSameTables)
{
    const DNAMapper& lazy = phylokit::get_mapper_instance();
    EXPECT_EQ(&lazy, &phylokit::get_mapper_instance());
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(phylokit::AlignCode::mapper.to_code(static_cast<char>(c)),
                  lazy.to_code(static_cast<char>(c)));
        EXPECT_EQ(phylokit::AlignCode::mapper.to_char(static_cast<unsigned char>(c)),
                  lazy.to_char(static_cast<unsigned char>(c)));
    }
}

} // namespace
