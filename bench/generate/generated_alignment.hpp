#pragma once

// Bracket-dot-bracket alignments for the CBC benchmarks: `records` records of `columns`
// columns. Helices of 20 pairs, each closing a loop of 6, stand between unpaired stretches of
// 34 columns (five helices, 100 pairs, in 400 columns). Every record drops about 5% of the
// pairs and changes about 15% of the pairs of bases to another canonical pair (wobbles
// included); about 10% of the unpaired bases differ from the consensus.

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

inline void write_generated_alignment(std::ostream& out, int records, int columns)
{
    const auto width = static_cast<std::size_t>(columns);
    std::string structure;
    while (structure.size() < width) {
        structure += std::string(34, '.');
        if (structure.size() + 46 > width)
            break;
        structure += std::string(20, '(') + std::string(6, '.') + std::string(20, ')');
    }
    structure.resize(width, '.');
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::size_t> open;
    for (std::size_t c = 0; c < width; ++c) {
        if (structure[c] == '(')
            open.push_back(c);
        else if (structure[c] == ')') {
            pairs.emplace_back(open.back(), c);
            open.pop_back();
        }
    }

    std::mt19937 random(11);
    const char* canonical[] = {"AU", "UA", "GC", "CG", "GU", "UG"};
    std::string consensus(width, 'A');
    for (char& c : consensus)
        c = "ACGU"[random() % 4];
    for (const auto& p : pairs) {
        const char* bases = canonical[random() % 4];
        consensus[p.first] = bases[0];
        consensus[p.second] = bases[1];
    }

    for (int r = 0; r < records; ++r) {
        std::string s = structure;
        std::string q = consensus;
        for (char& c : q)
            if (random() % 10 == 0)
                c = "ACGU"[random() % 4];
        for (const auto& p : pairs) {
            if (random() % 20 == 0)
                s[p.first] = s[p.second] = '.';
            if (random() % 7 == 0) {
                const char* bases = canonical[random() % 6];
                q[p.first] = bases[0];
                q[p.second] = bases[1];
            }
            else {
                q[p.first] = consensus[p.first];
                q[p.second] = consensus[p.second];
            }
        }
        out << ">record " << r << "\n" << q << "\n" << s << "\n";
    }
}
