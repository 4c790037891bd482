#pragma once

#include <functional>
#include <string>
#include <vector>

// What every subcommand shares: its arguments (--help, the options it knows, at most one FILE)
// and the way it turns an input file into output. Standard output gets the whole text only on
// success; standard error gets a rejection's whole message, NUL bytes included.

struct subcommand_arguments {
    bool help = false;
    std::vector<std::string> options; // the known options given, in order
    std::string file;                 // "" or "-": standard input
};

// Parses `args` for the subcommand `name`. Returns exit_ok, or the status of usage_error() for
// an unknown option or a second FILE.
int parse_subcommand_arguments(const char* name, const std::vector<std::string>& args,
                               const std::vector<std::string>& known_options,
                               subcommand_arguments& parsed);

bool has_option(const subcommand_arguments& parsed, const std::string& option);

// Runs `produce` on the input's path and writes the text it returns to standard output. A
// thrown exception is a rejected input: its whole message goes to standard error ("Not enough
// memory for this input" for an allocation failure) and the status is exit_rejected.
int run_on_input(const std::string& file,
                 const std::function<std::string(const std::string& path)>& produce);
