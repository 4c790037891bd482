#pragma once

#include "dnamapper.hpp"
#include "fixed_matrix.hpp"
#include "parallel_for.hpp"
#include "parsed_sequence.hpp"
#include "range_text.hpp"

#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <list>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace phylokit {

// A multiple alignment of nucleotide sequences of equal length (gaps included), compressed for
// similar sequences. Sequence 0, the reference, is stored in full as codes (see DNAMapper);
// every other sequence only as the sorted list of sites where it differs from the reference.
// For each non-reference sequence a 16 x 16 table counts, over all sites, the pairs
// (reference code, sequence code); it always sums to the number of sites, and every change
// keeps it up to date, so distances read the tables instead of the sites.
//
// An alignment of a single sequence reports 0 sequences (it has no pairs to compare) but keeps
// its reference and its name.
class AlignCode {
  public:
    using code_type = unsigned char;
    // A site where a sequence differs from the reference, and the sequence's code there.
    using difference = std::pair<unsigned long, code_type>;
    using difference_list = std::vector<difference>;
    using difference_iterator = difference_list::const_iterator;
    using count_matrix = fixed_matrix<unsigned long, 16, 16>;
    using identical_pairs = std::set<std::pair<unsigned long, unsigned long>>;

    static constexpr DNAMapper mapper{};

    class CharProxy;
    class const_sequence_iterator;
    class sequence_iterator;

    // No sequences, no sites.
    AlignCode() = default;
    // `count` sequences of `sites` gaps each, all named "not available"; count 0 gives the empty
    // alignment.
    AlignCode(unsigned long count, unsigned long sites);

    void clear();
    // Changes the shape and keeps the content: codes at kept sites of kept sequences stay; new
    // sites and new sequences are gaps, new names "not available". Count 0 empties.
    void resize(unsigned long count, unsigned long sites);
    // A blank shape of `count` sequences and `sites` sites to be filled: difference lists empty,
    // tables zero, existing reference codes and names kept, new ones code 0 and "". The tables
    // describe nothing until the caller has refilled them. Count 0 empties.
    void clear_resize(unsigned long count, unsigned long sites);

    // The number of sequences, 0 when there are fewer than two.
    unsigned long get_num_sequences() const;
    unsigned long get_num_sites() const { return reference_.size(); }

    const std::string& get_sequence_name(unsigned long i) const { return sequence_names_.at(i); }
    const std::vector<std::string>& get_sequence_names() const { return sequence_names_; }
    void set_sequence_name(const std::string& name, unsigned long i)
    {
        sequence_names_.at(i) = name;
    }

    // The table of sequence k + 1: entry (r, c) counts the sites where the reference has code r
    // and the sequence code c.
    const count_matrix& get_matrix(unsigned long k) const { return matrices_.at(k); }
    // The differences of sequence k + 1, in increasing site order.
    difference_iterator begin_difference(unsigned long k) const
    {
        return differences_.at(k).begin();
    }
    difference_iterator end_difference(unsigned long k) const { return differences_.at(k).end(); }

    // Iterators over the sites of sequence s. A write through one changes the lists that other
    // iterators walk: afterwards only the writing iterator may be used on the same sequence
    // (on any sequence after a write to the reference).
    sequence_iterator begin(unsigned long s);
    sequence_iterator end(unsigned long s);
    const_sequence_iterator begin(unsigned long s) const;
    const_sequence_iterator end(unsigned long s) const;

    // Appends a site: one character per sequence, the reference's first. Throws
    // std::logic_error "Sequence items and available sequences do not match", and changes
    // nothing, when the column's length is not the number of names. An alignment without names
    // takes an empty column and stays empty.
    void push_back(const std::vector<char>& column);
    // Appends a site where every sequence has the character `c`.
    void push_back(char c);

    // Adds (a, b) and (b, a) to `pairs` for every two sequences whose identity, the share of
    // sites where they agree, is above |threshold|, compared in single precision.
    void get_identical_sequences(identical_pairs& pairs, float threshold) const;

    // "Aligncode: <n> seq <sites> sites", the reference and every difference list.
    void debug(std::ostream& out) const;

