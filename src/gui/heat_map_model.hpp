#pragma once

#include "newick_tree.hpp"
#include "tMatrix.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a heat map of a square matrix between named records shows: one cell per pair of
// records, coloured by its value on a scale from the smallest to the largest value of the
// matrix. The records stand on both axes in `order`.
struct heat_map_model {
    // The matrix as read, rows and columns in the order of its text.
    tMatrix<double> values;
    std::vector<std::string> names;
    // The rows of `values` in the order shown: order[k] is the record at place k.
    std::vector<std::size_t> order;
    // The records stand in the order of a tree's leaves, not of the matrix text.
    bool in_tree_order = false;
    double lowest = 0;
    double highest = 0;

    std::size_t size() const { return order.size(); }
    // The value of the records at places `row` and `column`.
    double at(std::size_t row, std::size_t column) const
    {
        return values(order[row], order[column]);
    }
    const std::string& name(std::size_t place) const { return names[order[place]]; }
};

// The places of `names` in the order in which the leaves of `tree` come in its text, when the
// leaves and the names match one to one (every name once, every leaf named by one of them);
// otherwise nothing. order[k] is the index in `names` of the k-th leaf.
std::optional<std::vector<std::size_t>> leaf_order(const std::vector<std::string>& names,
                                                   const newick_tree& tree);

// The model of `values` (square, one row per name) in the order of `tree`'s leaves when they
// match the names (see leaf_order), else in the order of the names; `tree` may be null.
heat_map_model make_heat_map_model(tMatrix<double> values, std::vector<std::string> names,
                                   const newick_tree* tree);

// A colour as red, green and blue from 0 to 255.
struct heat_map_rgb {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;

    friend bool operator==(const heat_map_rgb& a, const heat_map_rgb& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

// The colour of `value` on the scale from `lowest` to `highest`: the viridis scale, from dark
// violet at the lowest value over blue and green to yellow at the highest, which reads the same
// in grey and to the colour-blind. When the scale has no width, every value takes the lowest
// colour, and so does a value that is not a number.
heat_map_rgb heat_map_colour(double value, double lowest, double highest);

// The values labelled on the legend of a scale from `lowest` to `highest`: both ends, and
// between them the multiples of the smallest step of 1, 2 or 5 times a power of ten that is at
// least a fifth of the width (at least 1 when both ends are whole numbers, as counts are); an
// inner label at most half a step to an end is left out, so there are at most six. A scale
// without width has one label.
std::vector<double> heat_map_ticks(double lowest, double highest);
