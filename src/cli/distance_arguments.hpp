#pragma once

#include "distance.hpp"
#include "subcommand_frame.hpp"

#include <string>
#include <vector>

// The options that choose a distance model, shared by the distance and bootstrap subcommands.

// What the options asked for; the rate matrix file is read when the input is.
struct distance_choice {
    phylokit::distance_options options;
    std::string rates_file; // "" without --rates
};

// "--model", "--rates", "--exp", "--estimator".
const std::vector<std::string>& distance_option_names();

// Takes the values of those options from `parsed` into `choice`; returns exit_ok, or the status
// of a usage error of `command` for a value that is not one of its option's words.
int take_distance_options(const char* command, const subcommand_arguments& parsed,
                          distance_choice& choice);

// The options applied: the rate matrix read from the --rates file, if any (which throws
// run_failure for a bad file).
phylokit::distance_options chosen_options(const distance_choice& choice);

// The lines of --help that describe these options.
extern const char* const distance_options_help;