    // Replaces the content with parsed records, one sequence per record, named by the records'
    // names. Every record with characters must have as many as the first such record; records
    // before it may be empty (and become gaps). No records give the empty alignment. Throws
    // std::runtime_error "Alignment broken, sequences have different size", leaving the
    // alignment unchanged, when the lengths differ. Long alignments are coded on all cores, a
    // record at a time per thread; the records are only read.
    template <class Pos> void read_sequences(const std::list<sequence<Pos>>& records);

  private:
    template <class Derived, class Code> class basic_iterator;

    // A thread is worth starting for coding about this many characters (a few tenths of a
    // millisecond).
    static constexpr double characters_per_thread = 2e5;

    void write(unsigned long s, unsigned long p, std::size_t& cursor, code_type v);
    void write_reference(unsigned long p, code_type v);

    // Calls `f(site, code)` for the first `sites` characters of a record's sequence.
    template <class Record, class F>
    static unsigned long walk_codes(const Record& record, unsigned long sites, F f);

    std::vector<difference_list> differences_;
    std::vector<std::string> sequence_names_;
    std::vector<count_matrix> matrices_;
    std::vector<code_type> reference_;
};

// What both iterators share: the alignment, the sequence, the site, and a cursor into the
// sequence's difference list that moves along with the site, so that walking a sequence costs
// one pass over its differences. Moving forward leaves the cursor on the first entry at or after
// the site; moving back on the last entry at or before it (or the first entry).
template <class Derived, class Code> class AlignCode::basic_iterator {
  public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = code_type;
    using difference_type = long;

    basic_iterator() = default;
    basic_iterator(Code* code, unsigned long s, unsigned long p, std::size_t cursor)
        : code_(code), sequence_(s), position_(p), cursor_(cursor)
    {
    }

    Derived& operator++()
    {
        ++position_;
        if (sequence_ > 0) {
            const difference_list& list = code_->differences_[sequence_ - 1];
            while (cursor_ < list.size() && list[cursor_].first < position_)
                ++cursor_;
        }
        return self();
    }
    Derived operator++(int)
    {
        Derived old = self();
        ++*this;
        return old;
    }
    Derived& operator--()
    {
        --position_;
        if (sequence_ > 0) {
            const difference_list& list = code_->differences_[sequence_ - 1];
            if (cursor_ == list.size() && cursor_ > 0)
                --cursor_;
            while (cursor_ > 0 && position_ < list[cursor_].first)
                --cursor_;
        }
        return self();
    }
    Derived operator--(int)
    {
        Derived old = self();
        --*this;
        return old;
    }
    // A jump lands like its last single step, so the cursor is placed as by ++ or --.
    Derived& operator+=(difference_type n)
    {
        if (n > 0) {
            position_ += static_cast<unsigned long>(n - 1);
            ++*this;
        }
        else if (n < 0)
            *this -= -n;
        return self();
    }
    Derived& operator-=(difference_type n)
    {
        if (n > 0) {
            position_ -= static_cast<unsigned long>(n - 1);
            --*this;
        }
        else if (n < 0)
            *this += -n;
        return self();
    }
    Derived operator+(difference_type n) const
    {
        Derived copy = self();
        return copy += n;
    }
    Derived operator-(difference_type n) const
    {
        Derived copy = self();
        return copy -= n;
    }

    friend bool operator==(const Derived& a, const Derived& b)
    {
        return a.code_ == b.code_ && a.sequence_ == b.sequence_ && a.position_ == b.position_;
    }
    friend bool operator!=(const Derived& a, const Derived& b) { return !(a == b); }

    unsigned long sequence() const { return sequence_; }
    unsigned long position() const { return position_; }

  protected:
    // The code at the iterator's site.
    code_type read() const
    {
        if (sequence_ == 0)
            return code_->reference_[position_];
        const difference_list& list = code_->differences_[sequence_ - 1];
        if (cursor_ < list.size() && list[cursor_].first == position_)
            return list[cursor_].second;
        return code_->reference_[position_];
    }

    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }

    Code* code_ = nullptr;
    unsigned long sequence_ = 0;
    unsigned long position_ = 0;
    std::size_t cursor_ = 0;
};

