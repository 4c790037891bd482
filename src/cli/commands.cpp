/*
 * Collects the subcommands in one list, built on the first call; a new subcommand needs both a
 * declaration and an entry here, placed where --help is to show it.
 */
#include "command.hpp"

command foldconv_command();
command pairsens_command();
command pairgrove_command();
command convert_command();
command distance_command();
command bootstrap_command();
command cbctree_command();
command cbcmap_command();
command pnj_command();

const std::vector<command>& all_commands()
{
    static const std::vector<command> commands = {
        foldconv_command(), pairsens_command(),  pairgrove_command(), convert_command(),
        distance_command(), bootstrap_command(), cbctree_command(),   cbcmap_command(),
        pnj_command(),
    };
    return commands;
}
