#include "command.hpp"
#include "foldconv_run.hpp"
#include "run_failure.hpp"
#include "subcommand_frame.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const foldconv_usage =
    "Usage: helixor-cli foldconv [--keep-partial] [--lenient] [FILE]\n"
    "\n"
    "Converts CT text into bracket-dot-bracket text, or bracket-dot-bracket text into CT\n"
    "text, depending on which reader accepts FILE (standard input when FILE is \"-\" or\n"
    "absent). The converted text goes to standard output.\n"
    "\n"
    "  --keep-partial  when a later CT entry is damaged, convert the complete entries before\n"
    "                  it instead of stopping with the question \"Continue to Transform?\"\n"
    "  --lenient       also read CT text as other programs write it: a header of the base\n"
    "                  count alone or with a title and no energy field, base lines of more\n"
    "                  than six columns, blank lines and \"#\" comment lines around entries\n";

} // namespace

int foldconv_command(const std::vector<std::string>& args)
{
    subcommand_arguments parsed;
    if (int status =
            parse_subcommand_arguments("foldconv", args, {"--keep-partial", "--lenient"}, parsed);
        status != exit_ok)
        return status;
    if (parsed.help) {
        std::cout << foldconv_usage;
        return exit_ok;
    }
    const bool keep_partial = has_option(parsed, "--keep-partial");
    const ct_reading reading =
        has_option(parsed, "--lenient") ? ct_reading::lenient : ct_reading::strict;

    // Without --keep-partial there is nobody to answer the question, so its text is the
    // rejection.
    const partial_read_question ask = [keep_partial](const std::string& question) {
        if (!keep_partial)
            throw run_failure("Continue transform?", question);
        return true;
    };
    // CT text written from a long structure is many times the size of its input, so it goes
    // out as it is made; every rejection comes before the first byte.
    return stream_on_input(parsed.file,
                           [&ask, reading](const std::string& path, std::ostream& out) {
                               write_foldconv(path, ask, out, reading);
                           });
}
