#pragma once

#include <string>
#include <vector>

// One subcommand of helixor-cli. `run` gets the arguments after the subcommand's name and
// returns the exit status: 0 success, 1 rejected input, 2 usage error.
struct command {
    const char* name;
    // Its entry in the overview of `helixor-cli --help`.
    std::string (*overview)();
    int (*run)(const std::vector<std::string>& args);
};

// Every subcommand, in the order --help lists them.
const std::vector<command>& all_commands();

// Exit statuses shared by all subcommands.
constexpr int exit_ok = 0;
constexpr int exit_rejected = 1;
constexpr int exit_usage = 2;

// Prints "helixor-cli: <what>" and a hint to standard error; returns exit_usage.
int usage_error(const std::string& what);
