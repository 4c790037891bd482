#include "command.hpp"

const std::vector<command>& all_commands()
{
    static const std::vector<command> commands = {};
    return commands;
}
