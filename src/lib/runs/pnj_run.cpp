#include "pnj_run.hpp"

#include "bionj_clean.hpp"
#include "bootstrap.hpp"
#include "countedsets.hpp"
#include "distance_run.hpp"
#include "matrix_memory.hpp"
#include "newick_writer.hpp"
#include "packed_splits.hpp"
#include "parallel_for.hpp"
#include "profile.hpp"
#include "replicate_tally.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "shaped_tree.hpp"
#include "shared_work.hpp"
#include "split_support.hpp"
#include "state_profile_replicates.hpp"
#include "structure_states.hpp"
#include "tree.hpp"
#include "tree_as_newick.hpp"
#include "work_share.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using phylokit::AlignCode;
using phylokit::CountedSets;
using phylokit::Node;
using phylokit::Profile;
using phylokit::profile_map;
using phylokit::Tree;

std::string quoted(const std::string& name)
{
    return "'" + name + "'";
}

// ---- The user's groups ----------------------------------------------------------------------

// The names of one line of the group file: separated by blanks or tabs, a name that holds
// either (or a quote) written in single quotes, '' for a quote inside them. Throws run_failure
// for a quote that is not closed.
std::vector<std::string> names_of_line(const std::string& line, unsigned long number)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (at < line.size()) {
        if (blank(line[at])) {
            ++at;
            continue;
        }
        std::string name;
        if (line[at] != '\'') {
            while (at < line.size() && !blank(line[at]))
                name += line[at++];
            names.push_back(std::move(name));
            continue;
        }
        for (++at;; ++at) {
            if (at == line.size())
                throw run_failure("Failure", "Line " + std::to_string(number) +
                                                 " of the group file opens a quote that it "
                                                 "does not close.");
            if (line[at] == '\'') {
                if (at + 1 < line.size() && line[at + 1] == '\'') {
                    name += '\'';
                    ++at;
                    continue;
                }
                ++at;
                break;
            }
            name += line[at];
        }
        names.push_back(std::move(name));
    }
    return names;
}

// The groups of the file at `path` as sequence indices, each ascending, in the order of the
// file; lines without names are skipped.
std::vector<std::vector<unsigned long>> read_groups(const std::string& path,
                                                    const std::vector<std::string>& names)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw run_failure("Failure", "The group file '" + path + "' cannot be opened");
    constexpr unsigned long twice = static_cast<unsigned long>(-1);
    std::map<std::string, unsigned long> index_of;
    for (unsigned long i = 0; i < names.size(); ++i) {
        const auto [known, fresh] = index_of.emplace(names[i], i);
        if (!fresh)
            known->second = twice;
    }
    std::map<unsigned long, unsigned long> line_of; // sequence -> the line that grouped it
    std::vector<std::vector<unsigned long>> groups;
    unsigned long number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        std::vector<unsigned long> group;
        for (const std::string& name : names_of_line(line, number)) {
            const std::string where = "Line " + std::to_string(number) +
                                      " of the group file names " + quoted(name) + ", ";
            const auto found = index_of.find(name);
            if (found == index_of.end())
                throw run_failure("Failure", where + "which is no sequence of the alignment.");
            if (found->second == twice)
                throw run_failure("Failure",
                                  where + "which more than one sequence of the alignment has.");
            const auto [earlier, fresh] = line_of.emplace(found->second, number);
            if (!fresh)
                throw run_failure("Failure", where + "which " +
                                                 (earlier->second == number
                                                      ? std::string("it names already.")
                                                      : "line " + std::to_string(earlier->second) +
                                                            " groups already.") +
                                                 " A sequence can be in one group only.");
            group.push_back(found->second);
        }
        if (group.empty())
            continue;
        std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    if (file.bad())
        throw run_failure("Failure", "The group file '" + path + "' cannot be read");
    return groups;
}

// ---- Leaves and their profiles --------------------------------------------------------------

// One leaf of a round: the sequences its profile is made of, ascending.
using leaf_members = std::vector<unsigned long>;

