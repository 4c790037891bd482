/*
 * Parses --replicates and --seed into a replicate_request and settles the seed of the run. The
 * handlers only store values; replicate_seed, called after them, returns the given seed or draws
 * one on the first rank and shares it with the others.
 */
#include "replicate_arguments.hpp"

#include "packed_part.hpp"
#include "process_split.hpp"

#include <climits>
#include <iostream>
#include <optional>
#include <random>

namespace {

// A whole number of decimal digits only, or nothing when it does not fit.
std::optional<std::uint64_t> whole_number(const std::string& text)
{
    // UINT64_MAX has 20 digits; longer text is refused even if the excess is leading zeros.
    if (text.empty() || text.size() > 20 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps. For 18446744073709551616 the last digit is
        // 6 and the limit 1844674407370955160, which the value so far, 1844674407370955161,
        // exceeds.
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::vector<option_row<replicate_request>> replicate_rows(const std::string& subcommand)
{
    return {
        valued<replicate_request>(
            "--replicates", "N", "the number of replicates, 100 by default",
            [](replicate_request& r, const std::string& text) -> std::string {
                const std::optional<std::uint64_t> number = whole_number(text);
                // The last test matters where unsigned long has 32 bits, as the cast below would
                // cut the number.
                if (!number || *number == 0 || *number > ULONG_MAX)
                    return "--replicates needs a whole number of 1 or more, not '" + text + "'";
                r.replicates = static_cast<unsigned long>(*number);
                return "";
            }),
        valued<replicate_request>(
            "--seed", "S",
            "a whole number from 0 to 18446744073709551615 that fixes the\n"
            "replicates; without it a seed is drawn and printed on standard\n"
            "error (\"helixor-cli " +
                subcommand +
                ": seed S\"), so that the run can be\n"
                "repeated",
            [](replicate_request& r, const std::string& text) -> std::string {
                const std::optional<std::uint64_t> number = whole_number(text);
                if (!number)
                    return "--seed needs a whole number from 0 to 18446744073709551615, "
                           "not '" +
                           text + "'";
                r.seed = *number;
                // Needed beside the seed because 0 is a valid seed.
                r.seed_given = true;
                return "";
            }),
    };
}

std::uint64_t replicate_seed(const replicate_request& request, const std::string& subcommand)
{
    if (request.seed_given)
        return request.seed;
    // Under mpirun, every rank draws the replicates of rank 0's seed.
    phylokit::work_split& split = process_split();
    std::uint64_t seed = 0;
    if (split.is_first()) {
        std::random_device device;
        // Each call yields 32 bits, so two calls fill the 64 bits of the seed.
        seed = (static_cast<std::uint64_t>(device()) << 32) | device();
        std::cerr << "helixor-cli " << subcommand << ": seed " << seed << std::endl;
    }
    phylokit::part_writer drawn;
    drawn.number(seed);
    // Ranks other than the first put in the 0 from above and go on with the seed that comes back.
    const std::string shared = split.broadcast(std::move(drawn.written()));
    return phylokit::part_reader(shared).number();
}
