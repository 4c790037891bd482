#pragma once

#include "command.hpp"
#include "option_table.hpp"
#include "run_text.hpp"
#include "terminal_progress.hpp"

#include <algorithm>
#include <functional>
#include <iosfwd>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What every subcommand shares: its arguments (--help, the options of its table, at most one
// FILE) and the way a run turns the input file into output. Standard output gets the run's
// text; standard error gets a rejection's whole message, NUL bytes included.

struct subcommand_arguments {
    bool help = false;
    std::vector<std::string> given;                          // the options given, in order
    std::vector<std::pair<std::string, std::string>> values; // options with a value, in order
    std::string file;                                        // "" (no FILE given) or "-": stdin
};

// Parses `args` for the subcommand of `described`: its flags, and its options with a value, given
// as the next argument or after "=" ("--definition symmetric", "--definition=symmetric"). Returns
// exit_ok, or the status of usage_error() for an unknown option, a missing value, an option
// with a value given twice, a second FILE or an empty FILE argument (an unset variable in a
// script must not silently mean standard input).
int parse_subcommand_arguments(const subcommand_spec& described,
                               const std::vector<std::string>& args, subcommand_arguments& parsed);

// The value given to `option`, or nullptr when it was not given.
const std::string* option_value(const subcommand_arguments& parsed, const std::string& option);

// Writes `text` to standard output (help and version texts); exit_ok, or exit_rejected after
// saying on standard error why the write failed, as every run does.
int write_standard_output(const std::string& text);

// Says on standard error that standard output could not be written, with the system's reason
// in errno; returns exit_rejected.
int failed_output();

// Takes `args` into `request` by the subcommand's table: prints --help, or checks the values in
// the table's order, then the options given together (combination_refusal), then whether each
// option given has an effect with the others (option_action::without_effect). Returns the
// status to exit with (after --help or a usage error), or nothing when the run may start, with
// the FILE argument in `file`.
template <class Request>
std::optional<int> take_arguments(const subcommand_table<Request>& table,
                                  const std::vector<std::string>& args, Request& request,
                                  std::string& file)
{
    subcommand_arguments parsed;
    if (int status = parse_subcommand_arguments(table.described, args, parsed); status != exit_ok)
        return status;
    if (parsed.help)
        return write_standard_output(help_text(table.described));
    const std::string name = table.described.name;
    for (std::size_t k = 0; k < table.actions.size(); ++k) {
        const option_spec& option = table.described.options[k];
        const option_action<Request>& action = table.actions[k];
        if (option.value.empty()) {
            if (std::find(parsed.given.begin(), parsed.given.end(), option.name) !=
                parsed.given.end())
                action.set_flag(request);
            continue;
        }
        const std::string* value = option_value(parsed, option.name);
        if (!value)
            continue;
        if (action.take) {
            if (const std::string refusal = action.take(request, *value); !refusal.empty())
                return usage_error(name + ": " + refusal);
            continue;
        }
        std::size_t w = 0;
        while (w < option.words.size() && option.words[w].first != *value)
            ++w;
        if (w == option.words.size())
            return usage_error(name + ": " + refusal_text(option, *value));
        action.words[w](request);
    }
    if (const std::string refusal = combination_refusal(table.described, parsed.given);
        !refusal.empty())
        return usage_error(name + ": " + refusal);
    for (std::size_t k = 0; k < table.actions.size(); ++k) {
        const auto& without_effect = table.actions[k].without_effect;
        if (!without_effect || std::find(parsed.given.begin(), parsed.given.end(),
                                         table.described.options[k].name) == parsed.given.end())
            continue;
        if (const std::string refusal = without_effect(request); !refusal.empty())
            return usage_error(name + ": " + refusal);
    }
    file = parsed.file;
    return std::nullopt;
}

// Prints `text` to standard error, ending it with a line break when it has none.
void write_message(const std::string& text);

// The message of the exception in flight, by the runs' one catch ladder; call it in a catch
// block.
std::string current_failure_message();

// Runs `write` on the input's path and standard output; the run must throw every rejection of
// the input before it writes anything. A thrown exception is a rejected input: its message
// (see current_failure_message) goes to standard error and the status is exit_rejected; for
// standard input it says "standard input" where it would name the file the input was copied
// to. So does a failed write to standard output, though what was written before it stays
// written.
// The progress line of `context` is erased before the first byte of output and before a
// message.
int run_on_input(const std::string& file,
                 const std::function<void(const std::string& path, std::ostream& out)>& write,
                 terminal_progress& context);

// The same for a tool run of the library.
template <class Options>
int run_on_input(const std::string& file, tool_run<Options> run, const Options& options,
                 terminal_progress& context)
{
    return run_on_input(
        file, [&](const std::string& path, std::ostream& out) { run(path, options, out, context); },
        context);
}
