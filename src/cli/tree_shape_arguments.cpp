/*
 * Ties three command-line options to the fields of one phylokit::tree_shape. Each row of the table
 * holds an option's name, its help text and a lambda that writes the parsed choice into the
 * tree_shape it is handed, so the table itself keeps no state of any run.
 */
#include "tree_shape_arguments.hpp"

#include <string>

const std::vector<option_row<phylokit::tree_shape>>& tree_shape_rows()
{
    using phylokit::negative_lengths;
    using phylokit::tree_shape;
    // Built on the first call and shared by later ones; the reference returned stays valid until
    // the program ends.
    static const std::vector<option_row<tree_shape>> rows = {
        choice<tree_shape, negative_lengths>(
            "--negative", "keep|zero",
            "keep (the default): negative branch lengths as BIONJ computes them;\n"
            "zero: set to 0, as users do before drawing",
            [](tree_shape& s, negative_lengths negative) { s.negative = negative; },
            {{"keep", negative_lengths::keep}, {"zero", negative_lengths::zero}}),
        flag<tree_shape>("--collapse-zero",
                         "edges of length 0 become polytomies (ties in whole-number\n"
                         "CBC matrices make many)",
                         [](tree_shape& s) { s.collapse_zero = true; }),
        valued<tree_shape>("--root", "midpoint|NAME",
                           "root the tree at the midpoint of its longest path between two leaves,\n"
                           "or on the branch of the leaf NAME (the rest of the tree at length 0);\n"
                           "support labels move with their edges",
                           [](tree_shape& s, const std::string& value) -> std::string {
                               if (value.empty())
                                   return "--root needs midpoint or the name of a leaf";
                               // The word midpoint wins over a leaf of that name. Other text is
                               // stored unchecked, since no tree is at hand here to look the name
                               // up in.
                               if (value == "midpoint") {
                                   s.root = phylokit::tree_root::midpoint;
                               }
                               else {
                                   s.root = phylokit::tree_root::leaf;
                                   s.root_leaf = value;
                               }
                               // An empty string means that the value was accepted; other text is
                               // the complaint.
                               return "";
                           }),
    };
    return rows;
}
