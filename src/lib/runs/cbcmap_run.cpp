/*
 * Places base-pair changes on the branches of a tree and reports them as a table and, on request,
 * as an annotated tree. The tree is read before the alignment, and leaves are matched to records
 * by name. That match lets the reconstruction give each leaf its record's base pairs. The result
 * is indexed like tree.nodes, as are the leaf-to-record list and the clade texts, so the node
 * order must stay fixed from reading to writing. Node 0 is the root, and any other node stands for
 * the branch above it.
 */
#include "cbcmap_run.hpp"

#include "alignment_check.hpp"
#include "cbc_mapping.hpp"
#include "distance_matrix_printer.hpp"
#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "pair_iterator.hpp"
#include "range_text.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

using records_view = pairwise_view<sequence_list>;

newick_tree read_tree(const std::string& path)
{
    // Binary mode hands the parser the bytes as stored, without line-end translation on platforms
    // that do it.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw run_failure("Failure", "The tree '" + path + "' cannot be opened");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (file.bad())
        throw run_failure("Failure", "The tree '" + path + "' cannot be read");
    try {
        return read_newick(text);
    }
    catch (const std::runtime_error& e) {
        // Only a std::runtime_error is reworded with the path; an allocation failure is no
        // runtime_error and passes through unchanged.
        throw run_failure("Failure", "Failure while parsing the tree '" + path + "':\n" + e.what());
    }
}

std::string quoted_list(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "'" : ", '") + name + "'";
    return text;
}

// The record of every leaf, or run_failure naming every name that does not match. A leaf names
// a record by the record's name, or by the name as the CBC matrix prints it (blanks as
// underscores), so that the trees of pairsens | pairgrove match; a printed name that two records
// share matches neither.
std::vector<std::size_t> match_leaves(const newick_tree& tree, const sequence_list& sequences)
{
    // The largest std::size_t, which no record index reaches. It stands both for a printed name
    // that several records share and for a label that matches nothing, as the caller treats the
    // two alike.
    constexpr std::size_t shared = static_cast<std::size_t>(-1);
    std::unordered_map<std::string, std::size_t> record_of;
    std::unordered_map<std::string, std::size_t> record_printed;
    std::vector<std::string> twice;
    std::size_t r = 0;
    for (const parsed_sequence& record : sequences) {
        // emplace keeps the first record of a repeated name, so the repeat has to be noted here;
        // it makes the match fail at the end even if all leaves find a record.
        if (!record_of.emplace(range_text(record.name), r).second)
            twice.push_back(range_text(record.name));
        const auto printed = record_printed.emplace(phylokit::printed_name(record.name), r);
        // With records "a b" and "a_b", both printed as "a_b", the entry becomes `shared`. A third
        // such record finds the entry present and sets the same value again.
        if (!printed.second)
            printed.first->second = shared;
        ++r;
    }
    // The exact name goes first, so a leaf "a_b" still finds the record "a_b" when "a b" prints
    // alike; the printed form decides only when no record has that very name.
    const auto record_named = [&](const std::string& label) {
        if (const auto exact = record_of.find(label); exact != record_of.end())
            return exact->second;
        const auto printed = record_printed.find(label);
        return printed == record_printed.end() ? shared : printed->second;
    };
    // Inner nodes keep the filler 0, which does not mean record 0; the entry is meaningful for
    // leaves alone.
    std::vector<std::size_t> leaf_record(tree.nodes.size(), 0);
    std::vector<bool> placed(sequences.size(), false);
    std::vector<std::string> no_record;
    for (std::size_t v = 0; v < tree.nodes.size(); ++v) {
        const newick_node& node = tree.nodes[v];
        if (!node.children.empty())
            continue;
        const std::size_t found = record_named(node.label);
        if (found == shared) {
            no_record.push_back(node.label);
            continue;
        }
        // Two different labels can reach one record, such as "a b" and "a_b" for the record "a b",
        // so repeats are detected by record and not by label.
        if (placed[found])
            twice.push_back(node.label);
        placed[found] = true;
        leaf_record[v] = found;
    }
    std::vector<std::string> no_leaf;
    r = 0;
    for (const parsed_sequence& record : sequences)
        if (!placed[r++])
            no_leaf.push_back(range_text(record.name));
    // With all three lists empty, every leaf has a record, no record has two leaves and none is
    // left over, so the match is one to one. The lists are filled completely first so that one
    // message names all mismatches.
    if (no_record.empty() && no_leaf.empty() && twice.empty())
        return leaf_record;
    std::string text = "The tree's leaves and the alignment's records do not match:";
    if (!no_record.empty())
        text += "\nleaves without a record: " + quoted_list(no_record);
    if (!no_leaf.empty())
        text += "\nrecords without a leaf: " + quoted_list(no_leaf);
    if (!twice.empty())
        text += "\nnames given more than once: " + quoted_list(twice);
    throw run_failure("Failure", text);
}

// A name as one cell of the table.
std::string cell_name(std::string name)
{
    // A tab or line break inside a label would split the table's cell or row, so each such
    // character becomes an underscore.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, '_');
    return name;
}

