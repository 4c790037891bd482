#pragma once

// Random alignments of related sequences for tests: every sequence is a common ancestor with
// some sites changed, to a nucleotide, a gap or an ambiguity code.

#include "alignment_rows.hpp"

#include <random>
#include <string>
#include <vector>

inline std::vector<std::string> random_rows(std::size_t sequences, std::size_t sites, double change,
                                            std::mt19937& random,
                                            const std::string& alphabet = "ACGTACGTACGT-NRY")
{
    std::uniform_int_distribution<std::size_t> nucleotide(0, 3);
    std::uniform_int_distribution<std::size_t> any(0, alphabet.size() - 1);
    std::bernoulli_distribution changed(change);
    std::string ancestor(sites, 'A');
    for (char& c : ancestor)
        c = "ACGT"[nucleotide(random)];
    std::vector<std::string> rows;
    for (std::size_t s = 0; s < sequences; ++s) {
        std::string row = ancestor;
        for (char& c : row)
            if (changed(random))
                c = alphabet[any(random)];
        rows.push_back(row);
    }
    return rows;
}

inline phylokit::AlignCode random_alignment(std::size_t sequences, std::size_t sites, double change,
                                            std::mt19937& random)
{
    return alignment_of(random_rows(sequences, sites, change, random));
}
