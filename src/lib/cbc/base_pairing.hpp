#pragma once

#include "ascii.hpp"

// How the CBC classifiers read the bases of a pair: letters in either case (ASCII only, whatever
// the locale), T as U, and the six canonical pairs: the Watson-Crick pairs A-U, U-A, G-C, C-G and
// the wobble pairs G-U, U-G.
namespace base_pairing {

// The base upper-cased, with T turned into U; any other byte is left as it is.
constexpr char normalised(char base)
{
    const char upper = ascii::to_upper(base);
    return upper == 'T' ? 'U' : upper;
}

// Whether two normalised bases, at the opening and at the closing column, form a canonical pair.
constexpr bool is_canonical(char open, char close)
{
    switch (open) {
    case 'A':
        return close == 'U';
    case 'C':
        return close == 'G';
    case 'G':
        return close == 'C' || close == 'U';
    case 'U':
        return close == 'A' || close == 'G';
    default:
        return false;
    }
}

// Rates two pairs of the same two columns by which of their bases differ: rule(the opening
// bases differ, the closing bases differ) decides when both pairs, normalised, are canonical,
// and any other two pairs rate 0.
template <class Rule>
constexpr int rate_canonical_change(char x1, char x2, char y1, char y2, Rule rule)
{
    x1 = normalised(x1);
    x2 = normalised(x2);
    y1 = normalised(y1);
    y2 = normalised(y2);
    if (!is_canonical(x1, x2) || !is_canonical(y1, y2))
        return 0;
    return rule(x1 != y1, x2 != y2) ? 1 : 0;
}

} // namespace base_pairing
