#include "cbc_groups.hpp"

#include "record_sets.hpp"

#include <algorithm>
#include <string>

namespace phylokit {

namespace {

// The groups of n records, where no_cbc(i, j) tells whether records i < j have no CBC.
template <class NoCbc>
std::vector<std::vector<unsigned long>> groups_of(unsigned long n, const NoCbc& no_cbc)
{
    record_sets sets(n);
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = i + 1; j < n; ++j)
            if (no_cbc(i, j))
                sets.join(i, j);
    return groups_of_sets(sets);
}

} // namespace

std::vector<std::vector<unsigned long>> groups_of_sets(record_sets& sets)
{
    const unsigned long n = sets.size();
    // Groups numbered in the order of their first record, so that each lists its records in
    // increasing order and the stable sort keeps that order among groups of equal size.
    std::vector<std::vector<unsigned long>> groups;
    std::vector<unsigned long> group_of_set(n, n);
    for (unsigned long r = 0; r < n; ++r) {
        unsigned long& group = group_of_set[sets.find(r)];
        if (group == n) {
            group = static_cast<unsigned long>(groups.size());
            groups.emplace_back();
        }
        groups[group].push_back(r);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
                         return a.size() > b.size();
                     });
    return groups;
}

std::vector<std::vector<unsigned long>> zero_cbc_groups(const tMatrix<double>& counts)
{
    return groups_of(counts.rows,
                     [&counts](unsigned long i, unsigned long j) { return counts(i, j) == 0; });
}

std::vector<std::vector<unsigned long>> zero_cbc_groups(const count_triangle& counts)
{
    return groups_of(counts.size(), [&counts](unsigned long i, unsigned long j) {
        return counts.row(i)[j - i - 1] == 0;
    });
}

std::vector<std::vector<unsigned long>> zero_cbc_groups(const count_triangle& counts,
                                                        const count_triangle& compared,
                                                        count_triangle::count min_compared)
{
    return groups_of(counts.size(), [&](unsigned long i, unsigned long j) {
        return counts.row(i)[j - i - 1] == 0 && compared.row(i)[j - i - 1] >= min_compared;
    });
}

std::string cbc_groups_text(const std::vector<std::vector<unsigned long>>& groups,
                            const count_triangle& counts, const std::vector<std::string>& names)
{
    std::vector<group_differences> differences;
    for (const std::vector<unsigned long>& group : groups) {
        group_differences& found = differences.emplace_back();
        for (std::size_t a = 0; a < group.size(); ++a)
            for (std::size_t b = a + 1; b < group.size(); ++b) {
                const count_triangle::count n = counts(group[a], group[b]);
                if (n == 0)
                    continue;
                if (found.first.size() < group_differences::named)
                    found.first.push_back({group[a], group[b], n});
                ++found.pairs;
            }
    }
    return cbc_groups_text(groups, differences, names);
}

std::string cbc_groups_text(const std::vector<std::vector<unsigned long>>& groups,
                            const std::vector<group_differences>& differences,
                            const std::vector<std::string>& names)
{
    const auto cbcs = [](count_triangle::count n) {
        return std::to_string(n) + (n == 1 ? " CBC" : " CBCs");
    };
    std::string text;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<unsigned long>& group = groups[g];
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (k > 0)
                text += ' ';
            text += names[group[k]];
        }
        text += '\n';

        const group_differences& found = differences[g];
        if (found.pairs == 0)
            continue;
        std::string chains;
        for (std::size_t k = 0; k < found.first.size(); ++k) {
            const group_differences::pair& p = found.first[k];
            chains += k == 0 ? "# in this group: " : ", ";
            chains += "'" + names[p.earlier] + "' and '" + names[p.later] + "' ";
            chains += k == 0 ? "differ by " + cbcs(p.cbcs) : "by " + cbcs(p.cbcs);
        }
        const unsigned long long named = found.first.size();
        if (found.pairs > named)
            chains += ", and " + std::to_string(found.pairs - named) + " more " +
                      (found.pairs - named == 1 ? "pair differs" : "pairs differ");
        text += chains + " (joined through pairs without one)\n";
    }
    return text;
}

} // namespace phylokit
