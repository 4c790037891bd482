#include "cbc_groups.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace phylokit {

namespace {

// Disjoint sets of records, each known by one of its records (union by size, path halving).
class record_sets {
  public:
    explicit record_sets(unsigned long n) : parent_(n), size_(n, 1)
    {
        std::iota(parent_.begin(), parent_.end(), 0ul);
    }

    unsigned long find(unsigned long r)
    {
        while (parent_[r] != r) {
            parent_[r] = parent_[parent_[r]];
            r = parent_[r];
        }
        return r;
    }

    void join(unsigned long a, unsigned long b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (size_[a] < size_[b])
            std::swap(a, b);
        parent_[b] = a;
        size_[a] += size_[b];
    }

  private:
    std::vector<unsigned long> parent_;
    std::vector<unsigned long> size_;
};

// The groups of n records, where no_cbc(i, j) tells whether records i < j have no CBC.
template <class NoCbc>
std::vector<std::vector<unsigned long>> groups_of(unsigned long n, const NoCbc& no_cbc)
{
    record_sets sets(n);
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long j = i + 1; j < n; ++j)
            if (no_cbc(i, j))
                sets.join(i, j);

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

} // namespace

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
    constexpr unsigned long named_pairs = 3;
    const auto cbcs = [](count_triangle::count n) {
        return std::to_string(n) + (n == 1 ? " CBC" : " CBCs");
    };
    std::string text;
    for (const std::vector<unsigned long>& group : groups) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (k > 0)
                text += ' ';
            text += names[group[k]];
        }
        text += '\n';

        std::string chains;
        unsigned long differing = 0;
        for (std::size_t a = 0; a < group.size(); ++a)
            for (std::size_t b = a + 1; b < group.size(); ++b) {
                const count_triangle::count n = counts(group[a], group[b]);
                if (n == 0 || ++differing > named_pairs)
                    continue;
                chains += differing == 1 ? "# in this group: " : ", ";
                chains += "'" + names[group[a]] + "' and '" + names[group[b]] + "' ";
                chains += differing == 1 ? "differ by " + cbcs(n) : "by " + cbcs(n);
            }
        if (differing == 0)
            continue;
        if (differing > named_pairs)
            chains += ", and " + std::to_string(differing - named_pairs) + " more " +
                      (differing - named_pairs == 1 ? "pair differs" : "pairs differ");
        text += chains + " (joined through pairs without one)\n";
    }
    return text;
}

} // namespace phylokit