// The leaves of the first round, ordered by their first sequence so that the first sequence,
// the side of every split is taken against, stays leaf 0: the user's groups, each one node over
// its sequences without support (listed in `group_nodes`), and every other sequence alone.
profile_map first_leaves(unsigned long n, const std::vector<std::vector<unsigned long>>& groups,
                         std::vector<leaf_members>& members, std::set<const Node*>& group_nodes)
{
    std::vector<bool> grouped(n, false);
    std::vector<leaf_members> leaves;
    for (const auto& group : groups) {
        leaves.push_back(group);
        for (unsigned long i : group)
            grouped[i] = true;
    }
    for (unsigned long i = 0; i < n; ++i)
        if (!grouped[i])
            leaves.push_back({i});
    std::sort(leaves.begin(), leaves.end());
    profile_map first;
    for (const leaf_members& leaf : leaves) {
        auto node = std::make_shared<Node>();
        if (leaf.size() == 1) {
            node->init_leaf_seq(0, leaf.front());
        }
        else {
            node->init_inner_seq(0, 0, phylokit::taxon_set(leaf.begin(), leaf.end()));
            for (unsigned long i : leaf) {
                auto child = std::make_shared<Node>();
                child->init_leaf_seq(0, i);
                node->add_child(std::move(child));
            }
            group_nodes.insert(node.get());
        }
        first.emplace(first.size(), std::move(node));
    }
    members = std::move(leaves);
    return first;
}

// The members of the leaves that the profiles `cut` from a round's tree make.
std::vector<leaf_members> members_of(const profile_map& cut, const std::vector<leaf_members>& old)
{
    std::vector<leaf_members> members;
    for (const auto& [number, node] : cut) {
        if (node->get_children().empty()) {
            members.push_back(old[node->get_reference_position()]);
            continue;
        }
        leaf_members joined;
        for (std::uint32_t leaf : node->get_split_set())
            joined.insert(joined.end(), old[leaf].begin(), old[leaf].end());
        std::sort(joined.begin(), joined.end());
        members.push_back(std::move(joined));
    }
    return members;
}

// Profile rows for every code the alignment holds: the distances read only A, C, G and T, but
// every code must have its row.
unsigned long profile_rows(const AlignCode& code)
{
    unsigned long rows = 4;
    for (unsigned long i = 0; i < code.get_num_sequences(); ++i)
        for (auto c = code.begin(i); c != code.end(i); ++c)
            rows = std::max(rows, static_cast<unsigned long>(*c) + 1);
    return rows;
}

// How a leaf is named in a message: its sequence, or the profile of its sequences.
std::string leaf_label(const leaf_members& leaf, const std::vector<std::string>& names)
{
    if (leaf.size() == 1)
        return "sequence " + quoted(names[leaf.front()]);
    return "the profile of " + std::to_string(leaf.size()) + " sequences from " +
           quoted(names[leaf.front()]);
}

// ---- The two kinds of sites -------------------------------------------------------------------

// What the rounds need of the alignment, whichever kind of site it has: its sequences' names,
// the profiles of the current leaves, and the distances of one replicate. A round's replicates
// draw from the sequences themselves until the first profiles are made (as `bootstrap` draws
// them), then from the leaves' profiles.
class round_sites {
  public:
    virtual ~round_sites() = default;
    virtual const std::vector<std::string>& names() const = 0;
    virtual unsigned long sites() const = 0;
    virtual bool has_profiles() const = 0;
    // The profiles of the next round's leaves, `leaves` (first_leaves, or what find_profile
    // cut): built from the sequences the first time, from the profiles before them later.
    virtual void take_profiles(const profile_map& leaves) = 0;
    // The distances of the replicate that draws site s counts[s] times, on this thread; pairs
    // of sequences or profiles that fail throw phylokit::pair_distance_error.
    virtual void replicate_distances(const std::vector<unsigned long>& counts,
                                     tMatrix<double>& matrix, AlignCode& scratch,
                                     phylokit::capped_pairs& capped) const = 0;
    // The bytes a replicate holds beside its matrix for the profiles of `leaves` leaves.
    virtual long double profile_bytes(unsigned long leaves) const = 0;
    virtual std::string model_name() const = 0;
    virtual double cap() const = 0;
};

// Nucleotide alignments: profiles of the bases (phylokit::Profile).
class base_sites : public round_sites {
  public:
    base_sites(AlignCode code, const phylokit::distance_options& model)
        : code_(std::move(code)), model_(model)
    {
    }
    const AlignCode& code() const { return code_; }
    const phylokit::distance_options& model() const { return model_; }
    void set_model(const phylokit::distance_options& model) { model_ = model; }

