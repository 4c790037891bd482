#include "phylogram_layout.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

std::optional<branch_cbcs> read_cbc_annotation(std::string_view comment)
{
    constexpr std::string_view nhx = "&&NHX";
    if (comment.substr(0, nhx.size()) != nhx)
        return std::nullopt;
    comment.remove_prefix(nhx.size());
    branch_cbcs counts;
    bool named = false;
    while (!comment.empty()) {
        // Every field, the first among them, follows a ":".
        const std::size_t end = comment.find(':', 1);
        const std::string_view field = comment.substr(0, end);
        comment.remove_prefix(field.size());
        if (field.front() != ':')
            continue;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = field.substr(1, equals - 1);
        const std::string_view value = field.substr(equals + 1);
        unsigned long* target = key == "CBC"    ? &counts.cbcs
                                : key == "HCBC" ? &counts.hemi_cbcs
                                                : nullptr;
        if (!target || value.empty() || value.front() < '0' || value.front() > '9')
            continue;
        unsigned long number = 0;
        const auto [stop, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || stop != value.data() + value.size())
            continue;
        *target = number;
        named = true;
    }
    if (!named)
        return std::nullopt;
    return counts;
}

phylogram_layout lay_out_phylogram(const newick_tree& tree)
{
    phylogram_layout layout;
    const std::vector<newick_node>& nodes = tree.nodes;
    layout.places.resize(nodes.size());
    layout.unit_branches =
        nodes.size() > 1 && std::none_of(nodes.begin() + 1, nodes.end(),
                                         [](const newick_node& node) { return node.has_length; });

    // Parents come before their children, so one pass forward places every x and every leaf's
    // row, and one pass backward every inner node's row.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const newick_node& node = nodes[i];
        phylogram_layout::place& place = layout.places[i];
        if (node.parent != newick_node::no_parent) {
            double length = layout.unit_branches ? 1.0 : node.has_length ? node.length : 0.0;
            if (length < 0) {
                place.negative_branch = true;
                layout.negative_branches = true;
                length = 0;
            }
            place.x = layout.places[node.parent].x + length;
            layout.depth = std::max(layout.depth, place.x);
            if (const std::optional<branch_cbcs> counts = read_cbc_annotation(node.comment)) {
                if (counts->cbcs > 0 || counts->hemi_cbcs > 0)
                    place.cbc_note = std::to_string(counts->cbcs) + " CBC";
                if (counts->hemi_cbcs > 0)
                    place.cbc_note += ", " + std::to_string(counts->hemi_cbcs) + " hemi";
                place.cbc_branch = counts->cbcs > 0;
                layout.cbc_branches = layout.cbc_branches || place.cbc_branch;
            }
        }
        if (node.children.empty())
            place.y = static_cast<double>(layout.leaves++);
    }
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const std::vector<std::size_t>& children = nodes[i].children;
        if (!children.empty())
            layout.places[i].y =
                (layout.places[children.front()].y + layout.places[children.back()].y) / 2;
    }
    return layout;
}

double scale_bar_length(double depth)
{
    if (!(depth > 0) || !std::isfinite(depth))
        return 0;
    const double target = depth / 5;
    const double power = std::pow(10.0, std::floor(std::log10(target)));
    // A hair above, so that 5 computed as 4.999... still counts as 5.
    const double mantissa = target / power * (1 + 1e-9);
    return (mantissa >= 5 ? 5 : mantissa >= 2 ? 2 : 1) * power;
}
