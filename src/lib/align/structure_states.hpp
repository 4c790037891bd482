#pragma once

#include "profile.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Sequence-structure states: every site of a record of a structure alignment is its base
// combined with its place in the record's secondary structure, 12 states in all. Distances on
// them (state_distance.hpp) see a change of structure as well as a change of base.
namespace phylokit {

// Where a site stands in its record's structure: paired with a partner downstream (an opening
// bracket), paired with a partner upstream (a closing bracket), or unpaired.
enum class pairing : unsigned char { downstream = 0, upstream = 1, unpaired = 2 };

constexpr std::size_t structure_state_count = 12;
// The state of a site whose base is a gap or an ambiguity code: missing data, left out of every
// pair of sequences it takes part in.
constexpr unsigned char missing_state = 12;

// The states in their order, the order of rate matrices and pair tables: the four bases A, C,
// G, U paired downstream, then paired upstream, then unpaired.
inline constexpr std::array<const char*, structure_state_count> structure_state_names = {
    "A(", "C(", "G(", "U(", "A)", "C)", "G)", "U)", "A.", "C.", "G.", "U."};

// The state of a site with base code `base` (DNAMapper: 0 A, 1 C, 2 G, 3 T or U) and pairing
// `p`: 4 p + base; missing_state for any other code.
constexpr unsigned char structure_state(unsigned char base, pairing p)
{
    return base < 4 ? static_cast<unsigned char>(4 * static_cast<unsigned>(p) + base)
                    : missing_state;
}

// The states of one record: at every column the base read as DNAMapper reads it (T and U
// alike, either case) with the column's pairing. Throws std::invalid_argument when the two
// differ in length.
std::vector<unsigned char> record_states(std::string_view bases,
                                         const std::vector<pairing>& pairings);

// An alignment of sequences in sequence-structure states: a name and one state per site for
// every sequence, all of the same number of sites.
class state_alignment {
  public:
    // Appends a sequence. Throws std::invalid_argument when its length differs from the
    // sequences before it, or when a state is above missing_state.
    void add_sequence(std::string name, std::vector<unsigned char> states);

    unsigned long get_num_sequences() const { return names_.size(); }
    unsigned long get_num_sites() const { return sites_; }
    const std::vector<std::string>& get_sequence_names() const { return names_; }
    const std::string& get_sequence_name(unsigned long i) const { return names_[i]; }
    // The get_num_sites() states of sequence i, valid until the next add_sequence.
    const unsigned char* states(unsigned long i) const { return states_.data() + i * sites_; }

  private:
    std::vector<std::string> names_;
    unsigned long sites_ = 0;
    std::vector<unsigned char> states_; // sequence by sequence
};

// Profile k of groups[k], sequences of `states` by index: at every site the share of each of the
// 12 states among the group's sequences, in 12 rows. A sequence missing at a site counts in no
// row there, so that the shares of a site sum to the share of the group that has a state, and
// a profile of one sequence gives the distances of that sequence (compute_state_distances).
// Throws std::out_of_range for an index that is no sequence of `states`.
Profile state_profiles(const state_alignment& states, const Profile::group_list& groups);

} // namespace phylokit