    const std::vector<std::string>& names() const override { return code_.get_sequence_names(); }
    unsigned long sites() const override { return code_.get_num_sites(); }
    bool has_profiles() const override { return profiles_.has_value(); }
    void take_profiles(const profile_map& leaves) override
    {
        if (profiles_)
            profiles_->refine(leaves);
        else
            profiles_.emplace(code_, leaves, profile_rows(code_));
    }
    void replicate_distances(const std::vector<unsigned long>& counts, tMatrix<double>& matrix,
                             AlignCode& scratch, phylokit::capped_pairs& capped) const override
    {
        if (profiles_) {
            phylokit::compute_distances(*profiles_, counts, matrix, model_, 1, &capped);
            return;
        }
        ProgressSink quiet;
        phylokit::resample(code_, counts, scratch, "");
        phylokit::compute_distances(scratch, matrix, model_, 1, quiet, &capped);
    }
    long double profile_bytes(unsigned long leaves) const override
    {
        // Each profile's differences to the drawn sites' most shared bases, a site and four
        // values each, at most one per site.
        return static_cast<long double>(leaves) * static_cast<long double>(sites()) * 5 *
               sizeof(double);
    }
    std::string model_name() const override { return ::model_name(model_.model); }
    double cap() const override { return model_.cap; }

  private:
    AlignCode code_;
    phylokit::distance_options model_;
    std::optional<Profile> profiles_;
};

// Structure alignments in sequence-structure states: profiles of the 12 states.
class structure_sites : public round_sites {
  public:
    structure_sites(phylokit::state_alignment states, const phylokit::state_distance_options& model)
        : states_(std::move(states)), model_(model)
    {
    }
    const std::vector<std::string>& names() const override { return states_.get_sequence_names(); }
    unsigned long sites() const override { return states_.get_num_sites(); }
    bool has_profiles() const override { return profiles_.has_value(); }
    void take_profiles(const profile_map& leaves) override
    {
        if (profiles_) {
            profiles_->refine(leaves);
            return;
        }
        // The sequences of each leaf, as Profile takes them from a node map.
        Profile::group_list groups;
        for (const auto& [number, node] : leaves) {
            if (node->get_children().empty())
                groups.push_back({node->get_reference_position()});
            else
                groups.emplace_back(node->get_split_set().begin(), node->get_split_set().end());
        }
        profiles_ = phylokit::state_profiles(states_, groups);
    }
    void replicate_distances(const std::vector<unsigned long>& counts, tMatrix<double>& matrix,
                             AlignCode&, phylokit::capped_pairs& capped) const override
    {
        if (profiles_) {
            phylokit::compute_state_distances(*profiles_, counts, matrix, model_, 1, &capped);
            return;
        }
        ProgressSink quiet;
        phylokit::compute_state_distances(states_, matrix, model_, 1, quiet, &capped, &counts);
    }
    long double profile_bytes(unsigned long) const override { return 0; }
    std::string model_name() const override { return state_model_name(model_.model); }
    double cap() const override { return model_.cap; }

  private:
    phylokit::state_alignment states_;
    phylokit::state_distance_options model_;
    std::optional<Profile> profiles_;
};

// ---- One round's replicates -----------------------------------------------------------------

// What one round works on.
struct round_data {
    unsigned long round;
    const round_sites& sites;
    const std::vector<leaf_members>& leaves;
};

// The generator of replicate r of a round: the first round's as `bootstrap` has it, so that a
// run whose first round is its last gives bootstrap's tree; later rounds with their number too.
std::mt19937 round_generator(std::uint64_t seed, unsigned long round, unsigned long r)
{
    if (round == 1)
        return phylokit::replicate_generator(seed, r);
    const auto low = [](std::uint64_t v) { return static_cast<std::uint32_t>(v); };
    const auto high = [](std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); };
    const std::uint64_t k = round;
    std::seed_seq words{low(seed), high(seed), low(r), high(r), low(k), high(k)};
    return std::mt19937(words);
}

// How many replicates fit in memory at once, at most `threads`: each holds its distance
// matrix, BIONJ's copy and its splits (as in `bootstrap`), its draw counts, and for profiles
// the shares of the drawn sites. Throws phylokit::oversized_matrix when not even one fits.
unsigned replicates_in_flight(unsigned threads, unsigned long leaves, unsigned long sites,
                              long double profile_bytes)
{
    const long double cells = static_cast<long double>(leaves) * static_cast<long double>(leaves);
    const long double each =
        cells * (2 * sizeof(double) + 2) + static_cast<long double>(sites) * 16 + profile_bytes;
    if (phylokit::workers_that_fit(1, each, 0) == 0)
        throw phylokit::oversized_matrix(
            "One bootstrap replicate of " + std::to_string(leaves) + " leaves would need " +
            std::to_string(static_cast<unsigned long long>(each / (1024.0L * 1024.0L) + 0.5L)) +
            " MB of memory, more than the " +
            std::to_string(phylokit::usable_memory_bytes() / (1024 * 1024)) +
            " MB that this run may take.");
    const unsigned long helpers = phylokit::workers_that_fit(
        threads - 1, each + static_cast<long double>(phylokit::thread_reservation_bytes()), each);
    return static_cast<unsigned>(1 + helpers);
}

