#pragma once

#include "alignment_pairs.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace phylokit {
namespace detail {

// The records of an alignment coded for counting by lookup, one byte per pair column.
//
// A pair column is an (opening, closing) pair of columns that some record holds as a base pair.
// The pairs of bases fall into classes by a rating table: two pairs of bases are in one class
// when the table rates them alike against every pair of bases, as the earlier and as the later
// record's. Pairs of bases never rated 1 either way play no part and are left out; each other
// class has one bit of a byte. A record's byte at a pair column is the bit of the class of its
// bases there, or 0 where it holds no pair at those two columns. The mask of a class holds the
// bits of the classes it is rated 1 against as the earlier record, so the count of records
// i < j is the number of pair columns where j's byte has a bit of the mask of i's bases.
struct pair_column_codes {
    unsigned long records = 0;
    std::size_t columns = 0;
    // Record r's byte at pair column c is codes[c * records + r].
    std::vector<unsigned char> codes;
    // Record r's pair columns with a bit, in increasing order, with the mask of its bases there:
    // entries first[r] up to first[r + 1] of both lists.
    std::vector<std::uint32_t> record_columns;
    std::vector<unsigned char> record_masks;
    // When coded for two ratings at once: the masks of the second, parallel to record_masks.
    std::vector<unsigned char> second_masks;
    std::vector<std::size_t> first;
};

// More classes than bits in a byte, or codes of more than this many bytes, are counted by
// merging the records' lists of pairs instead.
constexpr std::size_t max_pair_classes = 8;
constexpr std::size_t max_pair_column_bytes = std::size_t(1) << 26;

// The class bit and the mask of each code of a `codes` by `codes` rating table of 0 and 1 (see
// rating_table): bit[x] is 0 for a code never rated 1, else the bit of its class; mask[x] holds
// the bits of the classes that x is rated 1 against as the earlier record. Returns false when
// the codes fall into more than max_pair_classes classes.
//
// A table may hold two ratings at once, as the bits 1 and 2 of its entries: codes then fall into
// classes by both, a code is left out when never rated anything but 0, and the mask is that of
// the rating bit `rating`. The classes do not depend on `rating`, so two calls on one table give
// the same bits and the masks of both ratings.
inline bool pair_classes(const std::vector<unsigned char>& table, std::size_t codes,
                         std::vector<unsigned char>& bit, std::vector<unsigned char>& mask,
                         unsigned char rating = 1)
{
    // A code's row (its ratings as the earlier record) followed by its column (as the later).
    std::vector<unsigned char> ratings(2 * codes);
    std::vector<std::vector<unsigned char>> class_ratings;
    std::vector<std::size_t> class_code; // one code of each class
    bit.assign(codes, 0);
    for (std::size_t x = 0; x < codes; ++x) {
        std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(x * codes), codes, ratings.begin());
        for (std::size_t y = 0; y < codes; ++y)
            ratings[codes + y] = table[y * codes + x];
        if (std::all_of(ratings.begin(), ratings.end(), [](unsigned char r) { return r == 0; }))
            continue;
        const auto c = static_cast<std::size_t>(
            std::find(class_ratings.begin(), class_ratings.end(), ratings) - class_ratings.begin());
        if (c == class_ratings.size()) {
            if (c == max_pair_classes)
                return false;
            class_ratings.push_back(ratings);
            class_code.push_back(x);
        }
        bit[x] = static_cast<unsigned char>(1u << c);
    }
    mask.assign(codes, 0);
    for (std::size_t x = 0; x < codes; ++x)
        for (std::size_t c = 0; c < class_code.size(); ++c)
            if ((table[x * codes + class_code[c]] & rating) != 0)
                mask[x] = static_cast<unsigned char>(mask[x] | 1u << c);
    return true;
}

// Codes the records of `all` with the bits and masks of pair_classes, and with the masks of a
// second rating of the same classes in `second_mask` when that is given. Returns false, with
// `out` unspecified, when the codes would take more than `byte_limit` bytes.
template <class Column>
bool code_pair_columns(const alignment_pairs<Column>& all, const std::vector<unsigned char>& bit,
                       const std::vector<unsigned char>& mask, pair_column_codes& out,
                       std::size_t byte_limit = max_pair_column_bytes,
                       const std::vector<unsigned char>* second_mask = nullptr)
{
    using columns_pair = std::pair<Column, Column>;
    const unsigned long n = static_cast<unsigned long>(all.first.size() - 1);
    std::vector<columns_pair> pair_columns;
    for (const coded_pair<Column>& p : all.pairs)
        if (bit[p.bases] != 0)
            pair_columns.emplace_back(p.open, p.close);
    std::sort(pair_columns.begin(), pair_columns.end());
    pair_columns.erase(std::unique(pair_columns.begin(), pair_columns.end()), pair_columns.end());
    if (n > 0 && pair_columns.size() > byte_limit / n)
        return false;

    out.records = n;
    out.columns = pair_columns.size();
    out.codes.assign(out.columns * n, 0);
    out.record_columns.clear();
    out.record_masks.clear();
    out.second_masks.clear();
    out.first.assign(1, 0);
    for (unsigned long r = 0; r < n; ++r) {
        // A record's pairs come in increasing order of opening column, and so do their columns.
        auto from = pair_columns.begin();
        for (std::size_t k = all.first[r]; k < all.first[r + 1]; ++k) {
            const coded_pair<Column>& p = all.pairs[k];
            if (bit[p.bases] == 0)
                continue;
            from = std::lower_bound(from, pair_columns.end(), columns_pair(p.open, p.close));
            const auto column = static_cast<std::size_t>(from - pair_columns.begin());
            out.codes[column * n + r] = bit[p.bases];
            out.record_columns.push_back(static_cast<std::uint32_t>(column));
            out.record_masks.push_back(mask[p.bases]);
            if (second_mask != nullptr)
                out.second_masks.push_back((*second_mask)[p.bases]);
        }
        out.first.push_back(out.record_columns.size());
    }
    return true;
}

