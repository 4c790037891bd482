#pragma once

#include "parsed_sequence.hpp"

// An aligned sequence as the sequence alone, as a CT table holds it: the record without its
// gap columns ("-" and "."). Its sequence pieces and, where it has a structure, its structure
// pieces are those of `aligned`, split where a gap column is left out, so it refers into the
// same text. Its partners are renumbered to the columns that remain; a pair with a gap at
// either end is dropped, both ends then unpaired. A record without a structure gets every
// remaining column unpaired. The name is kept, the length is the number of remaining columns.
parsed_sequence ungapped(const parsed_sequence& aligned);
