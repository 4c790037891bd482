#include "column_selection.hpp"

#include "ascii.hpp"
#include "text_error.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace phylokit {

namespace {

// Reads a column number counted from 1 at [at, end); returns the position after it, or nullptr
// when there is no such number there.
const char* read_column(const char* at, const char* end, unsigned long long& column)
{
    if (at == end || !ascii::is_digit(*at))
        return nullptr;
    const std::from_chars_result read = std::from_chars(at, end, column);
    if (read.ec != std::errc() || column == 0)
        return nullptr;
    return read.ptr;
}

} // namespace

column_selection::column_selection(const std::string& list) : all_(false), list_(list)
{
    const auto malformed = [&list] {
        return text_error("The column list '" + list +
                          "' is not of the form 1-120,260-400 (columns counted from 1).");
    };
    const char* at = list.data();
    const char* const end = at + list.size();
    while (true) {
        unsigned long long first = 0;
        unsigned long long last = 0;
        const char* item = at;
        at = read_column(at, end, first);
        if (at == nullptr)
            throw malformed();
        last = first;
        if (at != end && *at == '-') {
            at = read_column(at + 1, end, last);
            if (at == nullptr)
                throw malformed();
            if (last < first)
                throw text_error("The column list '" + list + "' holds the range " +
                                 std::string(item, at) + ", which ends before it begins.");
        }
        ranges_.emplace_back(first - 1, last - 1);
        if (at == end)
            break;
        if (*at != ',')
            throw malformed();
        ++at;
    }

    std::sort(ranges_.begin(), ranges_.end());
    std::size_t kept = 0;
    for (const auto& range : ranges_) {
        if (kept > 0 && range.first <= ranges_[kept - 1].second + 1)
            ranges_[kept - 1].second = std::max(ranges_[kept - 1].second, range.second);
        else
            ranges_[kept++] = range;
    }
    ranges_.resize(kept);
}

bool column_selection::contains(unsigned long long column) const
{
    if (all_)
        return true;
    // The first range that ends at or after the column.
    const auto range =
        std::lower_bound(ranges_.begin(), ranges_.end(), column,
                         [](const std::pair<unsigned long long, unsigned long long>& r,
                            unsigned long long c) { return r.second < c; });
    return range != ranges_.end() && range->first <= column;
}

void column_selection::check_within(unsigned long long columns) const
{
    if (all_ || ranges_.back().second < columns)
        return;
    throw text_error("The column list '" + list_ + "' reaches column " +
                     std::to_string(ranges_.back().second + 1) + ", but the alignment has " +
                     std::to_string(columns) + " columns.");
}

} // namespace phylokit
