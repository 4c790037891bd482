// CBC counting on a generated alignment of 2,000 records x 400 columns with about 100 base pairs
// each (generated_alignment.hpp): pairwise_counts (each record's pairs enumerated once, every
// record coded as one byte per pair column and counted by lookup, all cores, into a triangle of
// counts in the narrowest cells that hold them, one byte here), and compute_distance (the same,
// then the n x n matrix of doubles) on all cores and on one, against the literal rescan (both
// records' pairs enumerated with get_next_brace_pair for every pair of records, the classifier
// asked for every shared pair). Prints seconds and shared-pair classifications per second of each,
// and the speed-up.
//
// Then the pairSens runs on the same file, reading and printing included: the plain matrix
// against the hemi-CBC matrix, the order-free matrix and the groups (each should take at most
// twice the plain matrix's time), the compared pairs, the matrix on two helices' columns, the
// groups of pairs compared on at least 20 base pairs and the species table (each at most 1.5
// times the plain matrix's), and the report written to a stream that discards it, in MB of
// text and rows per second.

#include "bdb_parser.hpp"
#include "cbc_report.hpp"
#include "cbc_rescan.hpp"
#include "cbcs.hpp"
#include "column_selection.hpp"
#include "compared_pair_sensor.hpp"
#include "count_cell.hpp"
#include "generated_alignment.hpp"
#include "marna_parser.hpp"
#include "pair_iterator.hpp"
#include "pairsens_run.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <utility>

namespace {

constexpr int records = 2000;
constexpr int columns = 400;

using view = pairwise_view<sequence_list>;

std::string generated_alignment_text()
{
    std::ostringstream out;
    write_generated_alignment(out, records, columns);
    return out.str();
}

// The alignment of generated_alignment.hpp as a file, read once.
class generated_alignment {
  public:
    generated_alignment() : file_(generated_alignment_text()) { parse_bdb(file_.path(), list_); }

    const sequence_list& list() const { return list_; }
    const std::string& path() const { return file_.path(); }

  private:
    temp_file file_;
    sequence_list list_;
};

const generated_alignment& alignment()
{
    static const generated_alignment a;
    return a;
}

// Filled by the rescan: the number of shared pairs and its matrix, which compute_distance must
// reproduce.
unsigned long long shared_pairs = 0;
tMatrix<double> rescan_matrix;
double rescan_seconds = 0;
double fast_seconds = 0;
double single_thread_seconds = 0;

void literal_rescan(benchmark::State& state)
{
    const sequence_list& list = alignment().list();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rescan_matrix = counted_by_rescan(list, PairSensor(), &shared_pairs);
        rescan_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["seconds"] = rescan_seconds;
    state.counters["classifications_per_s"] = static_cast<double>(shared_pairs) / rescan_seconds;
    state.counters["shared_pairs"] = static_cast<double>(shared_pairs);
}

void counted(benchmark::State& state, unsigned threads, double& seconds)
{
    const sequence_list& list = alignment().list();
    tMatrix<double> m;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        phylokit::detail::compute_distance_on(view(list), m, PairSensor(), threads);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(m.cells.data());
    }
    seconds = total / static_cast<double>(state.iterations());
    if (!rescan_matrix.cells.empty() && m.cells != rescan_matrix.cells)
        state.SkipWithError("the matrix differs from the rescan's");
    state.counters["seconds"] = seconds;
    state.counters["classifications_per_s"] = static_cast<double>(shared_pairs) / seconds;
}

double triangle_seconds = 0;

// In the narrowest cells that hold the most base pairs of a record, as pairSens counts.
void pairwise_counts_all_cores(benchmark::State& state)
{
    const sequence_list& list = alignment().list();
    const std::size_t most = phylokit::most_counted_pairs(view(list), phylokit::column_selection());
    double total = 0;
    bool same = true;
    phylokit::with_count_cell(most, [&](auto cell) {
        phylokit::basic_count_triangle<decltype(cell)> counts;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            counts = phylokit::pairwise_counts<decltype(cell)>(view(list), PairSensor());
            total +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        same = counts.size() == rescan_matrix.rows;
        for (unsigned long i = 0; same && i < counts.size(); ++i)
            for (unsigned long j = 0; j < counts.size(); ++j)
                same = same && counts(i, j) == rescan_matrix(i, j);
    });
    triangle_seconds = total / static_cast<double>(state.iterations());
    if (!rescan_matrix.cells.empty() && !same)
        state.SkipWithError("the counts differ from the rescan's");
    state.counters["cell_bytes"] = static_cast<double>(phylokit::count_cell_bytes(most));
    state.counters["seconds"] = triangle_seconds;
    state.counters["classifications_per_s"] = static_cast<double>(shared_pairs) / triangle_seconds;
}

