// Distances of sequence-structure states on alignments generated along a random tree
// (tree_alignment.hpp), each sequence's columns paired as one structure of stems with a tenth of
// its pairs opened at random:
//   - the 12-state Jukes-Cantor matrix of 200 sequences x 1,000 sites, on one thread and on every
//   core, and the weighted counts of a bootstrap replicate of it;
//   - the 12-state maximum-likelihood matrix (Newton, Pade) of 50 x 1,000 under an uneven
//   reversible matrix, with the time per pair.

#include "state_distance.hpp"
#include "tree_alignment.hpp"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

phylokit::state_alignment states(std::size_t count, std::size_t sites)
{
    const tree_alignment a = generate_tree_alignment(count, sites, 0.06, 2024);
    // Stems of 8 pairs around loops of 6, one after the other.
    std::vector<phylokit::pairing> fold(sites, phylokit::pairing::unpaired);
    std::vector<std::size_t> partner(sites, sites);
    for (std::size_t start = 0; start + 22 <= sites; start += 24)
        for (std::size_t k = 0; k < 8; ++k) {
            fold[start + k] = phylokit::pairing::downstream;
            fold[start + 21 - k] = phylokit::pairing::upstream;
            partner[start + k] = start + 21 - k;
        }
    std::mt19937 random(7);
    phylokit::state_alignment result;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<phylokit::pairing> own = fold;
        for (std::size_t c = 0; c < sites; ++c)
            if (partner[c] < sites && random() % 10 == 0)
                own[c] = own[partner[c]] = phylokit::pairing::unpaired;
        result.add_sequence(a.names[i], phylokit::record_states(a.sequences[i], own));
    }
    return result;
}

double pairs_of(const phylokit::state_alignment& s)
{
    const double n = static_cast<double>(s.get_num_sequences());
    return n * (n - 1) / 2;
}

void state_jukes_cantor_matrix(benchmark::State& state)
{
    static const phylokit::state_alignment s = states(200, 1000);
    const auto threads = static_cast<unsigned>(state.range(0));
    ProgressSink quiet;
    tMatrix<double> matrix;
    for (auto _ : state) {
        phylokit::compute_state_distances(s, matrix, phylokit::state_distance_options(), threads,
                                          quiet);
        benchmark::DoNotOptimize(matrix.cells.data());
    }
    state.counters["pairs_per_s"] = benchmark::Counter(
        pairs_of(s) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 0: one thread per core.
BENCHMARK(state_jukes_cantor_matrix)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// One bootstrap replicate's matrix, its counts weighted by a draw, on one thread as the
// bootstrap run computes each.
void state_replicate_matrix(benchmark::State& state)
{
    static const phylokit::state_alignment s = states(200, 1000);
    std::mt19937 random(3);
    std::vector<unsigned long> weights(s.get_num_sites(), 0);
    for (std::size_t i = 0; i < weights.size(); ++i)
        ++weights[random() % weights.size()];
    ProgressSink quiet;
    tMatrix<double> matrix;
    for (auto _ : state) {
        phylokit::compute_state_distances(s, matrix, phylokit::state_distance_options(), 1, quiet,
                                          nullptr, &weights);
        benchmark::DoNotOptimize(matrix.cells.data());
    }
}
BENCHMARK(state_replicate_matrix)->Unit(benchmark::kMillisecond);

// Frequencies of the states uneven, base changes within a structure state 20 times as fast as
// changes of it, transitions 4 times as fast as transversions.
phylokit::state_rate_matrix uneven_rates()
{
    const double pi[12] = {0.12, 0.10, 0.14, 0.09, 0.09, 0.14, 0.10, 0.12, 0.03, 0.02, 0.03, 0.02};
    phylokit::state_rate_matrix q;
    double mean = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        double out = 0;
        for (std::size_t j = 0; j < 12; ++j) {
            if (i == j)
                continue;
            const std::size_t sum = i % 4 + j % 4;
            q(i, j) = (i / 4 == j / 4 ? 1.0 : 0.05) * (sum == 2 || sum == 4 ? 4.0 : 1.0) * pi[j];
            out += q(i, j);
        }
        q(i, i) = -out;
        mean += pi[i] * out;
    }
    return q * (0.01 / mean);
}

void state_gtr_matrix(benchmark::State& state)
{
    static const phylokit::state_alignment s = states(50, 1000);
    phylokit::state_distance_options options;
    options.model = phylokit::CorrectionModel::GTR;
    options.rates = uneven_rates();
    ProgressSink quiet;
    tMatrix<double> matrix;
    for (auto _ : state) {
        phylokit::compute_state_distances(s, matrix, options, 1, quiet);
        benchmark::DoNotOptimize(matrix.cells.data());
    }
    state.counters["us_per_pair"] =
        benchmark::Counter(pairs_of(s) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(state_gtr_matrix)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
