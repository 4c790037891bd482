#pragma once

#include "aligncode.hpp"
#include "base_planes.hpp"
#include "fixed_matrix.hpp"
#include "fresh_memory.hpp"
#include "parallel_for.hpp"

#include <algorithm>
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

    // The lists are packed on up to `threads` threads, each list by one thread into its own
    // part.
    explicit packed_differences(const AlignCode& code, unsigned threads = 1)
    {
        const unsigned long n = code.get_num_sequences();
        std::vector<AlignCode::code_type> codes(code.begin(0), code.end(0));
        reference_.reserve(codes.size());
        for (AlignCode::code_type c : codes)
            reference_.push_back(fold_code(c));
        first_.push_back(0);
        for (unsigned long k = 0; k + 1 < n; ++k)
            first_.push_back(first_.back() + static_cast<std::size_t>(code.end_difference(k) -
                                                                      code.begin_difference(k)));
        entries_ = zeroed_vector<entry>(first_.back(), threads);
        const unsigned long lists = n < 2 ? 0 : n - 1;
        threads =
            std::min(threads, threads_for(static_cast<double>(first_.back()), entries_per_thread));
        parallel_for(lists, threads, [&] {
            return [&](unsigned long k, loop_state&) {
                entry* packed = entries_.data() + first_[k];
                for (auto d = code.begin_difference(k); d != code.end_difference(k); ++d)
                    *packed++ = {static_cast<Site>(d->first), reference_[d->first],
                                 fold_code(d->second)};
            };
        });
    }

    // The folded reference, one code per site.
    const std::vector<unsigned char>& reference() const { return reference_; }
    const entry* begin(unsigned long k) const { return entries_.data() + first_[k]; }
    const entry* end(unsigned long k) const { return entries_.data() + first_[k + 1]; }

  private:
    // A thread is worth starting for about a tenth of a millisecond of packing.
    static constexpr double entries_per_thread = 1e5;

    std::vector<unsigned char> reference_;
    std::vector<entry> entries_;
    std::vector<std::size_t> first_; // list k is entries_[first_[k]] up to entries_[first_[k + 1]]
};

// The bit planes (base_planes.hpp) of the sequences that their planes count faster than their
// difference lists: those whose list is longer than list_entries_per_plane_group() times the
// groups of planes. A pair costs the length of the second sequence's list when counted by the
// list, and the length of the alignment when counted by planes, so the choice is made once per
// sequence. Planes are kept for those sequences only.
template <class Site> class far_sequence_planes {
  public:
    // Planes for the lists longer than `entries_per_group` times the groups (0: every sequence,
    // infinity: none), counted on `unit`; made on up to `threads` threads.
    far_sequence_planes(const packed_differences<Site>& packed, unsigned long sequences,
                        plane_unit unit = best_plane_unit(), unsigned threads = 1)
        : far_sequence_planes(packed, sequences, unit, list_entries_per_plane_group(unit), threads)
    {
    }
    far_sequence_planes(const packed_differences<Site>& packed, unsigned long sequences,
                        plane_unit unit, double entries_per_group, unsigned threads = 1)
        : unit_(unit), sites_(packed.reference().size()), groups_(plane_groups(sites_)),
          first_(sequences, none)
    {
        const double longest_list = entries_per_group * static_cast<double>(groups_);
        std::size_t far = 0;
        for (unsigned long b = 1; b < sequences; ++b)
            if (static_cast<double>(packed.end(b - 1) - packed.begin(b - 1)) > longest_list)
                first_[b] = far++ * words();
        planes_ = zeroed_vector<std::uint64_t>(far * words(), threads);
        std::vector<std::uint64_t> reference(words());
        set_planes(packed.reference().data(), sites_, reference.data());
        // Each sequence's planes are made by one thread, on all cores.
        const double work = static_cast<double>(far) * static_cast<double>(words());
        parallel_for(sequences, std::min(threads, threads_for(work, words_per_thread)), [&] {
            return [&](unsigned long b, loop_state&) {
                if (b == 0 || first_[b] == none)
                    return;
                std::uint64_t* own = planes_.data() + first_[b];
                std::copy(reference.begin(), reference.end(), own);
                for (auto e = packed.begin(b - 1); e != packed.end(b - 1); ++e) {
                    if (e->reference < 4)
                        own[plane_word(e->site, e->reference)] &= ~plane_bit(e->site);
                    if (e->own < 4)
                        own[plane_word(e->site, e->own)] |= plane_bit(e->site);
                }
            };
        });
    }

    plane_unit unit() const { return unit_; }
    unsigned long sites() const { return sites_; }
    std::size_t groups() const { return groups_; }
    // The words of one sequence's planes.
    std::size_t words() const { return groups_ * plane_group_size; }

    // Sequence b's planes, or nullptr when b is counted by its difference list.
    const std::uint64_t* of(unsigned long b) const
    {
        return first_[b] == none ? nullptr : planes_.data() + first_[b];
    }

  private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    // A thread is worth starting for about a tenth of a millisecond of copying.
    static constexpr double words_per_thread = 1e5;

    plane_unit unit_;
    unsigned long sites_;
    std::size_t groups_;
    std::vector<std::size_t> first_; // where sequence b's planes start in planes_, or none
    std::vector<std::uint64_t> planes_;
};

