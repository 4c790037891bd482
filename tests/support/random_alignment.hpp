#pragma once

// Random alignments for holding the counting against the rescan (cbc_rescan.hpp).

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// RNAforester text of `records` records named r0, r1, ... in two blocks: each block's structure
// lines, one per record, then its sequence lines.
inline std::string forester_text(int records, const std::vector<std::string> (&structures)[2],
                                 const std::vector<std::string> (&sequences)[2])
{
    std::ostringstream text;
    for (int r = 0; r < records; ++r)
        text << (r ? "and\n>" : ">") << "r" << r << "\n";
    for (int block = 0; block < 2; ++block) {
        for (const std::string& s : structures[block])
            text << s << "\n";
        for (const std::string& q : sequences[block])
            text << q << "\n";
    }
    return text.str();
}

// Whether the records of a random alignment hold what a counting run refuses: brackets without
// partner and sequences of other lengths than their structures.
enum class record_faults { included, left_out };

// RNAforester text of `records` records in two blocks. Each block's consensus structure holds
// nested pairs; every record changes a few of its brackets (surplus and unpartnered ones
// included) and has a sequence up to two columns shorter or longer than its structure, or, with
// the faults left out, drops a few of the consensus pairs and has a sequence of its structure's
// length. At the consensus pairs, the bases mostly form a canonical pair (in either case, with T
// or U), so that CBCs, hemi-CBCs and wobble changes of every kind occur; elsewhere they are any
// of A, C, G, U, N and the gap.
inline std::string random_forester_alignment(std::mt19937& random, int records,
                                             record_faults faults = record_faults::included)
{
    const char* const canonical[] = {"AU", "UA", "GC", "CG", "GU", "UG",
                                     "au", "ua", "gc", "cg", "gt", "tg"};
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> structures[2], sequences[2];
    for (int block = 0; block < 2; ++block) {
        const int width = 12 + 18 * block;
        std::string consensus;
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        std::vector<std::size_t> open;
        for (int k = 0; k < width; ++k) {
            const int r = percent(random);
            const std::size_t column = static_cast<std::size_t>(k);
            if (r < 35) {
                consensus += '(';
                open.push_back(column);
            }
            else if (r < 70 && !open.empty()) {
                consensus += ')';
                pairs.emplace_back(open.back(), column);
                open.pop_back();
            }
            else
                consensus += '.';
        }
        if (faults == record_faults::left_out)
            for (const std::size_t unclosed : open)
                consensus[unclosed] = '.';
        for (int r = 0; r < records; ++r) {
            std::string s = consensus;
            std::uniform_int_distribution<int> length(width - 2, width + 2);
            std::size_t sequence_length = static_cast<std::size_t>(width);
            if (faults == record_faults::included) {
                for (char& ch : s)
                    if (percent(random) < 4)
                        ch = "().-"[percent(random) % 4];
                sequence_length = static_cast<std::size_t>(length(random));
            }
            else
                for (const auto& p : pairs)
                    if (percent(random) < 4)
                        s[p.first] = s[p.second] = '.';
            structures[block].push_back(s);
            std::string q(sequence_length, 'A');
            for (char& ch : q)
                ch = "ACGUN-"[percent(random) % 6];
            for (const auto& p : pairs) {
                if (p.second >= q.size() || percent(random) >= 85)
                    continue;
                const char* bases = canonical[percent(random) % 12];
                q[p.first] = bases[0];
                q[p.second] = bases[1];
            }
            sequences[block].push_back(q);
        }
    }
    return forester_text(records, structures, sequences);
}