// The leaf names below node v, sorted.
std::vector<std::string> leaves_below(const newick_tree& tree, std::size_t v)
{
    std::vector<std::string> names;
    // An explicit stack instead of recursion keeps a very deep tree from exhausting the call
    // stack.
    std::vector<std::size_t> stack{v};
    while (!stack.empty()) {
        // The reference points into tree.nodes, not into the stack, so it stays valid while the
        // stack is popped and grown below.
        const newick_node& node = tree.nodes[stack.back()];
        stack.pop_back();
        if (node.children.empty())
            names.push_back(cell_name(node.label));
        stack.insert(stack.end(), node.children.begin(), node.children.end());
    }
    // The stack visits leaves in no useful order; sorting makes the text independent of how the
    // children are arranged.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

std::string columns_text(const phylokit::pair_states& states, const std::vector<std::size_t>& pairs)
{
    if (pairs.empty())
        return "-";
    std::ostringstream text;
    // Columns are stored from 0 and shown from 1: a pair held as (4, 10) appears as "5-11".
    for (std::size_t k = 0; k < pairs.size(); ++k)
        text << (k ? "," : "") << states.pairs[pairs[k]].first + 1 << '-'
             << states.pairs[pairs[k]].second + 1;
    return text.str();
}

// The clade of every node as the table shows it, in one pass from the leaves up: the names of
// small clades, the smallest name and the size of large ones.
std::vector<std::string> clade_cells(const newick_tree& tree)
{
    constexpr std::size_t listed = 4;
    const std::size_t n = tree.nodes.size();
    std::vector<std::size_t> size(n, 0);
    // Pointers to the labels in the tree avoid copying a name at each level; null means that no
    // leaf has been found below the node yet.
    std::vector<const std::string*> smallest(n, nullptr);
    // Running the index downwards finishes children before their parent, which relies on children
    // standing after their parent in tree.nodes. In another order size[c] would still be 0 when it
    // is added.
    for (std::size_t v = n; v-- > 0;) {
        const newick_node& node = tree.nodes[v];
        if (node.children.empty()) {
            size[v] = 1;
            smallest[v] = &node.label;
        }
        for (const std::size_t c : node.children) {
            size[v] += size[c];
            if (smallest[c] && (!smallest[v] || *smallest[c] < *smallest[v]))
                smallest[v] = smallest[c];
        }
    }
    std::vector<std::string> cells(n);
    // Four leaves are listed as "a,b,c,d"; with five the cell reads "a and 4 more", since the
    // named leaf is taken off the size.
    for (std::size_t v = 0; v < n; ++v)
        cells[v] = size[v] <= listed ? joined(leaves_below(tree, v))
                                     : cell_name(smallest[v] ? *smallest[v] : std::string()) +
                                           " and " + std::to_string(size[v] - 1) + " more";
    return cells;
}

void write_table(std::ostream& out, const newick_tree& tree, const phylokit::pair_states& states,
                 const phylokit::cbc_mapping& mapping)
{
    const std::vector<std::string> clades = clade_cells(tree);
    out << "clade\tCBCs\themi-CBCs\tCBC columns\themi-CBC columns\n";
    unsigned long long cbcs = 0, hemis = 0;
    std::string clade_list;
    std::size_t cbc_clades = 0;
    // Starts at 1 because the root has no branch above it.
    for (std::size_t v = 1; v < tree.nodes.size(); ++v) {
        const phylokit::branch_changes& branch = mapping.branches[v];
        out << clades[v] << '\t' << branch.cbcs.size() << '\t' << branch.hemi_cbcs.size() << '\t'
            << columns_text(states, branch.cbcs) << '\t' << columns_text(states, branch.hemi_cbcs)
            << '\n';
        cbcs += branch.cbcs.size();
        hemis += branch.hemi_cbcs.size();
        if (!branch.cbcs.empty()) {
            ++cbc_clades;
            // Here all leaves of the clade are listed whatever its size, unlike the shortened cell
            // in the first column; two clades read "(a,b) (c,d)".
            clade_list += (clade_list.empty() ? "(" : " (") + joined(leaves_below(tree, v)) + ")";
        }
    }
    out << "# total cost " << mapping.cost << "; " << cbcs << " CBCs and " << hemis
        << " hemi-CBCs; " << cbc_clades << " CBC clades";
    if (!clade_list.empty())
        out << ": " << clade_list;
    out << '\n';
}

} // namespace

void run_cbcmap(const std::string& path, const cbcmap_options& options, std::ostream& out,
                run_context& context)
{
    newick_tree tree = read_tree(options.tree);
    const sequence_list sequences = read_structure_alignment(path);
    context.records_read(sequences.size());
    const records_view view(sequences);
    // The selection is checked against what the alignment check returns, before
    // collect_pair_states uses those columns.
    options.columns.check_within(phylokit::check_alignment(view));
    const std::vector<std::size_t> leaf_record = match_leaves(tree, sequences);

    const phylokit::pair_states states = phylokit::collect_pair_states(view, options.columns);
    context.begin(0);
    const phylokit::cbc_mapping mapping =
        phylokit::map_pair_changes(tree, leaf_record, states, options.definition);

    // Both outputs are made whole before either is written, so that no failure follows a part.
    std::ostringstream table;
    write_table(table, tree, states, mapping);
    std::ostringstream annotated;
    if (options.tree_out) {
        // The root has no branch to annotate, and a comment read with the tree is not ours.
        tree.nodes[0].comment.clear();
        // Overwriting the comments must wait until the mapping is done and the table is made, as
        // both use this same tree. A branch with two CBCs and one hemi-CBC gets
        // "&&NHX:CBC=2:HCBC=1".
        for (std::size_t v = 1; v < tree.nodes.size(); ++v)
            tree.nodes[v].comment = "&&NHX:CBC=" + std::to_string(mapping.branches[v].cbcs.size()) +
                                    ":HCBC=" + std::to_string(mapping.branches[v].hemi_cbcs.size());
        phylokit::write_newick(annotated, tree);
    }
    out << table.str();
    if (options.tree_out)
        *options.tree_out << annotated.str();
}
