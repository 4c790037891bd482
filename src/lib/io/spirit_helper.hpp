#pragma once

#include "ascii.hpp"
#include "bracket_kinds.hpp"
#include "text_stepping.hpp"

#include <array>
#include <boost/spirit/include/classic_primitives.hpp>

// The character classes that the formats share, written once, and parsers that accept one
// character of a class. Only ASCII counts, whatever the locale: a byte above 127 belongs to no
// class.
namespace char_class {

constexpr bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

constexpr bool is_whitespace(char c)
{
    return is_blank(c) || text_stepping::is_line_break(c);
}

// A character of the sequence data of FASTA and EMBL: any letter, or the gap.
constexpr bool is_letter_or_gap(char c)
{
    return ascii::is_letter(c) || c == '-';
}

// The characters of a structure line: unpaired, opening, closing and gap.
constexpr bool is_structure(char c)
{
    return c == '.' || c == '(' || c == ')' || c == '-';
}

// The characters of a bracket-dot-bracket structure line: those of a structure, and the other
// bracket kinds, which write pairs that cross.
constexpr bool is_bracket_structure(char c)
{
    return c == '.' || c == '-' || brackets::opening_kind(c) >= 0 || brackets::closing_kind(c) >= 0;
}

// The first character of a bracket-dot-bracket structure line: any of the above but ">", which
// starts a name line.
constexpr bool is_bracket_structure_start(char c)
{
    return c != '>' && is_bracket_structure(c);
}

} // namespace char_class

namespace detail {

// The letters of a sequence line, in either case, and the gap; "R" is not among them.
constexpr std::array<bool, 256> nucleotide_table()
{
    std::array<bool, 256> table{};
    for (const char* c = "ABCDGHKMNOUSTVWY"; *c; ++c) {
        table[static_cast<unsigned char>(*c)] = true;
        table[static_cast<unsigned char>(*c - 'A' + 'a')] = true;
    }
    table[static_cast<unsigned char>('-')] = true;
    return table;
}

inline constexpr std::array<bool, 256> nucleotides = nucleotide_table();

} // namespace detail

namespace char_class {

constexpr bool is_nucleotide(char c)
{
    return detail::nucleotides[static_cast<unsigned char>(c)];
}

} // namespace char_class

// Accepts one character for which Test is true. "Any character but one of a class" is written
// `~class_p`: a negated character parser that, when it fails, leaves the scanner where it was,
// whereas the difference `anychar_p - class_p` would stop past the rejected character.
template <bool (*Test)(char)>
struct char_class_parser : public boost::spirit::classic::char_parser<char_class_parser<Test>> {
    using self_t = char_class_parser;
    bool test(char c) const { return Test(c); }
};

// Accepts one line break. The iterators step over "\r\n" and "\n\r" as one character, so a
// two-character break is consumed whole. Fails at the end of the text.
struct lf_parser : public boost::spirit::classic::char_parser<lf_parser> {
    using self_t = lf_parser;
    bool test(char c) const { return text_stepping::is_line_break(c); }
};

const lf_parser lf_p = lf_parser();
const char_class_parser<char_class::is_blank> blank_p{};
const char_class_parser<char_class::is_whitespace> whitespace_p{};
const char_class_parser<char_class::is_structure> structure_p{};
const char_class_parser<char_class::is_bracket_structure> bracket_structure_p{};
const char_class_parser<char_class::is_bracket_structure_start> bracket_structure_start_p{};
const char_class_parser<char_class::is_nucleotide> nucleotide_p{};
const char_class_parser<ascii::is_letter> letter_p{};
const char_class_parser<char_class::is_letter_or_gap> letter_or_gap_p{};
const char_class_parser<ascii::is_digit> digit_p{};
