#pragma once

#include "alignment_pairs.hpp"
#include "base_pairing.hpp"
#include "cbc_definition.hpp"
#include "column_selection.hpp"
#include "newick_tree.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace phylokit {

// The states of one aligned base pair in a parsimony reconstruction: the 16 pairs of two bases
// A, C, G, U (case ignored, T read as U), numbered 4 * opening base + closing base in that
// order (A-A is 0, A-U 3, U-U 15), and one state for anything else (a gap or an ambiguity code
// at either column).
namespace pair_state {

constexpr unsigned char other = 16;
constexpr unsigned char count = 17;

constexpr int base_number(char base)
{
    switch (base_pairing::normalised(base)) {
    case 'A':
        return 0;
    case 'C':
        return 1;
    case 'G':
        return 2;
    case 'U':
        return 3;
    default:
        return -1;
    }
}

constexpr unsigned char of(char open, char close)
{
    const int x = base_number(open);
    const int y = base_number(close);
    return x < 0 || y < 0 ? other : static_cast<unsigned char>(4 * x + y);
}

// The bases of a two-base state, "-" for `other`.
constexpr char open_base(unsigned char state)
{
    return state == other ? '-' : "ACGU"[state / 4];
}
constexpr char close_base(unsigned char state)
{
    return state == other ? '-' : "ACGU"[state % 4];
}

// The cost of a change from one state to another: the number of bases changed between two
// two-base states, and 1 to enter or to leave `other`.
constexpr unsigned cost(unsigned char from, unsigned char to)
{
    if (from == to)
        return 0;
    if (from == other || to == other)
        return 1;
    return (open_base(from) != open_base(to) ? 1u : 0u) +
           (close_base(from) != close_base(to) ? 1u : 0u);
}

} // namespace pair_state

// Every record's state at the pair columns of an alignment.
struct pair_states {
    // The pairs of columns (opening, closing; counted from 0) that some record pairs, each once,
    // in increasing order.
    std::vector<std::pair<unsigned long long, unsigned long long>> pairs;
    std::size_t records = 0;
    // Record r's state at pairs[p] is states[r * pairs.size() + p]: the record's own bases at
    // the two columns, whether or not its own structure pairs them.
    std::vector<unsigned char> states;

    unsigned char at(std::size_t record, std::size_t pair) const
    {
        return states[record * pairs.size() + pair];
    }
};

// The states of every record of `view` (a pairwise_view) at the union of all records' base
// pairs whose two columns are both in `columns`. A column beyond a record's sequence is a gap.
template <class View>
pair_states collect_pair_states(const View& view,
                                const column_selection& columns = column_selection());

// What the reconstruction put on the branch above one node: the indices into
// pair_states::pairs of the CBCs and of the hemi-CBCs, in increasing order.
struct branch_changes {
    std::vector<std::size_t> cbcs;
    std::vector<std::size_t> hemi_cbcs;
};

struct cbc_mapping {
    // The parsimony cost summed over all pairs.
    unsigned long long cost = 0;
    // Per node of the tree, in its order; the root's is empty.
    std::vector<branch_changes> branches;
};

// Reconstructs, for every pair of `states`, the states at the inner nodes of `tree` by weighted
// parsimony (Sankoff) with pair_state::cost, and classifies each change on a branch, from the
// parent's state to the child's, as a CBC by the classifier of `definition`, else as a hemi-CBC
// by hemi_pair_sensor; other changes (to or from a gap, a non-canonical pair) are neither.
//
// Ties between equally parsimonious states are broken by one fixed order: the root takes the
// cheapest state, a child the state cheapest below the parent's chosen state; among equal costs
// a child keeps its parent's state, and otherwise the canonical pairs A-U, C-G, G-C, G-U, U-A,
// U-G come first, then the other two-base states by number, then `other`.
//
// `leaf_record[v]` is the record of every leaf v (a node without children); inner nodes' entries
// are ignored. Time linear in nodes x pairs; memory nodes x 17 costs.
cbc_mapping map_pair_changes(const newick_tree& tree, const std::vector<std::size_t>& leaf_record,
                             const pair_states& states, cbc_definition definition);

template <class View>
pair_states collect_pair_states(const View& view, const column_selection& columns)
{
    pair_states out;
    detail::with_alignment_pairs(view, columns, detail::gap_free_positions::skip,
                                 [&out](const auto& all) {
                                     for (const auto& p : all.pairs)
                                         out.pairs.emplace_back(p.open, p.close);
                                 });
    std::sort(out.pairs.begin(), out.pairs.end());
    out.pairs.erase(std::unique(out.pairs.begin(), out.pairs.end()), out.pairs.end());

    // The columns to read, each once, and where each pair's two columns are among them.
    std::vector<unsigned long long> wanted;
    for (const auto& p : out.pairs) {
        wanted.push_back(p.first);
        wanted.push_back(p.second);
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<std::pair<std::size_t, std::size_t>> slots;
    for (const auto& p : out.pairs) {
        const auto slot = [&wanted](unsigned long long column) {
            return static_cast<std::size_t>(std::lower_bound(wanted.begin(), wanted.end(), column) -
                                            wanted.begin());
        };
        slots.emplace_back(slot(p.first), slot(p.second));
    }

    std::vector<char> bases;
    for (auto record = view.begin(); record != view.end(); ++record) {
        bases.assign(wanted.size(), '-');
        std::size_t next = 0;
        unsigned long long column = 0;
        for (auto c = view.sequence_begin(record), end = view.sequence_end(record);
             c != end && next < wanted.size(); ++c, ++column)
            if (column == wanted[next])
                bases[next++] = *c;
        for (const auto& s : slots)
            out.states.push_back(pair_state::of(bases[s.first], bases[s.second]));
        ++out.records;
    }
    return out;
}

} // namespace phylokit
