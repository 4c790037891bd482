#include "bionj_clean.hpp"

#include "bionj_pair_search.hpp"
#include "bionj_state.hpp"
#include "bionj_team.hpp"
#include "matrix_memory.hpp"
#include "newickize.hpp"
#include "parallel_for.hpp"
#include "tree_shape.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

// The arithmetic below is part of the result: which pair is joined on a tie and every printed
// digit depend on evaluating each formula exactly as written, in double precision, with the
// single-precision rounding points of the original BIONJ program. This file is compiled with
// floating-point contraction off, so no multiply-add is fused.
//
// The algorithm is Gascuel's BIONJ (1997): neighbour joining whose reduction weighs the two
// joined clusters by the variances of their distances. Three things make it fast without
// changing a digit:
// - The working tables (bionj_state.hpp) are packed triangles that squeeze absorbed clusters
//   out every so often.
// - The pair of each step is chosen by `pair_search` (bionj_pair_search.hpp), which reads only
//   the sums and rows that can matter and chooses exactly the pair of the plain scan.
// - On a large matrix a small team of threads (bionj_team.hpp) shares out the rows of each
//   step's loops; each row's cells are computed as on one thread, and every sum over the rows is
//   added up afterwards in row order, so that the number of threads changes nothing.
//
// The joins themselves are one loop, `agglomerate`, which hands each join to a recorder: the
// recorder decides what the run keeps of it: the Newick text of every cluster for the names
// variant, the taxa of every cluster and the splits they reveal for the split variant. The
// storage and the scans know nothing of what is recorded, and what is recorded cannot change
// which pairs are joined.

