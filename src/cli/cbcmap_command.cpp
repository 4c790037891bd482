#include "cbcmap_run.hpp"
#include "command.hpp"
#include "replacing_file.hpp"
#include "subcommand_frame.hpp"
#include "text_error.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const cbcmap_description =
    "Maps compensatory base changes (CBCs) and hemi-CBCs onto the branches of the Newick tree\n"
    "in TREE, whose leaves are named as the sequences of the structural alignment in FILE\n"
    "(read as pairsens reads it; standard input when FILE is \"-\" or absent). Every base pair\n"
    "of any structure of the alignment is reconstructed at the tree's inner nodes by weighted\n"
    "parsimony (Sankoff) over 17 states: the 16 pairs of two bases A, C, G, U (T read as U),\n"
    "and one state for anything else (a gap, an ambiguity code). A change costs the number of\n"
    "bases changed (1 or 2); entering or leaving the other state costs 1. Ties are broken\n"
    "alike every time: the root takes the cheapest state, a child the cheapest below its\n"
    "parent's; among equal costs a child keeps its parent's state, else A-U, C-G, G-C, G-U,\n"
    "U-A, U-G come first, then AA, AC, AG, CA, CC, CU, GA, GG, UC, UU, then the other state.\n"
    "A change on a branch is read from the parent's pair to the child's.\n"
    "\n"
    "Writes a tab-separated table, one line per branch: the clade below it (its leaf names, or\n"
    "the smallest and how many more), its numbers of CBCs and hemi-CBCs and their columns\n"
    "(opening-closing, counted from 1); then a line with the total cost, the numbers of CBCs\n"
    "and hemi-CBCs, and the CBC clades (branches with at least one CBC) with their leaves.\n"
    "Every leaf must name one sequence, by its name or as pairsens prints it (blanks as\n"
    "underscores), and every sequence one leaf.\n";

const char* const directed_help =
    "(the default, as pairsens counts) a wobble pair in the parent changing into\n"
    "a Watson-Crick pair with both bases changed is a CBC, the other way round\n"
    "it is not";

const char* const symmetric_help = "both ways are CBCs";

const char* const columns_help = "map only the base pairs whose both columns are in LIST, such as\n"
                                 "1-120,260-400 (columns counted from 1)";

const char* const tree_out_help =
    "write the tree to FILE too, every branch annotated [&&NHX:CBC=k:HCBC=m]\n"
    "(readers that do not know NHX skip it as a comment)";

struct cbcmap_request {
    cbcmap_options options;
    std::string tree_out;
};

const subcommand_table<cbcmap_request>& cbcmap_table()
{
    static const subcommand_table<cbcmap_request> table = [] {
        subcommand_spec described{"cbcmap", cbcmap_description,
                                  "CBCs and hemi-CBCs on the branches of a tree",
                                  synopsis_values::names, 21};
        described.operands = "TREE [FILE]";
        option_row<cbcmap_request> definition = choice<cbcmap_request, cbc_definition>(
            "--definition", "DEFINITION", "",
            [](cbcmap_request& r, cbc_definition d) { r.options.definition = d; },
            {{"directed", cbc_definition::directed, directed_help},
             {"symmetric", cbc_definition::symmetric, symmetric_help}});
        definition.described.refusal = "unknown definition '%v' (%w)";
        return subcommand_table<cbcmap_request>(
            described,
            {
                definition,
                valued<cbcmap_request>("--columns", "LIST", columns_help,
                                       [](cbcmap_request& r, const std::string& list) {
                                           try {
                                               r.options.columns = phylokit::column_selection(list);
                                           }
                                           catch (const text_error& e) {
                                               return e.message();
                                           }
                                           return std::string();
                                       }),
                valued<cbcmap_request>("--tree-out", "FILE", tree_out_help,
                                       [](cbcmap_request& r, const std::string& file) {
                                           if (file.empty() || file == "-")
                                               return "--tree-out needs a file, not '" + file + "'";
                                           r.tree_out = file;
                                           return std::string();
                                       }),
            });
    }();
    return table;
}

// Takes TREE, the first argument that is neither an option nor an option's value, out of
// `args`; empty when there is none.
std::string take_tree(const subcommand_spec& described, std::vector<std::string>& args)
{
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            if (arg.find('=') != std::string::npos)
                continue;
            for (const option_spec& option : described.options)
                if (option.name == arg && !option.value.empty())
                    ++k;
            continue;
        }
        std::string tree = arg;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(k));
        return tree;
    }
    return "";
}

int cbcmap_main(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args = arguments;
    const std::string tree = take_tree(cbcmap_table().described, args);
    cbcmap_request request;
    std::string file;
    if (const auto status = take_arguments(cbcmap_table(), args, request, file))
        return *status;
    if (tree.empty() || tree == "-")
        return usage_error("cbcmap: needs a TREE file before the alignment");
    request.options.tree = tree;
    std::optional<replacing_file> tree_out;
    if (!request.tree_out.empty()) {
        try {
            tree_out.emplace(request.tree_out);
        }
        catch (const std::runtime_error& e) {
            write_message(e.what());
            return exit_rejected;
        }
        request.options.tree_out = &tree_out->stream();
    }
    terminal_progress context;
    const int status = run_on_input(file, run_cbcmap, request.options, context);
    if (status != exit_ok || !tree_out)
        return status;
    try {
        tree_out->commit();
    }
    catch (const std::runtime_error& e) {
        write_message(e.what());
        return exit_rejected;
    }
    return exit_ok;
}

} // namespace

command cbcmap_command()
{
    return {"cbcmap", [] { return overview_entry(cbcmap_table().described); }, cbcmap_main};
}
