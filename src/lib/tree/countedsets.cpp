#include "countedsets.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

namespace phylokit {

namespace {

// Sets as bit rows over a dense numbering of their elements, for the many compatibility tests
// of `consense`: two sets are compatible when their intersection is empty or one of them.
// Taxa below the taxon count number themselves; any element beyond it (a caller's mistake,
// kept as it was added) gets a number after them, so no row grows with the size of an index.
class bit_rows {
  public:
    bit_rows(const std::vector<const taxon_set*>& sets, unsigned long num_seq) : num_seq_(num_seq)
    {
        for (const taxon_set* s : sets) {
            for (auto x = s->rbegin(); x != s->rend() && *x >= num_seq; ++x)
                beyond_.push_back(*x);
        }
        std::sort(beyond_.begin(), beyond_.end());
        beyond_.erase(std::unique(beyond_.begin(), beyond_.end()), beyond_.end());
        words_ = (num_seq + beyond_.size() + 63) / 64;
    }

    std::size_t words() const { return words_; }

    void fill(const taxon_set& s, std::uint64_t* row) const
    {
        std::fill(row, row + words_, 0);
        for (std::uint32_t x : s) {
            std::size_t bit = x;
            if (x >= num_seq_)
                bit = num_seq_ +
                      static_cast<std::size_t>(std::lower_bound(beyond_.begin(), beyond_.end(), x) -
                                               beyond_.begin());
            row[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }

  private:
    std::size_t num_seq_;
    std::vector<std::uint32_t> beyond_;
    std::size_t words_;
};

bool rows_compatible(const std::uint64_t* a, const std::uint64_t* b, std::size_t words)
{
    bool a_inside = true, b_inside = true, disjoint = true;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t common = a[w] & b[w];
        a_inside = a_inside && common == a[w];
        b_inside = b_inside && common == b[w];
        disjoint = disjoint && common == 0;
        if (!a_inside && !b_inside && !disjoint)
            return false;
    }
    return true;
}

} // namespace

bool CountedSets::SizedLexicographyOrder::operator()(const taxon_set& a, const taxon_set& b) const
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

void CountedSets::add_set(const taxon_set& set, unsigned long count)
{
    auto place = sets_.lower_bound(set);
    if (place != sets_.end() && !sets_.key_comp()(set, place->first))
        place->second += count;
    else
        sets_.emplace_hint(place, set, count);
}

void CountedSets::add_set(taxon_set&& set, unsigned long count)
{
    auto place = sets_.lower_bound(set);
    if (place != sets_.end() && !sets_.key_comp()(set, place->first))
        place->second += count;
    else
        sets_.emplace_hint(place, std::move(set), count);
}

void CountedSets::add_tree(const CountedSets& sides, unsigned long num_seq)
{
    std::vector<taxon_set> splits;
    splits.reserve(sides.sets_.size());
    for (const auto& entry : sides.sets_) {
        taxon_set split = side_without_first(entry.first, num_seq);
        if (split.size() >= 2 && split.size() + 2 <= num_seq)
            splits.push_back(std::move(split));
    }
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    for (taxon_set& split : splits)
        add_set(std::move(split), 1);
}

unsigned long CountedSets::get_count(const taxon_set& set) const
{
    auto found = sets_.find(set);
    return found == sets_.end() ? 0 : found->second;
}

unsigned long CountedSets::count_difference(const taxon_set& a, const taxon_set& b) const
{
    unsigned long missing = 0;
    auto y = b.begin();
    for (std::uint32_t x : a) {
        while (y != b.end() && *y < x)
            ++y;
        if (y == b.end() || *y != x)
            ++missing;
    }
    return missing;
}

bool CountedSets::is_compatible(const set_map& sets, const taxon_set& s) const
{
    for (const auto& [t, count] : sets) {
        if (s.size() < t.size()) {
            unsigned long x = count_difference(s, t);
            if (x > 0 && x < s.size())
                return false;
        }
        else {
            unsigned long x = count_difference(t, s);
            if (x > 0 && x < t.size())
                return false;
        }
    }
    return true;
}

void CountedSets::check_set(const taxon_set& set, unsigned long num_seq) const
{
    if (set.size() > num_seq)
        std::cout << "BAD DATASET : num_seq is " << num_seq << " and split has " << set.size()
                  << " elements." << std::endl;
    for (std::uint32_t e : set) {
        if (e >= num_seq)
            std::cout << "bad element:" << e << std::endl;
    }
}

void CountedSets::consense(unsigned long num_seq)
{
    // A candidate is a split seen from one side, with the other side; both point at keys of
    // `sets_`, whose nodes stay in place while complements are inserted.
    struct candidate {
        unsigned long count;
        const taxon_set* side;
        const taxon_set* other;
    };
    std::vector<candidate> candidates;

    // A map iterator survives insertions, and moving on from it reaches exactly the entries
    // that sort after it, complements inserted on the way included.
    for (auto entry = sets_.begin(); entry != sets_.end(); ++entry) {
        const taxon_set& side = entry->first;
        if (side.size() < 2 || side.size() + 2 > num_seq)
            continue;
        taxon_set missing = complement(side, num_seq);
        auto other = sets_.lower_bound(missing);
        if (other == sets_.end() || sets_.key_comp()(missing, other->first))
            other = sets_.emplace_hint(other, std::move(missing), entry->second);
        candidates.push_back({entry->second, &side, &other->first});
    }

    // Highest count first; among equal counts the candidate found later.
    std::reverse(candidates.begin(), candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const candidate& a, const candidate& b) { return a.count > b.count; });

