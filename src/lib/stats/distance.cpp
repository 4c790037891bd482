#include "distance.hpp"

#include "fresh_memory.hpp"
#include "matrix_memory.hpp"
#include "pair_counts.hpp"
#include "parallel_for.hpp"
#include "saturation_policy.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace phylokit {

namespace {

// A thread is worth starting for about a millisecond of work, counted in nanoseconds: a
// count costs about one per difference entry, a Jukes-Cantor or Kimura correction some tens,
// a GTR search some thousands.
constexpr double work_per_thread = 1e6;

double correction_cost(CorrectionModel model)
{
    return model == CorrectionModel::GTR || model == CorrectionModel::LogDet ? 5000.0 : 50.0;
}

divergence_matrix to_divergence(const nucleotide_pair_counts& counts)
{
    divergence_matrix f;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            f(x, y) = static_cast<double>(counts(x, y));
    return f;
}

using detail::row_caps;

// The distance of one pair, as saturation_policy.hpp rules.
double pair_distance(const divergence_matrix& f, const distance_options& options,
                     unsigned long first, unsigned long second, row_caps& caps)
{
    double sites = 0.0;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            sites += f(x, y);
    return detail::policed_distance(
        sites,
        [&] {
            return correction(f, options.rates, options.model, options.exp_type, options.fzero);
        },
        options.saturated, options.cap, first, second, caps);
}

// An n x n matrix of zeros, its memory made ready on up to `threads` threads.
void start_matrix(tMatrix<double>& matrix, unsigned long n, unsigned threads)
{
    refuse_oversized_matrix(n, sizeof(double), "sequences");
    matrix = tMatrix<double>();
    matrix.cells = zeroed_vector<double>(n * n, threads);
    matrix.rows = matrix.columns = n;
}

void set_pair(tMatrix<double>& matrix, unsigned long a, unsigned long b, double distance)
{
    matrix(a, b) = distance;
    matrix(b, a) = distance;
}

// Copies every cell right of the diagonal of a square matrix to its mirror image left of it, a
// tile at a time on up to `threads` threads, so that no thread walks down a column of the whole
// matrix.
void mirror_upper_triangle(tMatrix<double>& matrix, unsigned threads)
{
    const unsigned long n = matrix.rows;
    constexpr unsigned long tile = 64;
    const unsigned long tiles = (n + tile - 1) / tile;
    threads =
        std::min(threads, threads_for(static_cast<double>(n) * static_cast<double>(n) / 2, 1e6));
    parallel_for(tiles, threads, [&] {
        // Tile row t fills tile column t left of the diagonal.
        return [&](unsigned long t, loop_state&) {
            const unsigned long first = t * tile, end = std::min(n, first + tile);
            double* cells = matrix.cells.data();
            for (unsigned long c = first; c < n; ++c)
                for (unsigned long r = first; r < std::min(end, c); ++r)
                    cells[c * n + r] = cells[r * n + c];
        };
    });
}

// Row a of the alignment's matrix holds (a, 0) and (a, b) for every b above a; rows are the
// jobs of parallel_for, sequence a = job + 1.
template <class Site>
void fill_alignment_rows(const AlignCode& code, tMatrix<double>& matrix,
                         const distance_options& options, unsigned threads, ProgressSink& progress,
                         capped_pairs* capped, const index_range& jobs)
{
    const unsigned long n = code.get_num_sequences();
    const detail::packed_differences<Site> packed(code, threads);
    const detail::far_sequence_planes<Site> planes(packed, n, detail::best_plane_unit(), threads);
    const unsigned long total = (n - 1) * (n - 2) / 2;
    std::atomic<unsigned long> done{0};
    std::vector<row_caps> caps(n - 1);
    unsigned long reported = 0;
    const auto report = [&](unsigned long count) {
        reported = count;
        return progress.update(count, count == total ? "Distance matrix calculated!" : "");
    };

    // Pairs done are published in batches: one shared counter raised by every thread after every
    // pair would cost more than most pairs.
    constexpr unsigned long batch = 256;
    const auto make_worker = [&] {
        return [&, counter = detail::pair_counter<Site>(code, packed, planes)](
                   unsigned long k, loop_state& state) mutable {
            const unsigned long job = jobs.first + k;
            const unsigned long a = job + 1;
            row_caps& row = caps[job];
            set_pair(matrix, a, 0,
                     pair_distance(to_divergence(counts_against_reference(code, a - 1)), options, 0,
                                   a, row));
            counter.start(a);
            const bool reporting = state.on_calling_thread();
            unsigned long pending = 0;
            double* cells = matrix.cells.data() + a * matrix.columns;
            for (unsigned long b = a + 1; b < n; ++b) {
                if (state.should_stop(k))
                    break;
                cells[b] = pair_distance(to_divergence(counter.against(b)), options, a, b, row);
                if (++pending == batch) {
                    done.fetch_add(pending);
                    pending = 0;
                }
                if (reporting && !report(done.load(std::memory_order_relaxed) + pending)) {
                    state.cancel();
                    break;
                }
            }
            done.fetch_add(pending);
        };
    };
    // Only the cells right of the diagonal are filled by the rows, each row's in order; their
    // mirror images are copied at the end, also when a pair failed.
    bool finished = false;
    try {
        finished = parallel_for(jobs.size(), threads, make_worker);
    }
    catch (...) {
        mirror_upper_triangle(matrix, threads);
        throw;
    }
    mirror_upper_triangle(matrix, threads);
    if (finished && reported != total)
        report(total);
    detail::join_caps(caps, capped);
}

} // namespace

