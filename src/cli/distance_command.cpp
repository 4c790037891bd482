/*
 * Turns the arguments of the distance subcommand into a call of run_distance. Its table is the
 * list of model options from distance_rows with the matrix layout option added by with_format.
 * distance_main parses into a distance_options through that table, then gives the options, the
 * input's name and a progress display that counts pairs to run_on_input, whose result is the exit
 * status.
 */
#include "command.hpp"
#include "distance_arguments.hpp"
#include "distance_run.hpp"
#include "matrix_format_option.hpp"
#include "subcommand_frame.hpp"
#include "terminal_progress.hpp"

#include <string>
#include <vector>

namespace {

const char* const distance_description =
    "Reads the nucleotide alignment in FILE (standard input when FILE is \"-\" or absent),\n"
    "as FASTA when its first non-blank character is \">\", as Stockholm when it starts with\n"
    "\"# STOCKHOLM\" and as EMBL otherwise, and writes the distances between all its\n"
    "sequences to standard output: the number of sequences, then one line per sequence with\n"
    "its name and its distances in scientific notation, the matrix that pairgrove builds a\n"
    "tree from. A pair of sequences is compared on the sites where both hold A, C, G or T\n"
    "(U); gaps and ambiguity codes are left out pair by pair. The alignment must hold\n"
    "nucleotides: a letter that is no nucleotide or ambiguity code, gap or \".\" is refused,\n"
    "naming the sequence and the site. The distances are computed on all cores; when\n"
    "standard error is a terminal, it shows how many pairs are done. A pair too divergent\n"
    "for the model gets the cap (see --saturated), and a pair without a site where both hold\n"
    "a base stops the run with a message naming it. With --states 12, FILE is a structure\n"
    "alignment instead, in any format pairsens reads, and every site is its base with its\n"
    "place in the structure (see --states).\n";

// The model options shared with bootstrap, and the layout of the matrix, which is the distance
// tool's alone.
std::vector<option_row<distance_options>>
with_format(std::vector<option_row<distance_options>> rows)
{
    // `rows` is a copy made by the by-value parameter, so the added row does not reach the static
    // vector behind distance_rows, and bootstrap, which shares that vector, is not offered a
    // matrix layout.
    rows.push_back(matrix_format_option<distance_options>(
        [](distance_options& o, phylokit::matrix_format format) { o.format = format; }));
    return rows;
}

const subcommand_table<distance_options>& distance_table()
{
    // Static, so the rows are copied and extended once; the help entry and the parser then read
    // the same table and cannot disagree about the options.
    static const subcommand_table<distance_options> table(
        {"distance", distance_description, "model-corrected distances of an alignment",
         synopsis_values::words, 21},
        with_format(distance_rows()));
    return table;
}

int distance_main(const std::vector<std::string>& args)
{
    distance_options options;
    std::string file;
    // `file` stays empty when no FILE is given, which input_file treats like \"-\".
    if (const auto status = take_arguments(distance_table(), args, options, file))
        return *status;
    terminal_progress context("distance", "pairs");
    return run_on_input(file, run_distance, options, context);
}

} // namespace

command distance_command()
{
    return {"distance", [] { return overview_entry(distance_table().described); }, distance_main};
}
