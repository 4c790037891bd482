#pragma once

#include <string>
#include <type_traits>
#include <utility>

namespace detail {

template <class Position, class = void> struct has_address : std::false_type {
};
template <class Position>
struct has_address<Position, std::void_t<decltype(std::declval<const Position&>().address())>>
    : std::true_type {
};

} // namespace detail

// The characters of a stored range, a pair of positions with the end exclusive, unchanged (NUL
// bytes included). Stored ranges hold no line break, so for positions that know the address of
// their character this is one copy of the input's bytes; other positions are walked.
template <class Range> std::string range_text(const Range& range)
{
    using position = std::decay_t<decltype(range.first)>;
    if constexpr (detail::has_address<position>::value)
        return std::string(range.first.address(), range.second.address());
    else
        return std::string(range.first, range.second);
}

// Calls f(c) for each character of a stored range in order, while f returns true; returns
// false when f stopped the walk. Like range_text, it reads positions that know their address as
// one run of bytes.
template <class Range, class F> bool for_each_char(const Range& range, F f)
{
    using position = std::decay_t<decltype(range.first)>;
    if constexpr (detail::has_address<position>::value) {
        for (const char* c = range.first.address(); c != range.second.address(); ++c)
            if (!f(*c))
                return false;
    }
    else {
        for (position c = range.first; c != range.second; ++c)
            if (!f(*c))
                return false;
    }
    return true;
}