std::istream& read_rate_matrix(std::istream& in, rate_matrix& rates)
{
    unsigned long dimension = 0;
    if (!(in >> dimension) || dimension != 4)
        return in;
    rate_matrix read;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            if (!(in >> read(r, c)))
                return in;
    rates = read;
    return in;
}

void compute_distances(const AlignCode& code, tMatrix<double>& matrix,
                       const distance_options& options, unsigned threads, ProgressSink& progress,
                       capped_pairs* capped)
{
    const unsigned long n = code.get_num_sequences();
    compute_distance_rows(code, matrix, options, threads, progress, capped,
                          index_range{0, n < 2 ? 0 : n - 1});
}

void compute_distance_rows(const AlignCode& code, tMatrix<double>& matrix,
                           const distance_options& options, unsigned threads,
                           ProgressSink& progress, capped_pairs* capped, index_range rows)
{
    const unsigned long n = code.get_num_sequences();
    rows.last = std::min(rows.last, n < 2 ? 0 : n - 1);
    rows.first = std::min(rows.first, rows.last);
    if (threads == 0 && n > 1) {
        const double differences =
            static_cast<double>(code.end_difference(0) - code.begin_difference(0));
        const double pairs = static_cast<double>(n) * static_cast<double>(n - 1) / 2;
        threads =
            threads_for(pairs * (differences + correction_cost(options.model)), work_per_thread);
    }
    start_matrix(matrix, n, std::max(threads, 1u));
    if (capped != nullptr)
        *capped = capped_pairs();
    if (n <= 1)
        return;
    if (code.get_num_sites() <= std::numeric_limits<std::uint32_t>::max())
        fill_alignment_rows<std::uint32_t>(code, matrix, options, threads, progress, capped, rows);
    else
        fill_alignment_rows<unsigned long>(code, matrix, options, threads, progress, capped, rows);
}

void compute_distances(const Profile& profiles, tMatrix<double>& matrix,
                       const distance_options& options, unsigned threads)
{
    compute_distances(profiles, std::vector<unsigned long>(profiles.get_num_sites(), 1), matrix,
                      options, threads);
}

