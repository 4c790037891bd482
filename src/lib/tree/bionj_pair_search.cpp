#include "bionj_pair_search.hpp"

#include "bionj_scan.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

// Which pair a join step joins decides the whole tree, so the choice must be exactly that of
// the plain step, ties and rounding included, however it is found. Speed comes from reading
// less, not from changing the arithmetic:
// - A join step does not recount every sum S_i. It keeps an estimate of each, updated from the
//   distances that the join changes, and searches the pair on estimated criteria. The estimates
//   are within a bound that follows from the largest distance (`estimate_slack`), so every
//   pair whose exact criterion could be the smallest is among the few whose estimate lies
//   within twice that bound of the smallest estimate. Their sums are counted exactly, in the
//   specified order, and their exact criteria decide in scan order with a strict comparison:
//   exactly the pair that the plain scan chooses.
// - Nor does a step look at every pair: each row keeps a floor under its estimates that holds
//   over the following steps, and only rows whose floor comes near the smallest estimate are
//   read.
// - When too many pairs lie that close (ties), or a distance is not finite or very large, the
//   step counts every sum exactly and scans the exact criteria, as the plain algorithm does.
//
// Like the joins, this file is compiled with floating-point contraction off: the exact sums
// and criteria must be evaluated as written.

namespace phylokit::detail {

namespace {

// The start of the bound on the criterion: the largest single-precision value.
constexpr double criterion_bound = 3.4028234663852886e38;

// The fewest slots for which a team takes the rows waiting to be scanned in batches, and the
// rows of a batch per thread: enough for the threads to share, few enough that hardly a row is
// scanned that a single row at a time would have left alone.
constexpr std::size_t batched_slots = 1024;
constexpr std::size_t batch_per_thread = 2;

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

// S_i of one active slot, exactly and in the same order. The column part lies one cell to a
// row: the team gathers it into `column`, each thread asking for its cells some rows ahead so
// that their loads overlap, and the sum adds it up in ascending order.
double sum_sx(const bionj_state& s, std::size_t i, step_team& team, std::vector<double>& column)
{
    double t = 0;
    const double* row = s.dist.data() + row_start(i);
    for (std::size_t j = 0; j < i; ++j)
        t += row[j];
    constexpr std::size_t ahead = 16;
    constexpr std::size_t grain = 1024;
    const double* dist = s.dist.data();
    const std::size_t first = i + 1;
    team.for_each_range(s.slots - first, grain, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (k + ahead < to)
                __builtin_prefetch(dist + row_start(first + k + ahead) + i);
            column[k] = dist[row_start(first + k) + i];
        }
    });
    for (std::size_t k = 0; k + first < s.slots; ++k)
        t += column[k];
    return t;
}

// The exact criterion of a pair: Q(i, j) = d(i, j) * (r - 2) - S_i - S_j, in that order.
inline double criterion(const bionj_state& s, std::size_t i, std::size_t j, double r_minus_2)
{
    return s.distance(i, j) * r_minus_2 - s.sum[i] - s.sum[j];
}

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
        const double m = exact_row_minimum(s.dist.data() + row_start(i), s.sum.data(), i, r_minus_2,
                                           s.sum[i], criterion_bound);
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

} // namespace

pair_search::pair_search(std::size_t n)
    : sigma_(n), last_sigma_(n), floor_(n), floor_sigma_(n), floor_rise_(n), row_least_(n),
      lower_(n), column_(n), counted_at_(n, 0)
{
}

pair_choice pair_search::choose(bionj_state& s, double r_minus_2, step_team& team)
{
    ++step_;
    pair_choice choice;
    bool found = false;
    bool decided = false;
    if (estimates_ready_ && estimates_usable(s))
        decided = choose_by_estimates(s, r_minus_2, team, choice, found);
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
    count(s, choice.first, team);
    count(s, choice.second, team);
    return choice;
}

void pair_search::compacted(const std::vector<std::size_t>& kept)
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

// Estimates are only worth their bound while every distance is finite and small enough
// that no sum can overflow.
bool pair_search::estimates_usable(const bionj_state& s)
{
    return s.largest < 0x1p900;
}

// How far the estimated criterion of any pair, divided by r - 2, may lie from its exact
// criterion divided by r - 2, with D the largest distance magnitude so far and u = 2^-53:
// - an exact sum of at most n terms lies within about n^2 u D of the true sum, and an
//   estimate, counted exactly and then updated by three roundings a join over at most n
//   joins, within about 4 n^2 u D of it: an estimate lies within 8 n^2 u D of the exact
//   sum, counting generously, and the two sums of a pair count twice, over r - 2;
// - the roundings of both criteria and of the divisions, within 32 n u D / (r - 2).
// Each term is taken at least twice as large as the analysis needs; 2^-1000 covers the
// roundings of numbers too small to keep all their bits.
double pair_search::estimate_slack(const bionj_state& s, double r_minus_2)
{
    const double n = static_cast<double>(s.taxa);
    return s.largest * (16 * n * n + 64 * n) * 0x1p-53 / r_minus_2 + 0x1p-1000;
}

// The roundings that a floor gathers. A sum estimate over r - 2 stays within 1.5 D (plus
// its tiny error), so an estimate stays within 4 D, and the largest rise of a sigma in a
// step within 5 D / (r - 3), which adds up to less than 120 D over any run; a floor goes
// through at most 5 n roundings of such values: within 600 n u D, taken twice over and
// with the sums' error bound of `estimate_slack` on top.
double pair_search::floor_margin(const bionj_state& s)
{
    const double n = static_cast<double>(s.taxa);
    return s.largest * (8 * n * n + 1280 * n) * 0x1p-53;
}

