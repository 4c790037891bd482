#pragma once

#include "fixed_matrix.hpp"

#include <cstddef>
#include <cstdint>

// The bases of an aligned sequence as bit planes: for each of A, C, G and T one bit per site, set
// where the sequence holds that base. The nucleotide pair counts of two sequences are then an AND
// and a population count per 64 sites and pair of bases, a cost that depends on the length of
// the alignment only, not on how much the two sequences differ.
//
// The planes of a sequence are kept in groups of 512 sites: the 8 words of A, then those of C, G
// and T, so that a count reads both sequences in order and a vector unit takes a plane's group
// at once. Sites beyond the end of the alignment are 0 in every plane.
namespace phylokit::detail {

constexpr std::size_t plane_group_words = 8;
constexpr std::size_t plane_group_sites = 64 * plane_group_words;
// Words of the four planes of one group.
constexpr std::size_t plane_group_size = 4 * plane_group_words;

// The groups that `sites` sites take.
inline std::size_t plane_groups(unsigned long sites)
{
    return (static_cast<std::size_t>(sites) + plane_group_sites - 1) / plane_group_sites;
}

// Where site `site`'s bit of base `base` (0 to 3) is: its word among the planes, and the bit.
inline std::size_t plane_word(unsigned long site, unsigned base)
{
    return site / plane_group_sites * plane_group_size + base * plane_group_words +
           site % plane_group_sites / 64;
}
inline std::uint64_t plane_bit(unsigned long site)
{
    return std::uint64_t(1) << (site % 64);
}

// Makes `planes` (plane_groups(sites) x plane_group_size words) those of the sequence whose
// codes are codes[0 ... sites - 1]: a code of 0 to 3 sets its base's bit, any other none.
void set_planes(const unsigned char* codes, unsigned long sites, std::uint64_t* planes);

// The ways of counting, each with the instructions it needs: plain code, the population count
// instruction, or 512-bit vectors with their population count.
enum class plane_unit { portable, popcnt, avx512 };

// Whether this processor has the instructions of `unit`.
bool has_plane_unit(plane_unit unit);

// The fastest unit of this processor.
plane_unit best_plane_unit();

// About how many entries of a difference list cost as much to count as one group of planes on
// `unit`: a sequence whose list is longer than this times the groups is counted faster by its
// planes.
double list_entries_per_plane_group(plane_unit unit);

// counts[x * 4 + y] = the sites where the sequence of planes `a` holds base x and that of `b`
// base y, over `groups` groups; on best_plane_unit(), or on `unit`, which the processor must
// have. Every unit gives the same counts.
void count_plane_pairs(const std::uint64_t* a, const std::uint64_t* b, std::size_t groups,
                       std::uint64_t counts[16]);
void count_plane_pairs(plane_unit unit, const std::uint64_t* a, const std::uint64_t* b,
                       std::size_t groups, std::uint64_t counts[16]);

} // namespace phylokit::detail
