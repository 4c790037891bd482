/*
 * Turns the arguments of the cbctree subcommand into a run of run_cbctree. One static table,
 * joined from option rows shared with other subcommands and rows of its own, serves both the
 * parsing in cbctree_main and the help entry. take_arguments fills a cbctree_request from it;
 * cbctree_main then moves the replicate settings into the run's options and calls run_on_input.
 * That transfer has to follow the parsing, since the settings are known only then.
 */
#include "cbc_arguments.hpp"
#include "cbctree_run.hpp"
#include "command.hpp"
#include "replicate_arguments.hpp"
#include "subcommand_frame.hpp"
#include "terminal_progress.hpp"
#include "tree_shape_arguments.hpp"

#include <string>
#include <utility>
#include <vector>

namespace {

const char* const cbctree_description =
    "Builds the BIONJ tree of the CBC counts of the structural alignment in FILE (standard\n"
    "input when FILE is \"-\" or absent; every format pairsens reads), the very tree that\n"
    "pairsens | pairgrove gives, with its branch lengths, and labels every inner edge with\n"
    "its bootstrap support: the percentage (a whole number, rounded down) of N replicates\n"
    "whose tree holds its split. A replicate draws as many base pairs as the alignment has,\n"
    "at random with replacement, from its pair columns (the pairs of columns that some\n"
    "sequence holds as a base pair), counts the CBCs anew and builds its tree. The tree is\n"
    "written as one line of Newick text. The replicates are computed on all cores, and the\n"
    "same seed gives the same tree whatever their number; when standard error is a\n"
    "terminal, it shows how many replicates are done.\n"
    "Counts of CBCs are whole numbers and tie often: BIONJ then joins the first pair of\n"
    "smallest criterion it meets scanning its matrix row by row, rows in the order of the\n"
    "sequences in FILE, so that order breaks the ties; the support is counted on the tree\n"
    "so chosen, and each replicate's tree breaks its own ties the same way.\n";

// A run's options and how its replicates are drawn.
struct cbctree_request {
    cbctree_options options;
    // Written by the shared replicate options. run_cbctree is given `options` alone, so
    // cbctree_main has to carry the count and the seed over.
    replicate_request draw;
};

const subcommand_table<cbctree_request>& cbctree_table()
{
    // The rows come from several sources and need statements to join them, so a lambda called on
    // the spot builds them; the table itself can then stay const and is built once, on the first
    // call.
    static const subcommand_table<cbctree_request> table = [] {
        // These rows are written for a replicate_request. The accessor returns a reference into
        // the cbctree_request, so their setters change the request itself; a returned copy would
        // lose every value.
        std::vector<option_row<cbctree_request>> rows =
            shared_rows<cbctree_request, replicate_request>(
                replicate_rows("cbctree"), "",
                [](cbctree_request& r) -> replicate_request& { return r.draw; });
        rows.push_back(definition_option<cbctree_request>(
            [](cbctree_request& r, cbc_definition d) { r.options.definition = d; }));
        rows.push_back(
            columns_option<cbctree_request>("in the tree\nand in every replicate",
                                            [](cbctree_request& r, phylokit::column_selection c) {
                                                r.options.columns = std::move(c);
                                            }));
        // The accessor points straight into the run's options, so unlike `draw` the tree shape
        // needs no copying after the parsing.
        const auto shape = shared_rows<cbctree_request, phylokit::tree_shape>(
            tree_shape_rows(), "tree options",
            [](cbctree_request& r) -> phylokit::tree_shape& { return r.options.shape; });
        rows.insert(rows.end(), shape.begin(), shape.end());
        return subcommand_table<cbctree_request>({"cbctree", cbctree_description,
                                                  "BIONJ tree of CBC counts with support",
                                                  synopsis_values::names, 21},
                                                 rows);
    }();
    return table;
}

int cbctree_main(const std::vector<std::string>& args)
{
    cbctree_request request;
    std::string file;
    if (const auto status = take_arguments(cbctree_table(), args, request, file))
        return *status;
    // Without these two lines the run would use the initial values in `options`, whatever the
    // command line said.
    request.options.replicates = request.draw.replicates;
    request.options.seed = replicate_seed(request.draw, "cbctree");
    terminal_progress context("cbctree", "replicates");
    return run_on_input(file, run_cbctree, request.options, context);
}

} // namespace

command cbctree_command()
{
    // The lambda captures nothing and so converts to the plain function pointer in `command`.
    // Creating the command builds no table; that waits until help or a run asks for it.
    return {"cbctree", [] { return overview_entry(cbctree_table().described); }, cbctree_main};
}