namespace phylokit {

namespace {

using detail::bionj_state;
using detail::pair_choice;
using detail::pair_search;
using detail::step_team;

// The edge from cluster a to the node that joins a and b: the neighbour-joining edge length of
// Saitou and Nei (1987), step 2 of the BIONJ algorithm in Gascuel (1997).
inline double branch_length(const bionj_state& s, std::size_t a, std::size_t b, double r_minus_2)
{
    return (s.distance(a, b) + (s.sum[a] - s.sum[b]) / r_minus_2) * 0.5;
}

// Calls visit(i, d(a, i), d(b, i), v(a, i), v(b, i)) with references to the cells, for every
// active slot i other than a and b (a > b) with from <= i < to, in ascending order. Each of the
// four is a row part of one triangle for some i and a column part for the others: the slots
// are walked in three stretches, below b, between b and a, above a, each with the cells where
// they lie, so that no cell is looked up by a comparison. The column cells lie one to a row,
// each in its own cache line: they are asked for some rows ahead, so that their loads overlap.
template <class State, class Visit>
inline void each_other_slot(State& s, std::size_t a, std::size_t b, std::size_t from,
                            std::size_t to, Visit visit)
{
    constexpr std::size_t ahead = 16;
    auto* const dist = s.dist.data();
    auto* const var = s.var.data();
    const std::size_t a_dist = bionj_state::dist_row(a), b_dist = bionj_state::dist_row(b);
    const std::size_t a_var = s.var_row(a), b_var = s.var_row(b);
    const char* active = s.active.data();
    const std::size_t below_b = std::min(b, to);
    for (std::size_t i = from; i < below_b; ++i) {
        if (i + ahead < below_b) {
            const std::size_t next = s.var_row(i + ahead);
            __builtin_prefetch(var + next + a, 1);
            __builtin_prefetch(var + next + b, 1);
        }
        if (!active[i])
            continue;
        const std::size_t row = s.var_row(i);
        visit(i, dist[a_dist + i], dist[b_dist + i], var[row + a], var[row + b]);
    }
    const std::size_t below_a = std::min(a, to);
    for (std::size_t i = std::max(b + 1, from); i < below_a; ++i) {
        if (i + ahead < below_a) {
            __builtin_prefetch(dist + bionj_state::dist_row(i + ahead) + b, 1);
            __builtin_prefetch(var + s.var_row(i + ahead) + a, 1);
        }
        if (!active[i])
            continue;
        visit(i, dist[a_dist + i], dist[bionj_state::dist_row(i) + b], var[s.var_row(i) + a],
              var[b_var + i]);
    }
    const std::size_t end = std::min(s.slots, to);
    for (std::size_t i = std::max(a + 1, from); i < end; ++i) {
        if (i + ahead < end) {
            const std::size_t next = bionj_state::dist_row(i + ahead);
            __builtin_prefetch(dist + next + a, 1);
            __builtin_prefetch(dist + next + b, 1);
        }
        if (!active[i])
            continue;
        const std::size_t row = bionj_state::dist_row(i);
        visit(i, dist[row + a], dist[row + b], var[a_var + i], var[b_var + i]);
    }
}

// The slots of one join step's loops over every other row that a thread of the team takes at
// a time: enough to make handing them out cost nothing to speak of.
constexpr std::size_t join_grain = 1024;

// The sum, in ascending order, of one value per active slot other than a and b, each of which
// the team has written to `values` at its slot.
double sum_over_others(const bionj_state& s, std::size_t a, std::size_t b,
                       const std::vector<double>& values)
{
    double total = 0;
    for (std::size_t i = 0; i < s.slots; ++i) {
        if (s.active[i] && i != a && i != b)
            total += values[i];
    }
    return total;
}

// The weight of a in the reduction: Gascuel (1997), equation (9), the λ that minimises the
// variance of the new distances, kept within [0, 1]. A zero variance between a and b gives 1/2,
// plain neighbour joining. The terms of the sum are read by the team, each row's into
// `terms`, and added up in ascending order.
double lambda(const bionj_state& s, std::size_t a, std::size_t b, double vab, double r_minus_2,
              step_team& team, std::vector<double>& terms)
{
    if (vab == 0)
        return 0.5;
    team.for_each_range(s.slots, join_grain, [&](std::size_t from, std::size_t to) {
        each_other_slot(s, a, b, from, to,
                        [&terms](std::size_t i, const double&, const double&, const double& v_a,
                                 const double& v_b) { terms[i] = v_b - v_a; });
    });
    const double total = sum_over_others(s, a, b, terms);
    double x = total / ((2 * r_minus_2) * vab) + 0.5;
    if (x > 1)
        return 1;
    if (x < 0)
        return 0;
    return x;
}

// The edge of a in the final star of a, b and c: the three-point formula, which neighbour
// joining applies when three clusters are left.
inline double finish_branch_length(const bionj_state& s, std::size_t a, std::size_t b,
                                   std::size_t c)
{
    return (s.distance(a, b) + s.distance(a, c) - s.distance(b, c)) * 0.5;
}

// The distance from the joined cluster to i: Gascuel (1997), equation (4), the λ-weighted mean of
// the distances d_a and d_b from a and b to i, each less its new edge.
inline double reduction4(double d_a, double la, double d_b, double lb, double lambda_ab)
{
    return (d_a - la) * lambda_ab + (1 - lambda_ab) * (d_b - lb);
}

// The variance of that distance from the variances v_a and v_b of a and b to i: Gascuel (1997),
// equation (10).
inline double reduction10(double v_a, double v_b, double lambda_ab, double vab)
{
    return v_a * lambda_ab + v_b * (1 - lambda_ab) - lambda_ab * (1 - lambda_ab) * vab;
}

inline double to_single(double x)
{
    return static_cast<double>(static_cast<float>(x));
}

// The agglomeration that both variants share. It knows the clusters by their slots; what a
// variant keeps of a join goes to a recorder, which knows them by taxon: a joined cluster keeps
// the larger index of its pair, so the cluster at index x always holds taxon x.
class join_recorder {
  public:
    // Cluster `absorbed` has just been joined into cluster `kept` (kept > absorbed); the
    // lengths are those of their edges to the new node, rounded to single precision.
    virtual void joined(std::size_t kept, double kept_length, std::size_t absorbed,
                        double absorbed_length) = 0;