// The work of counting every row of `coded`: byte lookups.
inline double pair_column_work(const pair_column_codes& coded)
{
    double work = 0;
    for (unsigned long i = 0; i < coded.records; ++i)
        work += static_cast<double>(coded.first[i + 1] - coded.first[i]) *
                static_cast<double>(coded.records - 1 - i);
    return work;
}

// Counts record i of `coded` against every later record into `row`, the cells right of i's
// diagonal (which hold 0). `tally` is scratch space of at least records - 1 - i bytes.
//
// For each pair column of record i, one pass over the later records' bytes there adds 1 where
// a byte has a bit of i's mask: no branch per record, and the compiler turns the pass into
// vector instructions. The byte tallies are added to the row before they can overflow; the row's
// cells must hold the count of i's pair columns.
template <class Cell>
void count_pair_column_row(const pair_column_codes& coded, unsigned long i, Cell* row,
                           unsigned char* tally)
{
    const unsigned long n = coded.records;
    const std::size_t later = n - 1 - i;
    const std::size_t first = coded.first[i];
    const std::size_t last = coded.first[i + 1];
    if (later == 0 || first == last)
        return;
    constexpr std::size_t tally_limit = 255;
    const auto add_tally = [&] {
        for (std::size_t j = 0; j < later; ++j)
            row[j] += tally[j];
    };
    std::memset(tally, 0, later);
    std::size_t tallied = 0;
    for (std::size_t k = first; k < last; ++k) {
        const unsigned char* bytes =
            coded.codes.data() + static_cast<std::size_t>(coded.record_columns[k]) * n + i + 1;
        const unsigned char mask = coded.record_masks[k];
        for (std::size_t j = 0; j < later; ++j)
            tally[j] = static_cast<unsigned char>(tally[j] + ((bytes[j] & mask) != 0));
        if (++tallied == tally_limit) {
            add_tally();
            std::memset(tally, 0, later);
            tallied = 0;
        }
    }
    if (tallied > 0)
        add_tally();
}

// count_pair_column_row for the two ratings of codes made with a second mask: `row` by the
// first, `second_row` by the second, in one pass over the later records' bytes.
template <class Cell>
void count_pair_column_rows(const pair_column_codes& coded, unsigned long i, Cell* row,
                            Cell* second_row, unsigned char* tally, unsigned char* second_tally)
{
    const unsigned long n = coded.records;
    const std::size_t later = n - 1 - i;
    const std::size_t first = coded.first[i];
    const std::size_t last = coded.first[i + 1];
    if (later == 0 || first == last)
        return;
    constexpr std::size_t tally_limit = 255;
    const auto add_tallies = [&] {
        for (std::size_t j = 0; j < later; ++j) {
            row[j] += tally[j];
            second_row[j] += second_tally[j];
        }
    };
    std::memset(tally, 0, later);
    std::memset(second_tally, 0, later);
    std::size_t tallied = 0;
    for (std::size_t k = first; k < last; ++k) {
        const unsigned char* bytes =
            coded.codes.data() + static_cast<std::size_t>(coded.record_columns[k]) * n + i + 1;
        const unsigned char mask = coded.record_masks[k];
        const unsigned char second_mask = coded.second_masks[k];
        for (std::size_t j = 0; j < later; ++j) {
            tally[j] = static_cast<unsigned char>(tally[j] + ((bytes[j] & mask) != 0));
            second_tally[j] =
                static_cast<unsigned char>(second_tally[j] + ((bytes[j] & second_mask) != 0));
        }
        if (++tallied == tally_limit) {
            add_tallies();
            std::memset(tally, 0, later);
            std::memset(second_tally, 0, later);
            tallied = 0;
        }
    }
    if (tallied > 0)
        add_tallies();
}

} // namespace detail
} // namespace phylokit
