#include "cbc_mapping.hpp"

#include "hemi_pair_sensor.hpp"
#include "pair_changes.hpp"

#include <array>
#include <cstdint>
#include <limits>

namespace phylokit {
namespace {

using state_costs = std::array<std::uint32_t, pair_state::count>;

// More than any tree's cost: the cost of a leaf's states other than its own.
constexpr std::uint32_t unreachable = std::numeric_limits<std::uint32_t>::max() / 4;

// The place of each state in the order of the tie rule: the canonical pairs first.
std::array<unsigned char, pair_state::count> tie_ranks()
{
    std::array<unsigned char, pair_state::count> rank{};
    unsigned char next = 0;
    for (unsigned char s = 0; s < pair_state::other; ++s)
        if (base_pairing::is_canonical(pair_state::open_base(s), pair_state::close_base(s)))
            rank[s] = next++;
    for (unsigned char s = 0; s < pair_state::other; ++s)
        if (!base_pairing::is_canonical(pair_state::open_base(s), pair_state::close_base(s)))
            rank[s] = next++;
    rank[pair_state::other] = next;
    return rank;
}

// What each change of state is, from the parent's state to the child's.
template <class Classifier>
std::array<pair_change, pair_state::count * pair_state::count>
change_kinds(const Classifier& classifier)
{
    const hemi_pair_sensor hemi;
    std::array<pair_change, pair_state::count * pair_state::count> kinds{};
    for (unsigned char s = 0; s < pair_state::count; ++s)
        for (unsigned char t = 0; t < pair_state::count; ++t) {
            const char x1 = pair_state::open_base(s), x2 = pair_state::close_base(s);
            const char y1 = pair_state::open_base(t), y2 = pair_state::close_base(t);
            pair_change kind = pair_change::none;
            if (classifier(x1, x2, y1, y2) == 1)
                kind = pair_change::cbc;
            else if (hemi(x1, x2, y1, y2) == 1)
                kind = pair_change::hemi_cbc;
            kinds[s * pair_state::count + t] = kind;
        }
    return kinds;
}

} // namespace

cbc_mapping map_pair_changes(const newick_tree& tree, const std::vector<std::size_t>& leaf_record,
                             const pair_states& states, cbc_definition definition)
{
    const auto kinds = with_cbc_classifier(
        definition, [](const auto& classifier) { return change_kinds(classifier); });
    const auto rank = tie_ranks();
    const std::size_t n = tree.nodes.size();

    cbc_mapping mapping;
    mapping.branches.resize(n);
    std::vector<state_costs> below(n);
    std::vector<unsigned char> chosen(n);
    for (std::size_t p = 0; p < states.pairs.size() && n > 0; ++p) {
        // Parents come before their children, so the nodes backwards are children first.
        for (std::size_t v = n; v-- > 0;) {
            const newick_node& node = tree.nodes[v];
            state_costs& cost = below[v];
            if (node.children.empty()) {
                cost.fill(unreachable);
                cost[states.at(leaf_record[v], p)] = 0;
                continue;
            }
            cost.fill(0);
            for (const std::size_t c : node.children)
                for (unsigned char s = 0; s < pair_state::count; ++s) {
                    std::uint32_t best = unreachable;
                    for (unsigned char t = 0; t < pair_state::count; ++t)
                        best = std::min(best, pair_state::cost(s, t) + below[c][t]);
                    cost[s] += best;
                }
        }

        unsigned char root = 0;
        for (unsigned char s = 1; s < pair_state::count; ++s)
            if (below[0][s] < below[0][root] ||
                (below[0][s] == below[0][root] && rank[s] < rank[root]))
                root = s;
        chosen[0] = root;
        mapping.cost += below[0][root];

        for (std::size_t v = 1; v < n; ++v) {
            const unsigned char up = chosen[tree.nodes[v].parent];
            const auto total = [&](unsigned char t) {
                return pair_state::cost(up, t) + below[v][t];
            };
            unsigned char best = up;
            for (unsigned char t = 0; t < pair_state::count; ++t)
                if (total(t) < total(best) ||
                    (total(t) == total(best) && best != up && rank[t] < rank[best]))
                    best = t;
            chosen[v] = best;
            if (best == up)
                continue;
            const pair_change kind = kinds[up * pair_state::count + best];
            if (kind == pair_change::cbc)
                mapping.branches[v].cbcs.push_back(p);
            else if (kind == pair_change::hemi_cbc)
                mapping.branches[v].hemi_cbcs.push_back(p);
        }
    }
    return mapping;
}

} // namespace phylokit