  protected:
    ~join_recorder() = default;
};

// Joins b into a: the new distances and variances of a, by the formulas of the reduction,
// each computed from the old values of i before they are overwritten. The absorbed cluster's
// distances become +0.0. Every other sum estimate follows the changed distances. The team
// updates the rows, each writing its new distance to `joined` as well, from which the joined
// cluster's sum is counted exactly, in ascending order.
void join(bionj_state& s, std::size_t a, std::size_t b, double la, double lb, double lambda_ab,
          double vab, step_team& team, std::vector<double>& joined)
{
    team.for_each_range(s.slots, join_grain, [&](std::size_t from, std::size_t to) {
        each_other_slot(s, a, b, from, to,
                        [&](std::size_t i, double& d_a, double& d_b, double& v_a, double& v_b) {
                            const double old_a = d_a, old_b = d_b;
                            const double d_new = reduction4(old_a, la, old_b, lb, lambda_ab);
                            v_a = reduction10(v_a, v_b, lambda_ab, vab);
                            d_a = d_new;
                            d_b = 0.0;
                            s.sum[i] = s.sum[i] - old_a - old_b + d_new;
                            joined[i] = d_new;
                        });
    });
    for (std::size_t i = 0; i < s.slots; ++i) {
        if (s.active[i] && i != a && i != b)
            s.note_distance(joined[i]);
    }
    s.distance(a, b) = 0.0;
    s.sum[a] = sum_over_others(s, a, b, joined);
    s.sum[b] = -std::numeric_limits<double>::infinity();
    s.active[b] = 0;
    --s.remaining;
}

// The fewest taxa for which a run starts a team of threads for the loops over the rows of each
// step; below it a step is over too soon for threads to gain.
constexpr unsigned long team_taxa = 1024;

// The most threads of a team. The loops stream rows from memory, which a few cores already
// keep busy: more threads gain little, and every one of them that loses its core on a busy
// machine, holding a share of a loop, holds up the whole step.
constexpr unsigned most_team_threads = 4;

// The threads of a run of n taxa: one per usable core up to the most, but only one for a run
// inside a loop that already keeps the cores busy, such as one tree per bootstrap replicate.
unsigned team_threads(unsigned long n)
{
    if (n < team_taxa || in_parallel_job())
        return 1;
    return std::min(usable_cores(), most_team_threads);
}

// Joins clusters until three are left: each step chooses the pair, reduces the distances and
// variances, tells `recorder`, and reports the finished steps to `progress`. Returns false as
// soon as `progress` asks to stop.
bool agglomerate(bionj_state& s, join_recorder& recorder, ProgressSink& progress)
{
    const unsigned long n = s.remaining;
    step_team team(team_threads(n));
    pair_search search(n);
    std::vector<std::size_t> kept;
    std::vector<double> per_row(n);

    while (s.remaining > 3) {
        const double r_minus_2 = static_cast<double>(s.remaining - 2);
        const pair_choice pair = search.choose(s, r_minus_2, team);
        const std::size_t a = pair.first, b = pair.second;

        const double vab = to_single(s.variance(a, b));
        const double la = to_single(branch_length(s, a, b, r_minus_2));
        const double lb = to_single(branch_length(s, b, a, r_minus_2));
        const double lambda_ab = to_single(lambda(s, a, b, vab, r_minus_2, team, per_row));
        join(s, a, b, la, lb, lambda_ab, vab, team, per_row);
        search.joined(a);
        recorder.joined(s.taxon[a], la, s.taxon[b], lb);

        if (!progress.update(n - s.remaining, ""))
            return false;

        if (s.slots >= 32 && s.remaining * 8 < s.slots * 7) {
            s.compact(kept);
            search.compacted(kept);
        }
    }
    return true;
}

// The slots of the three clusters left, in ascending order.
std::array<std::size_t, 3> last_three(const bionj_state& s)
{
    std::array<std::size_t, 3> c{};
    for (std::size_t p = 0, k = 0; k < 3; ++p) {
        if (s.active[p])
            c[k++] = p;
    }
    return c;
}

// The Newick text of every cluster as a chain of fragments in one pool, so that a join links
// chains instead of copying text. The pool is sized for the whole run up front.
class cluster_texts final : public join_recorder {
  public:
    explicit cluster_texts(const std::vector<std::string>& names, std::size_t n)
        : head_(n), tail_(n)
    {
        fragments_.reserve(n + 3 * n);
        next_.reserve(n + 3 * n);
        for (std::size_t t = 0; t < n; ++t) {
            head_[t] = tail_[t] = add(newickize(names[t]));
        }
    }

    // Cluster a becomes "(" a ":" la "," b ":" lb ")"; b's chain moves into a's.
    void joined(std::size_t a, double la, std::size_t b, double lb) override
    {
        std::uint32_t open = add("(");
        next_[open] = head_[a];
        std::uint32_t left = add(edge(la, ','));
        next_[tail_[a]] = left;
        next_[left] = head_[b];
        std::uint32_t right = add(edge(lb, ')'));
        next_[tail_[b]] = right;
        head_[a] = open;
        tail_[a] = right;
    }

    void write(std::ostream& out, std::size_t t) const
    {
        for (std::uint32_t f = head_[t];; f = next_[f]) {
            out.write(fragments_[f].data(), static_cast<std::streamsize>(fragments_[f].size()));
            if (f == tail_[t])
                break;
        }
    }

  private:
    static constexpr std::uint32_t none = 0xffffffffu;

    std::uint32_t add(std::string text)
    {
        fragments_.push_back(std::move(text));
        next_.push_back(none);
        return static_cast<std::uint32_t>(fragments_.size() - 1);
    }

