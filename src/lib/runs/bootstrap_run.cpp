#include "bootstrap_run.hpp"

#include "bionj_clean.hpp"
#include "bootstrap.hpp"
#include "countedsets.hpp"
#include "distance_run.hpp"
#include "matrix_memory.hpp"
#include "parallel_for.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "tree.hpp"

#include <atomic>
#include <list>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The generator of replicate r: seeded with the run's seed and r, both in 32-bit words.
std::mt19937 replicate_generator(std::uint64_t seed, unsigned long replicate)
{
    const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    const auto high = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
    const std::uint64_t r = replicate;
    std::seed_seq words{low(seed), high(seed), low(r), high(r)};
    return std::mt19937(words);
}

// The memory one replicate holds while it is worked on: its distance matrix, BIONJ's working
// copy of it, the splits BIONJ collects (n sets of up to n taxa, 4 bytes each, about n * n / 2
// in all) and the draw counts; its alignment is the input's size again at most, which the
// input's own room covers.
long double replicate_bytes(unsigned long n, unsigned long sites)
{
    const long double cells = static_cast<long double>(n) * static_cast<long double>(n);
    return cells * (2 * sizeof(double) + 2) + static_cast<long double>(sites) * sizeof(long);
}

// How many replicates may be worked on at once, at most `threads`: as many as fit in the memory
// the run may take, so that many cores do not multiply a matrix beyond it. Throws
// phylokit::oversized_matrix when not even one fits.
unsigned replicates_in_flight(unsigned threads, unsigned long n, unsigned long sites)
{
    const long double each = replicate_bytes(n, sites);
    if (phylokit::workers_that_fit(1, each, 0) == 0)
        throw phylokit::oversized_matrix(
            "The input holds " + std::to_string(n) + " sequences; one bootstrap replicate of "
            "them would need " + std::to_string(static_cast<unsigned long long>(
                                     each / (1024.0L * 1024.0L) + 0.5L)) +
            " MB of memory (its distance matrix and BIONJ's copy of it), more than the " +
            std::to_string(phylokit::usable_memory_bytes() / (1024 * 1024)) +
            " MB that this run may take.");
    // The calling thread works on one; each helper thread also reserves room of its own.
    const unsigned long helpers = phylokit::workers_that_fit(
        threads - 1, each + static_cast<long double>(phylokit::thread_reservation_bytes()), each);
    return static_cast<unsigned>(1 + helpers);
}

// The capped pairs of all replicates: in how many replicates, how many pairs in all, and the
// pairs of the first replicate (by number, whichever thread drew it) that had any.
class replicate_caps {
  public:
    void add(unsigned long replicate, const phylokit::capped_pairs& capped)
    {
        if (capped.count == 0)
            return;
        const std::lock_guard<std::mutex> lock(mutex_);
        ++replicates;
        pairs_ += capped.count;
        if (replicates == 1 || replicate < first_replicate_) {
            first_replicate_ = replicate;
            first_ = capped;
        }
    }

    // "Pairs too divergent for <model> were set to <cap> in <k> of <replicates> replicates
    // (<pairs> pairs in all); in replicate <r>: 'a' and 'b', …"
    std::string notice(const phylokit::distance_options& model, unsigned long all,
                       const phylokit::AlignCode& code) const
    {
        std::ostringstream cap;
        cap << model.cap;
        return "Pairs too divergent for " + model_name(model.model) + " were set to " + cap.str() +
               " in " + std::to_string(replicates) + " of " + std::to_string(all) +
               (all == 1 ? " replicate (" : " replicates (") + std::to_string(pairs_) +
               (pairs_ == 1 ? " pair" : " pairs") + " in all); in replicate " +
               std::to_string(first_replicate_ + 1) + ": " + capped_pair_names(first_, code);
    }

    unsigned long replicates = 0;

  private:
    std::mutex mutex_;
    unsigned long pairs_ = 0;
    unsigned long first_replicate_ = 0;
    phylokit::capped_pairs first_;
};

} // namespace

void run_bootstrap(const std::string& path, const bootstrap_options& options, std::ostream& out,
                   run_context& context)
{
    phylokit::distance_options model = model_options(options.distance);
    const phylokit::AlignCode code = read_nucleotide_alignment(path);
    const unsigned long n = code.get_num_sequences();
    if (n < 3)
        throw run_failure("Failure", "A bootstrap tree needs at least 3 sequences; the alignment "
                                     "has " +
                                         std::to_string(code.get_sequence_names().size()) + ".");
    // One rate matrix for every replicate, estimated from the whole alignment.
    model = with_estimated_rates(model, options.distance, code, context);
    const unsigned long replicates = options.replicates;
    context.begin(replicates);
    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = replicates_in_flight(threads, n, code.get_num_sites());

    // Each thread collects the splits of its replicates; counts add up the same in any order.
    std::list<phylokit::CountedSets> collections;
    std::mutex collections_mutex;
    std::atomic<unsigned long> done{0};
    unsigned long reported = 0;
    replicate_caps caps;
    const auto make_worker = [&] {
        phylokit::CountedSets* splits = nullptr;
        {
            const std::lock_guard<std::mutex> lock(collections_mutex);
            splits = &collections.emplace_back();
        }
        return [&, splits, counts = std::vector<unsigned long>(), replicate = phylokit::AlignCode(),
                edges = std::vector<phylokit::tree_edge>(),
                matrix = tMatrix<double>()](unsigned long r, phylokit::loop_state& state) mutable {
            std::mt19937 generator = replicate_generator(options.seed, r);
            counts.assign(code.get_num_sites(), 0);
            phylokit::impl::generate_random_numbers(counts, generator);
            phylokit::resample(code, counts, replicate, "");
            ProgressSink quiet;
            phylokit::capped_pairs capped;
            try {
                phylokit::compute_distances(replicate, matrix, model, 1, quiet, &capped);
            }
            catch (const phylokit::pair_distance_error& e) {
                throw run_failure("Failure", pair_failure_text(e, code) +
                                                 " in bootstrap replicate " +
                                                 std::to_string(r + 1));
            }
            caps.add(r, capped);
            edges.clear();
            phylokit::bionj(matrix, edges, quiet);
            splits->add_tree(edges, n);
            const unsigned long finished = done.fetch_add(1) + 1;
            if (!state.on_calling_thread())
                return;
            reported = finished;
            if (!context.update(finished, ""))
                state.cancel();
        };
    };
    if (!phylokit::parallel_for(replicates, threads, make_worker))
        throw run_cancelled();
    // The helpers may have finished the last replicates.
    if (reported != replicates)
        context.update(replicates, "");

    if (caps.replicates > 0)
        context.tell(caps.notice(model, replicates, code));

    phylokit::CountedSets all;
    for (const phylokit::CountedSets& splits : collections)
        for (const auto& [set, count] : splits)
            all.add_set(set, count);
    const phylokit::Tree tree(all, n, replicates);
    tree.print(out, code.get_sequence_names(), replicates);
    out << '\n';
}
