// Reading speed and memory of the Stockholm reader on a generated alignment of 20,000 sequences
// of 500 columns in five blocks (about 12 MB), with a consensus structure of nested stems of all
// four bracket kinds and a pseudoknot. Memory is what the heap holds for the records after
// reading, per record and per column; every record carries its paired columns.

#include "heap_in_use.hpp"
#include "stockholm_parser.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t sequences = 20000;
constexpr std::size_t blocks = 5;
constexpr std::size_t block_width = 100;
constexpr std::size_t columns = blocks * block_width;

// Stems of the four kinds, nested, with a pseudoknot of letters across the middle.
std::string consensus()
{
    std::string ss(columns, '.');
    const char* open = "<([{";
    const char* close = ">)]}";
    for (std::size_t i = 0; i < 80; ++i) {
        ss[10 + i] = open[i / 20];
        ss[columns - 11 - i] = close[i / 20];
    }
    for (std::size_t i = 0; i < 8; ++i) {
        ss[150 + i] = 'A';
        ss[300 + i] = 'a';
    }
    return ss;
}

class generated_file {
  public:
    generated_file()
    {
        path_ = "/tmp/helixor-stockholm-bench-" + std::to_string(::getpid()) + ".sto";
        std::ofstream out(path_, std::ios::binary);
        std::mt19937 random(7);
        const char bases[] = "ACGU.";
        const std::string ss = consensus();
        std::string row(block_width, 'A');
        out << "# STOCKHOLM 1.0\n#=GF ID generated\n";
        for (std::size_t b = 0; b < blocks; ++b) {
            out << '\n';
            for (std::size_t s = 0; s < sequences; ++s) {
                for (char& c : row)
                    c = bases[random() % 5];
                out << "seq" << s << "/1-" << columns << "  " << row << '\n';
            }
            out << "#=GC SS_cons  " << ss.substr(b * block_width, block_width) << '\n';
        }
        out << "//\n";
        out.flush();
        size_ = static_cast<std::size_t>(out.tellp());
    }
    ~generated_file() { std::remove(path_.c_str()); }

    const std::string& path() const { return path_; }
    std::size_t size() const { return size_; }

  private:
    std::string path_;
    std::size_t size_ = 0;
};

void read_stockholm(benchmark::State& state)
{
    static const generated_file file;
    std::size_t records = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        sequence_list list;
        const std::size_t before = heap_in_use();
        parse_stockholm(file.path(), list);
        heap = heap_in_use() - before;
        records = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["records"] = static_cast<double>(records);
    state.counters["bytes_per_record"] = static_cast<double>(heap) / static_cast<double>(records);
    state.counters["bytes_per_column"] =
        static_cast<double>(heap) / static_cast<double>(records * columns);
}

BENCHMARK(read_stockholm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