    // ":" + the length as a fresh default stream prints it (general notation, 6 significant
    // digits) + the closing character. to_chars gives the same text without building a
    // stream, and like the stream it ignores the C library's locale.
    static std::string edge(double length, char close)
    {
        char text[48];
        text[0] = ':';
        auto done =
            std::to_chars(text + 1, text + sizeof text - 1, length, std::chars_format::general, 6);
        *done.ptr++ = close;
        return std::string(text, done.ptr);
    }

    std::vector<std::string> fragments_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> head_, tail_;
};

// The taxa of every cluster, adding the splits of the tree's edges to a collection as the
// joins reveal them: each joined cluster, and the complement of a cluster that was itself
// joined before, from the side it was found on.
class cluster_members final : public join_recorder {
  public:
    cluster_members(std::size_t n, CountedSets& sets) : members_(n), sets_(sets)
    {
        for (std::size_t x = 0; x < n; ++x)
            members_[x].insert(static_cast<std::uint32_t>(x));
    }

    void joined(std::size_t a, double, std::size_t b, double) override
    {
        taxon_set& cluster = members_[a];
        if (cluster.size() > 1)
            sets_.add_set(complement(cluster, members_.size()), 1);
        cluster.insert(boost::container::ordered_unique_range, members_[b].begin(),
                       members_[b].end());
        members_[b] = taxon_set();
        sets_.add_set(cluster, 1);
    }

    // Cluster x and cluster y together, which is the complement of the third cluster left.
    taxon_set both(std::size_t x, std::size_t y) const
    {
        taxon_set s = members_[x];
        s.insert(boost::container::ordered_unique_range, members_[y].begin(), members_[y].end());
        return s;
    }

  private:
    std::vector<taxon_set> members_; // the taxa of cluster x, x among them
    CountedSets& sets_;
};

// Every cluster as a node of the tree being built, in the order of creation: the leaves first,
// taxon t at node t, then one inner node per join, its children the kept and the absorbed
// cluster in this order, as the names variant writes them.
class cluster_nodes final : public join_recorder {
  public:
    cluster_nodes(const std::vector<std::string>& names, std::size_t n) : node_(n)
    {
        tree_.nodes.resize(n);
        for (std::size_t t = 0; t < n; ++t) {
            tree_.nodes[t].label = names[t];
            node_[t] = t;
        }
    }

    void joined(std::size_t a, double la, std::size_t b, double lb) override
    {
        node_[a] = add_inner({{node_[a], la}, {node_[b], lb}});
    }

    // Joins the last three clusters at the root and returns the tree in text order, with the
    // taxon of every leaf by node index in `taxa`.
    newick_tree finish(const std::array<std::pair<std::size_t, double>, 3>& last,
                       std::vector<std::uint32_t>& taxa)
    {
        std::vector<std::pair<std::size_t, double>> children;
        for (const auto& [cluster, length] : last)
            children.emplace_back(node_[cluster], length);
        const std::size_t root = add_inner(children);
        const std::size_t leaves = node_.size();
        std::vector<std::size_t> origins;
        newick_tree tree = in_text_order(tree_, root, &origins);
        taxa.assign(tree.nodes.size(), 0);
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            if (origins[i] < leaves)
                taxa[i] = static_cast<std::uint32_t>(origins[i]);
        return tree;
    }

  private:
    std::size_t add_inner(const std::vector<std::pair<std::size_t, double>>& children)
    {
        const std::size_t index = tree_.nodes.size();
        tree_.nodes.emplace_back();
        for (const auto& [child, length] : children) {
            tree_.nodes[child].parent = index;
            tree_.nodes[child].has_length = true;
            tree_.nodes[child].length = length;
            tree_.nodes[index].children.push_back(child);
        }
        return index;
    }

