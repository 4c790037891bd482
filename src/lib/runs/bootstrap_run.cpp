#include "bootstrap_run.hpp"

#include "bionj_clean.hpp"
#include "bootstrap.hpp"
#include "countedsets.hpp"
#include "distance_run.hpp"
#include "matrix_memory.hpp"
#include "newick_writer.hpp"
#include "packed_splits.hpp"
#include "parallel_for.hpp"
#include "replicate_tally.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "shaped_tree.hpp"
#include "shared_work.hpp"
#include "split_support.hpp"
#include "tree.hpp"
#include "tree_as_newick.hpp"
#include "work_share.hpp"

#include <atomic>
#include <charconv>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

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
    std::string notice(const std::string& model, double model_cap, unsigned long all,
                       const std::vector<std::string>& names) const
    {
        std::ostringstream cap;
        cap << model_cap;
        return "Pairs too divergent for " + model + " were set to " + cap.str() + " in " +
               std::to_string(replicates) + " of " + std::to_string(all) +
               (all == 1 ? " replicate (" : " replicates (") + std::to_string(pairs_) +
               (pairs_ == 1 ? " pair" : " pairs") + " in all); in replicate " +
               std::to_string(first_replicate_ + 1) + ": " + capped_pair_names(first_, names);
    }

    // The caps of one process's replicates, for the process that adds up all of them.
    void pack(phylokit::part_writer& part) const
    {
        part.number(replicates);
        part.number(pairs_);
        part.number(first_replicate_);
        part.number(first_.count);
        part.number(first_.first.size());
        for (const auto& [a, b] : first_.first) {
            part.number(a);
            part.number(b);
        }
    }
    void add_packed(phylokit::part_reader& part)
    {
        const unsigned long more = part.number();
        const unsigned long pairs = part.number();
        phylokit::capped_pairs capped;
        const unsigned long first_replicate = part.number();
        capped.count = part.number();
        for (auto named = part.number(); named > 0; --named) {
            const unsigned long a = part.number();
            capped.first.emplace_back(a, part.number());
        }
        if (more == 0)
            return;
        if (replicates == 0 || first_replicate < first_replicate_) {
            first_replicate_ = first_replicate;
            first_ = std::move(capped);
        }
        replicates += more;
        pairs_ += pairs;
    }

    unsigned long replicates = 0;

  private:
    std::mutex mutex_;
    unsigned long pairs_ = 0;
    unsigned long first_replicate_ = 0;
    phylokit::capped_pairs first_;
};

// The trees of the replicates, written one line each in replicate order however the threads
// finish them: a tree waits here until all before it are written.
class ordered_trees {
  public:
    explicit ordered_trees(std::ostream* out) : out_(out) {}

    bool wanted() const { return out_ != nullptr; }

    void add(unsigned long replicate, std::string line)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.emplace(replicate, std::move(line));
        for (auto first = waiting_.begin(); first != waiting_.end() && first->first == next_;
             first = waiting_.erase(first), ++next_)
            *out_ << first->second;
    }

  private:
    std::ostream* out_;
    std::mutex mutex_;
    std::map<unsigned long, std::string> waiting_;
    unsigned long next_ = 0;
};

std::string written(const newick_tree& tree)
{
    std::ostringstream text;
    phylokit::write_newick(text, tree);
    return text.str();
}

// The greedy consensus as a tree: leaves named, every inner node labelled with the support of
// its split (support_label), and with `node_ids` its creation number as an NHX comment.
newick_tree consensus_tree(const phylokit::Tree& consensus, const std::vector<std::string>& names,
                           unsigned long trees, bool node_ids)
{
    return phylokit::tree_as_newick(
        {consensus.begin(), consensus.end()}, names,
        [&](const phylokit::Node& node, newick_node& placed) {
            placed.label = phylokit::support_label(node.get_bs_v(), trees);
            if (node_ids)
                placed.comment = "&&NHX:ID=" + std::to_string(node.get_node_index());
        });
}

// The distances as `distance` prints them, in scientific notation with 6 significant digits,
// so that the tree of the alignment is the very tree `distance | pairgrove` gives: which pairs
// BIONJ joins first among near ties, and so every length, depends on the last digit.
void round_as_printed(tMatrix<double>& matrix)
{
    for (double& distance : matrix.cells) {
        char text[40];
        const auto printed =
            std::to_chars(text, text + sizeof text, distance, std::chars_format::scientific, 5);
        std::from_chars(text, printed.ptr, distance);
    }
}

// A tree of the sequences without lengths, on which the choices of `shape` are tried before
// the replicates are drawn: a leaf name that the consensus tree cannot be rooted on is refused
// at once.
newick_tree star_of(const std::vector<std::string>& names)
{
    newick_tree star;
    star.nodes.resize(names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
        star.nodes[i + 1].label = names[i];
        star.nodes[i + 1].parent = 0;
        star.nodes[0].children.push_back(i + 1);
    }
    return star;
}

