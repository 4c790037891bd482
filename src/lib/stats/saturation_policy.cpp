/*
 * Sorts failures caused by too much divergence from other failures, and merges the capped pairs of
 * the rows into one record.
 */
#include "saturation_policy.hpp"

#include "likelihood_time.hpp"

#include <cstring>
#include <stdexcept>

namespace phylokit {

bool detail::too_divergent(const std::exception_ptr& cause)
{
    try {
        std::rethrow_exception(cause);
    }
    catch (const std::runtime_error& e) {
        // Matching goes by message text, so rewording these messages where they are thrown would
        // stop such pairs from being capped.
        return std::strcmp(e.what(), too_divergent_message) == 0 ||
               std::strstr(e.what(), "did not converge") != nullptr;
    }
    catch (error e) {
        return e == error::kimura_transitions || e == error::kimura_transversions;
    }
    catch (...) {
        return false;
    }
}

void detail::join_caps(const std::vector<row_caps>& rows, capped_pairs* capped)
{
    if (capped == nullptr)
        return;
    *capped = capped_pairs();
    for (const row_caps& row : rows) {
        // The count covers every capped pair, though the list of names stops at
        // capped_pairs::named.
        capped->count += row.count;
        for (std::size_t i = 0; i < row.named && capped->first.size() < capped_pairs::named; ++i)
            capped->first.push_back(row.first[i]);
    }
}

} // namespace phylokit