    newick_tree tree_;
    std::vector<std::size_t> node_; // the node of cluster x
};

// The checks both variants make before any work: BIONJ needs a square matrix of at least three
// taxa whose working copy fits in memory.
void check_matrix(const tMatrix<double>& matrix)
{
    const unsigned long n = matrix.rows;
    if (n < 3)
        throw std::runtime_error("BIONJ needs at least 3 nodes!");
    if (matrix.columns != n || matrix.cells.size() / n < n)
        throw std::runtime_error("BIONJ needs a square distance matrix");
    if (n > 0xffffffffu / 4)
        throw std::runtime_error("BIONJ cannot handle " + std::to_string(n) + " taxa");
    refuse_oversized_matrix(n, sizeof(double), "taxa");
}

void check_names(const tMatrix<double>& matrix, const std::vector<std::string>& names)
{
    if (names.size() < matrix.rows)
        throw std::runtime_error("BIONJ needs one name per matrix row");
}

void write_tree(bionj_state& s, const std::vector<std::string>& names, std::ostream& out,
                ProgressSink& progress)
{
    const unsigned long n = s.taxa;
    cluster_texts texts(names, n);
    if (!agglomerate(s, texts, progress))
        return;

    const std::array<std::size_t, 3> c = last_three(s);
    out << '(';
    texts.write(out, s.taxon[c[0]]);
    out << ':' << finish_branch_length(s, c[0], c[1], c[2]) << ',';
    progress.update(n - 2, "");
    texts.write(out, s.taxon[c[1]]);
    out << ':' << finish_branch_length(s, c[1], c[0], c[2]) << ',';
    progress.update(n - 1, "");
    texts.write(out, s.taxon[c[2]]);
    out << ':' << finish_branch_length(s, c[2], c[1], c[0]) << ");\n";
    progress.update(n, "");
}

newick_tree build_tree(bionj_state& s, const std::vector<std::string>& names,
                       std::vector<std::uint32_t>& taxa, ProgressSink& progress)
{
    const unsigned long n = s.taxa;
    cluster_nodes nodes(names, n);
    if (!agglomerate(s, nodes, progress))
        return newick_tree();

    const std::array<std::size_t, 3> c = last_three(s);
    const std::array<std::pair<std::size_t, double>, 3> last{{
        {s.taxon[c[0]], finish_branch_length(s, c[0], c[1], c[2])},
        {s.taxon[c[1]], finish_branch_length(s, c[1], c[0], c[2])},
        {s.taxon[c[2]], finish_branch_length(s, c[2], c[1], c[0])},
    }};
    progress.update(n - 2, "");
    progress.update(n - 1, "");
    progress.update(n, "");
    return nodes.finish(last, taxa);
}

void collect_splits(bionj_state& s, CountedSets& counted_sets, ProgressSink& progress)
{
    const unsigned long n = s.taxa;
    cluster_members members(n, counted_sets);
    if (!agglomerate(s, members, progress))
        return;

    // The edges to the last three clusters, each seen from the other two.
    const std::array<std::size_t, 3> c = last_three(s);
    const std::size_t x = s.taxon[c[0]], y = s.taxon[c[1]], z = s.taxon[c[2]];
    const std::pair<std::size_t, std::size_t> pairs[] = {{x, y}, {y, z}, {x, z}};
    for (unsigned long k = 0; k < 3; ++k) {
        counted_sets.add_set(members.both(pairs[k].first, pairs[k].second), 1);
        if (!progress.update(n - 2 + k, ""))
            return;
    }
}

} // namespace

void bionj(const tMatrix<double>& matrix, const std::vector<std::string>& names, std::ostream& out,
           ProgressSink& progress)
{
    check_matrix(matrix);
    check_names(matrix, names);
    bionj_state s(matrix);
    write_tree(s, names, out, progress);
}

void bionj(tMatrix<double>&& matrix, const std::vector<std::string>& names, std::ostream& out,
           ProgressSink& progress)
{
    check_matrix(matrix);
    check_names(matrix, names);
    bionj_state s(std::move(matrix));
    write_tree(s, names, out, progress);
}

newick_tree bionj(const tMatrix<double>& matrix, const std::vector<std::string>& names,
                  std::vector<std::uint32_t>& taxa, ProgressSink& progress)
{
    check_matrix(matrix);
    check_names(matrix, names);
    bionj_state s(matrix);
    return build_tree(s, names, taxa, progress);
}

newick_tree bionj(tMatrix<double>&& matrix, const std::vector<std::string>& names,
                  std::vector<std::uint32_t>& taxa, ProgressSink& progress)
{
    check_matrix(matrix);
    check_names(matrix, names);
    bionj_state s(std::move(matrix));
    return build_tree(s, names, taxa, progress);
}

newick_tree bionj(bionj_tables&& tables, const std::vector<std::string>& names,
                  std::vector<std::uint32_t>& taxa, ProgressSink& progress)
{
    const std::size_t n = tables.taxa();
    if (n < 3)
        throw std::runtime_error("BIONJ needs at least 3 nodes!");
    if (names.size() < n)
        throw std::runtime_error("BIONJ needs one name per matrix row");
    bionj_state s(std::move(tables));
    return build_tree(s, names, taxa, progress);
}

void bionj(const tMatrix<double>& matrix, CountedSets& counted_sets, ProgressSink& progress)
{
    check_matrix(matrix);
    bionj_state s(matrix);
    collect_splits(s, counted_sets, progress);
}

void bionj(tMatrix<double>&& matrix, CountedSets& counted_sets, ProgressSink& progress)
{
    check_matrix(matrix);
    bionj_state s(std::move(matrix));
    collect_splits(s, counted_sets, progress);
}

} // namespace phylokit