// What a bootstrap draws its replicates from, and how it turns them into distances: the
// nucleotides of an alignment (AlignCode) ...
class nucleotide_source {
  public:
    nucleotide_source(const std::string& path, const distance_options& options)
        : options_(options), model_(model_options(options)), code_(read_nucleotide_alignment(path))
    {
    }

    const std::vector<std::string>& names() const { return code_.get_sequence_names(); }
    unsigned long sites() const { return code_.get_num_sites(); }
    std::string model_label() const { return model_name(model_.model); }
    double cap() const { return model_.cap; }

    // One rate matrix for the alignment and every replicate, estimated from the whole alignment.
    void prepare(run_context& context)
    {
        model_ = with_estimated_rates(model_, options_, code_, context);
    }

    // The distances of the alignment itself.
    void distances(tMatrix<double>& matrix, unsigned threads, phylokit::capped_pairs& capped) const
    {
        ProgressSink quiet;
        try {
            phylokit::compute_distances(code_, matrix, model_, threads, quiet, &capped);
        }
        catch (const phylokit::pair_distance_error& e) {
            throw run_failure("Failure", pair_failure_text(e, code_));
        }
    }

    // The distances of replicate r, which draws site s counts[s] times, on one thread; each
    // thread has a worker of its own.
    class replicate_worker {
      public:
        explicit replicate_worker(const nucleotide_source& source) : source_(source) {}
        void operator()(const std::vector<unsigned long>& counts, unsigned long r,
                        tMatrix<double>& matrix, phylokit::capped_pairs& capped)
        {
            phylokit::resample(source_.code_, counts, replicate_, "");
            ProgressSink quiet;
            try {
                phylokit::compute_distances(replicate_, matrix, source_.model_, 1, quiet, &capped);
            }
            catch (const phylokit::pair_distance_error& e) {
                throw run_failure("Failure", pair_failure_text(e, source_.code_) +
                                                 " in bootstrap replicate " +
                                                 std::to_string(r + 1));
            }
        }

      private:
        const nucleotide_source& source_;
        phylokit::AlignCode replicate_;
    };

  private:
    const distance_options& options_;
    phylokit::distance_options model_;
    const phylokit::AlignCode code_;
};

// ... or the sequence-structure states of a structure alignment, whose replicates are the
// states' pair counts weighted by the draw, never copied.
class state_source {
  public:
    state_source(const std::string& path, const distance_options& options)
        : model_(state_model_options(options)), states_(read_structure_states(path))
    {
    }

    const std::vector<std::string>& names() const { return states_.get_sequence_names(); }
    unsigned long sites() const { return states_.get_num_sites(); }
    std::string model_label() const { return state_model_name(model_.model); }
    double cap() const { return model_.cap; }
    void prepare(run_context&) {}

    void distances(tMatrix<double>& matrix, unsigned threads, phylokit::capped_pairs& capped) const
    {
        try {
            weighted_distances(matrix, threads, capped, nullptr);
        }
        catch (const phylokit::pair_distance_error& e) {
            throw run_failure("Failure", pair_failure_text(e, names()));
        }
    }

    class replicate_worker {
      public:
        explicit replicate_worker(const state_source& source) : source_(source) {}
        void operator()(const std::vector<unsigned long>& counts, unsigned long r,
                        tMatrix<double>& matrix, phylokit::capped_pairs& capped) const
        {
            try {
                source_.weighted_distances(matrix, 1, capped, &counts);
            }
            catch (const phylokit::pair_distance_error& e) {
                throw run_failure("Failure", pair_failure_text(e, source_.names()) +
                                                 " in bootstrap replicate " +
                                                 std::to_string(r + 1));
            }
        }

      private:
        const state_source& source_;
    };

  private:
    void weighted_distances(tMatrix<double>& matrix, unsigned threads,
                            phylokit::capped_pairs& capped,
                            const std::vector<unsigned long>* counts) const
    {
        ProgressSink quiet;
        phylokit::compute_state_distances(states_, matrix, model_, threads, quiet, &capped, counts);
    }

    phylokit::state_distance_options model_;
    const phylokit::state_alignment states_;
};

