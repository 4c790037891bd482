#pragma once

#include "range_text.hpp"
#include "text_error.hpp"

#include <string>

namespace phylokit {

// Refuses an alignment on which CBCs cannot be counted, as text_error naming the first record
// in list order that fails, checked in this order:
// - a record without structure: "The record 'a' has no structure.";
// - a record whose sequence and structure differ in length: "The record 'a' is not aligned with
//   its structure: the sequence has 11 columns, the structure 12.";
// - a record of another length than the first record: "The records are not aligned: 'a' has 11
//   columns, 'b' has 12.";
// - a structure whose brackets do not balance, each kind of "()", "[]", "{}", "<>" on its own:
//   "The structure of 'a' does not balance: the bracket at column 1 has no partner.", naming the
//   first bracket, counted from 1, that no other bracket of its kind matches.
// Names are quoted as the records hold them. Counted column by column, such records give zeros
// that look like results: the pairs of a record folded on its own land in other records'
// columns, and the first bracket without partner ends a record's pairs. Returns the number of
// columns of the alignment.
//
// `view` is a pairwise_view (or any view whose records hold `name`, `sequence_ranges` and
// `fold_ranges`).
template <class View> unsigned long long check_alignment(const View& view);

namespace detail {

template <class Pieces> unsigned long long characters_of(const Pieces& pieces)
{
    unsigned long long count = 0;
    for (const auto& piece : pieces)
        for_each_char(piece, [&count](char) {
            ++count;
            return true;
        });
    return count;
}

// The column, counted from 0, of the first bracket of `pieces` that no other bracket of its kind
// matches; `none` when they balance. Each of "()", "[]", "{}" and "<>" pairs with its own kind
// only, so that crossing pairs of two kinds balance. A surplus closing bracket is the first
// unmatched bracket when it comes (every opening bracket of its kind before it has its partner);
// an unclosed bracket at the end is, of all kinds left open, the earliest bottom of a stack: the
// one opened when its kind's stack was last empty.
template <class Pieces>
unsigned long long first_unmatched_bracket(const Pieces& pieces, unsigned long long none)
{
    static constexpr char opening[] = "([{<";
    static constexpr char closing[] = ")]}>";
    struct kind_stack {
        unsigned long long depth = 0;
        unsigned long long bottom = 0;
    };
    kind_stack stacks[4];
    unsigned long long column = 0;
    unsigned long long surplus = none;
    for (const auto& piece : pieces) {
        const bool whole = for_each_char(piece, [&](char c) {
            for (int kind = 0; kind < 4; ++kind) {
                kind_stack& stack = stacks[kind];
                if (c == opening[kind]) {
                    if (stack.depth++ == 0)
                        stack.bottom = column;
                    break;
                }
                if (c == closing[kind]) {
                    if (stack.depth == 0) {
                        surplus = column;
                        return false;
                    }
                    --stack.depth;
                    break;
                }
            }
            ++column;
            return true;
        });
        if (!whole)
            return surplus;
    }
    unsigned long long first_open = none;
    for (const kind_stack& stack : stacks)
        if (stack.depth != 0 && stack.bottom < first_open)
            first_open = stack.bottom;
    return first_open;
}

inline std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

} // namespace detail

template <class View> unsigned long long check_alignment(const View& view)
{
    unsigned long long width = 0;
    std::string first_name;
    bool first = true;
    for (auto record = view.begin(); record != view.end(); ++record) {
        const std::string name = range_text(record->name);
        if (record->fold_ranges.empty())
            throw text_error("The record " + detail::quoted(name) + " has no structure.");
        const unsigned long long sequence = detail::characters_of(record->sequence_ranges);
        const unsigned long long structure = detail::characters_of(record->fold_ranges);
        if (sequence != structure)
            throw text_error("The record " + detail::quoted(name) +
                             " is not aligned with its structure: the sequence has " +
                             std::to_string(sequence) + " columns, the structure " +
                             std::to_string(structure) + ".");
        if (first) {
            width = sequence;
            first_name = name;
            first = false;
        }
        else if (sequence != width)
            throw text_error("The records are not aligned: " + detail::quoted(first_name) +
                             " has " + std::to_string(width) + " columns, " + detail::quoted(name) +
                             " has " + std::to_string(sequence) + ".");
        const unsigned long long none = structure;
        const unsigned long long unmatched =
            detail::first_unmatched_bracket(record->fold_ranges, none);
        if (unmatched != none)
            throw text_error("The structure of " + detail::quoted(name) +
                             " does not balance: the bracket at column " +
                             std::to_string(unmatched + 1) + " has no partner.");
    }
    return width;
}

} // namespace phylokit