    // The sets taken so far are pairwise compatible; each candidate side is tested against
    // them as bit rows, in the order they were taken, so that a clash usually shows early.
    std::vector<const taxon_set*> all_sides;
    all_sides.reserve(2 * candidates.size());
    for (const candidate& c : candidates) {
        all_sides.push_back(c.side);
        all_sides.push_back(c.other);
    }
    const bit_rows rows(all_sides, num_seq);
    const std::size_t words = rows.words();
    std::vector<std::uint64_t> taken_rows, side_row(words);
    std::size_t taken_count = 0;
    auto fits = [&](const taxon_set& s) {
        rows.fill(s, side_row.data());
        for (std::size_t k = 0; k < taken_count; ++k) {
            if (!rows_compatible(side_row.data(), taken_rows.data() + k * words, words))
                return false;
        }
        return true;
    };

    set_map result;
    for (const candidate& c : candidates) {
        const taxon_set* chosen = fits(*c.side) ? c.side : fits(*c.other) ? c.other : nullptr;
        if (!chosen || !result.emplace(*chosen, c.count).second)
            continue;
        taken_rows.insert(taken_rows.end(), side_row.begin(), side_row.end());
        ++taken_count;
    }
    sets_ = std::move(result);
}

std::ostream& CountedSets::print(std::ostream& out) const
{
    for (const auto& [set, count] : sets_) {
        print_split_set(out, set);
        out << "|count: " << count << "\n";
    }
    return out;
}

std::ostream& print_split_set(std::ostream& out, const taxon_set& set)
{
    if (set.empty())
        return out << "EmptySplit size: 0";
    bool first_run = true;
    for (auto x = set.begin(); x != set.end();) {
        const std::uint32_t start = *x;
        std::uint32_t last = start;
        for (++x; x != set.end() && *x == last + 1; ++x)
            last = *x;
        if (!first_run)
            out << '|';
        first_run = false;
        out << start;
        if (last != start)
            out << '-' << last;
    }
    return out << " size: " << set.size();
}

std::ostream& operator<<(std::ostream& out, const CountedSets& sets)
{
    return sets.print(out);
}

} // namespace phylokit
