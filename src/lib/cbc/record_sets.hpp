#pragma once

#include <numeric>
#include <utility>
#include <vector>

namespace phylokit {

// Disjoint sets of records, each known by one of its records (union by size, path halving).
class record_sets {
  public:
    explicit record_sets(unsigned long n) : parent_(n), size_(n, 1)
    {
        std::iota(parent_.begin(), parent_.end(), 0ul);
    }

    unsigned long size() const { return static_cast<unsigned long>(parent_.size()); }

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

    // Joins every two records that `other` (sets of as many records) holds together.
    void join_all(record_sets& other)
    {
        for (unsigned long r = 0; r < size(); ++r)
            join(r, other.find(r));
    }

    // The record that knows each record's set, record by record: what join_known needs to join
    // the same records in sets of as many records elsewhere (another process, say).
    std::vector<unsigned long> known_by()
    {
        std::vector<unsigned long> known(parent_.size());
        for (unsigned long r = 0; r < size(); ++r)
            known[r] = find(r);
        return known;
    }

    // Joins every record r with known[r] (known_by() of other sets).
    void join_known(const std::vector<unsigned long>& known)
    {
        for (unsigned long r = 0; r < size(); ++r)
            join(r, known[r]);
    }

  private:
    std::vector<unsigned long> parent_;
    std::vector<unsigned long> size_;
};

} // namespace phylokit
