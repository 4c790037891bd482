// Profile neighbour joining against the bootstrap it starts from, 100 replicates each, on 200
// sequences x 1,000 sites, the whole run but its output (the target: pnj at most 3 times the
// bootstrap):
//   - clades: 20 clades of 10 on a poorly resolved backbone (clade_alignment.hpp), where pnj
//     runs rounds of profiles: the clades become profiles in the first round, and the second
//     round bootstraps 20 profiles;
//   - tree: an alignment along a random tree (tree_alignment.hpp) at 30% divergence, whose
//     whole tree is supported, so that pnj stops after its first round;
//   - weak: the same at 3% divergence, where few clades are supported at a time: pnj runs 7
//     rounds of 100 to 130 leaves, each about a third of the bootstrap's cost, whose
//     alignment differs at so few sites that its replicates are cheap.
// Argument 0 is bootstrap --consensus, 1 is pnj with its defaults.

#include "bootstrap_run.hpp"
#include "clade_alignment.hpp"
#include "pnj_run.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"
#include "tree_alignment.hpp"

#include <benchmark/benchmark.h>
#include <sstream>
#include <string>

namespace {

template <class Alignment> std::string fasta_of(const Alignment& a)
{
    std::ostringstream fasta;
    for (std::size_t i = 0; i < a.names.size(); ++i)
        fasta << '>' << a.names[i] << '\n' << a.sequences[i] << '\n';
    return fasta.str();
}

const temp_file& clades()
{
    static const temp_file file(
        fasta_of(clade_alignment_maker(1000, 0.01, 0.1, 0.05, 3).make(200, 20)));
    return file;
}

const temp_file& tree()
{
    static const temp_file file(fasta_of(generate_tree_alignment(200, 1000, 0.3, 7)));
    return file;
}

const temp_file& weak()
{
    static const temp_file file(fasta_of(generate_tree_alignment(200, 1000, 0.03, 9)));
    return file;
}

void run_on(benchmark::State& state, const temp_file& file)
{
    for (auto _ : state) {
        if (state.range(0) == 0) {
            bootstrap_options settings;
            settings.replicates = 100;
            settings.seed = 1;
            settings.consensus = true;
            benchmark::DoNotOptimize(run_text(run_bootstrap, file.path(), settings));
        }
        else {
            pnj_options settings;
            settings.replicates = 100;
            settings.seed = 1;
            benchmark::DoNotOptimize(run_text(run_pnj, file.path(), settings));
        }
    }
}

void clades_200x1000(benchmark::State& state)
{
    run_on(state, clades());
}
BENCHMARK(clades_200x1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void tree_200x1000(benchmark::State& state)
{
    run_on(state, tree());
}
BENCHMARK(tree_200x1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void weak_200x1000(benchmark::State& state)
{
    run_on(state, weak());
}
BENCHMARK(weak_200x1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
