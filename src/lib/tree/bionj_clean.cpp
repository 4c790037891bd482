#include "bionj_clean.hpp"

#include "bionj_scan.hpp"
#include "bionj_state.hpp"
#include "matrix_memory.hpp"
#include "newickize.hpp"
#include "tree_shape.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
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
// Speed comes from reading less, not from changing the arithmetic:
// - The working tables (bionj_state.hpp) are packed triangles that squeeze absorbed clusters
//   out every so often.
// - A join step does not recount every sum S_i. It keeps an estimate of each, updated from the
//   distances that the join changes, and searches the pair on estimated criteria. The estimates
//   are within a bound that follows from the largest distance (`estimate_slack`), so every
//   pair whose exact criterion could be the smallest is among the few whose estimate lies
//   within twice that bound of the smallest estimate. Their sums are counted exactly, in the
//   specified order, and their exact criteria decide in scan order with a strict comparison:
//   exactly the pair that the plain scan chooses.
// - Nor does a step look at every pair: each row keeps a floor under its estimates that holds
//   over the following steps (`pair_search`), and only rows whose floor comes near the
//   smallest estimate are read.
// - When too many pairs lie that close (ties), or a distance is not finite or very large, the
//   step counts every sum exactly and scans the exact criteria, as the plain algorithm does.
//
// The joins themselves are one loop, `agglomerate`, which hands each join to a recorder: the
// recorder decides what the run keeps of it: the Newick text of every cluster for the names
// variant, the taxa of every cluster and the splits they reveal for the split variant. The
// storage and the scans know nothing of what is recorded, and what is recorded cannot change
// which pairs are joined.

