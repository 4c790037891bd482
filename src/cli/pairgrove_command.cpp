#include "command.hpp"
#include "pairgrove_run.hpp"
#include "subcommand_frame.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const pairgrove_usage =
    "Usage: helixor-cli pairgrove [FILE]\n"
    "\n"
    "Builds a tree by BIONJ from the distance matrix in FILE (standard input when FILE is \"-\"\n"
    "or absent), as pairsens prints it, and writes the tree as one line of Newick text to\n"
    "standard output.\n";

} // namespace

int pairgrove_command(const std::vector<std::string>& args)
{
    subcommand_arguments parsed;
    if (int status = parse_subcommand_arguments("pairgrove", args, {}, parsed); status != exit_ok)
        return status;
    if (parsed.help) {
        std::cout << pairgrove_usage;
        return exit_ok;
    }
    return run_on_input(parsed.file, run_pairgrove);
}
