#pragma once

#include "text_piece_list.hpp"
#include "text_position.hpp"

#include <boost/container/small_vector.hpp>
#include <list>
#include <utility>
#include <vector>

// How a record over positions of type Pos stores its pieces: a list of ranges of Pos. Most
// records have a single sequence piece and a single structure piece; keeping one piece inside
// the list saves an allocation per list, which is a third of a record's memory.
template <class Pos> struct piece_list_of {
    using type = boost::container::small_vector<std::pair<Pos, Pos>, 1>;
};

// Records read from files keep their pieces as addresses beside one reference to the mapped
// text: CT records have a piece per base. Their pieces read as ranges of borrowed positions.
template <> struct piece_list_of<text_position> {
    using type = text_piece_list;
};

// One record read from an input file. Every text field is a range of positions into the mapped
// input, never a copy: the records keep the mapping alive. Which fields a reader fills depends on
// its format; concatenating the pieces of `sequence_ranges` (or `fold_ranges`) in order gives the
// record's sequence (or structure).
template <class Pos> struct sequence {
    using position_type = Pos;
    using range_type = std::pair<Pos, Pos>;
    // A piece reads as a pair of positions that step like Pos (see piece_list_of).
    using piece_list = typename piece_list_of<Pos>::type;

    range_type name;
    std::vector<range_type> classification;
    piece_list sequence_ranges;
    piece_list fold_ranges;
    // CT records only: per base, in base order, the 1-based number of the base it pairs with,
    // or 0 when it is unpaired.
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