template <class Source>
void bootstrap_from(Source& source, const bootstrap_options& options, std::ostream& out,
                    run_context& context)
{
    const std::vector<std::string>& names = source.names();
    // An AlignCode of one sequence counts none, but has its name.
    const unsigned long n = names.size() < 2 ? 0 : names.size();
    if (n < 3)
        throw run_failure("Failure", "A bootstrap tree needs at least 3 sequences; the alignment "
                                     "has " +
                                         std::to_string(names.size()) + ".");
    source.prepare(context);
    unsigned threads = options.threads;
    if (threads == 0)
        threads = phylokit::usable_cores();
    threads = replicates_in_flight(threads, n, source.sites());

    // The tree of the data itself, whose edges the replicates support; the shape is tried on
    // it (or, for the consensus, on the bare sequences) before any replicate is drawn.
    newick_tree data;
    std::vector<std::uint32_t> data_taxa;
    if (options.consensus) {
        newick_tree probe = star_of(names);
        shape_or_refuse(probe, options.shape);
    }
    else {
        tMatrix<double> matrix;
        ProgressSink quiet;
        phylokit::capped_pairs capped;
        source.distances(matrix, threads, capped);
        if (capped.count > 0)
            context.tell(capped_notice(capped, source.model_label(), source.cap(), names));
        round_as_printed(matrix);
        data = phylokit::bionj(std::move(matrix), names, data_taxa, quiet);
        newick_tree probe = data;
        shape_or_refuse(probe, options.shape);
    }

    const unsigned long replicates = options.replicates;
    // This process's replicates; alone, all of them.
    phylokit::work_split& split = context.split();
    const phylokit::index_range share =
        phylokit::even_share(replicates, split.rank(), split.ranks());
    const bool shared = split.ranks() > 1;
    context.begin(share.size());
    // Shared, the trees of this process's replicates go to rank 0 with its part.
    std::ostringstream own_trees;
    ordered_trees replicate_trees(shared && options.support_trees ? &own_trees
                                                                  : options.support_trees);
    replicate_tally tally(context, share.size());
    replicate_caps caps;
    const auto make_worker = [&] {
        phylokit::CountedSets* splits = &tally.worker_sets();
        return [&, splits, counts = std::vector<unsigned long>(),
                replicate = typename Source::replicate_worker(source),
                taxa = std::vector<std::uint32_t>(),
                matrix = tMatrix<double>()](unsigned long k, phylokit::loop_state& state) mutable {
            const unsigned long r = share.first + k;
            std::mt19937 generator = phylokit::replicate_generator(options.seed, r);
            counts.assign(source.sites(), 0);
            phylokit::impl::generate_random_numbers(counts, generator);
            ProgressSink quiet;
            phylokit::capped_pairs capped;
            replicate(counts, r, matrix, capped);
            caps.add(r, capped);
            const newick_tree tree = phylokit::bionj(matrix, names, taxa, quiet);
            phylokit::count_tree_splits(tree, taxa, n, *splits);
            if (replicate_trees.wanted())
                replicate_trees.add(k, written(tree));
            tally.finish_one(state);
        };
    };
    const auto draw_share = [&]() -> std::string {
        if (!phylokit::parallel_for(share.size(), threads, make_worker))
            throw run_cancelled();
        tally.tell_all_done();
        if (!shared)
            return "";
        phylokit::part_writer part;
        caps.pack(part);
        pack_splits(tally.take_all(), part);
        part.text(own_trees.str());
        return std::move(part.written());
    };
    std::vector<std::string> parts = gathered_parts(split, draw_share);
    if (!split.is_first())
        return;

    phylokit::CountedSets all;
    if (shared) {
        replicate_caps all_caps;
        for (std::string& own : parts) {
            phylokit::part_reader part(own);
            all_caps.add_packed(part);
            add_packed_splits(part, all);
            if (options.support_trees)
                *options.support_trees << part.text();
            std::string().swap(own);
        }
        if (all_caps.replicates > 0)
            context.tell(all_caps.notice(source.model_label(), source.cap(), replicates, names));
    }
    else {
        if (caps.replicates > 0)
            context.tell(caps.notice(source.model_label(), source.cap(), replicates, names));
        all = tally.take_all();
    }
    newick_tree result;
    if (options.consensus) {
        result =
            consensus_tree(phylokit::Tree(all, n, replicates), names, replicates, options.node_ids);
    }
    else {
        phylokit::label_support(data, data_taxa, n, all, replicates);
        result = std::move(data);
    }
    shape_or_refuse(result, options.shape);
    if (options.support_trees && !options.support_trees->flush())
        throw run_failure("Failure", "Could not write the replicates' trees");
    phylokit::write_newick(out, result);
}

} // namespace

void run_bootstrap(const std::string& path, const bootstrap_options& options, std::ostream& out,
                   run_context& context)
{
    if (options.distance.states == site_states::sequence_structure) {
        state_source source(path, options.distance);
        bootstrap_from(source, options, out, context);
        return;
    }
    nucleotide_source source(path, options.distance);
    bootstrap_from(source, options, out, context);
}
