// Writes an alignment generated along a random tree (tree_alignment.hpp) to standard output,
// as FASTA or in PHYLIP's sequential format (names padded to ten characters), so that helixor
// and its peers read the very same data.
//
// Usage: make_alignment SEQUENCES SITES DIVERGENCE SEED [fasta|phylip]

#include "tree_alignment.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 6) {
        std::cerr << "usage: make_alignment SEQUENCES SITES DIVERGENCE SEED [fasta|phylip]\n";
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    const std::size_t sites = std::strtoul(argv[2], nullptr, 10);
    const double divergence = std::strtod(argv[3], nullptr);
    const auto seed = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    const std::string format = argc == 6 ? argv[5] : "fasta";
    const tree_alignment a = generate_tree_alignment(count, sites, divergence, seed);
    std::ios::sync_with_stdio(false);
    if (format == "phylip") {
        std::cout << count << ' ' << sites << '\n';
        for (std::size_t i = 0; i < count; ++i) {
            std::string name = a.names[i];
            name.resize(10, ' ');
            std::cout << name << a.sequences[i] << '\n';
        }
    }
    else {
        for (std::size_t i = 0; i < count; ++i)
            std::cout << '>' << a.names[i] << '\n' << a.sequences[i] << '\n';
    }
    return std::cout ? 0 : 1;
}
