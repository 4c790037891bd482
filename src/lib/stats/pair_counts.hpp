#pragma once

#include "aligncode.hpp"
#include "fixed_matrix.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace phylokit {

// Counts of the nucleotide pairs of two aligned sequences: entry (x, y) counts the sites where
// the first has x and the second y, for A, C, G and T (codes 0 to 3). Sites where either holds
// another code (a gap, an ambiguity code) are not counted.
using nucleotide_pair_counts = fixed_matrix<unsigned long, 4, 4>;

// Sequence k + 1 of `code` (rows) against the reference, read from the count table that the
// AlignCode keeps.
inline nucleotide_pair_counts counts_against_reference(const AlignCode& code, unsigned long k)
{
    const AlignCode::count_matrix& table = code.get_matrix(k);
    nucleotide_pair_counts counts;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            counts(x, y) = table(y, x);
    return counts;
}

namespace detail {

// Codes folded to five classes: A, C, G, T and everything else.
constexpr unsigned char other_code = 4;
constexpr std::size_t folded_codes = 5;
inline unsigned char fold_code(unsigned char c)
{
    return c < other_code ? c : other_code;
}

// The difference lists of an AlignCode packed for counting: per entry the site as Site (32 bits
// for any alignment shorter than 2^32 sites, halving what a count streams through) and the
// folded codes of the reference and of the sequence there.
template <class Site> class packed_differences {
  public:
    struct entry {
        Site site;
        unsigned char reference;
        unsigned char own;
    };

    explicit packed_differences(const AlignCode& code)
    {
        const unsigned long n = code.get_num_sequences();
        std::vector<AlignCode::code_type> codes(code.begin(0), code.end(0));
        reference_.reserve(codes.size());
        for (AlignCode::code_type c : codes)
            reference_.push_back(fold_code(c));
        first_.push_back(0);
        for (unsigned long k = 0; k + 1 < n; ++k) {
            for (auto d = code.begin_difference(k); d != code.end_difference(k); ++d)
                entries_.push_back(
                    {static_cast<Site>(d->first), reference_[d->first], fold_code(d->second)});
            first_.push_back(entries_.size());
        }
    }

    // The folded reference, one code per site.
    const std::vector<unsigned char>& reference() const { return reference_; }
    const entry* begin(unsigned long k) const { return entries_.data() + first_[k]; }
    const entry* end(unsigned long k) const { return entries_.data() + first_[k + 1]; }

  private:
    std::vector<unsigned char> reference_;
    std::vector<entry> entries_;
    std::vector<std::size_t> first_; // list k is entries_[first_[k]] up to entries_[first_[k + 1]]
};

// Counts the pairs of one sequence a against others. It keeps a's folded code at every site,
// set up by `start` from the reference and a's differences; a count against b then starts from
// a's table against the reference (b read as if it were the reference) and, at each of b's
// differences, moves one count from (a's code, the reference's code) to (a's code, b's code).
// A count costs the length of b's difference list only, and the merge of two lists, with its
// branch at every step, is avoided.
//
// One counter per thread; `start` costs the differences of the old and the new a.
template <class Site> class pair_counter {
  public:
    pair_counter(const AlignCode& code, const packed_differences<Site>& packed)
        : code_(code), packed_(packed), own_(packed.reference())
    {
    }

    // Sequence a (1 or more) is the first of the following pairs.
    void start(unsigned long a)
    {
        if (a_ != 0)
            for (auto e = packed_.begin(a_ - 1); e != packed_.end(a_ - 1); ++e)
                own_[e->site] = e->reference;
        a_ = a;
        for (auto e = packed_.begin(a - 1); e != packed_.end(a - 1); ++e)
            own_[e->site] = e->own;
        base_.fill(0);
        const AlignCode::count_matrix& table = code_.get_matrix(a - 1);
        for (unsigned r = 0; r < 16; ++r)
            for (unsigned c = 0; c < 16; ++c)
                base_[fold_code(static_cast<unsigned char>(c)) * folded_codes +
                      fold_code(static_cast<unsigned char>(r))] += table(r, c);
    }

    // Sequence a (rows) against sequence b (1 or more, not a).
    nucleotide_pair_counts against(unsigned long b) const
    {
        std::array<unsigned long, folded_codes* folded_codes> counts = base_;
        const unsigned char* own = own_.data();
        for (auto e = packed_.begin(b - 1); e != packed_.end(b - 1); ++e) {
            const std::size_t row = own[e->site] * folded_codes;
            --counts[row + e->reference];
            ++counts[row + e->own];
        }
        nucleotide_pair_counts result;
        for (std::size_t x = 0; x < 4; ++x)
            for (std::size_t y = 0; y < 4; ++y)
                result(x, y) = counts[x * folded_codes + y];
        return result;
    }

  private:
    const AlignCode& code_;
    const packed_differences<Site>& packed_;
    std::vector<unsigned char> own_; // a's folded code at every site
    unsigned long a_ = 0;
    // a against the reference, folded: (a's code, the reference's code).
    std::array<unsigned long, folded_codes * folded_codes> base_{};
};

} // namespace detail
} // namespace phylokit
