#include "command.hpp"
#include "distance_arguments.hpp"
#include "distance_run.hpp"
#include "subcommand_frame.hpp"
#include "terminal_progress.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const distance_usage =
    "Usage: helixor-cli distance [--model jukes|kimura|gtr|logdet] [--rates FILE]\n"
    "                            [--exp pade|taylor]\n"
    "                            [--estimator derivation|newton|robust|parabolic] [FILE]\n"
    "\n"
    "Reads the nucleotide alignment in FILE (standard input when FILE is \"-\" or absent),\n"
    "as FASTA when its first non-blank character is \">\" and as EMBL otherwise, and writes\n"
    "the distances between all its sequences to standard output: the number of sequences,\n"
    "then one line per sequence with its name and its distances in scientific notation,\n"
    "the matrix that pairgrove builds a tree from. A pair of sequences is compared on the\n"
    "sites where both hold A, C, G or T (U); gaps and ambiguity codes are left out pair by\n"
    "pair. The distances are computed on all cores; when standard error is a terminal, it\n"
    "shows how many pairs are done. A distance that the model cannot give (sequences too\n"
    "divergent for it, say) stops the run with a message naming the pair.\n"
    "\n";

} // namespace

int distance_command(const std::vector<std::string>& args)
{
    subcommand_arguments parsed;
    distance_choice choice;
    if (int status =
            parse_subcommand_arguments("distance", args, {}, parsed, distance_option_names());
        status != exit_ok)
        return status;
    if (parsed.help) {
        std::cout << distance_usage << distance_options_help;
        return exit_ok;
    }
    if (int status = take_distance_options("distance", parsed, choice); status != exit_ok)
        return status;
    terminal_progress progress("distance", "pairs");
    return run_on_input(parsed.file, [&choice, &progress](const std::string& path) {
        const finish_on_exit erase(progress);
        return run_distance(path, chosen_options(choice), progress);
    });
}
