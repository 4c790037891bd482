/*
 * Defines the pairsens subcommand: its help texts, the table of its options and the function that
 * runs it. One field, pairsens_options::output, says what the run writes; the options that set it
 * share the group "output", so that two of them together are a usage error instead of the last one
 * winning. --min-compared and --format matter for some outputs only and carry a without_effect
 * check that reads this field. After parsing, pairsens_main passes the request with run_pairsens
 * to run_on_input.
 */
#include "cbc_arguments.hpp"
#include "command.hpp"
#include "matrix_format_option.hpp"
#include "pairsens_run.hpp"
#include "subcommand_frame.hpp"
#include "text_error.hpp"

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const pairsens_description =
    "Counts the compensatory base changes (CBCs) between every two sequences of a structural\n"
    "alignment (RNAforester or MARNA output, bracket-dot-bracket text or a Stockholm\n"
    "alignment, tried in this order) read from FILE (standard input when FILE is \"-\" or\n"
    "absent), and writes the matrix of counts to standard output. A CBC is a base pair of\n"
    "both structures that is canonical in both sequences (A-U, U-A, G-C, C-G, G-U, U-G; case\n"
    "ignored, T read as U) and has both bases changed; pseudoknot pairs count too.\n";

// The option texts break their lines by hand, since help_entry indents lines but wraps none.
// Unlike the description, they end without a newline.
const char* const hemi_help =
    "count hemi-CBCs instead, in the same layout: canonical pairs with exactly\n"
    "one base changed, such as A-U and G-U (the same for both definitions)";

const char* const report_help =
    "list every CBC and hemi-CBC as a tab-separated table with a header line:\n"
    "the earlier and the later sequence, CBC or hemi-CBC, the opening and the\n"
    "closing column (counted from 1), both pairs, and where the opening and\n"
    "the closing base lie in the earlier and in the later sequence without\n"
    "gaps (counted from 1). The CBC lines of two sequences add up to their\n"
    "count in the matrix";

const char* const groups_help =
    "join the sequences into groups wherever a chain of pairs without any CBC\n"
    "connects them: one group per line, largest first. A group whose chain\n"
    "joins sequences that differ by CBCs is followed by a line \"# in this\n"
    "group: ...\" naming such pairs. A CBC between two ITS2 sequences is the\n"
    "usual sign of distinct species; a count of 0 is no proof of the same\n"
    "species";

const char* const compared_help =
    "count instead, in the same layout, the base pairs that both structures\n"
    "share and where both sequences hold a canonical pair: the pairs on which\n"
    "a CBC could be seen";

const char* const pairs_below_help =
    "list only the pairs of sequences with fewer than K CBCs, one line each in\n"
    "the order of the sequences: both names, the CBCs and the base pairs\n"
    "compared (see --compared), separated by tabs. Needs no matrix, so it\n"
    "takes any number of sequences";

const char* const species_help =
    "write the table behind the CBC species concept over the sequences named\n"
    "in MAP, a text of lines \"NAME SPECIES\" (blanks or a tab between them;\n"
    "names as --report writes them): how many pairs of the same and of\n"
    "different species differ by a CBC or by none, P(different species | CBC)\n"
    "and P(same species | no CBC). Names of MAP not in the alignment and\n"
    "sequences not in MAP are listed on standard error and left out";

const char* const min_compared_help =
    "with --groups: pairs of sequences compared on fewer than K base pairs (see\n"
    "--compared) do not join sequences";

// The flags that choose what the run writes instead of the matrix; they exclude each other.
option_row<pairsens_options> output_flag(const char* name, const char* help, pairsens_output output)
{
    // The lambda copies `output`, because it is called long after this function has returned.
    option_row<pairsens_options> row =
        flag<pairsens_options>(name, help, [output](pairsens_options& o) { o.output = output; });
    row.described.group = "output";
    return row;
}

// Takes a number of base pairs for --min-compared.
std::string take_min_compared(pairsens_options& o, const std::string& value)
{
    const char* const end = value.data() + value.size();
    // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused.
    const std::from_chars_result read = std::from_chars(value.data(), end, o.min_compared);
    // All of the value must be read: "12x" yields 12 but stops at the x, so read.ptr is not the
    // end. A number too large for the field is read to the end and shows only in read.ec. Zero is
    // accepted, unlike for --pairs-below.
    if (value.empty() || read.ec != std::errc() || read.ptr != end)
        return "--min-compared takes a number of base pairs, not '" + value + "'";
    return "";
}

// Unlike the plain output flags, this one takes a value, so one option both selects the species
// table and names its MAP.
option_row<pairsens_options> species_option()
{
    option_row<pairsens_options> row = valued<pairsens_options>(
        "--species", "MAP", species_help, [](pairsens_options& o, const std::string& map) {
            // Only an empty name is refused here; the map is not opened while the arguments are
            // parsed. Both returns spell out std::string, since a lambda without a stated return
            // type needs the same type from each of them.
            if (map.empty())
                return std::string("empty MAP for --species");
            o.output = pairsens_output::species;
            o.species_map = map;
            return std::string();
        });
    // Has to be the same text as in output_flag, or --species could be combined with --report and
    // the like.
    row.described.group = "output";
    return row;
}

