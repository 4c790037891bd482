// Writes an alignment along a known tree of well-separated clades on a poorly resolved backbone
// (clade_alignment.hpp) as FASTA to standard output, and the true tree in Newick to TREE_FILE,
// for the accuracy comparison of profile neighbour joining.
//
// Usage: make_clade_alignment SEQUENCES CLADES SITES BASAL STEM INNER SEED TREE_FILE

#include "clade_alignment.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 9) {
        std::cerr << "usage: make_clade_alignment SEQUENCES CLADES SITES BASAL STEM INNER SEED "
                     "TREE_FILE\n";
        return 2;
    }
    const std::size_t count = std::strtoul(argv[1], nullptr, 10);
    const std::size_t clades = std::strtoul(argv[2], nullptr, 10);
    const std::size_t sites = std::strtoul(argv[3], nullptr, 10);
    clade_alignment_maker maker(sites, std::strtod(argv[4], nullptr), std::strtod(argv[5], nullptr),
                                std::strtod(argv[6], nullptr),
                                static_cast<unsigned>(std::strtoul(argv[7], nullptr, 10)));
    const clade_alignment a = maker.make(count, clades);
    std::ofstream tree(argv[8]);
    tree << a.tree << '\n';
    if (!tree.flush()) {
        std::cerr << "make_clade_alignment: cannot write " << argv[8] << '\n';
        return 1;
    }
    std::ios::sync_with_stdio(false);
    for (std::size_t i = 0; i < a.names.size(); ++i)
        std::cout << '>' << a.names[i] << '\n' << a.sequences[i] << '\n';
    return std::cout ? 0 : 1;
}