void compute_distance_all_cores(benchmark::State& state)
{
    counted(state, 0, fast_seconds);
}
void compute_distance_one_thread(benchmark::State& state)
{
    counted(state, 1, single_thread_seconds);
}

// The counts behind the evidence options on the same records, reading left out: CBCs alone,
// compared pairs alone, both (as the groups with a least number of compared pairs need them),
// and CBCs on two helices' columns.
double evidence_seconds[4] = {0, 0, 0, 0};
const char* const evidence_names[4] = {"CBCs", "compared pairs", "CBCs and compared pairs",
                                       "CBCs on columns 1-120,260-400"};

void evidence_counts(benchmark::State& state)
{
    const auto which = static_cast<std::size_t>(state.range(0));
    const sequence_list& list = alignment().list();
    const phylokit::column_selection all;
    const phylokit::column_selection helices("1-120,260-400");
    ProgressSink ignored;
    // The fastest of the iterations: other work on the machine only ever adds time.
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        phylokit::count_triangle counts, compared;
        if (which == 2)
            std::tie(counts, compared) = phylokit::pairwise_counts_of_both(
                view(list), PairSensor(), compared_pair_sensor(), all, ignored);
        else if (which == 1)
            compared = phylokit::pairwise_counts(view(list), compared_pair_sensor(), all, ignored);
        else
            counts = phylokit::pairwise_counts(view(list), PairSensor(), which == 3 ? helices : all,
                                               ignored);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(counts);
        benchmark::DoNotOptimize(compared);
    }
    evidence_seconds[which] = best;
    state.SetLabel(evidence_names[which]);
    state.counters["seconds"] = evidence_seconds[which];
}

// Linear time on hostile lines: two records of n nested pairs each, and a MARNA name holding a
// run of n blanks. Doubling n should little more than double the time.
void nested_pairs(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string structure = std::string(n, '(') + std::string(n, ')');
    const temp_file file(">a\n" + std::string(2 * n, 'G') + "\n" + structure + "\n>b\n" +
                         std::string(2 * n, 'C') + "\n" + structure + "\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    tMatrix<double> m;
    for (auto _ : state)
        phylokit::compute_distance(view(list), m, PairSensor());
    if (m(0, 1) != 0)
        state.SkipWithError("G-G pairs are no CBC");
}

void marna_blank_name(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string name = "a" + std::string(n, ' ') + "b";
    const temp_file file(name + " ACGU\n" + name + " ....\n");
    for (auto _ : state) {
        sequence_list list;
        parse_marna(file.path(), list);
        benchmark::DoNotOptimize(list);
    }
}

// The species map of the generated records: ten records of each species, in record order.
const temp_file& species_map()
{
    static const temp_file map([] {
        std::string text;
        unsigned long r = 0;
        for (const parsed_sequence& record : alignment().list())
            text += phylokit::detail::report_name(record.name) + "\tspecies_" +
                    std::to_string(r++ / 10) + "\n";
        return text;
    }());
    return map;
}

// The whole runs on the generated file, in seconds per run: the fastest of the iterations, as
// other work on the machine only ever adds time.
constexpr std::size_t runs = 8;
double run_seconds[runs] = {};
const char* const run_names[runs] = {"matrix",         "hemi-CBC matrix", "symmetric matrix",
                                     "groups",         "compared pairs",  "matrix on 1-120,260-400",
                                     "groups, K = 20", "species table"};

void pairsens_run(benchmark::State& state)
{
    const auto which = static_cast<std::size_t>(state.range(0));
    const std::string& path = alignment().path();
    pairsens_options options;
    switch (which) {
    case 0:
        break;
    case 1:
        options.output = pairsens_output::hemi;
        break;
    case 2:
        options.definition = cbc_definition::symmetric;
        break;
    case 3:
        options.output = pairsens_output::groups;
        break;
    case 4:
        options.output = pairsens_output::compared;
        break;
    case 5:
        options.columns = phylokit::column_selection("1-120,260-400");
        break;
    case 6:
        options.output = pairsens_output::groups;
        options.min_compared = 20;
        break;
    default:
        options.output = pairsens_output::species;
        options.species_map = species_map().path();
    }
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string text = run_text(run_pairsens, path, options);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(text.data());
    }
    run_seconds[which] = best;
    state.SetLabel(run_names[which]);
    state.counters["seconds"] = run_seconds[which];
}

