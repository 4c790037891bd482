#include "command.hpp"
#include "input_file.hpp"
#include "pairsens_run.hpp"
#include "text_error.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const pairsens_usage =
    "Usage: helixor-cli pairsens [FILE]\n"
    "\n"
    "Counts the compensatory base changes between every two sequences of a structural\n"
    "alignment (RNAforester or MARNA output, or bracket-dot-bracket text, tried in this order)\n"
    "read from FILE (standard input when FILE is \"-\" or absent), and writes the matrix of\n"
    "counts to standard output.\n";

// Messages may hold NUL bytes copied from the input, so they are written with their length.
void write_message(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

} // namespace

int pairsens_command(const std::vector<std::string>& args)
{
    bool have_file = false;
    std::string file;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << pairsens_usage;
            return exit_ok;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return usage_error("pairsens: unknown option '" + arg + "'");
        if (have_file)
            return usage_error("pairsens: more than one FILE");
        file = arg;
        have_file = true;
    }

    std::string matrix;
    try {
        const input_file input(file);
        matrix = run_pairsens(input.path());
    }
    catch (const std::bad_alloc&) {
        write_message("Not enough memory for this input");
        return exit_rejected;
    }
    catch (const std::exception& e) {
        write_message(full_message(e));
        return exit_rejected;
    }
    std::fwrite(matrix.data(), 1, matrix.size(), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_rejected;
}
