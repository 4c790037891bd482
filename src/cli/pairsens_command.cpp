#include "command.hpp"
#include "pairsens_run.hpp"
#include "subcommand_frame.hpp"

#include <string>
#include <vector>

namespace {

const char* const pairsens_description =
    "Counts the compensatory base changes (CBCs) between every two sequences of a structural\n"
    "alignment (RNAforester or MARNA output, or bracket-dot-bracket text, tried in this order)\n"
    "read from FILE (standard input when FILE is \"-\" or absent), and writes the matrix of\n"
    "counts to standard output. A CBC is a base pair of both structures that is canonical in\n"
    "both sequences (A-U, U-A, G-C, C-G, G-U, U-G; case ignored, T read as U) and has both\n"
    "bases changed.\n";

const char* const hemi_help =
    "count hemi-CBCs instead, in the same layout: canonical pairs with exactly\n"
    "one base changed, such as A-U and G-U (the same for both definitions)";

const char* const report_help =
    "list every CBC and hemi-CBC as a tab-separated table with a header line:\n"
    "the earlier and the later sequence, CBC or hemi-CBC, the opening and the\n"
    "closing column (counted from 1) and both pairs. The CBC lines of two\n"
    "sequences add up to their count in the matrix";

const char* const groups_help =
    "join the sequences into groups wherever a chain of pairs without any CBC\n"
    "connects them: one group per line, largest first. A CBC between two ITS2\n"
    "sequences is the usual sign of distinct species; a count of 0 is no proof\n"
    "of the same species";

const char* const directed_help =
    "(the default, as the window counts) a wobble pair in the earlier sequence\n"
    "changing into a Watson-Crick pair in the later one is a CBC, the other way\n"
    "round it is not: A-U to U-G, G-C to U-G, U-A to G-U and C-G to G-U are not\n"
    "counted, so a count can depend on which sequence comes first";

const char* const symmetric_help =
    "those four changes are CBCs too: a wobble pair against a Watson-Crick pair\n"
    "with both bases changed counts whichever sequence comes first";

// The flags that choose what the run writes instead of the matrix; they exclude each other.
option_row<pairsens_options> output_flag(const char* name, const char* help, pairsens_output output)
{
    option_row<pairsens_options> row =
        flag<pairsens_options>(name, help, [output](pairsens_options& o) { o.output = output; });
    row.spec.group = "output";
    return row;
}

option_row<pairsens_options> definition_option()
{
    option_row<pairsens_options> row = choice<pairsens_options, cbc_definition>(
        "--definition", "DEFINITION", "",
        [](pairsens_options& o, cbc_definition definition) { o.definition = definition; },
        {{"directed", cbc_definition::directed, directed_help},
         {"symmetric", cbc_definition::symmetric, symmetric_help}});
    row.spec.refusal = "unknown definition '%v' (%w)";
    return row;
}

const subcommand_table<pairsens_options>& pairsens_table()
{
    static const subcommand_table<pairsens_options> table(
        {"pairsens", pairsens_description, "CBC count matrix, hemi-CBCs, where each CBC is, groups",
         synopsis_values::names, 16},
        {
            output_flag("--hemi", hemi_help, pairsens_output::hemi),
            output_flag("--report", report_help, pairsens_output::report),
            output_flag("--groups", groups_help, pairsens_output::groups),
            definition_option(),
        });
    return table;
}

int pairsens_main(const std::vector<std::string>& args)
{
    pairsens_options options;
    std::string file;
    if (const auto status = take_arguments(pairsens_table(), args, options, file))
        return *status;
    terminal_progress context;
    // The matrix of 5,000 records is 75 MB of text: it goes out row by row as it is made.
    return run_on_input(file, run_pairsens, options, context);
}

} // namespace

command pairsens_command()
{
    return {"pairsens", [] { return overview_entry(pairsens_table().spec); }, pairsens_main};
}
