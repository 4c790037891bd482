// Writes a distance matrix of n taxa in the format that `helixor-cli pairgrove` reads and that
// PHYLIP programs (clearcut, quicktree) read too: a line holding n, then one line per taxon with
// its name, padded to 10 characters, and n whole numbers.
//
// The distances are those of a random tree plus a little noise, scaled to whole numbers large
// enough that no two criteria tie: each new taxon hangs from a random earlier one by an edge of
// its own, and two taxa are as far apart as the path through their deepest common ancestor.
// The same n always gives the same matrix.
//
// The uniform kind has no structure at all: every distance is drawn on its own, uniformly from
// 1 to 1,000,000, the hardest case for a pair search that skips rows. A seed other than 0 makes
// another matrix of the same kind and size, for checks over many random matrices.
//
// Usage: generate_distance_matrix N [tree|uniform [SEED]] > FILE
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The tree-like distances, into the n by n `value`.
void make_tree_like(unsigned long n, std::mt19937_64& random, std::vector<long>& value)
{
    std::uniform_real_distribution<double> edge(0.1, 1.0), noise(0.0, 0.01);
    std::vector<unsigned long> parent(n);
    std::vector<double> depth(n);
    for (unsigned long i = 1; i < n; ++i) {
        parent[i] = std::uniform_int_distribution<unsigned long>(0, i - 1)(random);
        depth[i] = depth[parent[i]] + edge(random);
    }
    for (unsigned long i = 0; i < n; ++i) {
        for (unsigned long j = 0; j < i; ++j) {
            unsigned long a = i, b = j;
            while (a != b) {
                if (a > b)
                    a = parent[a];
                else
                    b = parent[b];
            }
            const double d = depth[i] + depth[j] - 2 * depth[a] + 0.1 + noise(random);
            value[i * n + j] = value[j * n + i] = std::lround(d * 10000);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned long n = argc >= 2 && argc <= 4 ? std::strtoul(argv[1], nullptr, 10) : 0;
    const std::string kind = argc >= 3 ? argv[2] : "tree";
    const unsigned long seed = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
    if (n < 3 || (kind != "tree" && kind != "uniform")) {
        std::fputs("usage: generate_distance_matrix N [tree|uniform [SEED]] (N >= 3)\n", stderr);
        return 2;
    }
    std::mt19937_64 random(seed == 0 ? n : n ^ (seed * 0x9e3779b97f4a7c15u));
    std::vector<long> value(n * n);
    if (kind == "uniform") {
        std::uniform_int_distribution<long> any(1, 1000000);
        for (unsigned long i = 0; i < n; ++i) {
            for (unsigned long j = 0; j < i; ++j)
                value[i * n + j] = value[j * n + i] = any(random);
        }
    }
    else {
        make_tree_like(n, random, value);
    }

    std::printf("%lu\n", n);
    std::string line;
    for (unsigned long i = 0; i < n; ++i) {
        line = "t" + std::to_string(i + 1);
        line.resize(10, ' ');
        for (unsigned long j = 0; j < n; ++j) {
            char number[24];
            number[0] = ' ';
            auto end = std::to_chars(number + 1, number + sizeof number, value[i * n + j]).ptr;
            line.append(number, end);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
