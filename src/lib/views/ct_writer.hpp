#pragma once

#include "ascii.hpp"
#include "bracket_kinds.hpp"
#include "crossing_levels.hpp"
#include "pair_iterator.hpp"
#include "range_text.hpp"
#include "text_error.hpp"

#include <charconv>
#include <cstddef>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// The structure writers of the foldConv tool: `to_mixed_fasta` writes CT records as
// bracket-dot-bracket text, `to_ct` writes bracket-dot-bracket records as CT text. Both read the
// records through their positions into the mapped input, so the record list must outlive the
// call; neither checks anything, and only `to_mixed_fasta` throws one error of its own, for
// pairs that cross too often for the bracket kinds (besides the stream and allocation).
// Texts are carried with their length, so NUL bytes in names reach the output.

// True when the two ranges hold the same characters; two empty ranges are equal.
template <class Range> bool compare_range(const Range& first, const Range& second)
{
    auto a = first.first;
    auto b = second.first;
    for (; a != first.second && b != second.second; ++a, ++b)
        if (*a != *b)
            return false;
    return a == first.second && b == second.second;
}

namespace detail {

// True when two records hold the same sequence text, however it is split into pieces.
template <class Record> bool same_sequence(const Record& first, const Record& second)
{
    using walk = piece_walk<Record, &Record::sequence_ranges>;
    walk a = walk::begin_of(first);
    const walk a_end = walk::end_of(first);
    walk b = walk::begin_of(second);
    const walk b_end = walk::end_of(second);
    for (; a != a_end && b != b_end; ++a, ++b)
        if (*a != *b)
            return false;
    return a == a_end && b == b_end;
}

// The 1-based column of the bracket that pairs with the one at `current` (whose 1-based column
// is `column`), or 0 for an unpaired column or an unmatched bracket. An opening bracket scans
// forward and a closing one backward, counting the depth of the brackets of its kind in
// between; brackets of other kinds and other characters are passed over. Each call scans from
// scratch; `partner_columns` gives the same answers for a whole walk in one pass.
template <class Walk>
unsigned long get_next_ct(Walk begin, Walk current, Walk end, unsigned long column)
{
    if (current == end)
        return 0;
    if (const int kind = brackets::opening_kind(*current); kind >= 0) {
        const char open = brackets::opening[kind];
        const char close = brackets::closing[kind];
        unsigned long depth = 0;
        for (;;) {
            ++current;
            ++column;
            if (current == end)
                return 0;
            if (*current == close) {
                if (depth == 0)
                    return column;
                --depth;
            }
            else if (*current == open)
                ++depth;
        }
    }
    if (const int kind = brackets::closing_kind(*current); kind >= 0) {
        const char open = brackets::opening[kind];
        const char close = brackets::closing[kind];
        unsigned long depth = 0;
        while (current != begin) {
            --current;
            --column;
            if (*current == open) {
                if (depth == 0)
                    return column;
                --depth;
            }
            else if (*current == close)
                ++depth;
        }
    }
    return 0;
}

// For every column of a structure walk, what `get_next_ct` answers for it, found with one
// stack per bracket kind in a single pass. A closing bracket pairs with the innermost opening
// one of its kind still open, which is the bracket both scans of `get_next_ct` stop at; a
// closing bracket with nothing of its kind open and an opening one never closed get 0.
template <class Walk> std::vector<unsigned long> partner_columns(Walk it, const Walk& end)
{
    std::vector<unsigned long> partners;
    std::vector<unsigned long> open[brackets::kinds];
    for (unsigned long column = 1; it != end; ++it, ++column) {
        partners.push_back(0);
        const char c = *it;
        if (const int opening = brackets::opening_kind(c); opening >= 0)
            open[opening].push_back(column);
        else if (const int kind = brackets::closing_kind(c); kind >= 0 && !open[kind].empty()) {
            partners.back() = open[kind].back();
            partners[open[kind].back() - 1] = column;
            open[kind].pop_back();
        }
    }
    return partners;
}

// The writers hand their text to the stream in parts of about this size, so that a record of
// millions of bases is never held whole.
constexpr std::size_t write_part = std::size_t{1} << 16;

inline void write_part_if_full(std::string& text, std::ostream& stream)
{
    if (text.size() < write_part)
        return;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
}

inline void append_padded(std::string& text, unsigned long value, std::size_t width)
{
    char digits[std::numeric_limits<unsigned long>::digits10 + 1];
    const auto length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (length < width)
        text.append(width - length, ' ');
    text.append(digits, length);
}

// Appends the characters of a piece upper-cased (ASCII letters only).
template <class Piece> void append_upper(std::string& text, const Piece& piece)
{
    for_each_char(piece, [&text](char c) {
        text += ascii::to_upper(c);
        return true;
    });
}

} // namespace detail

