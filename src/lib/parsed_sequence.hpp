#pragma once

#include "text_position.hpp"

#include <list>
#include <utility>
#include <vector>

// One record read from an input file. Every text field is a range of positions into the mapped
// input, never a copy: the records keep the mapping alive. Which fields a reader fills depends on
// its format; concatenating the pieces of `sequence_ranges` (or `fold_ranges`) in order gives the
// record's sequence (or structure).
template <class Pos> struct sequence {
    using position_type = Pos;
    using range_type = std::pair<Pos, Pos>;

    range_type name;
    std::vector<range_type> classification;
    std::vector<range_type> sequence_ranges;
    std::vector<range_type> fold_ranges;
    std::vector<unsigned long> partners;
    unsigned long sequence_length = 0;

    // Empties everything but the name.
    void clear()
    {
        classification.clear();
        sequence_ranges.clear();
        fold_ranges.clear();
        partners.clear();
        sequence_length = 0;
    }

    unsigned long get_sequence_length() const { return sequence_length; }
};

using parsed_sequence = sequence<text_position>;
// A list, so that appending never moves a record that views or positions refer to.
using sequence_list = std::list<parsed_sequence>;

inline std::string text_of(const parsed_sequence::range_type& range)
{
    return text_of(range.first, range.second);
}