// The floor of row i now.
double pair_search::floor_now(std::size_t i) const
{
    return floor_[i] - (sigma_[i] - floor_sigma_[i]) - (rise_ - floor_rise_[i]);
}

void pair_search::set_floor(std::size_t i, double value)
{
    floor_[i] = value;
    floor_sigma_[i] = sigma_[i];
    floor_rise_[i] = rise_;
}

// Makes the sum of slot i exact, once per step.
void pair_search::count(bionj_state& s, std::size_t i, step_team& team)
{
    if (counted_all_at_ == step_ || counted_at_[i] == step_)
        return;
    s.sum[i] = sum_sx(s, i, team, column_);
    counted_at_[i] = step_;
}

// Brings every floor to this step's sigma: the rise of the sums since the last step, the
// new cluster's row to be scanned again and its column folded into the floors of the rows
// below it. Without floors to carry on, every row is to be scanned.
void pair_search::update_floors(const bionj_state& s, step_team& team)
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
            // Row by row, each only its own floor: the team shares the rows out.
            const std::size_t a = joined_;
            constexpr std::size_t ahead = 16;
            constexpr std::size_t grain = 1024;
            team.for_each_range(slots - (a + 1), grain, [&](std::size_t from, std::size_t to) {
                const std::size_t end = a + 1 + to;
                for (std::size_t i = a + 1 + from; i < end; ++i) {
                    if (i + ahead < end)
                        __builtin_prefetch(s.dist.data() + row_start(i + ahead) + a);
                    if (!s.active[i])
                        continue;
                    const double e = s.dist[row_start(i) + a] - sigma_[a] - sigma_[i];
                    const double now = floor_now(i);
                    set_floor(i, e < now ? e : now);
                }
            });
            floor_[a] = unknown;
        }
    }
    joined_ = none;
    std::copy(sigma_.begin(), sigma_.begin() + static_cast<std::ptrdiff_t>(slots),
              last_sigma_.begin());
}

// Makes the smallest estimate of row i its floor.
void pair_search::scan_row(const bionj_state& s, std::size_t i)
{
    row_least_[i] =
        estimated_row_minimum(s.dist.data() + row_start(i), sigma_.data(), i) - sigma_[i];
    set_floor(i, row_least_[i]);
}

// Scans the `count` rows listed at `rows`, shared out by the team, one row at a time.
void pair_search::scan_rows(const bionj_state& s, const std::size_t* rows, std::size_t count,
                            step_team& team)
{
    team.for_each_range(count, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            scan_row(s, rows[k]);
    });
}

// Returns false, having chosen nothing, when the estimates leave too many pairs open.
bool pair_search::choose_by_estimates(bionj_state& s, double r_minus_2, step_team& team,
                                      pair_choice& choice, bool& found)
{
    const std::size_t slots = s.slots;
    constexpr std::size_t grain = 4096;
    team.for_each_range(slots, grain, [&](std::size_t from, std::size_t to) {
        for (std::size_t p = from; p < to; ++p)
            sigma_[p] = s.sum[p] / r_minus_2;
    });
    update_floors(s, team);
    team.for_each_range(slots, grain, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (s.active[i])
                lower_[i] = floor_now(i);
        }
    });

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
        if (lower_[i] == unknown)
            scanned_.push_back(i);
        else if (lowest == none || lower_[i] < lower_[lowest])
            lowest = i;
    }
    if (lowest != none)
        scanned_.push_back(lowest);
    scan_rows(s, scanned_.data(), scanned_.size(), team);
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t i : scanned_)
        least = row_least_[i] < least ? row_least_[i] : least;

    waiting_.clear();
    for (std::size_t i = 1; i < slots; ++i) {
        if (s.active[i] && i != lowest && lower_[i] != unknown && lower_[i] <= least + reach)
            waiting_.push_back(i);
    }
    // Lowest floor first, from a heap: once the smallest estimate has fallen, most of the
    // waiting rows lie out of reach, and they are never put in order. With a team on a large
    // matrix the rows are taken a batch at a time, every row of a batch within reach of the
    // smallest estimate before it, so that the threads scan them side by side. A row scanned
    // beyond need only gets a truer floor, which is still a floor: the rows out of reach of the
    // final smallest estimate hold no estimate within the limit below, so the open pairs, and
    // the pair chosen, are those of one row at a time.
    const std::size_t batch =
        slots >= batched_slots && team.size() > 1 ? batch_per_thread * team.size() : 1;
    const auto higher = [this](std::size_t x, std::size_t y) { return lower_[x] > lower_[y]; };
    std::make_heap(waiting_.begin(), waiting_.end(), higher);
    bool beyond_reach = false;
    while (!waiting_.empty() && !beyond_reach) {
        const std::size_t taken = scanned_.size();
        while (!waiting_.empty() && scanned_.size() - taken < batch) {
            std::pop_heap(waiting_.begin(), waiting_.end(), higher);
            const std::size_t i = waiting_.back();
            waiting_.pop_back();
            if (lower_[i] > least + reach) {
                beyond_reach = true;
                break;
            }
            scanned_.push_back(i);
        }
        scan_rows(s, scanned_.data() + taken, scanned_.size() - taken, team);
        for (std::size_t k = taken; k < scanned_.size(); ++k)
            least = row_least_[scanned_[k]] < least ? row_least_[scanned_[k]] : least;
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
                count(s, i, team);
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

} // namespace phylokit::detail
