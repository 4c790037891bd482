#include "subcommand_frame.hpp"

#include "command.hpp"
#include "input_file.hpp"
#include "text_error.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

namespace {

void write_message(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

} // namespace

int parse_subcommand_arguments(const char* name, const std::vector<std::string>& args,
                               const std::vector<std::string>& known_options,
                               subcommand_arguments& parsed)
{
    bool have_file = false;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h")
            parsed.help = true;
        else if (std::find(known_options.begin(), known_options.end(), arg) != known_options.end())
            parsed.options.push_back(arg);
        else if (arg.size() > 1 && arg[0] == '-')
            return usage_error(std::string(name) + ": unknown option '" + arg + "'");
        else if (have_file)
            return usage_error(std::string(name) + ": more than one FILE");
        else {
            parsed.file = arg;
            have_file = true;
        }
    }
    return exit_ok;
}

bool has_option(const subcommand_arguments& parsed, const std::string& option)
{
    return std::find(parsed.options.begin(), parsed.options.end(), option) != parsed.options.end();
}

int run_on_input(const std::string& file,
                 const std::function<std::string(const std::string& path)>& produce)
{
    std::string output;
    try {
        const input_file input(file);
        output = produce(input.path());
    }
    catch (const std::bad_alloc&) {
        write_message("Not enough memory for this input");
        return exit_rejected;
    }
    catch (const std::exception& e) {
        write_message(full_message(e));
        return exit_rejected;
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return std::fflush(stdout) == 0 ? exit_ok : exit_rejected;
}
