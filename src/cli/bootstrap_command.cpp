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

const char* const bootstrap_description =
    "Draws N bootstrap replicates of the nucleotide alignment in FILE (standard input when\n"
    "FILE is \"-\" or absent; FASTA or EMBL, as for distance): each replicate has as many\n"
    "sites as the alignment, drawn at random with replacement. Every replicate is turned\n"
    "into distances, as distance computes them with the same options, and into a BIONJ tree;\n"
    "the tree built from the splits of all those trees goes to standard output as one line\n"
    "of Newick text. Its inner nodes are labelled NUMBER.SUPPORT: the node's creation number\n"
    "and the percentage of replicates whose tree holds the node's split; the first sequence\n"
    "stands beside the clusters that hold the others. The replicates are computed on all\n"
    "cores, and the same seed gives the same tree whatever their number; when standard\n"
    "error is a terminal, it shows how many replicates are done. A pair too divergent for\n"
    "the model in a replicate gets the cap (see --saturated); standard error then says in\n"
    "how many replicates pairs were capped. Under gtr without --rates, the rate matrix is\n"
    "estimated once, from the whole alignment.\n";

// A run's options, and whether the seed was given or is to be drawn.
struct bootstrap_request {
    bootstrap_options options;
    bool seed_given = false;
};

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

const subcommand_table<bootstrap_request>& bootstrap_table()
{
    static const subcommand_table<bootstrap_request> table = [] {
        std::vector<option_row<bootstrap_request>> rows = {
            valued<bootstrap_request>(
                "--replicates", "N", "the number of replicates, 100 by default",
                [](bootstrap_request& r, const std::string& text) -> std::string {
                    const std::optional<std::uint64_t> number = whole_number(text);
                    if (!number || *number == 0 || *number > ULONG_MAX)
                        return "--replicates needs a whole number of 1 or more, not '" + text + "'";
                    r.options.replicates = static_cast<unsigned long>(*number);
                    return "";
                }),
            valued<bootstrap_request>(
                "--seed", "S",
                "a whole number from 0 to 18446744073709551615 that fixes the\n"
                "replicates; without it a seed is drawn and printed on standard\n"
                "error (\"helixor-cli bootstrap: seed S\"), so that the run can be\n"
                "repeated",
                [](bootstrap_request& r, const std::string& text) -> std::string {
                    const std::optional<std::uint64_t> number = whole_number(text);
                    if (!number)
                        return "--seed needs a whole number from 0 to 18446744073709551615, "
                               "not '" +
                               text + "'";
                    r.options.seed = *number;
                    r.seed_given = true;
                    return "";
                }),
        };
        const auto distance = shared_rows<bootstrap_request, distance_options>(
            distance_rows(), "distance options",
            [](bootstrap_request& r) -> distance_options& { return r.options.distance; });
        rows.insert(rows.end(), distance.begin(), distance.end());
        return subcommand_table<bootstrap_request>({"bootstrap", bootstrap_description,
                                                    "bootstrap tree of an alignment with support",
                                                    synopsis_values::names, 21},
                                                   rows);
    }();
    return table;
}

int bootstrap_main(const std::vector<std::string>& args)
{
    bootstrap_request request;
    std::string file;
    if (const auto status = take_arguments(bootstrap_table(), args, request, file))
        return *status;
    if (!request.seed_given) {
        std::random_device device;
        request.options.seed = (static_cast<std::uint64_t>(device()) << 32) | device();
        std::cerr << "helixor-cli bootstrap: seed " << request.options.seed << std::endl;
    }
    terminal_progress context("bootstrap", "replicates");
    return run_on_input(file, run_bootstrap, request.options, context);
}

} // namespace

command bootstrap_command()
{
    return {"bootstrap", [] { return overview_entry(bootstrap_table().spec); }, bootstrap_main};
}
