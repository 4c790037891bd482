// Substitution-model distances and bootstrap trees on alignments generated along a random tree
// (tree_alignment.hpp):
//   - the Jukes-Cantor matrix of 1,000 sequences x 10,000 sites at about 6% divergence (a mean
//     Jukes-Cantor distance of 0.06), on one thread and on every core;
//   - the nucleotide pair counts alone, at 6% and at 30% divergence, by the counter that
//     distances use (difference lists, bit planes, the cheaper of the two), beside the plainest
//     bit-parallel count (the probe) and the plain merge of two difference lists;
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
#include <limits>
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

// The two alignments of the pair counts: 1,000 x 10,000 at about 6% divergence, where most
// pairs differ at a few hundred sites, and at about 30%, where they differ at thousands.
const phylokit::AlignCode& counted(int divergent)
{
    static const phylokit::AlignCode divergent_code = alignment(1000, 10000, 0.3);
    static const phylokit::AlignCode close_code = alignment(1000, 10000, 0.005);
    return divergent == 2 ? close_code : divergent ? divergent_code : thousand();
}

void set_time_per_pair(benchmark::State& state, const phylokit::AlignCode& code)
{
    const double n = static_cast<double>(code.get_num_sequences());
    double entries = 0;
    for (unsigned long k = 0; k + 1 < code.get_num_sequences(); ++k)
        entries += static_cast<double>(code.end_difference(k) - code.begin_difference(k));
    state.counters["mean_list"] = entries / (n - 1);
    state.counters["us_per_pair"] =
        benchmark::Counter((n - 1) * (n - 2) / 2 * static_cast<double>(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The counts of every pair of non-reference sequences by the counter of the distances, on one
// thread: by difference lists only (the counter as it was before bit planes), by planes only, and
// by whichever is cheaper per sequence (as the distances count). Argument 0: the alignment at 6%,
// 1: at 30%, 2: at 0.5% (where lists are the cheaper way); the second argument is the way.
enum counted_by { lists, planes, cheaper };

void pair_counts_by_counter(benchmark::State& state)
{
    const phylokit::AlignCode& code = counted(static_cast<int>(state.range(0)));
    const auto way = static_cast<counted_by>(state.range(1));
    const unsigned long n = code.get_num_sequences();
    const phylokit::detail::packed_differences<std::uint32_t> packed(code);
    const phylokit::detail::plane_unit unit = phylokit::detail::best_plane_unit();
    const double entries_per_group = way == lists ? std::numeric_limits<double>::infinity()
                                     : way == planes
                                         ? 0.0
                                         : phylokit::detail::list_entries_per_plane_group(unit);
    const phylokit::detail::far_sequence_planes<std::uint32_t> far(packed, n, unit,
                                                                   entries_per_group);
    phylokit::detail::pair_counter<std::uint32_t> counter(code, packed, far);
    for (auto _ : state) {
        unsigned long sum = 0;
        for (unsigned long a = 1; a < n; ++a) {
            counter.start(a);
            for (unsigned long b = a + 1; b < n; ++b)
                sum += counter.against(b)(0, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
    set_time_per_pair(state, code);
}
BENCHMARK(pair_counts_by_counter)
    ->ArgsProduct({{0, 1, 2}, {lists, planes, cheaper}})
    ->Unit(benchmark::kMillisecond);

// The probe the counter is held against: the plainest bit-parallel count, four planes of words
// per sequence (one per base) and per pair the 16 ANDs and population counts of every word, with
// the processor's population count instruction (no vector units).
template <class Unused = void>
inline __attribute__((always_inline)) unsigned long
probe_counts(const std::vector<std::uint64_t>& planes, std::size_t words, unsigned long n)
{
    unsigned long sum = 0;
    for (unsigned long a = 1; a < n; ++a)
        for (unsigned long b = a + 1; b < n; ++b) {
            unsigned long counts[16] = {};
            const std::uint64_t* x = planes.data() + a * 4 * words;
            const std::uint64_t* y = planes.data() + b * 4 * words;
            for (std::size_t w = 0; w < words; ++w)
                for (unsigned i = 0; i < 4; ++i)
                    for (unsigned j = 0; j < 4; ++j)
                        counts[i * 4 + j] += static_cast<unsigned long>(
                            __builtin_popcountll(x[i * words + w] & y[j * words + w]));
            // Every count is used, so that none of them is left out of the work.
            for (unsigned i = 0; i < 16; ++i)
                sum += counts[i] * (i + 1);
        }
    return sum;
}

#if defined(__x86_64__)
__attribute__((target("popcnt"))) unsigned long
scalar_probe(const std::vector<std::uint64_t>& planes, std::size_t words, unsigned long n)
{
    return probe_counts(planes, words, n);
}
// The same loop as the compiler vectorises it for 512-bit vectors with their population count.
__attribute__((target("avx512f,avx512vpopcntdq"))) unsigned long
vector_probe(const std::vector<std::uint64_t>& planes, std::size_t words, unsigned long n)
{
    return probe_counts(planes, words, n);
}
#else
unsigned long scalar_probe(const std::vector<std::uint64_t>& planes, std::size_t words,
                           unsigned long n)
{
    return probe_counts(planes, words, n);
}
#endif

// Argument 0 as for the counter; the second argument: 0 the scalar loop, 1 the vectorised one
// (where the processor has it).
void bit_parallel_probe(benchmark::State& state)
{
    const phylokit::AlignCode& code = counted(static_cast<int>(state.range(0)));
    const unsigned long n = code.get_num_sequences();
    const std::size_t sites = code.get_num_sites();
    const std::size_t words = (sites + 63) / 64;
    std::vector<std::uint64_t> planes(n * 4 * words);
    for (unsigned long s = 0; s < n; ++s) {
        std::size_t p = 0;
        for (auto c = code.begin(s); c != code.end(s); ++c, ++p)
            if (*c < 4)
                planes[(s * 4 + *c) * words + p / 64] |= std::uint64_t(1) << (p % 64);
    }
    const bool vector = state.range(1) == 1;
#if defined(__x86_64__)
    if (vector && !phylokit::detail::has_plane_unit(phylokit::detail::plane_unit::avx512)) {
        state.SkipWithError("no 512-bit population count");
        return;
    }
#endif
    for (auto _ : state) {
#if defined(__x86_64__)
        if (vector) {
            benchmark::DoNotOptimize(vector_probe(planes, words, n));
            continue;
        }
#endif
        benchmark::DoNotOptimize(scalar_probe(planes, words, n));
    }
    set_time_per_pair(state, code);
}
BENCHMARK(bit_parallel_probe)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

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