// The text of a failed distance between two leaves of a profile round.
std::string leaf_pair_failure_text(const phylokit::pair_distance_error& failure,
                                   const round_data& data)
{
    const std::string first = leaf_label(data.leaves[failure.first()], data.sites.names());
    const std::string second = leaf_label(data.leaves[failure.second()], data.sites.names());
    try {
        std::rethrow_exception(failure.cause());
    }
    catch (const std::bad_alloc&) {
        throw;
    }
    catch (const phylokit::no_shared_site&) {
        return first + " and " + second + " share no site with a base in both";
    }
    catch (...) {
        return current_run_failure().message() + "\nbetween " + first + " and " + second;
    }
}

// The splits of the trees of `replicates` replicates of a round, each counted once per tree.
CountedSets round_splits(const round_data& data, const pnj_options& options, unsigned threads,
                         run_context& context)
{
    const unsigned long k = data.leaves.size();
    const unsigned long sites = data.sites.sites();
    const unsigned long replicates = options.replicates;
    const bool profiles = data.sites.has_profiles();
    std::vector<std::string> names;
    for (const leaf_members& leaf : data.leaves)
        names.push_back(leaf.size() == 1 ? data.sites.names()[leaf.front()]
                                         : std::to_string(names.size()));
    threads = replicates_in_flight(threads, k, sites, profiles ? data.sites.profile_bytes(k) : 0);
    const std::string in_round = " of round " + std::to_string(data.round);

    // This process's replicates; alone, all of them. Every process needs the round's counts of
    // all replicates to cut the same profiles, so rank 0 sends the sum back to all.
    phylokit::work_split& split = context.split();
    const phylokit::index_range share =
        phylokit::even_share(replicates, split.rank(), split.ranks());
    context.begin(share.size());
    replicate_tally tally(context, share.size());
    std::mutex capped_mutex;
    unsigned long capped_replicates = 0;
    unsigned long capped_pairs = 0;
    const auto make_worker = [&] {
        CountedSets* splits = &tally.worker_sets();
        return [&, splits, counts = std::vector<unsigned long>(), replicate = AlignCode(),
                taxa = std::vector<std::uint32_t>(),
                matrix = tMatrix<double>()](unsigned long j, phylokit::loop_state& state) mutable {
            const unsigned long r = share.first + j;
            std::mt19937 generator = round_generator(options.seed, data.round, r);
            counts.assign(sites, 0);
            phylokit::impl::generate_random_numbers(counts, generator);
            ProgressSink quiet;
            phylokit::capped_pairs capped;
            try {
                data.sites.replicate_distances(counts, matrix, replicate, capped);
            }
            catch (const phylokit::pair_distance_error& e) {
                throw run_failure("Failure", (profiles ? leaf_pair_failure_text(e, data)
                                                       : pair_failure_text(e, data.sites.names())) +
                                                 " in bootstrap replicate " +
                                                 std::to_string(r + 1) + in_round);
            }
            if (capped.count > 0) {
                const std::lock_guard<std::mutex> lock(capped_mutex);
                ++capped_replicates;
                capped_pairs += capped.count;
            }
            const newick_tree tree = phylokit::bionj(matrix, names, taxa, quiet);
            phylokit::count_tree_splits(tree, taxa, k, *splits);
            tally.finish_one(state);
        };
    };
    const auto draw_share = [&]() -> std::string {
        if (!phylokit::parallel_for(share.size(), threads, make_worker))
            throw run_cancelled();
        // The helpers may have finished the last replicates; a cancel then still stops the
        // rounds to come.
        if (!tally.tell_all_done())
            throw run_cancelled();
        if (split.ranks() == 1)
            return "";
        phylokit::part_writer part;
        part.number(capped_replicates);
        part.number(capped_pairs);
        pack_splits(tally.take_all(), part);
        return std::move(part.written());
    };
    std::vector<std::string> parts = gathered_parts(split, draw_share);
    CountedSets all;
    if (split.ranks() > 1) {
        phylokit::part_writer sum;
        if (split.is_first()) {
            for (std::string& own : parts) {
                phylokit::part_reader part(own);
                capped_replicates += part.number();
                capped_pairs += part.number();
                add_packed_splits(part, all);
                std::string().swap(own);
            }
            sum.number(capped_replicates);
            sum.number(capped_pairs);
            pack_splits(all, sum);
        }
        const std::string summed = split.broadcast(std::move(sum.written()));
        if (!split.is_first()) {
            phylokit::part_reader part(summed);
            capped_replicates = part.number();
            capped_pairs = part.number();
            add_packed_splits(part, all);
        }
    }
    else
        all = tally.take_all();
    if (capped_replicates > 0) {
        std::ostringstream cap;
        cap << data.sites.cap();
        context.tell("Pairs too divergent for " + data.sites.model_name() + " were set to " +
                     cap.str() + " in " + std::to_string(capped_replicates) + " of " +
                     std::to_string(replicates) + (replicates == 1 ? " replicate" : " replicates") +
                     in_round + " (" + std::to_string(capped_pairs) +
                     (capped_pairs == 1 ? " pair" : " pairs") + " in all)");
    }
    return all;
}

