// Both directions of the foldConv run on one generated structure of 20,000 nucleotides: a deep
// outer stem (thousands of nested pairs, the worst case for finding partners by scanning) around
// a row of small hairpins. Each figure is a whole run: reading the file and writing the other
// notation. Target: under 50 ms each. The CT text is also read leniently: as written (its
// entry is a strict one, read by the strict rules) and with two more columns on every base line
// (the strict rules give up at the first base line, and the lenient rules read the entry).

#include "foldconv_run.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <benchmark/benchmark.h>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t length = 20000;
constexpr std::size_t outer_stem = 4000;

std::string generated_structure()
{
    std::string inner;
    while (inner.size() + 12 <= length - 2 * outer_stem)
        inner += "((((....))))";
    inner.append(length - 2 * outer_stem - inner.size(), '.');
    return std::string(outer_stem, '(') + inner + std::string(outer_stem, ')');
}

std::string generated_brackets()
{
    std::mt19937 random(11);
    const char bases[] = "ACGU";
    std::string sequence(length, 'A');
    for (char& c : sequence)
        c = bases[random() % 4];
    return ">generated 20000 nt\n" + sequence + "\n" + generated_structure() + "\n";
}

std::string convert(const std::string& path, ct_reading reading = ct_reading::strict)
{
    return run_text(run_foldconv, path, foldconv_options{reading});
}

const temp_file& bracket_file()
{
    static const temp_file file(generated_brackets());
    return file;
}

const temp_file& ct_file()
{
    static const temp_file file(convert(bracket_file().path()));
    return file;
}

// The CT text with " 0 0" at the end of every base line, as some folding packages add.
const temp_file& eight_column_ct_file()
{
    static const temp_file file([] {
        std::ifstream in(ct_file().path(), std::ios::binary);
        std::string text, line;
        bool header = true;
        while (std::getline(in, line)) {
            text += header ? line + "\n" : line + " 0 0\n";
            header = false;
        }
        return text;
    }());
    return file;
}

void brackets_to_ct(benchmark::State& state)
{
    const std::string& path = bracket_file().path();
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(path));
    state.counters["nucleotides"] = static_cast<double>(length);
}

void ct_to_brackets(benchmark::State& state)
{
    const std::string& path = ct_file().path();
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(path));
    state.counters["nucleotides"] = static_cast<double>(length);
}

void ct_to_brackets_lenient(benchmark::State& state)
{
    const std::string& path = ct_file().path();
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(path, ct_reading::lenient));
    state.counters["nucleotides"] = static_cast<double>(length);
}

void eight_column_ct_to_brackets_lenient(benchmark::State& state)
{
    const std::string& path = eight_column_ct_file().path();
    if (convert(path, ct_reading::lenient) != convert(ct_file().path()))
        throw std::runtime_error("the eight-column CT text converts differently");
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(path, ct_reading::lenient));
    state.counters["nucleotides"] = static_cast<double>(length);
}

BENCHMARK(brackets_to_ct)->Unit(benchmark::kMillisecond);
BENCHMARK(ct_to_brackets)->Unit(benchmark::kMillisecond);
BENCHMARK(ct_to_brackets_lenient)->Unit(benchmark::kMillisecond);
BENCHMARK(eight_column_ct_to_brackets_lenient)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
