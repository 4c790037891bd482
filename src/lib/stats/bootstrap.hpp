#pragma once

#include "aligncode.hpp"
#include "profile.hpp"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Bootstrap replicates: an alignment (or a profile collection) made of as many sites as the
// input has, drawn uniformly with replacement. Repeating distances and tree building on many
// replicates and counting the trees' splits (CountedSets) measures how well the data support
// each split.
namespace phylokit {

namespace impl {

// Draws n = counts.size() sites: `counts` (all 0 on entry) ends up holding how often each site
// was drawn, adding up to n. Each draw takes r from the C library's rand() and counts site
// floor(r / (RAND_MAX + 1) * n). The library never seeds rand (call srand first for repeatable
// draws), and rand is one generator for the whole process: concurrent calls disturb each other.
void generate_random_numbers(std::vector<unsigned long>& counts);

// Counts the draw r, one of `range` equally likely values 0 ... range - 1.
void count_draw(std::vector<unsigned long>& counts, double r, double range);

// The same draws from a uniform random bit generator of one's own (std::mt19937, say): site
// floor((r - min) / (max - min + 1) * n) for each r it gives, so that replicates can be drawn on
// several threads and repeated from their seeds.
template <class Generator>
void generate_random_numbers(std::vector<unsigned long>& counts, Generator& generator)
{
    const double range =
        static_cast<double>(Generator::max()) - static_cast<double>(Generator::min()) + 1.0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        count_draw(counts, static_cast<double>(generator() - Generator::min()), range);
}

} // namespace impl

// The generator of replicate `replicate` of a run seeded with `seed`: seeded with both, in 32-bit
// words, so that a replicate depends on the seed and its number alone, whichever thread draws it.
inline std::mt19937 replicate_generator(std::uint64_t seed, unsigned long replicate)
{
    const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    const auto high = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
    const std::uint64_t r = replicate;
    std::seed_seq words{low(seed), high(seed), low(r), high(r)};
    return std::mt19937(words);
}

// The replicate in which input site s appears counts[s] times, side by side, sites in their
// input order. `counts` holds one count per input site (std::invalid_argument otherwise).
//   Profiles: `output` becomes a collection of sum(counts) sites with the input's numbers of
//   profiles and rows.
//   Alignments: `output` gets the input's sequences, named by their input names followed by
//   `suffix`; an input of fewer than two sequences leaves `output` as it is.
// `output` must not be `input`.
void resample(const Profile& input, const std::vector<unsigned long>& counts, Profile& output);
void resample(const AlignCode& input, const std::vector<unsigned long>& counts, AlignCode& output,
              const std::string& suffix);

// One replicate drawn with impl::generate_random_numbers(counts), that is, with rand().
void bootstrap(const Profile& input, Profile& output);
void bootstrap(const AlignCode& input, AlignCode& output, const std::string& suffix);

} // namespace phylokit