// The count a clade needs to reach `percent` of `replicates`: ceil(percent * replicates / 100),
// without overflow; above 100 % no count does.
unsigned long support_count(unsigned percent, unsigned long replicates)
{
    if (percent > 100)
        return static_cast<unsigned long>(-1);
    return replicates / 100 * percent + (replicates % 100 * percent + 99) / 100;
}

// ---- The written tree -----------------------------------------------------------------------

// A subtree (or, with `root` null, the whole tree) as Newick: leaves named, every inner node
// labelled with the support of its split among `trees` trees, the user's groups unlabelled.
newick_tree newick_of(const std::vector<std::shared_ptr<Node>>& tops, const Node* root,
                      const std::vector<std::string>& names, unsigned long trees,
                      const std::set<const Node*>& group_nodes)
{
    const auto label_of = [&](const Node& node) {
        return group_nodes.count(&node) ? std::string()
                                        : phylokit::support_label(node.get_bs_v(), trees);
    };
    newick_tree tree = phylokit::tree_as_newick(
        tops, names, [&](const Node& node, newick_node& placed) { placed.label = label_of(node); });
    if (root)
        tree.nodes[0].label = label_of(*root);
    return tree;
}

std::string newick_text(const newick_tree& tree)
{
    std::ostringstream text;
    phylokit::write_newick(text, tree);
    std::string line = text.str();
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// ---- The account of the rounds --------------------------------------------------------------

// What the log says, gathered while the rounds run and written once the profiles are expanded
// again: a line per round, and per profile made the clade it stands for.
struct round_account {
    std::string summary;
    std::vector<std::shared_ptr<Node>> clades;
};

} // namespace

