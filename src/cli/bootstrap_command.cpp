#include "bootstrap_run.hpp"
#include "command.hpp"
#include "distance_arguments.hpp"
#include "subcommand_frame.hpp"
#include "terminal_progress.hpp"

#include <climits>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const bootstrap_usage =
    "Usage: helixor-cli bootstrap [--replicates N] [--seed S] [--model MODEL] [--rates FILE]\n"
    "                             [--exp METHOD] [--estimator NAME] [FILE]\n"
    "\n"
    "Draws N bootstrap replicates of the nucleotide alignment in FILE (standard input when\n"
    "FILE is \"-\" or absent; FASTA or EMBL, as for distance): each replicate has as many\n"
    "sites as the alignment, drawn at random with replacement. Every replicate is turned\n"
    "into distances, as distance computes them with the same options, and into a BIONJ tree;\n"
    "the tree built from the splits of all those trees goes to standard output as one line\n"
    "of Newick text. Its inner nodes are labelled NUMBER.SUPPORT: the node's creation number\n"
    "and the percentage of replicates whose tree holds the node's split; the first sequence\n"
    "stands beside the clusters that hold the others. The replicates are computed on all\n"
    "cores, and the same seed gives the same tree whatever their number; when standard\n"
    "error is a terminal, it shows how many replicates are done.\n"
    "\n"
    "  --replicates N     the number of replicates, 100 by default\n"
    "  --seed S           a whole number from 0 to 18446744073709551615 that fixes the\n"
    "                     replicates; without it a seed is drawn and printed on standard\n"
    "                     error (\"helixor-cli bootstrap: seed S\"), so that the run can be\n"
    "                     repeated\n";

// A whole number of decimal digits only, or nothing when it does not fit.
std::optional<std::uint64_t> whole_number(const std::string& text)
{
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

int bootstrap_command(const std::vector<std::string>& args)
{
    subcommand_arguments parsed;
    std::vector<std::string> valued = distance_option_names();
    valued.insert(valued.end(), {"--replicates", "--seed"});
    if (int status = parse_subcommand_arguments("bootstrap", args, {}, parsed, valued);
        status != exit_ok)
        return status;
    if (parsed.help) {
        std::cout << bootstrap_usage << distance_options_help;
        return exit_ok;
    }
    distance_choice choice;
    if (int status = take_distance_options("bootstrap", parsed, choice); status != exit_ok)
        return status;
    bootstrap_settings settings;
    if (const std::string* text = option_value(parsed, "--replicates")) {
        const std::optional<std::uint64_t> number = whole_number(*text);
        if (!number || *number == 0 || *number > ULONG_MAX)
            return usage_error("bootstrap: --replicates needs a whole number of 1 or more, not '" +
                               *text + "'");
        settings.replicates = static_cast<unsigned long>(*number);
    }
    if (const std::string* text = option_value(parsed, "--seed")) {
        const std::optional<std::uint64_t> number = whole_number(*text);
        if (!number)
            return usage_error(
                "bootstrap: --seed needs a whole number from 0 to 18446744073709551615, not '" +
                *text + "'");
        settings.seed = *number;
    }
    else {
        std::random_device device;
        settings.seed = (static_cast<std::uint64_t>(device()) << 32) | device();
        std::cerr << "helixor-cli bootstrap: seed " << settings.seed << std::endl;
    }

    terminal_progress progress("bootstrap", "replicates");
    return run_on_input(parsed.file, [&](const std::string& path) {
        const finish_on_exit erase(progress);
        settings.distance = chosen_options(choice);
        return run_bootstrap(path, settings, 0, progress);
    });
}
