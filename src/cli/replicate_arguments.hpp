#pragma once

#include "option_table.hpp"

#include <cstdint>
#include <string>
#include <vector>

// How a subcommand that draws bootstrap replicates is told to draw them: how many, and from
// which seed, if one is given.
struct replicate_request {
    unsigned long replicates = 100;
    std::uint64_t seed = 0;
    bool seed_given = false;
};

// The rows "--replicates N" and "--seed S" of the subcommand `subcommand`, whose name the help
// of --seed quotes.
std::vector<option_row<replicate_request>> replicate_rows(const std::string& subcommand);

// The seed of `request`: the one given, or else one drawn at random and printed on standard
// error ("helixor-cli <subcommand>: seed S") so that the run can be repeated.
std::uint64_t replicate_seed(const replicate_request& request, const std::string& subcommand);
