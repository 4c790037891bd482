/*
 * Turns a square matrix and its record names into what a heat map shows: a display order, the
 * range of values, colours and legend labels. make_heat_map_model asks leaf_order for the order of
 * a tree's leaves and falls back to the order of the names, without moving the matrix's cells. The
 * smallest and largest values it stores are meant as the ends of the scale that heat_map_colour
 * and heat_map_ticks take; these two keep no state of their own.
 */
#include "heat_map_model.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <utility>

std::optional<std::vector<std::size_t>> leaf_order(const std::vector<std::string>& names,
                                                   const newick_tree& tree)
{
    // Maps each name to its index. A repeated name could not be matched to one leaf, so it ends
    // the attempt.
    std::unordered_map<std::string, std::size_t> place_of;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!place_of.emplace(names[i], i).second)
            return std::nullopt;
    std::vector<std::size_t> order;
    order.reserve(names.size());
    std::vector<bool> seen(names.size());
    for (const newick_node& node : tree.nodes) {
        if (!node.children.empty())
            continue;
        const auto found = place_of.find(node.label);
        // An unknown leaf or a second leaf of the same name rejects the whole tree. Names a, b, c
        // with leaves c, a, b give the order 2, 0, 1.
        if (found == place_of.end() || seen[found->second])
            return std::nullopt;
        seen[found->second] = true;
        order.push_back(found->second);
    }
    // Each leaf counted here matched a different name, so equal sizes mean that no name is left
    // without a leaf.
    if (order.size() != names.size())
        return std::nullopt;
    return order;
}

heat_map_model make_heat_map_model(tMatrix<double> values, std::vector<std::string> names,
                                   const newick_tree* tree)
{
    heat_map_model model;
    std::optional<std::vector<std::size_t>> by_tree;
    if (tree)
        by_tree = leaf_order(names, *tree);
    model.in_tree_order = by_tree.has_value();
    if (by_tree) {
        model.order = std::move(*by_tree);
    }
    else {
        model.order.resize(names.size());
        std::iota(model.order.begin(), model.order.end(), std::size_t(0));
    }
    // A matrix without cells has no minimum to dereference; both ends then keep their default of
    // 0.
    if (!values.cells.empty()) {
        const auto [low, high] = std::minmax_element(values.cells.begin(), values.cells.end());
        model.lowest = *low;
        model.highest = *high;
    }
    model.values = std::move(values);
    model.names = std::move(names);
    return model;
}

heat_map_rgb heat_map_colour(double value, double lowest, double highest)
{
    // viridis at nine evenly spaced points; colours between them are interpolated.
    static constexpr std::array<heat_map_rgb, 9> stops{{{68, 1, 84},
                                                        {71, 45, 123},
                                                        {59, 82, 139},
                                                        {44, 114, 142},
                                                        {33, 145, 140},
                                                        {40, 174, 128},
                                                        {94, 201, 98},
                                                        {173, 220, 48},
                                                        {253, 231, 37}}};
    if (!(highest > lowest) || std::isnan(value))
        return stops.front();
    const double at =
        std::clamp((value - lowest) / (highest - lowest), 0.0, 1.0) * (stops.size() - 1);
    // At the highest value `at` is 8, so `below` is held at 7 and t becomes 1, which keeps below +
    // 1 inside the array. Value 3 on a scale from 0 to 10 gives at 2.4, below 2 and t 0.4, hence
    // the colour 53, 95, 140.
    const std::size_t below = std::min(static_cast<std::size_t>(at), stops.size() - 2);
    const double t = at - static_cast<double>(below);
    const auto mix = [t](unsigned char from, unsigned char to) {
        return static_cast<unsigned char>(std::lround(from + (to - from) * t));
    };
    const heat_map_rgb& a = stops[below];
    const heat_map_rgb& b = stops[below + 1];
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

std::vector<double> heat_map_ticks(double lowest, double highest)
{
    if (!(highest > lowest))
        return {lowest};
    const double width = highest - lowest;
    const double wanted = width / 5;
    // Starts at the power of ten at or below the wanted step. For 0 to 23, wanted is 4.6 and step
    // 1; factor 5 is the first that reaches it, which gives the labels 0, 5, 10, 15, 20, 23.
    double step = std::pow(10.0, std::floor(std::log10(wanted)));
    // A hair below, so that 2 computed as 2.000...1 still counts as 2.
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * step >= wanted * (1 - 1e-9)) {
            step *= factor;
            break;
        }
    if (std::floor(lowest) == lowest && std::floor(highest) == highest)
        step = std::max(step, 1.0);
    std::vector<double> ticks{lowest};
    // Starts at the first multiple more than half a step above the lowest value: from 3 in steps
    // of 5 that is 10, as 5 would crowd the label 3.
    for (double k = std::floor((lowest + step / 2) / step) + 1;; ++k) {
        const double tick = k * step;
        if (!(tick < highest - step / 2))
            break;
        ticks.push_back(tick);
    }
    ticks.push_back(highest);
    return ticks;
}
