// Matrix text at the speed of memory: the writers of the distance matrix (helixor's own layout in
// scientific notation, PHYLIP's, CSV) on 5,000 x 5,000 distances, and of the CBC count matrix on
// 20,000 x 20,000 counts below 256 (in cells of one byte, as pairSens holds them, and of four),
// each written to a stream that discards the text, in GB of text per second and, for the count
// matrix, the heap held while writing beyond the counts (a few blocks of text). The rows are
// formatted on all cores; run it pinned (taskset) to see it on fewer.

#include "count_matrix_text.hpp"
#include "count_triangle.hpp"
#include "distance_matrix_printer.hpp"
#include "heap_in_use.hpp"
#include "matrix_formats.hpp"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Counts what it is given and keeps none of it; with `sample_heap`, samples the heap at every
// piece of text (which costs a lock of the allocator: writers that write small pieces would be
// measured slower than they are).
class counting_sink : public std::streambuf {
  public:
    explicit counting_sink(bool sample_heap = false) : sample_heap_(sample_heap) {}
    std::size_t bytes = 0;
    std::size_t most_heap = 0;

  protected:
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        bytes += static_cast<std::size_t>(count);
        if (sample_heap_)
            most_heap = std::max(most_heap, heap_in_use());
        return count;
    }
    int_type overflow(int_type c) override
    {
        ++bytes;
        return traits_type::not_eof(c);
    }

  private:
    bool sample_heap_;
};

using name_range = std::pair<const char*, const char*>;

std::vector<std::string> names_of(std::size_t n)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i)
        names.push_back("taxon_" + std::to_string(i + 1));
    return names;
}

std::vector<name_range> ranges_of(const std::vector<std::string>& names)
{
    std::vector<name_range> ranges;
    for (const std::string& name : names)
        ranges.emplace_back(name.data(), name.data() + name.size());
    return ranges;
}

constexpr std::size_t distance_taxa = 5000;

const tMatrix<double>& distances()
{
    static const tMatrix<double> matrix = [] {
        tMatrix<double> m(distance_taxa, distance_taxa);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> share(0.001, 0.8);
        for (std::size_t i = 0; i < distance_taxa; ++i)
            for (std::size_t j = i + 1; j < distance_taxa; ++j)
                m(i, j) = m(j, i) = share(random);
        return m;
    }();
    return matrix;
}

void set_rate(benchmark::State& state, const counting_sink& sink)
{
    state.counters["GB_per_s"] =
        benchmark::Counter(static_cast<double>(sink.bytes) / 1e9, benchmark::Counter::kIsRate);
}

// 0: helixor's own layout, 1: PHYLIP's, 2: CSV.
void distance_matrix_text(benchmark::State& state)
{
    const tMatrix<double>& m = distances();
    const std::vector<std::string> names = names_of(distance_taxa);
    const std::vector<name_range> ranges = ranges_of(names);
    const auto cell = [&m](std::size_t i, std::size_t j) { return m(i, j); };
    counting_sink sink;
    for (auto _ : state) {
        std::ostream out(&sink);
        if (state.range(0) == 0)
            phylokit::print_distance_matrix(out, m, ranges.begin(), ranges.end(), false, true);
        else if (state.range(0) == 1)
            phylokit::write_phylip_matrix(out, names_of(distance_taxa), cell);
        else
            phylokit::write_csv_matrix(out, names, cell);
    }
    set_rate(state, sink);
}
BENCHMARK(distance_matrix_text)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr unsigned long count_records = 20000;

// The counts of count_records records in cells of `Cell`, made once.
template <class Cell> const phylokit::basic_count_triangle<Cell>& generated_counts()
{
    static const phylokit::basic_count_triangle<Cell> counts = [] {
        phylokit::basic_count_triangle<Cell> t(count_records);
        std::mt19937 random(5);
        std::uniform_int_distribution<unsigned> cbcs(0, 40);
        for (unsigned long i = 0; i < count_records; ++i) {
            Cell* row = t.row(i);
            for (unsigned long j = i + 1; j < count_records; ++j)
                row[j - i - 1] = static_cast<Cell>(cbcs(random));
        }
        return t;
    }();
    return counts;
}

// The count matrix from cells of state.range(0) bytes: one, as pairSens holds counts below 256,
// or four, as it held them before it chose the narrowest cells.
void count_matrix_text(benchmark::State& state)
{
    const std::vector<std::string> names = names_of(count_records);
    const std::vector<name_range> ranges = ranges_of(names);
    counting_sink sink(true);
    const auto write = [&](const auto& counts) {
        const std::size_t before = heap_in_use();
        for (auto _ : state) {
            std::ostream out(&sink);
            phylokit::write_count_matrix(out, counts, ranges.begin(), ranges.end());
        }
        state.counters["MB_held_writing"] =
            static_cast<double>(sink.most_heap > before ? sink.most_heap - before : 0) / 1e6;
    };
    if (state.range(0) == 1)
        write(generated_counts<std::uint8_t>());
    else
        write(generated_counts<std::uint32_t>());
    set_rate(state, sink);
}
BENCHMARK(count_matrix_text)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same counts in PHYLIP's layout, in cells of one byte as pairSens holds them; its rows are
// gathered from the triangle through the count of each pair (the names shortened to PHYLIP's
// field of 10 characters).
void count_matrix_phylip_text(benchmark::State& state)
{
    const phylokit::basic_count_triangle<std::uint8_t>& counts = generated_counts<std::uint8_t>();
    std::vector<std::string> names;
    for (unsigned long i = 0; i < count_records; ++i)
        names.push_back("t" + std::to_string(i + 1));
    const auto cell = [&counts](unsigned long i, unsigned long j) { return counts(i, j); };
    counting_sink sink;
    for (auto _ : state) {
        std::ostream out(&sink);
        phylokit::write_phylip_matrix(out, names, cell);
    }
    set_rate(state, sink);
}
BENCHMARK(count_matrix_phylip_text)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