// Counts the pairs of one sequence a against others. It keeps a's folded code at every site,
// set up by `start` from the reference and a's differences; a count against b then starts from
// a's table against the reference (b read as if it were the reference) and, at each of b's
// differences, moves one count from (a's code, the reference's code) to (a's code, b's code).
// A count costs the length of b's difference list only, and the merge of two lists, with its
// branch at every step, is avoided. A sequence b with planes (far_sequence_planes) is counted
// against a's planes instead: a's own when it has them, else made from a's codes at the first
// such count of the row.
//
// One counter per thread; `start` costs the differences of the old and the new a, making a's
// planes the sites.
template <class Site> class pair_counter {
  public:
    pair_counter(const AlignCode& code, const packed_differences<Site>& packed,
                 const far_sequence_planes<Site>& planes)
        : code_(code), packed_(packed), planes_(planes), own_(packed.reference())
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
        own_planes_ = planes_.of(a);
    }

    // Sequence a (rows) against sequence b (1 or more, not a).
    nucleotide_pair_counts against(unsigned long b)
    {
        nucleotide_pair_counts result;
        if (const std::uint64_t* other = planes_.of(b)) {
            if (own_planes_ == nullptr) {
                made_planes_.resize(planes_.words());
                set_planes(own_.data(), planes_.sites(), made_planes_.data());
                own_planes_ = made_planes_.data();
            }
            std::uint64_t counts[16];
            count_plane_pairs(planes_.unit(), own_planes_, other, planes_.groups(), counts);
            for (std::size_t x = 0; x < 4; ++x)
                for (std::size_t y = 0; y < 4; ++y)
                    result(x, y) = static_cast<unsigned long>(counts[x * 4 + y]);
            return result;
        }
        std::array<unsigned long, folded_codes* folded_codes> counts = base_;
        const unsigned char* own = own_.data();
        for (auto e = packed_.begin(b - 1); e != packed_.end(b - 1); ++e) {
            const std::size_t row = own[e->site] * folded_codes;
            --counts[row + e->reference];
            ++counts[row + e->own];
        }
        for (std::size_t x = 0; x < 4; ++x)
            for (std::size_t y = 0; y < 4; ++y)
                result(x, y) = counts[x * folded_codes + y];
        return result;
    }

  private:
    const AlignCode& code_;
    const packed_differences<Site>& packed_;
    const far_sequence_planes<Site>& planes_;
    std::vector<unsigned char> own_; // a's folded code at every site
    unsigned long a_ = 0;
    // a against the reference, folded: (a's code, the reference's code).
    std::array<unsigned long, folded_codes * folded_codes> base_{};
    // a's planes: the kept ones, made_planes_ once made, or nullptr.
    const std::uint64_t* own_planes_ = nullptr;
    std::vector<std::uint64_t> made_planes_;
};

} // namespace detail
} // namespace phylokit
