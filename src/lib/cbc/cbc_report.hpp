#pragma once

#include "base_pairing.hpp"
#include "column_selection.hpp"
#include "distance_matrix_printer.hpp"
#include "pair_changes.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace phylokit {

// The first line of write_cbc_report's table, with its line feed.
inline constexpr const char* cbc_report_header =
    "earlier\tlater\tkind\topening_column\tclosing_column\tearlier_pair\tlater_pair\t"
    "earlier_opening_position\tearlier_closing_position\tlater_opening_position\t"
    "later_closing_position\n";

// Writes where the CBCs and hemi-CBCs between every two records lie, as a tab-separated table:
// the header line, then one row per change in the order of for_each_pair_change (pairs of
// records in list order, then opening columns), each holding
// - the earlier and the later record's name as print_distance_matrix writes it, except that
//   tabs too become "_", so that no name splits into two columns;
// - "CBC" or "hemi-CBC";
// - the opening and the closing column, counted from 1 as alignment viewers count them;
// - the earlier and the later record's pair, upper case with U, as in "G-C" and "A-U";
// - where the opening and the closing base lie in the earlier record's sequence without gaps,
//   then in the later record's, counted from 1: the numbers of a drawing of that sequence.
// The rows of kind CBC for two records add up to their count in compute_distance's matrix for
// the same classifier. [first, last) holds one name per record of `view`, in list order. Only
// base pairs whose two columns are both in `columns` are looked at.
//
// The text goes out in blocks as it is made: memory does not grow with the number of rows.
// Everything is allocated before the first byte is written, so std::bad_alloc leaves the stream
// untouched. A stream error stops the writing and stays in the stream's state.
template <class View, class NameIterator, class Classifier>
std::ostream& write_cbc_report(std::ostream& out, const View& view, NameIterator first,
                               NameIterator last, const Classifier& classifier,
                               const column_selection& columns = column_selection());

// The rows of that table for the pairs of records whose earlier record lies in `rows` only, after
// the header line when `header` is true: one process's share of a report written by several.
template <class View, class NameIterator, class Classifier>
std::ostream& write_cbc_report(std::ostream& out, const View& view, NameIterator first,
                               NameIterator last, const Classifier& classifier,
                               const column_selection& columns, const index_range& rows,
                               bool header);

namespace detail {

// A name as a column of the report: as the matrix prints it, with tabs as underscores too.
template <class Range> std::string report_name(const Range& name)
{
    std::string text = printed_name(name);
    std::replace(text.begin(), text.end(), '\t', '_');
    return text;
}

inline void append_number(std::string& line, unsigned long long value)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    line.append(digits, static_cast<std::size_t>(end - digits));
}

inline void append_pair(std::string& line, char open, char close)
{
    line += base_pairing::normalised(open);
    line += '-';
    line += base_pairing::normalised(close);
}

} // namespace detail

template <class View, class NameIterator, class Classifier>
std::ostream& write_cbc_report(std::ostream& out, const View& view, NameIterator first,
                               NameIterator last, const Classifier& classifier,
                               const column_selection& columns)
{
    return write_cbc_report(out, view, first, last, classifier, columns,
                            index_range{0, static_cast<unsigned long>(view.get_num_sequences())},
                            true);
}

template <class View, class NameIterator, class Classifier>
std::ostream& write_cbc_report(std::ostream& out, const View& view, NameIterator first,
                               NameIterator last, const Classifier& classifier,
                               const column_selection& columns, const index_range& rows,
                               bool header)
{
    std::vector<std::string> names;
    std::size_t longest_name = 0;
    for (NameIterator name = first; name != last; ++name) {
        names.push_back(detail::report_name(*name));
        longest_name = std::max(longest_name, names.back().size());
    }
    // Rows are gathered into blocks of this size; reserving one more row than that means the
    // block never grows.
    constexpr std::size_t block_size = 1 << 16;
    const std::size_t longest_row = 2 * longest_name + 192;
    std::string block;
    block.reserve(block_size + longest_row);
    if (header)
        block = cbc_report_header;

    const auto write_block = [&out, &block] {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
        return static_cast<bool>(out);
    };
    for_each_pair_change(view, classifier, columns, rows, [&](const located_change& change) {
        block += names[change.earlier];
        block += '\t';
        block += names[change.later];
        block += change.kind == pair_change::cbc ? "\tCBC\t" : "\themi-CBC\t";
        detail::append_number(block, change.open + 1);
        block += '\t';
        detail::append_number(block, change.close + 1);
        block += '\t';
        detail::append_pair(block, change.earlier_open_base, change.earlier_close_base);
        block += '\t';
        detail::append_pair(block, change.later_open_base, change.later_close_base);
        for (const unsigned long long position :
             {change.earlier_open_position, change.earlier_close_position,
              change.later_open_position, change.later_close_position}) {
            block += '\t';
            detail::append_number(block, position);
        }
        block += '\n';
        return block.size() < block_size || write_block();
    });
    if (out)
        write_block();
    return out;
}

} // namespace phylokit
