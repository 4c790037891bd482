#include "state_profiles.hpp"

#include "likelihood_time.hpp"
#include "matrix_memory.hpp"
#include "parallel_for.hpp"
#include "saturation_policy.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace phylokit {

namespace {

constexpr std::size_t states_n = structure_state_count;

} // namespace

state_profiles::state_profiles(const state_alignment& states, const profile_map& nodes)
    : sites_(states.get_num_sites()), profiles_(nodes.size()),
      data_(nodes.size() * states.get_num_sites() * states_n, 0.0)
{
    const auto add_sequence = [&](double* to, unsigned long sequence, double share) {
        if (sequence >= states.get_num_sequences())
            throw std::out_of_range("state_profiles: there is no sequence " +
                                    std::to_string(sequence));
        const unsigned char* from = states.states(sequence);
        for (unsigned long s = 0; s < sites_; ++s)
            if (from[s] < states_n)
                to[s * states_n + from[s]] += share;
    };
    for (const auto& [key, node] : nodes) {
        if (key >= profiles_)
            throw std::out_of_range("state_profiles: the node map's keys must be 0 to " +
                                    std::to_string(profiles_ - 1) + ", not " +
                                    std::to_string(key));
        double* to = writable(key);
        if (node->get_children().empty()) {
            add_sequence(to, node->get_reference_position(), 1.0);
            continue;
        }
        const taxon_set& members = node->get_split_set();
        // Counted whole, then divided, as Profile builds its shares.
        for (std::uint32_t member : members)
            add_sequence(to, member, 1.0);
        if (!members.empty())
            for (unsigned long v = 0; v < sites_ * states_n; ++v)
                to[v] /= static_cast<double>(members.size());
    }
}

void state_profiles::refine(const profile_map& nodes)
{
    std::vector<double> fresh(nodes.size() * sites_ * states_n, 0.0);
    const unsigned long block = sites_ * states_n;
    const auto old_profile = [this](unsigned long index) {
        if (index >= profiles_)
            throw std::out_of_range("state_profiles::refine: there is no profile " +
                                    std::to_string(index) + " to refine");
        return shares(index);
    };
    for (const auto& [key, node] : nodes) {
        if (key >= nodes.size())
            throw std::out_of_range("state_profiles::refine: the node map's keys must be 0 to " +
                                    std::to_string(nodes.size() - 1) + ", not " +
                                    std::to_string(key));
        double* to = fresh.data() + key * block;
        const taxon_set& members = node->get_split_set();
        if (members.empty()) {
            const double* from = old_profile(node->get_reference_position());
            std::copy(from, from + block, to);
            continue;
        }
        for (std::uint32_t member : members) {
            const double* from = old_profile(member);
            for (unsigned long v = 0; v < block; ++v)
                to[v] += from[v];
        }
        for (unsigned long v = 0; v < block; ++v)
            to[v] /= static_cast<double>(members.size());
    }
    data_.swap(fresh);
    profiles_ = nodes.size();
}

void compute_state_distances(const state_profiles& profiles,
                             const std::vector<unsigned long>& site_counts,
                             tMatrix<double>& matrix, const state_distance_options& options,
                             unsigned threads, capped_pairs* capped)
{
    const unsigned long n = profiles.get_num_profiles();
    const unsigned long sites = profiles.get_num_sites();
    if (site_counts.size() != sites)
        throw std::invalid_argument("compute_state_distances: " +
                                    std::to_string(site_counts.size()) + " site counts for " +
                                    std::to_string(sites) + " sites");
    refuse_oversized_matrix(n, sizeof(double), "profiles");
    matrix = tMatrix<double>();
    matrix = tMatrix<double>(n, n);
    if (capped != nullptr)
        *capped = capped_pairs();
    if (n <= 1)
        return;
    if (threads == 0)
        threads = 1;
    std::vector<detail::row_caps> caps(n - 1);
    parallel_for(n - 1, threads, [&] {
        return [&](unsigned long i, loop_state& state) {
            const double* first = profiles.shares(i);
            for (unsigned long j = i + 1; j < n; ++j) {
                if (state.should_stop(i))
                    return;
                const double* second = profiles.shares(j);
                state_pair_counts f;
                for (unsigned long s = 0; s < sites; ++s) {
                    if (site_counts[s] == 0)
                        continue;
                    const double weight = static_cast<double>(site_counts[s]);
                    const double* x = first + s * states_n;
                    const double* y = second + s * states_n;
                    for (std::size_t a = 0; a < states_n; ++a) {
                        if (x[a] == 0)
                            continue;
                        const double wx = weight * x[a];
                        for (std::size_t b = 0; b < states_n; ++b)
                            f(a, b) += wx * y[b];
                    }
                }
                const double distance = detail::policed_distance(
                    detail::sum(f),
                    [&] {
                        return state_correction(f, options.rates, options.model, options.exp_type,
                                                options.fzero);
                    },
                    options.saturated, options.cap, i, j, caps[i]);
                matrix(i, j) = distance;
                matrix(j, i) = distance;
            }
        };
    });
    detail::join_caps(caps, capped);
}

} // namespace phylokit
