/*
 * Defines the pairgrove subcommand, which has no options of its own: its table takes the rows of
 * tree_shape_rows and applies them to the shape inside pairgrove_options. pairgrove_main parses
 * the arguments into that request and hands it, with run_pairgrove, to run_on_input.
 */
#include "command.hpp"
#include "pairgrove_run.hpp"
#include "parse_distance_matrix.hpp"
#include "read_bionj_tables.hpp"
#include "subcommand_frame.hpp"
#include "tree_shape_arguments.hpp"

#include <string>
#include <vector>

namespace {

const char* const pairgrove_description =
    "Builds a tree by BIONJ from the distance matrix in FILE (standard input when FILE is \"-\"\n"
    "or absent), as pairsens prints it, and writes the tree as one line of Newick text to\n"
    "standard output. Names that need it are put in single quotes, with '' for a quote.\n";

const subcommand_table<pairgrove_options>& pairgrove_table()
{
    // Built on the first call and then reused by the overview and the run. The lambda must state
    // its reference return type; otherwise the options would change a copy of the shape.
    static const subcommand_table<pairgrove_options> table(
        {"pairgrove", pairgrove_description, "BIONJ tree in Newick", synopsis_values::words, 21},
        shared_rows<pairgrove_options, phylokit::tree_shape>(
            tree_shape_rows(), "tree options",
            [](pairgrove_options& o) -> phylokit::tree_shape& { return o.shape; }));
    return table;
}

int pairgrove_main(const std::vector<std::string>& args)
{
    pairgrove_options options(parse_distance_matrix);
    options.read_tables = read_bionj_tables;
    std::string file;
    // A status here ends the command before any input is read.
    if (const auto status = take_arguments(pairgrove_table(), args, options, file))
        return *status;
    terminal_progress context;
    return run_on_input(file, run_pairgrove, options, context);
}

} // namespace

command pairgrove_command()
{
    // The name is given twice, here for the dispatch in main and in the table for the texts; the
    // two must agree.
    return {"pairgrove", [] { return overview_entry(pairgrove_table().described); },
            pairgrove_main};
}