// Writes CT records as bracket-dot-bracket text. Consecutive records with the same name and the
// same sequence text (several foldings of one sequence) form a group: "> " and the first
// record's name, its sequence upper-cased (ASCII letters only), one bracket line per record of
// the group, then an empty line. A bracket line keeps every pair of the record's partners:
// nested pairs are written "()", and pairs that cross them "[]", "{}" and "<>" (see
// detail::crossing_bracket_line); an entry that does not point back is no pair and written ".".
// Records that share a name but not their sequence start a group of their own, so no sequence
// is lost. Throws text_error, before writing anything, when a record's pairs cross in more
// levels than there are bracket kinds; its message names the record whole, NUL bytes included.
template <class List> void to_mixed_fasta(const List& records, std::ostream& stream)
{
    std::string line;
    for (const auto& record : records)
        if (!detail::crossing_bracket_line(record.partners, line))
            throw text_error(
                "The pairs of '" + range_text(record.name) +
                "' cross in more than four levels, more than the brackets (), [], {} and <> "
                "can write");

    std::string text;
    for (auto first = records.begin(); first != records.end();) {
        text += "> ";
        text += range_text(first->name);
        text += '\n';
        for (const auto& piece : first->sequence_ranges) {
            detail::append_upper(text, piece);
            detail::write_part_if_full(text, stream);
        }
        text += '\n';
        auto record = first;
        do {
            detail::crossing_bracket_line(record->partners, line);
            for (std::size_t from = 0; from < line.size(); from += detail::write_part) {
                text.append(line, from, detail::write_part);
                detail::write_part_if_full(text, stream);
            }
            text += '\n';
            ++record;
        } while (record != records.end() && compare_range(record->name, first->name) &&
                 detail::same_sequence(*record, *first));
        text += '\n';
        first = record;
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Writes bracket-dot-bracket records as CT text, one entry per record, through the CT writer's
// view stack (`ct_writer_view`). The header carries the record's `sequence_length` L and its
// name, with "ENERGY = 0 " put in front unless the name starts with "ENERGY". Then one line per
// column while both the sequence and the structure walk last: number, base (ASCII upper-cased),
// previous, next (modulo L + 1), partner column and number, padded to the width of L. Partners
// come from one pass over the structure, so a record costs time linear in its length; a record
// that carries `partners` (a Stockholm record) is written with those.
template <class View> void to_ct(const View& view, std::ostream& stream)
{
    std::string text;
    auto name = view.name_begin();
    for (auto record = view.begin(); record != view.end(); ++record, ++name) {
        const unsigned long length = record->get_sequence_length();
        const std::size_t width = std::to_string(length).size();
        const std::string title = range_text(*name);

        text += "  ";
        text += std::to_string(length);
        text += title.compare(0, 6, "ENERGY") == 0 ? "  " : "  ENERGY = 0 ";
        text += title;
        text += '\n';

        // Records whose reader paired their structure (Stockholm) carry the pairs already.
        std::vector<unsigned long> paired_brackets;
        if (record->partners.empty())
            paired_brackets =
                detail::partner_columns(view.brace_begin(record), view.brace_end(record));
        const std::vector<unsigned long>& partners =
            record->partners.empty() ? paired_brackets : record->partners;
        // One column per partner, as far as the sequence lasts: the partners of brackets are as
        // many as the columns of the structure.
        auto base = view.sequence_begin(record);
        const auto base_end = view.sequence_end(record);
        for (unsigned long k = 0; base != base_end && k < partners.size(); ++base, ++k) {
            text += "  ";
            detail::append_padded(text, k + 1, width);
            text += ' ';
            text += ascii::to_upper(*base);
            text += "     ";
            detail::append_padded(text, k, width);
            text += "  ";
            detail::append_padded(text, (k + 2) % (length + 1), width);
            text += "  ";
            detail::append_padded(text, partners[k], width);
            text += "  ";
            detail::append_padded(text, k + 1, width);
            text += '\n';
            detail::write_part_if_full(text, stream);
        }
    }
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}
