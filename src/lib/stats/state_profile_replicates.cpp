#include "state_profile_replicates.hpp"

#include "likelihood_time.hpp"
#include "matrix_memory.hpp"
#include "parallel_for.hpp"
#include "saturation_policy.hpp"
#include "structure_states.hpp"

#include <stdexcept>
#include <string>

namespace phylokit {

void compute_state_distances(const Profile& profiles, const std::vector<unsigned long>& site_counts,
                             tMatrix<double>& matrix, const state_distance_options& options,
                             unsigned threads, capped_pairs* capped)
{
    constexpr std::size_t states_n = structure_state_count;
    const unsigned long n = profiles.get_num_profiles();
    if (profiles.get_num_rows() != states_n && n > 1)
        throw std::runtime_error("Distances between profiles of sequence-structure states need "
                                 "their 12 rows; these profiles have " +
                                 std::to_string(profiles.get_num_rows()) + " rows");
    if (site_counts.size() != profiles.get_num_sites())
        throw std::invalid_argument(
            "compute_state_distances: " + std::to_string(site_counts.size()) + " site counts for " +
            std::to_string(profiles.get_num_sites()) + " sites");
    refuse_oversized_matrix(n, sizeof(double), "profiles");
    matrix = tMatrix<double>();
    matrix = tMatrix<double>(n, n);
    if (capped != nullptr)
        *capped = capped_pairs();
    if (n <= 1)
        return;
    std::vector<unsigned long> drawn;
    for (unsigned long s = 0; s < site_counts.size(); ++s)
        if (site_counts[s] != 0)
            drawn.push_back(s);
    if (threads == 0)
        threads = 1;
    std::vector<detail::row_caps> caps(n - 1);
    parallel_for(n - 1, threads, [&] {
        return [&](unsigned long i, loop_state& state) {
            const Profile::ConstSingleProfile first = profiles[i];
            for (unsigned long j = i + 1; j < n; ++j) {
                if (state.should_stop(i))
                    return;
                const Profile::ConstSingleProfile second = profiles[j];
                state_pair_counts f;
                for (unsigned long s : drawn) {
                    const double weight = static_cast<double>(site_counts[s]);
                    const double* x = first.site(s);
                    const double* y = second.site(s);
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
