// The CBC tree with support on a generated alignment of 500 records x 400 columns
// (generated_alignment.hpp), 100 replicates on all cores, against the work it stands for: 100
// pairSens counts (pairwise_counts on all cores) each followed by pairGrove's BIONJ, in one
// process, without reading or printing. The CBC tree should take at most 1.5 times as long.

#include "bdb_parser.hpp"
#include "bionj_clean.hpp"
#include "cbcs.hpp"
#include "cbctree_run.hpp"
#include "generated_alignment.hpp"
#include "pair_iterator.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int records = 500;
constexpr int columns = 400;
constexpr unsigned long replicates = 100;

const temp_file& alignment_file()
{
    static const temp_file file = [] {
        std::ostringstream out;
        write_generated_alignment(out, records, columns);
        return temp_file(out.str());
    }();
    return file;
}

void cbctree_replicates(benchmark::State& state)
{
    cbctree_options options;
    options.replicates = replicates;
    options.seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(run_text(run_cbctree, alignment_file().path(), options));
}

void pairsens_pairgrove_hundred_times(benchmark::State& state)
{
    sequence_list list;
    parse_bdb(alignment_file().path(), list);
    std::vector<std::string> names;
    for (int r = 0; r < records; ++r)
        names.push_back("r" + std::to_string(r));
    for (auto _ : state)
        for (unsigned long k = 0; k < replicates; ++k) {
            const phylokit::count_triangle counts =
                phylokit::pairwise_counts(pairwise_view<sequence_list>(list), PairSensor());
            tMatrix<double> matrix(counts.size(), counts.size());
            for (unsigned long i = 0; i < counts.size(); ++i)
                for (unsigned long j = 0; j < counts.size(); ++j)
                    matrix(i, j) = counts(i, j);
            std::vector<std::uint32_t> taxa;
            ProgressSink quiet;
            benchmark::DoNotOptimize(phylokit::bionj(std::move(matrix), names, taxa, quiet));
        }
}

BENCHMARK(cbctree_replicates)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(pairsens_pairgrove_hundred_times)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
