#include "bionj_state.hpp"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace phylokit::detail {

namespace {

// Gives the pages that lie wholly inside [begin, end) back to the system. Their contents are
// lost: only for memory that is never read again.
void release_pages(const void* begin, const void* end)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

} // namespace

bionj_state::bionj_state(const tMatrix<double>& m)
    : taxa(m.rows), slots(m.rows), remaining(m.rows), taxon(m.rows), active(m.rows, 1),
      dist(row_start(m.rows)), var(row_start(m.rows)), sum(m.rows), largest(0)
{
    copy_rows(m, false);
}

bionj_state::bionj_state(bionj_tables&& tables)
    : taxa(tables.taxa_), slots(tables.taxa_), remaining(tables.taxa_), taxon(tables.taxa_),
      active(tables.taxa_, 1), dist(std::move(tables.dist_)), var(std::move(tables.var_)),
      sum(tables.taxa_), largest(tables.largest_)
{
    for (std::size_t p = 0; p < taxa; ++p)
        taxon[p] = p;
    tables = bionj_tables();
}

bionj_state::bionj_state(tMatrix<double>&& m)
    : taxa(m.rows), slots(m.rows), remaining(m.rows), taxon(m.rows), active(m.rows, 1),
      dist(row_start(m.rows)), var(row_start(m.rows)), sum(m.rows), largest(0)
{
    tMatrix<double> input = std::move(m);
    m = tMatrix<double>();
    copy_rows(input, true);
}

void bionj_state::copy_rows(const tMatrix<double>& m, bool release)
{
    // Release in steps of at least 2 MiB, so that the system calls cost nothing to speak of.
    constexpr std::size_t release_step = (std::size_t(1) << 21) / sizeof(double);
    const std::size_t stride = m.columns;
    const double* cells = m.cells.data();
    std::size_t released = 0;
    for (std::size_t p = 0; p < taxa; ++p) {
        taxon[p] = p;
        const double* row = cells + p * stride;
        std::copy(row, row + p, dist.data() + row_start(p));
        for (std::size_t q = 0; q < p; ++q)
            note_distance(row[q]);
        std::copy(row + p + 1, row + taxa, var.data() + upper_start(p));
        const std::size_t done = (p + 1) * stride;
        if (release && done - released >= release_step) {
            release_pages(cells + released, cells + done);
            released = done;
        }
    }
}

void bionj_state::compact(std::vector<std::size_t>& kept)
{
    kept.clear();
    for (std::size_t p = 0; p < slots; ++p) {
        if (active[p])
            kept.push_back(p);
    }
    // Every element moves forward or stays: its new row and column are no larger than the old
    // ones, and the new rows are no longer. Walking the new positions in ascending order reads
    // each old position before anything is written over it.
    const std::size_t old_slots = slots;
    const auto old_upper_start = [old_slots](std::size_t p) {
        return p * (2 * old_slots - p - 1) / 2;
    };
    slots = kept.size();
    std::size_t to = 0, var_to = 0;
    for (std::size_t k = 0; k < slots; ++k) {
        const std::size_t from = row_start(kept[k]);
        for (std::size_t l = 0; l < k; ++l)
            dist[to++] = dist[from + kept[l]];
        const std::size_t var_from = old_upper_start(kept[k]) - kept[k] - 1;
        for (std::size_t l = k + 1; l < slots; ++l)
            var[var_to++] = var[var_from + kept[l]];
        taxon[k] = taxon[kept[k]];
        sum[k] = sum[kept[k]];
        active[k] = 1;
    }
}

} // namespace phylokit::detail
