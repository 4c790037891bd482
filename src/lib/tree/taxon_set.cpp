#include "taxon_set.hpp"

namespace phylokit {

taxon_set complement(const taxon_set& side, unsigned long num_taxa)
{
    taxon_set rest;
    rest.reserve(num_taxa > side.size() ? num_taxa - side.size() : 0);
    auto next = side.begin();
    for (unsigned long t = 0; t < num_taxa; ++t) {
        while (next != side.end() && *next < t)
            ++next;
        if (next != side.end() && *next == t)
            continue;
        rest.emplace_hint(rest.end(), static_cast<std::uint32_t>(t));
    }
    return rest;
}

taxon_set side_without_first(const taxon_set& side, unsigned long num_taxa)
{
    if (side.empty() || *side.begin() != 0)
        return side;
    return complement(side, num_taxa);
}

} // namespace phylokit
