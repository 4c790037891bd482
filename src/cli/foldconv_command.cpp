#include "command.hpp"
#include "foldconv_run.hpp"
#include "input_file.hpp"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const foldconv_usage =
    "Usage: helixor-cli foldconv [--keep-partial] [FILE]\n"
    "\n"
    "Converts CT text into bracket-dot-bracket text, or bracket-dot-bracket text into CT\n"
    "text, depending on which reader accepts FILE (standard input when FILE is \"-\" or\n"
    "absent). The converted text goes to standard output.\n"
    "\n"
    "  --keep-partial  when a later CT entry is damaged, convert the complete entries before\n"
    "                  it instead of stopping with the question \"Continue to Transform?\"\n";

// Messages may hold NUL bytes copied from the input, so they are written with their length.
void write_all(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stream);
}

} // namespace

int foldconv_command(const std::vector<std::string>& args)
{
    bool keep_partial = false;
    bool have_file = false;
    std::string file;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << foldconv_usage;
            return exit_ok;
        }
        if (arg == "--keep-partial")
            keep_partial = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return usage_error("foldconv: unknown option '" + arg + "'");
        else if (have_file)
            return usage_error("foldconv: more than one FILE");
        else {
            file = arg;
            have_file = true;
        }
    }

    const input_file input(file);
    std::string question;
    const foldconv_result result = run_foldconv(input.path(), [&](const std::string& asked) {
        question = asked;
        return keep_partial;
    });

    switch (result.status) {
    case foldconv_status::converted:
        std::fwrite(result.text.data(), 1, result.text.size(), stdout);
        return std::fflush(stdout) == 0 ? exit_ok : exit_rejected;
    case foldconv_status::declined:
        write_all(stderr, question);
        return exit_rejected;
    case foldconv_status::failed:
        write_all(stderr, result.text);
        return exit_rejected;
    }
    return exit_rejected;
}