// Selects the list of close pairs and sets its limit in one option. The limit is exclusive: K = 1
// lists the pairs without any CBC.
option_row<pairsens_options> pairs_below_option()
{
    option_row<pairsens_options> row = valued<pairsens_options>(
        "--pairs-below", "K", pairs_below_help, [](pairsens_options& o, const std::string& value) {
            const char* const end = value.data() + value.size();
            const std::from_chars_result read = std::from_chars(value.data(), end, o.pairs_below);
            // K = 0 is refused because no pair can have fewer than 0 CBCs, so the list would
            // always be empty. The other tests are those of --min-compared: the whole value must
            // be one number that fits the field.
            if (value.empty() || read.ec != std::errc() || read.ptr != end || o.pairs_below == 0)
                return "--pairs-below takes a number of CBCs above 0, not '" + value + "'";
            // Set only after the value has passed, so a refused K leaves the output as it was.
            o.output = pairsens_output::pairs_below;
            return std::string();
        });
    row.described.group = "output";
    return row;
}

option_row<pairsens_options> min_compared_option()
{
    option_row<pairsens_options> row =
        valued<pairsens_options>("--min-compared", "K", min_compared_help, take_min_compared);
    // Gives the right answer only once all options have been applied, since --groups may come
    // after --min-compared on the command line.
    row.action.without_effect = [](pairsens_options& o) {
        return o.output == pairsens_output::groups
                   ? std::string()
                   : std::string("--min-compared has no effect without --groups");
    };
    return row;
}

// The layout of the matrices; the report, the groups and the species table are no matrix.
option_row<pairsens_options> format_option()
{
    option_row<pairsens_options> row = matrix_format_option<pairsens_options>(
        [](pairsens_options& o, phylokit::matrix_format format) { o.format = format; });
    // The stated return type lets the cases return plain literals; without it the lambda would
    // return a const char*.
    row.action.without_effect = [](pairsens_options& o) -> std::string {
        switch (o.output) {
        case pairsens_output::report:
            return "--format has no effect with --report";
        case pairsens_output::groups:
            return "--format has no effect with --groups";
        case pairsens_output::species:
            return "--format has no effect with --species";
        case pairsens_output::pairs_below:
            return "--format has no effect with --pairs-below";
        // Covers the outputs that are matrices: the CBC counts, --hemi and --compared. A new
        // output that is no matrix needs a case above, or --format would be accepted with it and
        // do nothing.
        default:
            return "";
        }
    };
    return row;
}

const subcommand_table<pairsens_options>& pairsens_table()
{
    // Built on the first call, then shared by the overview and the run. The order of the rows is
    // the order in the synopsis and in --help, and the six rows of the group "output" must stay
    // together: split in two, the group would be shown in two pairs of brackets, and a conflict
    // across the gap would go unnoticed. As the usage line shows value names, it has "--format
    // FORMAT", while the overview spells out the words.
    static const subcommand_table<pairsens_options> table(
        {"pairsens", pairsens_description, "CBC count matrix, hemi-CBCs, where each CBC is, groups",
         synopsis_values::names, 16},
        {
            output_flag("--hemi", hemi_help, pairsens_output::hemi),
            output_flag("--report", report_help, pairsens_output::report),
            output_flag("--groups", groups_help, pairsens_output::groups),
            output_flag("--compared", compared_help, pairsens_output::compared),
            species_option(),
            pairs_below_option(),
            definition_option<pairsens_options>(
                [](pairsens_options& o, cbc_definition d) { o.definition = d; }),
            columns_option<pairsens_options>("for every output",
                                             [](pairsens_options& o, phylokit::column_selection c) {
                                                 // The selection arrives by value and is not needed
                                                 // afterwards, so it is moved into the request.
                                                 o.columns = std::move(c);
                                             }),
            min_compared_option(),
            format_option(),
        });
    return table;
}

int pairsens_main(const std::vector<std::string>& args)
{
    pairsens_options options;
    std::string file;
    // When take_arguments returns a status, the command is over and the input is left alone.
    // Otherwise `options` and `file` are filled in for the run.
    if (const auto status = take_arguments(pairsens_table(), args, options, file))
        return *status;
    terminal_progress context;
    // The matrix of 5,000 records is 75 MB of text: it goes out row by row as it is made.
    return run_on_input(file, run_pairsens, options, context);
}

} // namespace

command pairsens_command()
{
    // The overview is a function rather than a finished text, so listing the commands for dispatch
    // does not build the table; that happens when the overview is asked for or the subcommand
    // runs.
    return {"pairsens", [] { return overview_entry(pairsens_table().described); }, pairsens_main};
}
