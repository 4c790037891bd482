#include "distance.hpp"

#include "matrix_memory.hpp"
#include "pair_counts.hpp"
#include "parallel_for.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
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

const char* const too_divergent_text =
    "Alignment data too divergent. Use a different correction model";

// Whether a model's failure says that the two sequences differ too much for it, rather than
// that the model or its numerics failed. A GTR search that does not converge counts too: on
// real data that is a likelihood still rising at any time the search reaches, a distance
// beyond any cap.
bool too_divergent(const std::exception_ptr& cause)
{
    try {
        std::rethrow_exception(cause);
    }
    catch (const std::runtime_error& e) {
        return std::strcmp(e.what(), too_divergent_text) == 0 ||
               std::strstr(e.what(), "did not converge") != nullptr;
    }
    catch (error e) {
        return e == error::kimura_transitions || e == error::kimura_transversions;
    }
    catch (...) {
        return false;
    }
}

// The capped pairs of one row of the matrix: rows are filled by one thread each, and joined in
// row order at the end, so the pairs named are the same whatever the number of threads.
struct row_caps {
    unsigned long count = 0;
    std::size_t named = 0;
    std::pair<unsigned long, unsigned long> first[capped_pairs::named];

    void add(unsigned long a, unsigned long b)
    {
        if (named < capped_pairs::named)
            first[named++] = {a, b};
        ++count;
    }
};

void join_caps(const std::vector<row_caps>& rows, capped_pairs* capped)
{
    if (capped == nullptr)
        return;
    *capped = capped_pairs();
    for (const row_caps& row : rows) {
        capped->count += row.count;
        for (std::size_t i = 0; i < row.named && capped->first.size() < capped_pairs::named; ++i)
            capped->first.push_back(row.first[i]);
    }
}

// The distance of one pair; what the model throws becomes a pair_distance_error naming it, unless
// the pair is too divergent and the options cap such pairs.
double pair_distance(const divergence_matrix& f, const distance_options& options,
                     unsigned long first, unsigned long second, row_caps& caps)
{
    double sites = 0.0;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            sites += f(x, y);
    if (sites == 0)
        throw pair_distance_error(first, second, std::make_exception_ptr(no_shared_site()));
    const bool capping = options.saturated == saturated_pairs::cap;
    double distance = 0.0;
    try {
        distance = correction(f, options.rates, options.model, options.exp_type, options.fzero);
    }
    catch (...) {
        std::exception_ptr cause = std::current_exception();
        if (!capping || !too_divergent(cause))
            throw pair_distance_error(first, second, std::move(cause));
        distance = std::numeric_limits<double>::infinity();
    }
    // NaN fails the comparison too.
    if (capping && !(distance <= options.cap)) {
        caps.add(first, second);
        return options.cap;
    }
    return distance;
}

void start_matrix(tMatrix<double>& matrix, unsigned long n)
{
    refuse_oversized_matrix(n, sizeof(double), "sequences");
    matrix = tMatrix<double>();
    matrix = tMatrix<double>(n, n);
}

void set_pair(tMatrix<double>& matrix, unsigned long a, unsigned long b, double distance)
{
    matrix(a, b) = distance;
    matrix(b, a) = distance;
}

// Row a of the alignment's matrix holds (a, 0) and (a, b) for every b above a; rows are the
// jobs of parallel_for, sequence a = job + 1.
template <class Site>
void fill_alignment_rows(const AlignCode& code, tMatrix<double>& matrix,
                         const distance_options& options, unsigned threads, ProgressSink& progress,
                         capped_pairs* capped, const index_range& jobs)
{
    const unsigned long n = code.get_num_sequences();
    const detail::packed_differences<Site> packed(code);
    const unsigned long total = (n - 1) * (n - 2) / 2;
    std::atomic<unsigned long> done{0};
    std::vector<row_caps> caps(n - 1);
    unsigned long reported = 0;
    const auto report = [&](unsigned long count) {
        reported = count;
        return progress.update(count, count == total ? "Distance matrix calculated!" : "");
    };

    const auto make_worker = [&] {
        return [&, counter = detail::pair_counter<Site>(code, packed)](unsigned long k,
                                                                       loop_state& state) mutable {
            const unsigned long job = jobs.first + k;
            const unsigned long a = job + 1;
            row_caps& row = caps[job];
            set_pair(matrix, a, 0,
                     pair_distance(to_divergence(counts_against_reference(code, a - 1)), options, 0,
                                   a, row));
            counter.start(a);
            for (unsigned long b = a + 1; b < n; ++b) {
                if (state.should_stop(job))
                    return;
                set_pair(matrix, a, b,
                         pair_distance(to_divergence(counter.against(b)), options, a, b, row));
                const unsigned long count = done.fetch_add(1) + 1;
                if (state.on_calling_thread() && !report(count))
                    state.cancel();
            }
        };
    };
    if (parallel_for(jobs.size(), threads, make_worker) && reported != total)
        report(total);
    join_caps(caps, capped);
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
    start_matrix(matrix, n);
    if (capped != nullptr)
        *capped = capped_pairs();
    if (n <= 1)
        return;
    if (threads == 0) {
        const double differences =
            static_cast<double>(code.end_difference(0) - code.begin_difference(0));
        const double pairs = static_cast<double>(n) * static_cast<double>(n - 1) / 2;
        threads =
            threads_for(pairs * (differences + correction_cost(options.model)), work_per_thread);
    }
    if (code.get_num_sites() <= std::numeric_limits<std::uint32_t>::max())
        fill_alignment_rows<std::uint32_t>(code, matrix, options, threads, progress, capped, rows);
    else
        fill_alignment_rows<unsigned long>(code, matrix, options, threads, progress, capped, rows);
}

void compute_distances(const Profile& profiles, tMatrix<double>& matrix,
                       const distance_options& options, unsigned threads)
{
    const unsigned long n = profiles.get_num_profiles();
    if (profiles.get_num_rows() < 4 && n > 1)
        throw std::runtime_error("Distances between profiles need the rows of A, C, G and T; "
                                 "these profiles have " +
                                 std::to_string(profiles.get_num_rows()) + " rows");
    start_matrix(matrix, n);
    if (n <= 1)
        return;
    const unsigned long sites = profiles.get_num_sites();
    if (threads == 0) {
        const double pairs = static_cast<double>(n) * static_cast<double>(n - 1) / 2;
        threads = threads_for(
            pairs * (16.0 * static_cast<double>(sites) + correction_cost(options.model)),
            work_per_thread);
    }
    std::vector<row_caps> caps(n - 1);
    parallel_for(n - 1, threads, [&] {
        return [&](unsigned long i, loop_state& state) {
            const Profile::ConstSingleProfile first = profiles[i];
            for (unsigned long j = i + 1; j < n; ++j) {
                if (state.should_stop(i))
                    return;
                const Profile::ConstSingleProfile second = profiles[j];
                divergence_matrix f;
                for (unsigned long s = 0; s < sites; ++s) {
                    const double* x = first.site(s);
                    const double* y = second.site(s);
                    for (std::size_t a = 0; a < 4; ++a)
                        for (std::size_t b = 0; b < 4; ++b)
                            f(a, b) += x[a] * y[b];
                }
                set_pair(matrix, i, j, pair_distance(f, options, i, j, caps[i]));
            }
        };
    });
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
