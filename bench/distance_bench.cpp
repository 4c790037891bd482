// Substitution-model distances and bootstrap trees on alignments generated along a random tree
// (tree_alignment.hpp):
//   - the Jukes-Cantor matrix of 1,000 sequences x 10,000 sites at about 6% divergence (a mean
//   Jukes-Cantor distance of 0.06), on one
//     thread and on every core, and the nucleotide pair counts alone, by the counter that
//     distances use and by the plain merge of two difference lists, for comparison;
//   - the GTR matrix (Newton, Pade) of 500 x 10,000, with the time per pair;
//   - the bootstrap run of 100 replicates of 100 x 1,000, the whole subcommand but its output.

#include "aligncode.hpp"
#include "bootstrap_run.hpp"
#include "distance.hpp"
#include "pair_counts.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"
#include "tree_alignment.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

namespace {

phylokit::AlignCode alignment(std::size_t count, std::size_t sites, double divergence)
{
    const tree_alignment a = generate_tree_alignment(count, sites, divergence, 2024);
    phylokit::AlignCode code(count, 0);
    std::vector<char> column(count);
    for (std::size_t p = 0; p < sites; ++p) {
        for (std::size_t i = 0; i < count; ++i)
            column[i] = a.sequences[i][p];
        code.push_back(column);
    }
    return code;
}

const phylokit::AlignCode& thousand()
{
    static const phylokit::AlignCode code = alignment(1000, 10000, 0.06);
    return code;
}

double pairs_of(const phylokit::AlignCode& code)
{
    const double n = static_cast<double>(code.get_num_sequences());
    return n * (n - 1) / 2;
}

void jukes_cantor_matrix(benchmark::State& state)
{
    const phylokit::AlignCode& code = thousand();
    const auto threads = static_cast<unsigned>(state.range(0));
    ProgressSink quiet;
    tMatrix<double> matrix;
    for (auto _ : state) {
        phylokit::compute_distances(code, matrix, phylokit::distance_options(), threads, quiet);
        benchmark::DoNotOptimize(matrix.cells.data());
    }
    state.counters["pairs_per_s"] = benchmark::Counter(
        pairs_of(code) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 0: one thread per core.
BENCHMARK(jukes_cantor_matrix)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The counts of every pair of non-reference sequences by the counter of the distances.
void pair_counts_by_counter(benchmark::State& state)
{
    const phylokit::AlignCode& code = thousand();
    const unsigned long n = code.get_num_sequences();
    const phylokit::detail::packed_differences<std::uint32_t> packed(code);
    phylokit::detail::pair_counter<std::uint32_t> counter(code, packed);
    for (auto _ : state) {
        unsigned long sum = 0;
        for (unsigned long a = 1; a < n; ++a) {
            counter.start(a);
            for (unsigned long b = a + 1; b < n; ++b)
                sum += counter.against(b)(0, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(pair_counts_by_counter)->Unit(benchmark::kMillisecond);

// The same counts by walking the two sorted difference lists together.
void pair_counts_by_merge(benchmark::State& state)
{
    const phylokit::AlignCode& code = thousand();
    const unsigned long n = code.get_num_sequences();
    const std::vector<unsigned char> reference(code.begin(0), code.end(0));
    for (auto _ : state) {
        unsigned long sum = 0;
        for (unsigned long a = 1; a < n; ++a) {
            const auto& table = code.get_matrix(a - 1);
            for (unsigned long b = a + 1; b < n; ++b) {
                phylokit::AlignCode::count_matrix counts;
                for (unsigned c = 0; c < 4; ++c)
                    counts(c, c) = table(c, c);
                auto x = code.begin_difference(a - 1);
                const auto x_end = code.end_difference(a - 1);
                auto y = code.begin_difference(b - 1);
                const auto y_end = code.end_difference(b - 1);
                while (x != x_end || y != y_end) {
                    if (y == y_end || (x != x_end && x->first < y->first)) {
                        ++counts(x->second, reference[x->first]);
                        ++x;
                    }
                    else if (x == x_end || y->first < x->first) {
                        const unsigned char r = reference[y->first];
                        ++counts(r, y->second);
                        if (r < 4)
                            --counts(r, r);
                        ++y;
                    }
                    else {
                        ++counts(x->second, y->second);
                        ++x;
                        ++y;
                    }
                }
                sum += counts(0, 0);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(pair_counts_by_merge)->Unit(benchmark::kMillisecond);

// Transitions four times as fast as transversions, equal base frequencies, one substitution
// per site in 100 units of time: the data (made under Jukes-Cantor) do not fit it exactly, so
// Newton takes several steps per pair.
phylokit::rate_matrix transition_rates()
{
    const double exchange[4][4] = {{0, 1, 4, 1}, {1, 0, 1, 4}, {4, 1, 0, 1}, {1, 4, 1, 0}};
    phylokit::rate_matrix rates;
    double total = 0;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            if (r != c) {
                rates(r, c) = exchange[r][c] * 0.25;
                rates(r, r) -= rates(r, c);
                total += rates(r, c) * 0.25;
            }
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            rates(r, c) /= total * 100;
    return rates;
}

void gtr_matrix(benchmark::State& state)
{
    static const phylokit::AlignCode code = alignment(500, 10000, 0.06);
    phylokit::distance_options gtr;
    gtr.model = phylokit::CorrectionModel::GTR;
    gtr.rates = transition_rates();
    ProgressSink quiet;
    tMatrix<double> matrix;
    for (auto _ : state) {
        phylokit::compute_distances(code, matrix, gtr, 0, quiet);
        benchmark::DoNotOptimize(matrix.cells.data());
    }
    state.counters["us_per_pair"] =
        benchmark::Counter(pairs_of(code) * static_cast<double>(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(gtr_matrix)->Unit(benchmark::kMillisecond)->UseRealTime();

void bootstrap_run(benchmark::State& state)
{
    const tree_alignment a = generate_tree_alignment(100, 1000, 0.06, 7);
    std::ostringstream fasta;
    for (std::size_t i = 0; i < a.names.size(); ++i)
        fasta << '>' << a.names[i] << '\n' << a.sequences[i] << '\n';
    const temp_file file(fasta.str());
    const std::string& path = file.path();
    bootstrap_options settings;
    settings.replicates = 100;
    settings.seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(run_text(run_bootstrap, path, settings));
}
BENCHMARK(bootstrap_run)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
