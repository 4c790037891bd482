#include "newick_writer.hpp"

#include "newickize.hpp"

#include <sstream>
#include <utility>
#include <vector>

namespace phylokit {

namespace {

// What follows a node's subtree: its label, length and comment.
void write_node_end(std::ostream& out, const newick_node& node)
{
    out << newickize(node.label);
    if (node.has_length) {
        std::ostringstream number;
        number << node.length;
        out << ':' << number.str();
    }
    if (!node.comment.empty())
        out << '[' << node.comment << ']';
}

} // namespace

std::ostream& write_newick(std::ostream& out, const newick_tree& tree)
{
    if (tree.nodes.empty())
        return out << ";\n";
    // Inner nodes whose subtree is being written, with the next child to write.
    std::vector<std::pair<std::size_t, std::size_t>> open;
    std::size_t node = 0;
    for (;;) {
        if (tree.nodes[node].children.empty()) {
            write_node_end(out, tree.nodes[node]);
        }
        else {
            out << '(';
            open.emplace_back(node, 0);
        }
        bool descended = false;
        while (!open.empty()) {
            auto& [parent, next] = open.back();
            const std::vector<std::size_t>& children = tree.nodes[parent].children;
            if (next < children.size()) {
                if (next > 0)
                    out << ',';
                node = children[next++];
                descended = true;
                break;
            }
            out << ')';
            write_node_end(out, tree.nodes[parent]);
            open.pop_back();
        }
        if (!descended)
            return out << ";\n";
    }
}

} // namespace phylokit
