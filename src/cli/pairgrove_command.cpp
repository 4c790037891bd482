#include "command.hpp"
#include "input_file.hpp"
#include "pairgrove_run.hpp"
#include "text_error.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const pairgrove_usage =
    "Usage: helixor-cli pairgrove [FILE]\n"
    "\n"
    "Builds a tree by BIONJ from the distance matrix in FILE (standard input when FILE is \"-\"\n"
    "or absent), as pairsens prints it, and writes the tree as one line of Newick text to\n"
    "standard output.\n";

// Messages may hold any byte copied from the input, so they are written with their length.
void write_message(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

} // namespace

int pairgrove_command(const std::vector<std::string>& args)
{
    bool have_file = false;
    std::string file;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << pairgrove_usage;
            return exit_ok;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return usage_error("pairgrove: unknown option '" + arg + "'");
        if (have_file)
            return usage_error("pairgrove: more than one FILE");
        file = arg;
        have_file = true;
    }

    std::string tree;
    try {
        const input_file input(file);
        tree = run_pairgrove(input.path());
    }
    catch (const std::bad_alloc&) {
        write_message("Not enough memory for this input");
        return exit_rejected;
    }
    catch (const std::exception& e) {
        write_message(full_message(e));
        return exit_rejected;
    }
    std::fwrite(tree.data(), 1, tree.size(), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_rejected;
}
