#pragma once

#include "count_triangle.hpp"

#include <cstddef>
#include <cstdint>
#include <variant>

namespace phylokit {

// The bytes of the narrowest unsigned cell that holds every count up to `largest`: one up to
// 255, two up to 65,535, else four. No count of two records exceeds the base pairs counted for
// one of them, so a triangle of counts (basic_count_triangle) of records with fewer than 256 base
// pairs, as ITS2 structures are, takes one byte a pair: a quarter of the memory of 32-bit cells,
// and a quarter of the bytes to move.
constexpr std::size_t count_cell_bytes(unsigned long long largest)
{
    return largest <= UINT8_MAX ? 1 : largest <= UINT16_MAX ? 2 : 4;
}

// Calls body(Cell()) with Cell the unsigned type of count_cell_bytes(largest) bytes, and returns
// what it returns, which must not depend on Cell. So a run chooses its cells once, at the top,
// and everything below is compiled for each of the three.
template <class Body> decltype(auto) with_count_cell(unsigned long long largest, Body&& body)
{
    switch (count_cell_bytes(largest)) {
    case 1:
        return body(std::uint8_t());
    case 2:
        return body(std::uint16_t());
    default:
        return body(std::uint32_t());
    }
}

// A triangle of counts in whichever cells were chosen for it; std::visit reads it.
using any_count_triangle =
    std::variant<basic_count_triangle<std::uint8_t>, basic_count_triangle<std::uint16_t>,
                 basic_count_triangle<std::uint32_t>>;

} // namespace phylokit
