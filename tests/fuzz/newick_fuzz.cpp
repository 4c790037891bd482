// The Newick reader, the writer and the tree operations on any text: a tree that is read must
// be well formed, written and read again it must be the same tree, and every reshaping must keep
// it well formed with the same leaves. Text that is no tree must be refused with a message that
// says where.

#include "fuzz_input.hpp"
#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "tree_shape.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Parents before children, children in order and pointing back, one root.
void check_well_formed(const newick_tree& tree)
{
    FUZZ_CHECK(!tree.nodes.empty());
    FUZZ_CHECK(tree.nodes[0].parent == newick_node::no_parent);
    // In text order every node's children come right after the subtrees of the earlier ones,
    // so a count of nodes per subtree checks the order.
    std::vector<std::size_t> size(tree.nodes.size(), 1);
    for (std::size_t i = tree.nodes.size(); i-- > 1;) {
        const std::size_t parent = tree.nodes[i].parent;
        FUZZ_CHECK(parent < i);
        size[parent] += size[i];
    }
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        std::size_t expected = i + 1;
        for (std::size_t child : tree.nodes[i].children) {
            FUZZ_CHECK(child == expected);
            FUZZ_CHECK(tree.nodes[child].parent == i);
            expected += size[child];
        }
        FUZZ_CHECK(expected == i + size[i]);
    }
}

std::vector<std::string> leaves(const newick_tree& tree)
{
    std::vector<std::string> names;
    for (const newick_node& node : tree.nodes)
        if (node.children.empty())
            names.push_back(node.label);
    std::sort(names.begin(), names.end());
    return names;
}

std::string written(const newick_tree& tree)
{
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    newick_tree tree;
    try {
        tree = read_newick(text);
    }
    catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string(e.what()).rfind("Not a Newick tree at line ", 0) == 0);
        return 0;
    }
    check_well_formed(tree);
    const std::string once = written(tree);
    const newick_tree again = read_newick(once);
    FUZZ_CHECK(written(again) == once);
    const std::vector<std::string> names = leaves(tree);

    using phylokit::negative_lengths;
    using phylokit::tree_root;
    for (int variant = 0; variant < 8; ++variant) {
        phylokit::tree_shape shape;
        shape.negative = variant & 1 ? negative_lengths::zero : negative_lengths::keep;
        shape.collapse_zero = (variant & 2) != 0;
        shape.root = variant & 4 ? tree_root::midpoint : tree_root::as_given;
        for (bool on_leaf : {false, true}) {
            if (on_leaf) {
                if (names.empty())
                    continue;
                shape.root = tree_root::leaf;
                shape.root_leaf = names[static_cast<std::size_t>(variant) % names.size()];
            }
            newick_tree shaped = tree;
            try {
                phylokit::shape_tree(shaped, shape);
            }
            catch (const std::runtime_error&) {
                // No lengths for a midpoint, a name of two leaves.
                continue;
            }
            check_well_formed(shaped);
            // Collapsing and rooting move edges, never leaves; only a leaf that was the root
            // of a one-node tree stays one.
            FUZZ_CHECK(leaves(shaped) == names);
            FUZZ_CHECK(written(read_newick(written(shaped))) == written(shaped));
        }
    }
    return 0;
}
