#pragma once

#include "bracket_kinds.hpp"

#include <string>
#include <vector>

namespace detail {

// The bracket line of a CT partner table (entry i, counted from 1, holds the number of the
// base that base i pairs with, or 0): "." for an unpaired base, and for each pair an opening
// bracket at its first base and the closing one of the same kind at its second.
//
// Pairs that cross cannot share a bracket kind, so pairs are put on levels, one kind each: "()"
// first, then "[]", "{}" and "<>". The rule is the usual greedy one: pairs are taken in order of
// their first base, and each goes to the first level on which it crosses no pair put there
// before. A nested structure thus stays on "()" alone, and of two stems that cross, the one
// that opens first keeps "()".
//
// Only entries that point back are pairs: i with p pairs when p is another base of the table
// and entry p holds i. Any other entry (a base paired with itself, with a number beyond the
// table, or with a base that names another partner) is no pair and is written ".".
//
// Returns false, leaving `line` unspecified, when the pairs need more levels than there are
// bracket kinds. The cost is linear in the length of the table.
inline bool crossing_bracket_line(const std::vector<unsigned long>& partners, std::string& line)
{
    const unsigned long n = partners.size();
    const auto pairs_with = [&partners, n](unsigned long i, unsigned long p) {
        return p != 0 && p != i && p <= n && partners[p - 1] == i;
    };
    // Per level, the second bases of the pairs put there that may still be open, innermost
    // last: on one level pairs nest, so they close in the reverse order of opening.
    std::vector<unsigned long> open[brackets::kinds];
    std::vector<signed char> level(n, -1);
    for (unsigned long i = 1; i <= n; ++i) {
        const unsigned long p = partners[i - 1];
        if (p < i || !pairs_with(i, p))
            continue;
        int chosen = -1;
        for (int l = 0; l < brackets::kinds && chosen < 0; ++l) {
            std::vector<unsigned long>& closes = open[l];
            while (!closes.empty() && closes.back() < i)
                closes.pop_back();
            if (closes.empty() || p < closes.back()) {
                closes.push_back(p);
                chosen = l;
            }
        }
        if (chosen < 0)
            return false;
        level[i - 1] = level[p - 1] = static_cast<signed char>(chosen);
    }
    line.assign(n, '.');
    for (unsigned long i = 1; i <= n; ++i) {
        const signed char l = level[i - 1];
        if (l >= 0)
            line[i - 1] = i < partners[i - 1] ? brackets::opening[l] : brackets::closing[l];
    }
    return true;
}

} // namespace detail
