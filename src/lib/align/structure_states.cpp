#include "structure_states.hpp"

#include "dnamapper.hpp"

#include <stdexcept>
#include <utility>

namespace phylokit {

std::vector<unsigned char> record_states(std::string_view bases,
                                         const std::vector<pairing>& pairings)
{
    if (bases.size() != pairings.size())
        throw std::invalid_argument("record_states: " + std::to_string(bases.size()) +
                                    " bases but " + std::to_string(pairings.size()) +
                                    " structure columns");
    const DNAMapper& mapper = get_mapper_instance();
    std::vector<unsigned char> states(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i)
        states[i] = structure_state(mapper.to_code(bases[i]), pairings[i]);
    return states;
}

void state_alignment::add_sequence(std::string name, std::vector<unsigned char> states)
{
    if (!names_.empty() && states.size() != sites_)
        throw std::invalid_argument("state_alignment: a sequence of " +
                                    std::to_string(states.size()) + " sites after sequences of " +
                                    std::to_string(sites_));
    for (const unsigned char state : states)
        if (state > missing_state)
            throw std::invalid_argument("state_alignment: no state " + std::to_string(state));
    if (names_.empty())
        sites_ = states.size();
    names_.push_back(std::move(name));
    states_.insert(states_.end(), states.begin(), states.end());
}

Profile state_profiles(const state_alignment& states, const Profile::group_list& groups)
{
    const unsigned long sites = states.get_num_sites();
    for (const Profile::group& members : groups)
        for (const unsigned long i : members)
            if (i >= states.get_num_sequences())
                throw std::out_of_range("state_profiles: no sequence " + std::to_string(i) +
                                        " among " + std::to_string(states.get_num_sequences()));
    Profile profiles(sites, groups.size(), structure_state_count);
    for (unsigned long k = 0; k < groups.size(); ++k) {
        Profile::SingleProfile profile = profiles[k];
        for (const unsigned long i : groups[k]) {
            const unsigned char* row = states.states(i);
            for (unsigned long s = 0; s < sites; ++s)
                if (row[s] != missing_state)
                    profile(s, row[s]) += 1.0;
        }
        if (!groups[k].empty())
            profile.normalize(groups[k].size());
    }
    return profiles;
}

} // namespace phylokit
