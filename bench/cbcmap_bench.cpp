// cbcmap on generated alignments (generated_alignment.hpp: 400 columns, 100 base pairs) of
// 1,250 to 5,000 records with a random binary tree of them: the whole run, reading the tree and
// the alignment and writing the table included. The reconstruction is linear in records x
// pairs, so the time per record should stay flat (the complexity fit reports it as O(N)).

#include "cbcmap_run.hpp"
#include "generated_alignment.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <benchmark/benchmark.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string alignment_text(int records)
{
    std::ostringstream out;
    write_generated_alignment(out, records, 400);
    return out.str();
}

// A random binary tree of the records, joined two by two at random; their names hold a blank,
// so they are quoted.
std::string random_tree(int records)
{
    std::mt19937 random(5);
    std::vector<std::string> texts;
    for (int r = 0; r < records; ++r)
        texts.push_back("'record " + std::to_string(r) + "'");
    const auto take = [&] {
        std::swap(texts[random() % texts.size()], texts.back());
        std::string text = std::move(texts.back());
        texts.pop_back();
        return text;
    };
    while (texts.size() > 2) {
        const std::string first = take();
        const std::string second = take();
        texts.push_back("(" + first + "," + second + ")");
    }
    return "(" + texts[0] + "," + texts[1] + ");\n";
}

void cbcmap_run(benchmark::State& state)
{
    const int records = static_cast<int>(state.range(0));
    const temp_file alignment(alignment_text(records));
    const temp_file tree(random_tree(records));
    cbcmap_options options;
    options.tree = tree.path();
    std::size_t written = 0;
    for (auto _ : state)
        written += run_text(run_cbcmap, alignment.path(), options).size();
    benchmark::DoNotOptimize(written);
    state.SetComplexityN(records);
    state.counters["records"] = records;
}

} // namespace

BENCHMARK(cbcmap_run)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_MAIN();
