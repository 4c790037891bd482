// Reading a generated FASTA alignment of 1,000 sequences x 10,000 sites at about 5% divergence
// from a common ancestor into an AlignCode through parse_file, and the two matrix exponentials
// of a 4 x 4 rate matrix. Reading reports MB/s of the whole parse_file and the heap that the
// alignment holds afterwards, next to its reference size: the reference sequence, 16 bytes per
// difference entry and a 16 x 16 count table per non-reference sequence.

#include "aligncode_functions.hpp"
#include "fixed_matrix_math.hpp"
#include "heap_in_use.hpp"
#include "temp_file.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t sequences = 1000;
constexpr std::size_t sites = 10000;
constexpr std::size_t line_length = 60;

// The alignment as FASTA text, 60 sites a line.
std::string generated_alignment()
{
    std::ostringstream out;
    std::mt19937 random(5);
    const char bases[] = "ACGT";
    std::string ancestor(sites, 'A');
    for (char& c : ancestor)
        c = bases[random() % 4];
    // Each sequence changes about 2.5% of the ancestor's sites, so two of them differ at
    // about 5%.
    std::bernoulli_distribution changed(0.025);
    for (std::size_t s = 0; s < sequences; ++s) {
        std::string sequence = ancestor;
        for (char& c : sequence)
            if (changed(random))
                c = bases[(static_cast<std::size_t>(std::string("ACGT").find(c)) + 1 +
                           random() % 3) %
                          4];
        out << ">sample_" << s << " generated\n";
        for (std::size_t p = 0; p < sites; p += line_length)
            out << sequence.substr(p, line_length) << '\n';
    }
    return out.str();
}

void read_fasta_alignment(benchmark::State& state)
{
    static const temp_file file(generated_alignment());
    static const auto file_size = std::filesystem::file_size(file.path());
    std::size_t heap = 0;
    std::size_t differences = 0;
    std::size_t names = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        phylokit::AlignCode code;
        phylokit::parse_file(code, file.path(), phylokit::FileType::fasta);
        heap = heap_in_use() - before;
        differences = 0;
        for (std::size_t k = 0; k + 1 < code.get_num_sequences(); ++k)
            differences +=
                static_cast<std::size_t>(code.end_difference(k) - code.begin_difference(k));
        names = 0;
        for (const std::string& name : code.get_sequence_names())
            names += name.size();
        benchmark::DoNotOptimize(code);
    }
    const std::size_t reference =
        sites + 16 * differences + (sequences - 1) * sizeof(phylokit::AlignCode::count_matrix);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
    state.counters["file_MB"] = static_cast<double>(file_size) / 1e6;
    state.counters["differences"] = static_cast<double>(differences);
    state.counters["heap_bytes"] = static_cast<double>(heap);
    state.counters["reference_bytes"] = static_cast<double>(reference);
    state.counters["name_chars"] = static_cast<double>(names);
}

BENCHMARK(read_fasta_alignment)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A rate matrix with unequal rates, rows summing to 0, at a typical branch length. The length
// is read anew for every call so that no call can be folded away.
const phylokit::fixed_matrix<double, 4, 4> rates{
    {-1.1, 0.3, 0.5, 0.3}, {0.2, -0.9, 0.3, 0.4}, {0.4, 0.2, -0.8, 0.2}, {0.1, 0.6, 0.3, -1.0}};
volatile double branch_length = 0.1;

void exp_pade(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(phylokit::exp_pade(rates, branch_length));
}

void exp_taylor(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(phylokit::exp_taylor(rates, branch_length));
}

BENCHMARK(exp_pade)->Unit(benchmark::kNanosecond);
BENCHMARK(exp_taylor)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
