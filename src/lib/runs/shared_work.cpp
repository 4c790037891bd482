/*
 * Runs one share of work per process and makes all processes return or throw together. A packed
 * part starts with its status number, followed by the result, or by the title and message of a
 * failure. Rank 0 unpacks the gathered parts in rank order and broadcasts a verdict, which is
 * empty when no share failed.
 */
#include "shared_work.hpp"

#include "packed_part.hpp"
#include "run_failure.hpp"

namespace {

enum part_kind : std::uint64_t { done = 0, failed = 1 };

} // namespace

std::vector<std::string> gathered_parts(phylokit::work_split& split,
                                        const std::function<std::string()>& share)
{
    if (split.ranks() == 1)
        return {share()};
    phylokit::part_writer mine;
    try {
        std::string part = share();
        mine.number(done);
        mine.text(part);
    }
    catch (...) {
        const run_failure failure = current_run_failure();
        // Starts afresh, since the status done may already be packed when the exception comes.
        mine = phylokit::part_writer();
        mine.number(failed);
        mine.text(failure.title());
        mine.text(failure.message());
    }
    std::vector<std::string> parts = split.gather(std::move(mine.written()));
    // The first failure by rank, or nothing, told by rank 0 to all.
    std::string verdict;
    for (std::string& part : parts) {
        phylokit::part_reader read(part);
        if (read.number() == failed) {
            // Kept packed, status included, so a failure's verdict is never empty.
            verdict = part;
            break;
        }
        part = read.text();
    }
    verdict = split.broadcast(std::move(verdict));
    if (!verdict.empty()) {
        phylokit::part_reader read(verdict);
        read.number();
        std::string title = read.text();
        throw run_failure(std::move(title), read.text());
    }
    return parts;
}
