// Writes N ITS2-like records of one structural alignment as bracket-dot-bracket text, for the
// benchmarks of CBC groups on whole databases. One structure of C columns (hairpins whose stems
// of 4 to 9 pairs close loops of 3 to 8 bases, unpaired stretches between them) is shared by all
// records. Species templates grow along a random species tree: each new species copies an
// earlier one and changes 1 to 3 of its pairs into other canonical pairs with both bases changed
// (CBCs). Records are drawn from the species, each with a few changed loop bases and now and
// then a hemi-CBC (one base of a pair changed, the pair still canonical). The same arguments
// always give the same text.
//
// Usage: generate_its2_records N COLUMNS [SPECIES] > FILE   (SPECIES defaults to N / 20 + 1)
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

bool read_number(const char* text, unsigned long& value)
{
    const char* end = text + std::strlen(text);
    const auto read = std::from_chars(text, end, value);
    return read.ec == std::errc() && read.ptr == end && value > 0;
}

const char* const canonical[] = {"AU", "UA", "GC", "CG", "GU", "UG"};

// The canonical pairs of `pair` with both bases changed.
std::vector<const char*> compensating(const char* pair)
{
    std::vector<const char*> found;
    for (const char* other : canonical)
        if (other[0] != pair[0] && other[1] != pair[1])
            found.push_back(other);
    return found;
}

// The canonical pairs of `pair` with exactly one base changed.
std::vector<const char*> hemi(const char* pair)
{
    std::vector<const char*> found;
    for (const char* other : canonical)
        if ((other[0] == pair[0]) != (other[1] == pair[1]))
            found.push_back(other);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long n = 0, columns = 0, species = 0;
    if ((argc != 3 && argc != 4) || !read_number(argv[1], n) || !read_number(argv[2], columns) ||
        (argc == 4 && !read_number(argv[3], species))) {
        std::fprintf(stderr, "Usage: generate_its2_records N COLUMNS [SPECIES] > FILE\n");
        return 2;
    }
    if (argc == 3)
        species = n / 20 + 1;
    std::mt19937_64 random(n * 1000003 + columns);
    const auto below = [&random](unsigned long k) {
        return std::uniform_int_distribution<unsigned long>(0, k - 1)(random);
    };

    std::string structure(columns, '.');
    std::vector<std::pair<unsigned long, unsigned long>> pairs;
    for (unsigned long at = below(6); at + 11 < columns;) {
        const unsigned long stem = 4 + below(6), loop = 3 + below(6);
        if (at + 2 * stem + loop > columns)
            break;
        for (unsigned long k = 0; k < stem; ++k) {
            structure[at + k] = '(';
            structure[at + 2 * stem + loop - 1 - k] = ')';
            pairs.emplace_back(at + k, at + 2 * stem + loop - 1 - k);
        }
        at += 2 * stem + loop + 2 + below(8);
    }

    // A template is the pair of bases at each pair (index into canonical) and every loop base.
    struct template_bases {
        std::vector<unsigned> pair_kind;
        std::string bases;
    };
    std::vector<template_bases> templates(1);
    templates[0].bases.resize(columns);
    for (char& base : templates[0].bases)
        base = "ACGU"[below(4)];
    for (unsigned long p = 0; p < pairs.size(); ++p)
        templates[0].pair_kind.push_back(static_cast<unsigned>(below(6)));
    while (templates.size() < species) {
        template_bases child = templates[below(templates.size())];
        for (unsigned long c = 1 + below(3); c > 0 && !pairs.empty(); --c) {
            unsigned& kind = child.pair_kind[below(pairs.size())];
            const std::vector<const char*> options = compensating(canonical[kind]);
            const char* chosen = options[below(options.size())];
            for (unsigned k = 0; k < 6; ++k)
                if (canonical[k] == chosen)
                    kind = k;
        }
        for (int loop_changes = 0; loop_changes < 4; ++loop_changes)
            child.bases[below(columns)] = "ACGU"[below(4)];
        templates.push_back(std::move(child));
    }

    std::string text;
    for (unsigned long r = 0; r < n; ++r) {
        const unsigned long s = below(templates.size());
        std::string bases = templates[s].bases;
        for (unsigned long p = 0; p < pairs.size(); ++p) {
            const char* pair = canonical[templates[s].pair_kind[p]];
            bases[pairs[p].first] = pair[0];
            bases[pairs[p].second] = pair[1];
        }
        for (unsigned long change = below(4); change > 0; --change) {
            const unsigned long column = below(columns);
            if (structure[column] == '.')
                bases[column] = "ACGU-"[below(5)];
        }
        if (!pairs.empty() && below(4) == 0) {
            const auto& p = pairs[below(pairs.size())];
            const char now[] = {bases[p.first], bases[p.second], 0};
            for (const char* kind : canonical)
                if (std::strcmp(kind, now) == 0) {
                    const std::vector<const char*> options = hemi(kind);
                    const char* chosen = options[below(options.size())];
                    bases[p.first] = chosen[0];
                    bases[p.second] = chosen[1];
                }
        }
        text += ">species" + std::to_string(s) + "_record" + std::to_string(r) + "\n";
        text += bases;
        text += '\n';
        text += structure;
        text += '\n';
        if (text.size() > (1u << 20)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