namespace phylokit {

namespace {

using detail::bionj_state;
using detail::row_start;

// The start of the bound on the criterion: the largest single-precision value.
constexpr double criterion_bound = 3.4028234663852886e38;

// S_i of every slot, exactly: the distances to every other active slot in ascending order,
// that is first row i (the slots below), then column i (the slots above). The triangle is read
// once, row after row: each row finishes its own row part, and adds itself to the running sums
// of the columns it crosses, which come in ascending row order. Eight rows at a time, so that
// their independent additions overlap. Absorbed slots get -infinity.
void compute_sum_sx(bionj_state& s)
{
    constexpr std::size_t rows = 8;
    const double* dist = s.dist.data();
    double* acc = s.sum.data();
    for (std::size_t p0 = 0; p0 < s.slots; p0 += rows) {
        const std::size_t p1 = std::min(p0 + rows, s.slots);
        double t[rows] = {};
        if (p1 - p0 == rows) {
            const double* row[rows];
            for (std::size_t k = 0; k < rows; ++k)
                row[k] = dist + row_start(p0 + k);
            for (std::size_t j = 0; j < p0; ++j) {
                double a = acc[j];
                for (std::size_t k = 0; k < rows; ++k) {
                    t[k] += row[k][j];
                    a += row[k][j];
                }
                acc[j] = a;
            }
        }
        else {
            for (std::size_t p = p0; p < p1; ++p) {
                const double* row = dist + row_start(p);
                for (std::size_t j = 0; j < p0; ++j) {
                    t[p - p0] += row[j];
                    acc[j] += row[j];
                }
            }
        }
        for (std::size_t p = p0; p < p1; ++p) {
            const double* row = dist + row_start(p);
            for (std::size_t j = p0; j < p; ++j) {
                t[p - p0] += row[j];
                acc[j] += row[j];
            }
            acc[p] = t[p - p0];
        }
    }
    for (std::size_t p = 0; p < s.slots; ++p) {
        if (!s.active[p])
            acc[p] = -std::numeric_limits<double>::infinity();
    }
}

// S_i of one active slot, exactly and in the same order.
double sum_sx(const bionj_state& s, std::size_t i)
{
    double t = 0;
    const double* row = s.dist.data() + row_start(i);
    for (std::size_t j = 0; j < i; ++j)
        t += row[j];
    for (std::size_t j = i + 1; j < s.slots; ++j)
        t += s.dist[row_start(j) + i];
    return t;
}

// The exact criterion of a pair: Q(i, j) = d(i, j) * (r - 2) - S_i - S_j, in that order.
inline double criterion(const bionj_state& s, std::size_t i, std::size_t j, double r_minus_2)
{
    return s.distance(i, j) * r_minus_2 - s.sum[i] - s.sum[j];
}

// The pair a join step joins: `first` the larger slot, `second` the smaller.
struct pair_choice {
    std::size_t first = 0;
    std::size_t second = 0;
};

// The pair to join on exact sums: every row against the slots below it, with a strict
// comparison, starting from the bound. Only a row whose minimum beats the best so far is walked
// again to find the first column holding that minimum: exactly the pair that a plain
// row-by-row scan with a strict "less than" chooses. False when no criterion is below the
// bound.
bool get_pair(const bionj_state& s, double r_minus_2, pair_choice& choice)
{
    double best = criterion_bound;
    bool found = false;
    for (std::size_t i = 0; i < s.slots; ++i) {
        if (!s.active[i])
            continue;
        const double m = detail::exact_row_minimum(s.dist.data() + row_start(i), s.sum.data(), i,
                                                   r_minus_2, s.sum[i], criterion_bound);
        if (!(m < best))
            continue;
        for (std::size_t j = 0; j < i; ++j) {
            if (criterion(s, i, j, r_minus_2) == m) {
                best = m;
                choice = {i, j};
                found = true;
                break;
            }
        }
    }
    return found;
}

// The edge from cluster a to the node that joins a and b: the neighbour-joining edge length of
// Saitou and Nei (1987), step 2 of the BIONJ algorithm in Gascuel (1997).
inline double branch_length(const bionj_state& s, std::size_t a, std::size_t b, double r_minus_2)
{
    return (s.distance(a, b) + (s.sum[a] - s.sum[b]) / r_minus_2) * 0.5;
}

// The weight of a in the reduction: Gascuel (1997), equation (9), the λ that minimises the
// variance of the new distances, kept within [0, 1]. A zero variance between a and b gives 1/2,
// plain neighbour joining.
double lambda(const bionj_state& s, std::size_t a, std::size_t b, double vab, double r_minus_2)
{
    if (vab == 0)
        return 0.5;
    double total = 0;
    for (std::size_t i = 0; i < s.slots; ++i) {
        if (s.active[i] && i != a && i != b)
            total += s.variance(b, i) - s.variance(a, i);
    }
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
// the distances from a and b, each less its new edge.
inline double reduction4(const bionj_state& s, std::size_t a, double la, std::size_t b, double lb,
                         std::size_t i, double lambda_ab)
{
    return (s.distance(a, i) - la) * lambda_ab + (1 - lambda_ab) * (s.distance(b, i) - lb);
}

// The variance of that distance: Gascuel (1997), equation (10).
inline double reduction10(const bionj_state& s, std::size_t a, std::size_t b, std::size_t i,
                          double lambda_ab, double vab)
{
    return s.variance(a, i) * lambda_ab + s.variance(b, i) * (1 - lambda_ab) -
           lambda_ab * (1 - lambda_ab) * vab;
}

inline double to_single(double x)
{
    return static_cast<double>(static_cast<float>(x));
}

// Chooses the pair of each join step, on estimated sums where they decide and on exact ones
// where they do not. On return the sums of the two chosen slots are exact.
//
// The estimated criteria, divided by r - 2, are e(i, j) = d(i, j) - sigma_j - sigma_i, with
// sigma the sum estimate over r - 2. Between two steps a distance that is not new stays as it
// is, so e(i, j) moves by exactly the change of sigma_i plus that of sigma_j. Each row
// therefore keeps a floor: its smallest estimate when it was last scanned, less the rise of
// its own sigma since, less the sum over the steps since of the largest rise of any sigma.
// A join adds the new cluster's distances: its row is scanned again, and each distance in its
// column lowers the floor of the row that holds it. A step scans only the rows whose floor
// lies within reach of the smallest estimate; in a tree-like matrix most rows lie far above
// it for many steps.
class pair_search {
  public:
    explicit pair_search(std::size_t n)
        : sigma_(n), last_sigma_(n), floor_(n), floor_sigma_(n), floor_rise_(n), row_least_(n),
          lower_(n), counted_at_(n, 0)
    {
    }

    pair_choice choose(bionj_state& s, double r_minus_2)
    {
        ++step_;
        pair_choice choice;
        bool found = false;
        bool decided = false;
        if (estimates_ready_ && estimates_usable(s))
            decided = choose_by_estimates(s, r_minus_2, choice, found);
        else
            floors_ready_ = false;
        if (!decided) {
            compute_sum_sx(s);
            counted_all_at_ = step_;
            estimates_ready_ = true;
            found = get_pair(s, r_minus_2, choice);
        }
        if (!found) {
            // No criterion below the bound (distances that are not numbers, or huge): join the
            // two lowest clusters so that the run still ends.
            std::size_t p = 0;
            while (!s.active[p])
                ++p;
            choice.second = p++;
            while (!s.active[p])
                ++p;
            choice.first = p;
        }
        count(s, choice.first);
        count(s, choice.second);
        return choice;
    }

    // The chosen pair has been joined into slot `kept`, whose distances are all new.
    void joined(std::size_t kept) { joined_ = kept; }

    // The state has squeezed absorbed slots out; new slot k was old slot kept[k].
    void compacted(const std::vector<std::size_t>& kept)
    {
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::size_t p = kept[k];
            last_sigma_[k] = last_sigma_[p];
            floor_[k] = floor_[p];
            floor_sigma_[k] = floor_sigma_[p];
            floor_rise_[k] = floor_rise_[p];
            counted_at_[k] = counted_at_[p];
            if (joined_ == p)
                joined_ = k;
        }
    }

  private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    // Estimates are only worth their bound while every distance is finite and small enough
    // that no sum can overflow.
    static bool estimates_usable(const bionj_state& s) { return s.largest < 0x1p900; }

    // How far the estimated criterion of any pair, divided by r - 2, may lie from its exact
    // criterion divided by r - 2, with D the largest distance magnitude so far and u = 2^-53:
    // - an exact sum of at most n terms lies within about n^2 u D of the true sum, and an
    //   estimate, counted exactly and then updated by three roundings a join over at most n
    //   joins, within about 4 n^2 u D of it: an estimate lies within 8 n^2 u D of the exact
    //   sum, counting generously, and the two sums of a pair count twice, over r - 2;
    // - the roundings of both criteria and of the divisions, within 32 n u D / (r - 2).
    // Each term is taken at least twice as large as the analysis needs; 2^-1000 covers the
    // roundings of numbers too small to keep all their bits.
    static double estimate_slack(const bionj_state& s, double r_minus_2)
    {
        const double n = static_cast<double>(s.taxa);
        return s.largest * (16 * n * n + 64 * n) * 0x1p-53 / r_minus_2 + 0x1p-1000;
    }

    // The roundings that a floor gathers. A sum estimate over r - 2 stays within 1.5 D (plus
    // its tiny error), so an estimate stays within 4 D, and the largest rise of a sigma in a
    // step within 5 D / (r - 3), which adds up to less than 120 D over any run; a floor goes
    // through at most 5 n roundings of such values: within 600 n u D, taken twice over and
    // with the sums' error bound of `estimate_slack` on top.
    static double floor_margin(const bionj_state& s)
    {
        const double n = static_cast<double>(s.taxa);
        return s.largest * (8 * n * n + 1280 * n) * 0x1p-53;
    }

    // The floor of row i now.
    double floor_now(std::size_t i) const
    {
        return floor_[i] - (sigma_[i] - floor_sigma_[i]) - (rise_ - floor_rise_[i]);
    }

    void set_floor(std::size_t i, double value)
    {
        floor_[i] = value;
        floor_sigma_[i] = sigma_[i];
        floor_rise_[i] = rise_;
    }

    // Makes the sum of slot i exact, once per step.
    void count(bionj_state& s, std::size_t i)
    {
        if (counted_all_at_ == step_ || counted_at_[i] == step_)
            return;
        s.sum[i] = sum_sx(s, i);
        counted_at_[i] = step_;
    }

    // Brings every floor to this step's sigma: the rise of the sums since the last step, the
    // new cluster's row to be scanned again and its column folded into the floors of the rows
    // below it. Without floors to carry on, every row is to be scanned.
    void update_floors(const bionj_state& s)
    {
        const std::size_t slots = s.slots;
        const double unknown = -std::numeric_limits<double>::infinity();
        if (!floors_ready_) {
            for (std::size_t i = 0; i < slots; ++i)
                floor_[i] = unknown;
            rise_ = 0;
            floors_ready_ = true;
        }
        else {
            double most = unknown;
            for (std::size_t p = 0; p < slots; ++p) {
                if (s.active[p] && p != joined_ && sigma_[p] - last_sigma_[p] > most)
                    most = sigma_[p] - last_sigma_[p];
            }
            rise_ += most;
            if (joined_ != none) {
                const std::size_t a = joined_;
                for (std::size_t i = a + 1; i < slots; ++i) {
                    if (!s.active[i])
                        continue;
                    const double e = s.dist[row_start(i) + a] - sigma_[a] - sigma_[i];
                    const double now = floor_now(i);
                    set_floor(i, e < now ? e : now);
                }
                floor_[a] = unknown;
            }
        }
        joined_ = none;
        std::copy(sigma_.begin(), sigma_.begin() + static_cast<std::ptrdiff_t>(slots),
                  last_sigma_.begin());
    }

    // Makes the smallest estimate of row i its floor.
    void scan_row(const bionj_state& s, std::size_t i)
    {
        row_least_[i] =
            detail::estimated_row_minimum(s.dist.data() + row_start(i), sigma_.data(), i) -
            sigma_[i];
        set_floor(i, row_least_[i]);
    }

    // Returns false, having chosen nothing, when the estimates leave too many pairs open.
    bool choose_by_estimates(bionj_state& s, double r_minus_2, pair_choice& choice, bool& found)
    {
        const std::size_t slots = s.slots;
        for (std::size_t p = 0; p < slots; ++p)
            sigma_[p] = s.sum[p] / r_minus_2;
        update_floors(s);

        // First the rows whose floor is unknown, with the known row of the lowest floor, for a
        // first smallest estimate; then, lowest floor first, every row whose floor lies within
        // reach of the smallest estimate so far, a reach that shrinks as the estimate falls.
        const double reach = 2 * estimate_slack(s, r_minus_2) + floor_margin(s);
        const double unknown = -std::numeric_limits<double>::infinity();
        scanned_.clear();
        std::size_t lowest = none;
        for (std::size_t i = 1; i < slots; ++i) {
            if (!s.active[i])
                continue;
            lower_[i] = floor_now(i);
            if (lower_[i] == unknown)
                scanned_.push_back(i);
            else if (lowest == none || lower_[i] < lower_[lowest])
                lowest = i;
        }
        if (lowest != none)
            scanned_.push_back(lowest);
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i : scanned_) {
            scan_row(s, i);
            least = row_least_[i] < least ? row_least_[i] : least;
        }

        waiting_.clear();
        for (std::size_t i = 1; i < slots; ++i) {
            if (s.active[i] && i != lowest && lower_[i] != unknown && lower_[i] <= least + reach)
                waiting_.push_back(i);
        }
        std::sort(waiting_.begin(), waiting_.end(),
                  [this](std::size_t x, std::size_t y) { return lower_[x] < lower_[y]; });
        for (std::size_t i : waiting_) {
            if (lower_[i] > least + reach)
                break;
            scan_row(s, i);
            scanned_.push_back(i);
            least = row_least_[i] < least ? row_least_[i] : least;
        }
        const double limit = least + 2 * estimate_slack(s, r_minus_2);
        if (!std::isfinite(limit))
            return false;

        // The pairs whose estimate lies within the limit, in scan order.
        const std::size_t most = 16 + slots / 32;
        open_rows_.clear();
        for (std::size_t i : scanned_) {
            if (row_least_[i] <= limit)
                open_rows_.push_back(i);
        }
        if (open_rows_.size() > most)
            return false;
        std::sort(open_rows_.begin(), open_rows_.end());
        open_.clear();
        for (std::size_t i : open_rows_) {
            const double* row = s.dist.data() + row_start(i);
            for (std::size_t j = 0; j < i; ++j) {
                if (row[j] - sigma_[j] - sigma_[i] <= limit) {
                    if (open_.size() == 4 * most)
                        return false;
                    open_.push_back({i, j});
                }
            }
        }

        std::size_t counted = 0;
        for (const pair_choice& p : open_) {
            for (std::size_t i : {p.first, p.second}) {
                if (counted_at_[i] != step_) {
                    if (++counted > most)
                        return false;
                    count(s, i);
                }
            }
        }
        double best = criterion_bound;
        for (const pair_choice& p : open_) {
            const double q = criterion(s, p.first, p.second, r_minus_2);
            if (q < best) {
                best = q;
                choice = p;
                found = true;
            }
        }
        return true;
    }

