#pragma once

#include "newick_reader.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The CBCs and hemi-CBCs that `helixor-cli cbcmap --tree-out` reconstructs on a branch.
struct branch_cbcs {
    unsigned long cbcs = 0;
    unsigned long hemi_cbcs = 0;
};

// Reads the counts from a node's comment "&&NHX:CBC=k:HCBC=m". Other NHX keys, and fields that
// are not a key, "=" and a whole number, are ignored; a key missing from the comment counts 0.
// Nothing when the comment is no NHX annotation or names neither count.
std::optional<branch_cbcs> read_cbc_annotation(std::string_view comment);

// Where a rectangular phylogram puts the nodes of a tree, in tree units. The root stands at the
// left; x is a node's distance from the root along the branches, so branch lengths are to
// scale; y is a node's row: the leaves take rows 0, 1, 2, ... in the order of the text, and an
// inner node sits halfway between its first and its last child. A branch is drawn as a vertical
// line at the parent's x from the parent's row to the child's, then a horizontal line to the
// child.
struct phylogram_layout {
    struct place {
        double x = 0;
        double y = 0;
        // The node's branch has a negative length (BIONJ may give one) and is drawn as 0.
        bool negative_branch = false;
        // What the node's branch carries by its CBC annotation, such as "2 CBC, 1 hemi";
        // empty without one or when it counts none of either.
        std::string cbc_note;
        // The branch carries at least one CBC, and is drawn marked.
        bool cbc_branch = false;
    };

    // One per node of the tree, at the node's index.
    std::vector<place> places;
    std::size_t leaves = 0;
    // The largest x.
    double depth = 0;
    // Some branch is negative, drawn with length 0.
    bool negative_branches = false;
    // Some branch carries a CBC.
    bool cbc_branches = false;
    // The tree gives no branch length at all, and every branch is drawn with length 1. When it
    // gives some, a missing one counts 0. The root's own length is not drawn.
    bool unit_branches = false;
};

// Lays `tree` out as above without recursion, so trees of any depth are fine.
phylogram_layout lay_out_phylogram(const newick_tree& tree);

// The length of a scale bar for a drawing `depth` tree units wide: the largest of 1, 2 or 5 times
// a power of ten that is at most a fifth of the depth. 0 when depth is not a positive finite
// number.
double scale_bar_length(double depth);
