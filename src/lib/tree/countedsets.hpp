#pragma once

#include "taxon_set.hpp"

#include <map>
#include <ostream>

namespace phylokit {

// A multiset of taxon sets: every distinct set is stored once with the number of times it was
// added. Adding the edges of many trees counts how often each split occurs; `consense` then
// keeps the most frequent splits that fit together. A set is kept in the form in which it was
// added: a set and its complement are different entries.
//
// Iteration and the dump follow `SizedLexicographyOrder`. Nothing here throws of its own;
// `check_set` only reports on standard output.
class CountedSets {
  public:
    // Smaller sets first; sets of equal size by their ascending elements, the first difference
    // deciding.
    struct SizedLexicographyOrder {
        bool operator()(const taxon_set& a, const taxon_set& b) const;
    };
    using set_map = std::map<taxon_set, unsigned long, SizedLexicographyOrder>;
    using const_iterator = set_map::const_iterator;
    using const_reverse_iterator = set_map::const_reverse_iterator;

    // Adds `count` to the set's count, inserting the set when it is new.
    void add_set(const taxon_set& set, unsigned long count);
    void add_set(taxon_set&& set, unsigned long count);

    // Adds the splits of one tree over `num_seq` taxa, given as the sides its edges were seen
    // from: each split once, with count 1, as its side without taxon 0. BIONJ reaches a split
    // from whichever side its joins come, sometimes from both, so counting sides as they come
    // would spread a split's support over two entries (a split of every tree could show 55%).
    // Taken from one side, every split is a cluster of the tree rooted at taxon 0. Splits that
    // set apart fewer than two taxa say nothing and are left out.
    void add_tree(const CountedSets& sides, unsigned long num_seq);

    // The set's count, 0 when it was never added.
    unsigned long get_count(const taxon_set& set) const;

    // The number of elements of `a` that are not in `b`, in one pass over both.
    unsigned long count_difference(const taxon_set& a, const taxon_set& b) const;

    // True when `s` is compatible with every set of `sets` under the cluster rule: of two sets,
    // the smaller (on equal size the one from `sets`) lies inside the other or shares no element
    // with it. Two sets that together cover all taxa are not thereby compatible.
    bool is_compatible(const set_map& sets, const taxon_set& s) const;

    // Reports on standard output a set with more than `num_seq` elements and every element that
    // is not a taxon index below `num_seq`, one line each.
    void check_set(const taxon_set& set, unsigned long num_seq) const;

    // Replaces the contents by the greedy consensus over `num_seq` taxa. Every set with 2 to
    // num_seq - 2 elements is a candidate together with its complement, which is inserted with
    // the set's count when missing; candidates are taken by count, highest first (the later
    // found first among equal counts), and each enters through the first of its two sides that
    // is compatible with what was taken so far. There is no frequency threshold.
    void consense(unsigned long num_seq);

    // One line per entry: the set in `print_split_set` notation, "|count: " and the count.
    std::ostream& print(std::ostream& out) const;

    const_iterator begin() const { return sets_.begin(); }
    const_iterator end() const { return sets_.end(); }
    const_reverse_iterator rbegin() const { return sets_.rbegin(); }
    const_reverse_iterator rend() const { return sets_.rend(); }

    void clear() { sets_.clear(); }

  private:
    set_map sets_;
};

// Writes a set as runs of consecutive taxa separated by "|", each run as "5" or "0-2", then
// " size: " and the number of elements ("0-2|5|7-8 size: 6"); the empty set as
// "EmptySplit size: 0". No line end.
std::ostream& print_split_set(std::ostream& out, const taxon_set& set);

std::ostream& operator<<(std::ostream& out, const CountedSets& sets);

} // namespace phylokit