    std::vector<double> sigma_;       // each slot's sum over r - 2, this step
    std::vector<double> last_sigma_;  // the same, the step before
    std::vector<double> floor_;       // each row's floor when last set
    std::vector<double> floor_sigma_; // the row's sigma then
    std::vector<double> floor_rise_;  // `rise_` then
    double rise_ = 0;                 // the sum over the steps of the largest rise of any sigma
    std::size_t joined_ = none;       // the slot joined last, whose column is not yet folded
    bool floors_ready_ = false;
    std::vector<double> row_least_; // the smallest estimate of each row scanned this step
    std::vector<double> lower_;     // each row's floor at the start of this step
    std::vector<std::size_t> scanned_;
    std::vector<std::size_t> waiting_;
    std::vector<std::size_t> open_rows_;
    std::vector<pair_choice> open_;         // the pairs that the estimates leave open
    std::vector<unsigned long> counted_at_; // the step at which a slot's sum was made exact
    unsigned long counted_all_at_ = 0;      // the step at which every sum was
    unsigned long step_ = 0;
    bool estimates_ready_ = false;
};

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
// distances become +0.0. Every other sum estimate follows the changed distances; the joined
// cluster's sum is counted exactly, since its new distances come in ascending order.
void join(bionj_state& s, std::size_t a, std::size_t b, double la, double lb, double lambda_ab,
          double vab)
{
    double joined_sum = 0;
    for (std::size_t i = 0; i < s.slots; ++i) {
        if (!s.active[i] || i == a || i == b)
            continue;
        const double d_a = s.distance(a, i);
        const double d_b = s.distance(b, i);
        const double d_new = reduction4(s, a, la, b, lb, i, lambda_ab);
        const double v_new = reduction10(s, a, b, i, lambda_ab, vab);
        s.distance(a, i) = d_new;
        s.variance(a, i) = v_new;
        s.distance(b, i) = 0.0;
        s.sum[i] = s.sum[i] - d_a - d_b + d_new;
        joined_sum += d_new;
        s.note_distance(d_new);
    }
    s.distance(a, b) = 0.0;
    s.sum[a] = joined_sum;
    s.sum[b] = -std::numeric_limits<double>::infinity();
    s.active[b] = 0;
    --s.remaining;
}

// Joins clusters until three are left: each step chooses the pair, reduces the distances and
// variances, tells `recorder`, and reports the finished steps to `progress`. Returns false as
// soon as `progress` asks to stop.
bool agglomerate(bionj_state& s, join_recorder& recorder, ProgressSink& progress)
{
    const unsigned long n = s.remaining;
    pair_search search(n);
    std::vector<std::size_t> kept;

    while (s.remaining > 3) {
        const double r_minus_2 = static_cast<double>(s.remaining - 2);
        const pair_choice pair = search.choose(s, r_minus_2);
        const std::size_t a = pair.first, b = pair.second;

        const double vab = to_single(s.variance(a, b));
        const double la = to_single(branch_length(s, a, b, r_minus_2));
        const double lb = to_single(branch_length(s, b, a, r_minus_2));
        const double lambda_ab = to_single(lambda(s, a, b, vab, r_minus_2));
        join(s, a, b, la, lb, lambda_ab, vab);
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
    cluster_members(std::size_t n, CountedSets& sets) : members_(n), sets_(sets) {}

    void joined(std::size_t a, double, std::size_t b, double) override
    {
        taxon_set cluster = std::move(members_[a]);
        if (!cluster.empty())
            sets_.add_set(all_but(cluster, a), 1);
        cluster.insert(boost::container::ordered_unique_range, members_[b].begin(),
                       members_[b].end());
        members_[b] = taxon_set();
        cluster.insert(static_cast<std::uint32_t>(b));
        taxon_set whole = cluster;
        whole.insert(static_cast<std::uint32_t>(a));
        sets_.add_set(std::move(whole), 1);
        members_[a] = std::move(cluster);
    }

    // Cluster x and cluster y together, which is the complement of the third cluster left.
    taxon_set both(std::size_t x, std::size_t y) const
    {
        taxon_set s = members_[x];
        s.insert(members_[y].begin(), members_[y].end());
        s.insert(static_cast<std::uint32_t>(x));
        s.insert(static_cast<std::uint32_t>(y));
        return s;
    }

  private:
    // Every taxon except those of `s` and `x`.
    taxon_set all_but(const taxon_set& s, std::size_t x) const
    {
        taxon_set rest;
        rest.reserve(members_.size() - s.size());
        auto next = s.begin();
        for (std::size_t t = 0; t < members_.size(); ++t) {
            if (next != s.end() && *next == t) {
                ++next;
                continue;
            }
            if (t != x)
                rest.emplace_hint(rest.end(), static_cast<std::uint32_t>(t));
        }
        return rest;
    }

    std::vector<taxon_set> members_; // the taxa of cluster x other than x itself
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
