// Writes a distance matrix of n taxa in the format that `helixor-cli pairgrove` reads and that
// PHYLIP programs (clearcut, quicktree) read too: a line holding n, then one line per taxon with
// its name, padded to 10 characters, and n whole numbers.
//
// The distances are those of a random tree plus a little noise, scaled to whole numbers large
// enough that no two criteria tie: each new taxon hangs from a random earlier one by an edge of
// its own, and two taxa are as far apart as the path through their deepest common ancestor.
// The same n always gives the same matrix.
//
// Usage: generate_distance_matrix N > FILE
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const unsigned long n = argc == 2 ? std::strtoul(argv[1], nullptr, 10) : 0;
    if (n < 3) {
        std::fputs("usage: generate_distance_matrix N (N >= 3)\n", stderr);
        return 2;
    }
    std::mt19937_64 random(n);
    std::uniform_real_distribution<double> edge(0.1, 1.0), noise(0.0, 0.01);
    std::vector<unsigned long> parent(n);
    std::vector<double> depth(n);
    for (unsigned long i = 1; i < n; ++i) {
        parent[i] = std::uniform_int_distribution<unsigned long>(0, i - 1)(random);
        depth[i] = depth[parent[i]] + edge(random);
    }
    std::vector<long> value(n * n);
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
