/*
 * Dispatches the command line: the first argument selects the help text, the version or an entry
 * of all_commands(), whose run function gets the remaining arguments and returns the exit status.
 * Bad usage is reported through usage_error, and whatever a subcommand throws is turned into
 * exit_rejected. main passes the resulting status through process_split().highest while the
 * process_group is still alive.
 */
#include "command.hpp"
#include "process_split.hpp"
#include "subcommand_frame.hpp"

#include <iostream>
#include <string>

#ifndef HELIXOR_VERSION
#define HELIXOR_VERSION "unknown"
#endif

namespace {

std::string help_text()
{
    std::string text = "Usage: helixor-cli SUBCOMMAND [OPTIONS] [FILE]\n"
                       "\n"
                       "Reads FILE, or standard input when FILE is \"-\" or absent, and writes the "
                       "result\n"
                       "to standard output.\n"
                       "\n"
                       "Subcommands:\n";
    // An overview entry comes without its final newline, so it is added here.
    for (const command& c : all_commands())
        text += c.overview() + "\n";
    text += "\n"
            "  helixor-cli --help | --version | SUBCOMMAND --help\n"
            "\n"
            "Exit status: 0 on success, 1 when the input is rejected, 2 on a usage error.\n";
    return text;
}

} // namespace

int usage_error(const std::string& what)
{
    std::cerr << "helixor-cli: " << what << "\nTry 'helixor-cli --help'.\n";
    return exit_usage;
}

namespace {

int run_command(int argc, char** argv)
{
    if (argc < 2)
        return usage_error("missing subcommand");

    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        return write_standard_output(help_text());
    }
    if (first == "--version")
        return write_standard_output("helixor-cli " HELIXOR_VERSION "\n");

    for (const command& c : all_commands()) {
        if (first != c.name)
            continue;
        // For `helixor-cli pairsens --hemi x`, args holds "--hemi" and "x".
        std::vector<std::string> args(argv + 2, argv + argc);
        try {
            return c.run(args);
        }
        catch (...) {
            // Nothing may escape from here: main needs a status to combine with those of the other
            // ranks.
            write_message(current_failure_message());
            return exit_rejected;
        }
    }
    return usage_error("unknown subcommand '" + first + "'");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be a named variable: a temporary would be destroyed at the end of this statement,
    // before the subcommand runs.
    const process_group group(argc, argv);
    // Under mpirun every rank ends with the status of the rank that fared worst, so that a
    // failure seen by one rank fails the job on all of them.
    return process_split().highest(run_command(argc, argv));
}
