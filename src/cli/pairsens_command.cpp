#include "command.hpp"
#include "pairsens_run.hpp"
#include "subcommand_frame.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const pairsens_usage =
    "Usage: helixor-cli pairsens [--hemi | --report | --groups] [--definition DEFINITION] [FILE]\n"
    "\n"
    "Counts the compensatory base changes (CBCs) between every two sequences of a structural\n"
    "alignment (RNAforester or MARNA output, or bracket-dot-bracket text, tried in this order)\n"
    "read from FILE (standard input when FILE is \"-\" or absent), and writes the matrix of\n"
    "counts to standard output. A CBC is a base pair of both structures that is canonical in\n"
    "both sequences (A-U, U-A, G-C, C-G, G-U, U-G; case ignored, T read as U) and has both\n"
    "bases changed.\n"
    "\n"
    "  --hemi        count hemi-CBCs instead, in the same layout: canonical pairs with exactly\n"
    "                one base changed, such as A-U and G-U (the same for both definitions)\n"
    "  --report      list every CBC and hemi-CBC as a tab-separated table with a header line:\n"
    "                the earlier and the later sequence, CBC or hemi-CBC, the opening and the\n"
    "                closing column (counted from 1) and both pairs. The CBC lines of two\n"
    "                sequences add up to their count in the matrix\n"
    "  --groups      join the sequences into groups wherever a chain of pairs without any CBC\n"
    "                connects them: one group per line, largest first. A CBC between two ITS2\n"
    "                sequences is the usual sign of distinct species; a count of 0 is no proof\n"
    "                of the same species\n"
    "  --definition directed\n"
    "                (the default, as the window counts) a wobble pair in the earlier sequence\n"
    "                changing into a Watson-Crick pair in the later one is a CBC, the other way\n"
    "                round it is not: A-U to U-G, G-C to U-G, U-A to G-U and C-G to G-U are not\n"
    "                counted, so a count can depend on which sequence comes first\n"
    "  --definition symmetric\n"
    "                those four changes are CBCs too: a wobble pair against a Watson-Crick pair\n"
    "                with both bases changed counts whichever sequence comes first\n";

} // namespace

int pairsens_command(const std::vector<std::string>& args)
{
    subcommand_arguments parsed;
    if (int status = parse_subcommand_arguments(
            "pairsens", args, {"--hemi", "--report", "--groups"}, parsed, {"--definition"});
        status != exit_ok)
        return status;
    if (parsed.help) {
        std::cout << pairsens_usage;
        return exit_ok;
    }

    cbc_definition definition = cbc_definition::directed;
    if (const std::string* name = option_value(parsed, "--definition")) {
        if (*name == "symmetric")
            definition = cbc_definition::symmetric;
        else if (*name != "directed")
            return usage_error("pairsens: unknown definition '" + *name +
                               "' (directed or symmetric)");
    }
    const bool hemi = has_option(parsed, "--hemi");
    const bool report = has_option(parsed, "--report");
    const bool groups = has_option(parsed, "--groups");
    if (hemi + report + groups > 1)
        return usage_error("pairsens: --hemi, --report and --groups exclude each other");

    if (groups)
        return run_on_input(parsed.file, [definition](const std::string& path) {
            return run_pairsens_groups(path, definition);
        });
    // The matrix of 5,000 records is 75 MB of text: it goes out row by row as it is made.
    return stream_on_input(parsed.file, [=](const std::string& path, std::ostream& out) {
        if (report)
            run_pairsens_report(path, definition, out);
        else if (hemi)
            run_pairsens_hemi(path, out);
        else
            run_pairsens_matrix(path, definition, out);
    });
}
