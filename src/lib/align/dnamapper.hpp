#pragma once

#include <array>
#include <cstddef>

namespace phylokit {

// Translates between characters and the 16 nucleotide codes of an alignment:
//   0 A   1 C   2 G   3 T (and U)   4 - (and .)   5 N (and O)   6 V   7 H
//   8 M   9 R  10 D  11 W  12 S  13 B  14 Y  15 K
// Letters are read in either case. Every other character, bytes above 127 included, reads as
// code 0 (A), and a value that already is a code (0 to 15) reads as itself.
class DNAMapper {
  public:
    static constexpr unsigned char gap_code = 4;

    constexpr DNAMapper() : to_code_{}, to_char_{}
    {
        for (unsigned char code = 0; code < 16; ++code) {
            to_code_[code] = code;
            to_char_[code] = written[code];
            for (const char* c = read_as[code]; *c; ++c) {
                to_code_[static_cast<unsigned char>(*c)] = code;
                to_char_[static_cast<unsigned char>(*c)] = *c;
            }
        }
    }

    // The code of a character (or of a code).
    constexpr unsigned char to_code(char c) const
    {
        const auto i = static_cast<unsigned char>(c);
        return i < table_size ? to_code_[i] : 0;
    }

    // The character a code is written as (upper case, "T" for code 3, "-" for the gap); an
    // accepted character gives itself back ("a" gives "a"); anything else gives '\0'.
    constexpr char to_char(unsigned char code) const
    {
        return code < table_size ? to_char_[code] : '\0';
    }

  private:
    static constexpr std::size_t table_size = 128;
    static constexpr const char* written = "ACGT-NVHMRDWSBYK";
    // The characters read as each code, in code order.
    static constexpr const char* read_as[16] = {"Aa", "Cc", "Gg", "TtUu", "-.", "NnOo", "Vv", "Hh",
                                                "Mm", "Rr", "Dd", "Ww",   "Ss", "Bb",   "Yy", "Kk"};

    std::array<unsigned char, table_size> to_code_;
    std::array<char, table_size> to_char_;
};

// A mapper of its own, built on first use; its tables are those of AlignCode::mapper.
const DNAMapper& get_mapper_instance();

} // namespace phylokit
