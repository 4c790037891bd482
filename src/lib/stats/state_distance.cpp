#include "state_distance.hpp"

#include "likelihood_time.hpp"
#include "matrix_memory.hpp"
#include "parallel_for.hpp"
#include "saturation_policy.hpp"
#include "state_profile_replicates.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace phylokit {

namespace {

constexpr std::size_t states_n = structure_state_count;
// The states with the missing one, as the table of a count indexes them.
constexpr std::size_t coded = structure_state_count + 1;

// A thread is worth starting for about a millisecond of work, counted in nanoseconds: a count
// costs about one per site, a Jukes-Cantor correction some tens, a maximum-likelihood search on
// 12 x 12 exponentials some hundred thousands.
constexpr double work_per_thread = 1e6;

double correction_cost(CorrectionModel model)
{
    return model == CorrectionModel::GTR ? 200000.0 : 50.0;
}

double sites_of(const state_pair_counts& f)
{
    return detail::sum(f);
}

} // namespace

state_rate_matrix jukes_cantor_state_rates()
{
    state_rate_matrix rates;
    for (std::size_t r = 0; r < states_n; ++r)
        for (std::size_t c = 0; c < states_n; ++c)
            rates(r, c) = r == c ? -1.0 / 100 : 1.0 / 1100;
    return rates;
}

double state_correction(const state_pair_counts& f, const state_rate_matrix& rates,
                        CorrectionModel model, ExpMType exp_type, FZero fzero)
{
    const state_pair_counts s = f + phylokit::transp(f);
    double distance = 0.0;
    switch (model) {
    case CorrectionModel::Jukes:
        distance = detail::jukes_cantor_distance(s);
        break;
    case CorrectionModel::GTR: {
        double t = detail::maximum_likelihood_time(s, rates, exp_type, fzero);
        if (fzero == FZero::Newton && t > 0)
            t = detail::refined_maximum(s, rates, exp_type, t);
        distance = t / detail::time_scale;
        break;
    }
    case CorrectionModel::Kimura:
    case CorrectionModel::LogDet:
        throw std::invalid_argument(
            "state_correction: Kimura and LogDet are models of the four bases");
    }
    // Identical sequences come out as -0.0 (-11/12 ln 1); adding 0.0 makes that 0.0, which
    // prints without a sign.
    return distance + 0.0;
}

state_pair_counts count_state_pairs(const state_alignment& states, unsigned long a, unsigned long b,
                                    const std::vector<unsigned long>* weights)
{
    const unsigned long sites = states.get_num_sites();
    const unsigned char* x = states.states(a);
    const unsigned char* y = states.states(b);
    // Counted with the missing state as a 13th row and column, which are then dropped: no
    // branch per site.
    std::array<unsigned long, coded * coded> table{};
    if (weights == nullptr)
        for (unsigned long s = 0; s < sites; ++s)
            ++table[x[s] * coded + y[s]];
    else
        for (unsigned long s = 0; s < sites; ++s)
            table[x[s] * coded + y[s]] += (*weights)[s];
    state_pair_counts f;
    for (std::size_t i = 0; i < states_n; ++i)
        for (std::size_t j = 0; j < states_n; ++j)
            f(i, j) = static_cast<double>(table[i * coded + j]);
    return f;
}

namespace {

// Fills the cells (a, b) and (b, a), b < a, of the sequences a in `rows` (all at least 1) of a
// matrix of the right size, as compute_state_distances describes.
void fill_state_rows(const state_alignment& states, tMatrix<double>& matrix,
                     const state_distance_options& options, unsigned threads,
                     ProgressSink& progress, capped_pairs* capped, index_range rows,
                     const std::vector<unsigned long>* weights)
{
    const unsigned long total =
        rows.first >= rows.last ? 0
                                : (rows.last * (rows.last - 1) - rows.first * (rows.first - 1)) / 2;
    if (threads == 0)
        threads =
            threads_for(static_cast<double>(total) * (static_cast<double>(states.get_num_sites()) +
                                                      correction_cost(options.model)),
                        work_per_thread);

    std::atomic<unsigned long> done{0};
    std::vector<detail::row_caps> caps(rows.size());
    unsigned long reported = 0;
    const auto report = [&](unsigned long count) {
        reported = count;
        return progress.update(count, count == total ? "Distance matrix calculated!" : "");
    };
    // Row a holds the pairs (b, a) for every b below a.
    const bool finished = parallel_for(rows.size(), threads, [&] {
        return [&](unsigned long job, loop_state& state) {
            const unsigned long a = rows.first + job;
            for (unsigned long b = 0; b < a; ++b) {
                if (state.should_stop(job))
                    return;
                const state_pair_counts f = count_state_pairs(states, b, a, weights);
                const double distance = detail::policed_distance(
                    sites_of(f),
                    [&] {
                        return state_correction(f, options.rates, options.model, options.exp_type,
                                                options.fzero);
                    },
                    options.saturated, options.cap, b, a, caps[job]);
                matrix(a, b) = distance;
                matrix(b, a) = distance;
                const unsigned long count = done.fetch_add(1) + 1;
                if (state.on_calling_thread() && !report(count))
                    state.cancel();
            }
        };
    });
    if (finished && reported != total)
        report(total);
    detail::join_caps(caps, capped);
}

// An n x n matrix of zeros for the distances of `states`, and no capped pair yet.
void start_state_matrix(const state_alignment& states, tMatrix<double>& matrix,
                        capped_pairs* capped)
{
    const unsigned long n = states.get_num_sequences();
    refuse_oversized_matrix(n, sizeof(double), "sequences");
    matrix = tMatrix<double>();
    matrix = tMatrix<double>(n, n);
    if (capped != nullptr)
        *capped = capped_pairs();
}

} // namespace

void compute_state_distances(const state_alignment& states, tMatrix<double>& matrix,
                             const state_distance_options& options, unsigned threads,
                             ProgressSink& progress, capped_pairs* capped,
                             const std::vector<unsigned long>* weights)
{
    const unsigned long n = states.get_num_sequences();
    if (weights != nullptr && weights->size() != states.get_num_sites())
        throw std::invalid_argument("compute_state_distances: " + std::to_string(weights->size()) +
                                    " weights for " + std::to_string(states.get_num_sites()) +
                                    " sites");
    start_state_matrix(states, matrix, capped);
    if (n <= 1)
        return;
    fill_state_rows(states, matrix, options, threads, progress, capped, {1, n}, weights);
}

void compute_state_distance_rows(const state_alignment& states, tMatrix<double>& matrix,
                                 const state_distance_options& options, unsigned threads,
                                 ProgressSink& progress, capped_pairs* capped, index_range rows)
{
    start_state_matrix(states, matrix, capped);
    // Row 0 holds no pair.
    rows.first = std::max(rows.first, 1ul);
    rows.last = std::max(rows.last, rows.first);
    fill_state_rows(states, matrix, options, threads, progress, capped, rows, nullptr);
}

void compute_state_distances(const Profile& profiles, tMatrix<double>& matrix,
                             const state_distance_options& options, unsigned threads)
{
    const unsigned long n = profiles.get_num_profiles();
    const unsigned long sites = profiles.get_num_sites();
    if (threads == 0 && n > 1)
        threads =
            threads_for(static_cast<double>(n) * static_cast<double>(n - 1) / 2 *
                            (144.0 * static_cast<double>(sites) + correction_cost(options.model)),
                        work_per_thread);
    // Every site once: the weights of 1 leave every product as it is.
    compute_state_distances(profiles, std::vector<unsigned long>(sites, 1), matrix, options,
                            threads);
}

} // namespace phylokit