class AlignCode::const_sequence_iterator
    : public basic_iterator<const_sequence_iterator, const AlignCode> {
  public:
    using basic_iterator::basic_iterator;
    using pointer = void;
    using reference = code_type;

    code_type operator*() const { return read(); }
};

// Reads and writes the code at its iterator's site. Assigning a value above 15 assigns the
// code of that character, a value up to 15 that code itself.
class AlignCode::CharProxy {
  public:
    explicit CharProxy(sequence_iterator& it) : it_(&it) {}
    CharProxy(const CharProxy&) = default;

    CharProxy& operator=(char c);
    // Copies the code, not the proxy.
    CharProxy& operator=(const CharProxy& other) { return *this = static_cast<char>(other.code()); }

    operator code_type() const { return code(); } // NOLINT: reads like a code
    code_type code() const;

  private:
    sequence_iterator* it_;
};

class AlignCode::sequence_iterator : public basic_iterator<sequence_iterator, AlignCode> {
  public:
    using basic_iterator::basic_iterator;
    using pointer = void;
    using reference = CharProxy;

    // The proxy refers to this iterator, which must outlive it.
    CharProxy operator*() { return CharProxy(*this); }

    operator const_sequence_iterator() const // NOLINT: every iterator is a const one too
    {
        return const_sequence_iterator(code_, sequence_, position_, cursor_);
    }

  private:
    friend class CharProxy;
};

inline AlignCode::code_type AlignCode::CharProxy::code() const
{
    return it_->read();
}

inline AlignCode::CharProxy& AlignCode::CharProxy::operator=(char c)
{
    const auto value = static_cast<unsigned char>(c);
    const code_type v = value > 15 ? mapper.to_code(c) : value;
    it_->code_->write(it_->sequence_, it_->position_, it_->cursor_, v);
    return *this;
}

template <class Record, class F>
unsigned long AlignCode::walk_codes(const Record& record, unsigned long sites, F f)
{
    unsigned long p = 0;
    for (const auto& piece : record.sequence_ranges) {
        const bool whole = for_each_char(piece, [&](char c) {
            if (p == sites)
                return false;
            f(p++, mapper.to_code(c));
            return true;
        });
        if (!whole)
            return p;
    }
    return p;
}

template <class Pos> void AlignCode::read_sequences(const std::list<sequence<Pos>>& records)
{
    unsigned long sites = 0;
    for (const sequence<Pos>& record : records) {
        if (sites == 0)
            sites = record.sequence_length;
        else if (record.sequence_length != sites)
            throw std::runtime_error("Alignment broken, sequences have different size");
    }
    if (records.empty()) {
        clear();
        return;
    }
    clear_resize(records.size(), sites);

    std::vector<const sequence<Pos>*> ordered;
    ordered.reserve(records.size());
    for (const sequence<Pos>& record : records)
        ordered.push_back(&record);

    unsigned long filled =
        walk_codes(*ordered[0], sites, [this](unsigned long p, code_type c) { reference_[p] = c; });
    for (; filled < sites; ++filled)
        reference_[filled] = DNAMapper::gap_code;

    // Every record is coded by one thread, into its own name, list and table, on all cores.
    // Each thread builds a list in its own scratch and copies it at its exact size.
    const double characters = static_cast<double>(ordered.size()) * static_cast<double>(sites);
    parallel_for(ordered.size(), threads_for(characters, characters_per_thread), [&] {
        return [&, found = difference_list()](unsigned long k, loop_state&) mutable {
            sequence_names_[k] = range_text(ordered[k]->name);
            if (k == 0)
                return;
            found.clear();
            count_matrix& counts = matrices_[k - 1];
            auto add = [this, &found, &counts](unsigned long p, code_type c) {
                const code_type r = reference_[p];
                if (c != r)
                    found.emplace_back(p, c);
                ++counts(r, c);
            };
            for (unsigned long p = walk_codes(*ordered[k], sites, add); p < sites; ++p)
                add(p, DNAMapper::gap_code);
            differences_[k - 1].assign(found.begin(), found.end());
        };
    });
}

} // namespace phylokit