void run_pnj(const std::string& path, const pnj_options& options, std::ostream& out,
             run_context& context)
{
    std::unique_ptr<round_sites> sites;
    base_sites* bases = nullptr;
    if (options.distance.states == site_states::sequence_structure) {
        const phylokit::state_distance_options model = state_model_options(options.distance);
        sites = std::make_unique<structure_sites>(read_structure_states(path), model);
    }
    else {
        const phylokit::distance_options model = model_options(options.distance);
        auto read = std::make_unique<base_sites>(read_nucleotide_alignment(path), model);
        bases = read.get();
        sites = std::move(read);
    }
    const std::vector<std::string>& names = sites->names();
    const unsigned long n = names.size();
    context.records_read(n);
    if (n < 3)
        throw run_failure("Failure", "A profile neighbour-joining tree needs at least 3 "
                                     "sequences; the alignment has " +
                                         std::to_string(n) + ".");
    std::vector<std::vector<unsigned long>> groups;
    if (!options.groups_file.empty())
        groups = read_groups(options.groups_file, names);
    {
        // A root the tree cannot have is refused before any replicate is drawn.
        newick_tree probe;
        probe.nodes.resize(n + 1);
        for (unsigned long i = 0; i < n; ++i) {
            probe.nodes[i + 1].label = names[i];
            probe.nodes[i + 1].parent = 0;
            probe.nodes[0].children.push_back(i + 1);
        }
        shape_or_refuse(probe, options.shape);
    }
    if (bases)
        bases->set_model(
            with_estimated_rates(bases->model(), options.distance, bases->code(), context));
    unsigned threads = options.threads;
    if (threads == 0)
        threads = phylokit::usable_cores();
    const unsigned long replicates = options.replicates;
    const unsigned long needed = support_count(options.threshold, replicates);
    const std::string reached = " reached " + std::to_string(options.threshold) + " %";

    // levels[0] holds the first round's leaves, levels[k] the profiles cut from round k's tree,
    // by leaf number of the next round; expanding the last tree runs back through them.
    std::set<const Node*> group_nodes;
    std::vector<leaf_members> leaves;
    std::vector<profile_map> levels;
    levels.push_back(first_leaves(n, groups, leaves, group_nodes));
    std::vector<round_account> account;
    if (!groups.empty()) {
        round_account made;
        made.summary = "groups: " + std::to_string(groups.size()) +
                       (groups.size() == 1 ? " group of " : " groups of ") + "the group file " +
                       quoted(options.groups_file) + " became profiles before round 1";
        for (const auto& [number, node] : levels[0])
            if (group_nodes.count(node.get()))
                made.clades.push_back(node);
        account.push_back(std::move(made));
    }
    if (!groups.empty())
        sites->take_profiles(levels[0]);

    Tree result;
    for (unsigned long round = 1;; ++round) {
        const unsigned long k = leaves.size();
        round_account this_round;
        this_round.summary = "round " + std::to_string(round) + ": " + std::to_string(k) +
                             (k == 1 ? " leaf" : " leaves");
        if (k <= 3) {
            // No tree over three leaves or fewer has a clade to test.
            result = Tree(CountedSets(), k, replicates);
            this_round.summary += ", whose tree is the result";
            account.push_back(std::move(this_round));
            break;
        }
        const round_data data{round, *sites, leaves};
        const CountedSets splits = round_splits(data, options, threads, context);
        Tree tree(splits, k, replicates);
        if (round == options.rounds) {
            result = std::move(tree);
            this_round.summary += "; the last round, whose tree is the result";
            account.push_back(std::move(this_round));
            break;
        }
        profile_map cut;
        tree.find_profile(cut, phylokit::marked_set(), phylokit::pair_set(), needed, true);
        std::vector<std::shared_ptr<Node>> clades;
        for (const auto& [number, node] : cut)
            if (!node->get_children().empty())
                clades.push_back(node);
        if (clades.empty()) {
            // find_profile took the tree apart; the same splits build it again.
            result = Tree(splits, k, replicates);
            this_round.summary += "; no clade" + reached +
                                  ", so the tree of this round is the "
                                  "result";
            account.push_back(std::move(this_round));
            break;
        }
        this_round.summary += "; " + std::to_string(clades.size()) +
                              (clades.size() == 1 ? " clade" : " clades") + reached +
                              " and became profiles";
        this_round.clades = std::move(clades);
        account.push_back(std::move(this_round));
        leaves = members_of(cut, leaves);
        sites->take_profiles(cut);
        levels.push_back(std::move(cut));
    }

    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        result.union_tree(*level);
    std::vector<std::shared_ptr<Node>> tops(result.begin(), result.end());
    // A single clade at the top (every sequence in one group) is written as the tree itself.
    const Node* root = nullptr;
    if (tops.size() == 1 && !tops.front()->get_children().empty()) {
        root = tops.front().get();
        tops = tops.front()->get_children();
    }
    newick_tree written = newick_of(tops, root, names, replicates, group_nodes);
    shape_or_refuse(written, options.shape);
    // Shared among processes, every one ran the rounds and rank 0 alone writes.
    if (!context.split().is_first())
        return;

    if (options.log) {
        std::ostream& log = *options.log;
        for (const round_account& entry : account) {
            log << entry.summary << (entry.clades.empty() ? "\n" : ":\n");
            for (const auto& clade : entry.clades) {
                const std::string support =
                    group_nodes.count(clade.get())
                        ? std::string("group")
                        : "support " + phylokit::support_label(clade->get_bs_v(), replicates);
                const newick_tree clade_tree =
                    newick_of(clade->get_children(), clade.get(), names, replicates, group_nodes);
                const auto sequences =
                    std::count_if(clade_tree.nodes.begin(), clade_tree.nodes.end(),
                                  [](const newick_node& node) { return node.children.empty(); });
                log << "  " << support << ", " << sequences
                    << " sequences: " << newick_text(clade_tree) << '\n';
            }
        }
        log.flush();
        if (!log)
            throw run_failure("Failure", "Could not write the account of the rounds");
    }
    phylokit::write_newick(out, written);
}
