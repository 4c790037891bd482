/*
 * Rates two sequences' base pair through base_pairing, with a predicate that always accepts.
 */
#include "compared_pair_sensor.hpp"

#include "base_pairing.hpp"

int compared_pair_sensor::operator()(char x1, char x2, char y1, char y2) const
{
    return base_pairing::rate_canonical_change(x1, x2, y1, y2, [](bool, bool) { return true; });
}