// Counts what it is given and keeps nothing.
class counting_buffer : public std::streambuf {
  public:
    unsigned long long bytes = 0;
    unsigned long long lines = 0;

  protected:
    std::streamsize xsputn(const char* s, std::streamsize count) override
    {
        bytes += static_cast<unsigned long long>(count);
        for (std::streamsize k = 0; k < count; ++k)
            lines += s[k] == '\n';
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            ++bytes;
            lines += c == '\n';
        }
        return c;
    }
};

double report_seconds = 0;
unsigned long long report_bytes = 0;
unsigned long long report_rows = 0;

void pairsens_report(benchmark::State& state)
{
    const std::string& path = alignment().path();
    double total = 0;
    for (auto _ : state) {
        counting_buffer sink;
        std::ostream out(&sink);
        const auto start = std::chrono::steady_clock::now();
        pairsens_options options;
        options.output = pairsens_output::report;
        run_context quiet;
        run_pairsens(path, options, out, quiet);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        report_bytes = sink.bytes;
        report_rows = sink.lines - 1;
    }
    report_seconds = total / static_cast<double>(state.iterations());
    state.counters["seconds"] = report_seconds;
    state.counters["MB_per_s"] = static_cast<double>(report_bytes) / 1e6 / report_seconds;
    state.counters["rows"] = static_cast<double>(report_rows);
}

BENCHMARK(nested_pairs)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(marna_blank_name)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(literal_rescan)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(pairwise_counts_all_cores)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(compute_distance_all_cores)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(compute_distance_one_thread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(evidence_counts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(pairsens_run)
    ->DenseRange(0, static_cast<int>(runs) - 1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(pairsens_report)->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rescan_seconds > 0 && fast_seconds > 0) {
        std::printf("\nCBC counting, %d records x %d columns, %llu shared-pair classifications\n",
                    records, columns, shared_pairs);
        std::printf("  literal rescan          %9.3f s  %12.0f classifications/s\n", rescan_seconds,
                    static_cast<double>(shared_pairs) / rescan_seconds);
        if (triangle_seconds > 0)
            std::printf("  pairwise_counts         %9.3f s  %12.0f classifications/s  %6.1fx\n",
                        triangle_seconds, static_cast<double>(shared_pairs) / triangle_seconds,
                        rescan_seconds / triangle_seconds);
        std::printf("  compute_distance        %9.3f s  %12.0f classifications/s  %6.1fx\n",
                    fast_seconds, static_cast<double>(shared_pairs) / fast_seconds,
                    rescan_seconds / fast_seconds);
        if (single_thread_seconds > 0)
            std::printf("  compute_distance, 1 thread %6.3f s  %12.0f classifications/s  %6.1fx\n",
                        single_thread_seconds,
                        static_cast<double>(shared_pairs) / single_thread_seconds,
                        rescan_seconds / single_thread_seconds);
    }
    if (run_seconds[0] > 0) {
        std::printf("\npairSens runs on the same file, reading and printing included\n");
        for (std::size_t k = 0; k < runs; ++k)
            if (run_seconds[k] > 0)
                std::printf("  %-24s %9.3f s  %5.2fx the matrix\n", run_names[k], run_seconds[k],
                            run_seconds[k] / run_seconds[0]);
    }
    if (report_seconds > 0)
        std::printf("  report             %9.3f s  %llu rows, %.0f MB, %.0f MB/s, %.1f million "
                    "rows/s\n",
                    report_seconds, report_rows, static_cast<double>(report_bytes) / 1e6,
                    static_cast<double>(report_bytes) / 1e6 / report_seconds,
                    static_cast<double>(report_rows) / 1e6 / report_seconds);
    return 0;
}
