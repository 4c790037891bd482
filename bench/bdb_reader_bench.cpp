// Reading speed and memory of the bracket-dot-bracket reader on a generated file of about 50 MB.
// Memory is what the heap holds for the records after reading, per record and per stored piece
// (name, sequence and structure pieces); the mapping itself is not counted.

#include "bdb_parser.hpp"
#include "heap_in_use.hpp"
#include "temp_file.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t entries = 100000;
constexpr std::size_t length = 250;

// The bracket-dot-bracket text: random sequences of 250 bases, each folded into one stem.
std::string generated_entries()
{
    std::ostringstream out;
    std::mt19937 random(7);
    const char bases[] = "ACGU";
    std::string sequence(length, 'A');
    std::string structure(length, '.');
    for (std::size_t e = 0; e < entries; ++e) {
        for (char& c : sequence)
            c = bases[random() % 4];
        const std::size_t stem = 20 + random() % 60;
        for (std::size_t i = 0; i < length; ++i)
            structure[i] = i < stem ? '(' : i >= length - stem ? ')' : '.';
        out << ">ITS2_sample_" << e << "\n" << sequence << "\n" << structure << "\n";
    }
    return out.str();
}

void read_bdb(benchmark::State& state)
{
    static const temp_file file(generated_entries());
    static const auto file_size = std::filesystem::file_size(file.path());
    std::size_t records = 0;
    std::size_t pieces = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        sequence_list list;
        const std::size_t before = heap_in_use();
        parse_bdb(file.path(), list);
        heap = heap_in_use() - before;
        records = list.size();
        pieces = 0;
        for (const auto& r : list)
            pieces += 1 + r.sequence_ranges.size() + r.fold_ranges.size();
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
    state.counters["file_MB"] = static_cast<double>(file_size) / 1e6;
    state.counters["records"] = static_cast<double>(records);
    state.counters["bytes_per_record"] = static_cast<double>(heap) / static_cast<double>(records);
    state.counters["bytes_per_piece"] = static_cast<double>(heap) / static_cast<double>(pieces);
}

BENCHMARK(read_bdb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