void compute_distances(const Profile& profiles, const std::vector<unsigned long>& site_counts,
                       tMatrix<double>& matrix, const distance_options& options, unsigned threads,
                       capped_pairs* capped)
{
    const unsigned long n = profiles.get_num_profiles();
    if (profiles.get_num_rows() < 4 && n > 1)
        throw std::runtime_error("Distances between profiles need the rows of A, C, G and T; "
                                 "these profiles have " +
                                 std::to_string(profiles.get_num_rows()) + " rows");
    if (site_counts.size() != profiles.get_num_sites())
        throw std::invalid_argument("compute_distances: " + std::to_string(site_counts.size()) +
                                    " site counts for " + std::to_string(profiles.get_num_sites()) +
                                    " sites");
    start_matrix(matrix, n, 1);
    if (capped != nullptr)
        *capped = capped_pairs();
    if (n <= 1)
        return;
    // Every profile is, at every drawn site, the site's most shared base r (one of A, C, G, T,
    // or none where no profile has any) plus a difference d_k, which is 0 wherever profile k
    // is that base alone. With R = sum of w r r^T and A_k = sum of w d_k r^T over the sites
    // (w a site's count), a pair's table is
    //   F = sum of w (r + d_i)(r + d_j)^T = R + A_i + A_j^T + sum of w d_i d_j^T,
    // whose last sum runs over the sites where both differ: a pair costs its differences, not
    // the sites. Shares of 0 and 1 (single sequences) make every term a whole number, so that
    // F is then exactly the count of the sequences' pairs of bases.
    struct difference {
        std::uint32_t site; // among the drawn sites
        double d[4];
    };
    std::vector<unsigned long> drawn;
    for (unsigned long s = 0; s < site_counts.size(); ++s)
        if (site_counts[s] != 0)
            drawn.push_back(s);
    std::vector<unsigned char> base(drawn.size(), 4);
    for (std::size_t m = 0; m < drawn.size(); ++m) {
        double total[4] = {};
        for (unsigned long k = 0; k < n; ++k)
            for (std::size_t x = 0; x < 4; ++x)
                total[x] += profiles[k](drawn[m], x);
        for (unsigned char x = 0; x < 4; ++x)
            if (total[x] > 0 && (base[m] == 4 || total[x] > total[base[m]]))
                base[m] = x;
    }
    divergence_matrix common;
    for (std::size_t m = 0; m < drawn.size(); ++m)
        if (base[m] < 4)
            common(base[m], base[m]) += static_cast<double>(site_counts[drawn[m]]);
    std::vector<difference> differences;
    std::vector<std::size_t> first_difference{0};
    std::vector<divergence_matrix> against_common(n);
    for (unsigned long k = 0; k < n; ++k) {
        const Profile::ConstSingleProfile profile = profiles[k];
        for (std::size_t m = 0; m < drawn.size(); ++m) {
            difference e{static_cast<std::uint32_t>(m), {}};
            bool differs = false;
            for (std::size_t x = 0; x < 4; ++x) {
                e.d[x] = profile(drawn[m], x) - (x == base[m] ? 1.0 : 0.0);
                differs = differs || e.d[x] != 0;
            }
            if (!differs)
                continue;
            if (base[m] < 4) {
                const double w = static_cast<double>(site_counts[drawn[m]]);
                for (std::size_t x = 0; x < 4; ++x)
                    against_common[k](x, base[m]) += w * e.d[x];
            }
            differences.push_back(e);
        }
        first_difference.push_back(differences.size());
    }
    double drawn_weight = 0;
    for (unsigned long count : site_counts)
        drawn_weight += static_cast<double>(count);
    const double negligible = 1e-12 * drawn_weight;
    if (threads == 0) {
        const double pairs = static_cast<double>(n) * static_cast<double>(n - 1) / 2;
        const double per_pair = 32.0 * static_cast<double>(differences.size()) / n;
        threads = threads_for(pairs * (per_pair + correction_cost(options.model)), work_per_thread);
    }
    std::vector<row_caps> caps(n - 1);
    parallel_for(n - 1, threads, [&] {
        return [&](unsigned long i, loop_state& state) {
            const difference* first_begin = differences.data() + first_difference[i];
            const difference* first_end = differences.data() + first_difference[i + 1];
            for (unsigned long j = i + 1; j < n; ++j) {
                if (state.should_stop(i))
                    return;
                double sum[16];
                for (std::size_t a = 0; a < 4; ++a)
                    for (std::size_t b = 0; b < 4; ++b)
                        sum[4 * a + b] =
                            common(a, b) + against_common[i](a, b) + against_common[j](b, a);
                const difference* x = first_begin;
                const difference* y = differences.data() + first_difference[j];
                const difference* y_end = differences.data() + first_difference[j + 1];
                while (x != first_end && y != y_end) {
                    if (x->site < y->site) {
                        ++x;
                        continue;
                    }
                    if (y->site < x->site) {
                        ++y;
                        continue;
                    }
                    const double w = static_cast<double>(site_counts[drawn[x->site]]);
                    for (std::size_t a = 0; a < 4; ++a) {
                        const double wx = w * x->d[a];
                        for (std::size_t b = 0; b < 4; ++b)
                            sum[4 * a + b] += wx * y->d[b];
                    }
                    ++x;
                    ++y;
                }
                // What the sums leave of a pair count of 0 is rounding, not a shared site.
                divergence_matrix f;
                for (std::size_t a = 0; a < 4; ++a)
                    for (std::size_t b = 0; b < 4; ++b)
                        f(a, b) = std::abs(sum[4 * a + b]) > negligible ? sum[4 * a + b] : 0.0;
                set_pair(matrix, i, j, pair_distance(f, options, i, j, caps[i]));
            }
        };
    });
    join_caps(caps, capped);
}

namespace {

distance_options options_of(const rate_matrix& rates, CorrectionModel model, ExpMType exp_type,
                            FZero fzero)
{
    distance_options options;
    options.rates = rates;
    options.model = model;
    options.exp_type = exp_type;
    options.fzero = fzero;
    return options;
}

// The forms without a thread count throw what the model threw, not the pair_distance_error.
template <class Compute> void with_model_exceptions(const Compute& compute)
{
    try {
        compute();
    }
    catch (const pair_distance_error& e) {
        std::rethrow_exception(e.cause());
    }
}

} // namespace

void compute_distance(const AlignCode& code, tMatrix<double>& matrix, const rate_matrix& rates,
                      CorrectionModel model, ExpMType exp_type, FZero fzero)
{
    ProgressSink ignored;
    compute_distance(code, matrix, rates, model, exp_type, fzero, ignored);
}

void compute_distance(const AlignCode& code, tMatrix<double>& matrix, const rate_matrix& rates,
                      CorrectionModel model, ExpMType exp_type, FZero fzero, ProgressSink& progress)
{
    with_model_exceptions([&] {
        compute_distances(code, matrix, options_of(rates, model, exp_type, fzero), 0, progress);
    });
}

void compute_distance(const Profile& profiles, tMatrix<double>& matrix, const rate_matrix& rates,
                      CorrectionModel model, ExpMType exp_type, FZero fzero)
{
    with_model_exceptions(
        [&] { compute_distances(profiles, matrix, options_of(rates, model, exp_type, fzero), 0); });
}

} // namespace phylokit
