// Writes one RNA secondary structure of N bases, as CT text or as bracket-dot-bracket text, for
// the reading and conversion benchmarks. The structure is a row of hairpins whose stems of 8 to
// 12 pairs close loops of 3 to 8 bases, so that about four bases in five are paired; the
// sequence pairs every stem canonically. The same N always gives the same structure.
//
// The CT text is written as folding programs write it, one blank between the columns:
// "N ENERGY = -1.5 generated N nt", then "i B i-1 i+1 partner i" per base (next 0 for the
// last). The bracket-dot-bracket text is ">generated N nt", the sequence line and the
// structure line.
//
// Usage: generate_structure N ct|bdb > FILE
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct structure {
    std::string bases;
    std::vector<unsigned long> partners; // 1-based, 0 for unpaired
};

structure generated(unsigned long n)
{
    std::mt19937_64 random(n);
    const char pairs[][2] = {{'G', 'C'}, {'C', 'G'}, {'A', 'U'}, {'U', 'A'}, {'G', 'U'}};
    const char unpaired[] = "ACGU";
    structure s{std::string(n, 'A'), std::vector<unsigned long>(n, 0)};
    unsigned long at = 0;
    while (at < n) {
        const unsigned long stem = 8 + random() % 5, loop = 3 + random() % 6;
        if (at + 2 * stem + loop > n) {
            for (; at < n; ++at)
                s.bases[at] = unpaired[random() % 4];
            break;
        }
        for (unsigned long k = 0; k < stem; ++k) {
            const unsigned long open = at + k, close = at + 2 * stem + loop - 1 - k;
            const char* pair = pairs[random() % 5];
            s.bases[open] = pair[0];
            s.bases[close] = pair[1];
            s.partners[open] = close + 1;
            s.partners[close] = open + 1;
        }
        for (unsigned long k = 0; k < loop; ++k)
            s.bases[at + stem + k] = unpaired[random() % 4];
        at += 2 * stem + loop;
    }
    return s;
}

void append_number(std::string& line, unsigned long value)
{
    char digits[24];
    line.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned long n = argc == 3 ? std::strtoul(argv[1], nullptr, 10) : 0;
    const bool ct = argc == 3 && std::strcmp(argv[2], "ct") == 0;
    if (n == 0 || (!ct && (argc != 3 || std::strcmp(argv[2], "bdb") != 0))) {
        std::fputs("usage: generate_structure N ct|bdb (N >= 1)\n", stderr);
        return 2;
    }
    const structure s = generated(n);
    const std::string name = "generated " + std::to_string(n) + " nt";
    std::string text;
    if (ct) {
        text = std::to_string(n) + " ENERGY = -1.5 " + name + "\n";
        for (unsigned long i = 1; i <= n; ++i) {
            append_number(text, i);
            text += ' ';
            text += s.bases[i - 1];
            text += ' ';
            append_number(text, i - 1);
            text += ' ';
            append_number(text, i == n ? 0 : i + 1);
            text += ' ';
            append_number(text, s.partners[i - 1]);
            text += ' ';
            append_number(text, i);
            text += '\n';
            if (text.size() > (1 << 16)) {
                std::fwrite(text.data(), 1, text.size(), stdout);
                text.clear();
            }
        }
    }
    else {
        text = ">" + name + "\n" + s.bases + "\n";
        for (unsigned long i = 1; i <= n; ++i)
            text += s.partners[i - 1] == 0 ? '.' : i < s.partners[i - 1] ? '(' : ')';
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
