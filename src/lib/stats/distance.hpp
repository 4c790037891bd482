#pragma once

#include "aligncode.hpp"
#include "correction.hpp"
#include "profile.hpp"
#include "progress_update.hpp"
#include "tMatrix.hpp"
#include "work_share.hpp"

#include <cstddef>
#include <exception>
#include <istream>
#include <stdexcept>
#include <utility>
#include <vector>

// Matrices of model-corrected distances between the sequences of an alignment, or between
// profiles (see correction.hpp for the models).
namespace phylokit {

// Reads a rate matrix: the dimension 4 as an unsigned integer, then 16 numbers, row by row in
// the order A, C, G, T, all separated by white space. `rates` changes only when all 16 numbers
// were read. A dimension that cannot be read or is not 4 ends the reading at once; a failed read
// stays in the stream's state, which is how a caller tells a short or bad text (the stream
// failed) and a wrong dimension (it did not, but nothing was read) from success.
std::istream& read_rate_matrix(std::istream& in, rate_matrix& rates);

// What becomes of a pair whose sequences differ too much for the model: `fail` ends the
// computation with the model's exception; `cap` sets its distance to the cap and goes on.
enum class saturated_pairs { fail, cap };

// What a distance matrix is computed with.
struct distance_options {
    rate_matrix rates = jukes_cantor_rates();
    CorrectionModel model = CorrectionModel::Jukes;
    ExpMType exp_type = ExpMType::Pade;
    FZero fzero = FZero::Newton;
    saturated_pairs saturated = saturated_pairs::fail;
    // Under `cap`, the distance (substitutions per site) of every pair the model leaves undefined
    // or infinite, and the ceiling of every other.
    double cap = 5.0;
};

// The pairs whose distance was set to the cap: how many, and the first few of them in the
// order of one thread (row by row: (a, 0), then (a, b) for every b above a).
struct capped_pairs {
    static constexpr std::size_t named = 3;
    unsigned long count = 0;
    std::vector<std::pair<unsigned long, unsigned long>> first;
};

// The cause of a pair_distance_error for two sequences without a site where both hold one of
// A, C, G and T: no model can say anything about them, whatever the policy for saturated pairs.
class no_shared_site : public std::runtime_error {
  public:
    no_shared_site() : std::runtime_error("The sequences share no site with a base in both") {}
};

// The distance between sequences (or profiles) `first` and `second` failed; `cause` is what the
// model threw: a std::runtime_error, or a phylokit::error value.
class pair_distance_error : public std::exception {
  public:
    pair_distance_error(unsigned long first, unsigned long second, std::exception_ptr cause)
        : first_(first), second_(second), cause_(std::move(cause))
    {
    }
    unsigned long first() const { return first_; }
    unsigned long second() const { return second_; }
    const std::exception_ptr& cause() const { return cause_; }
    const char* what() const noexcept override
    {
        return "The distance of a pair of sequences could not be computed";
    }

  private:
    unsigned long first_;
    unsigned long second_;
    std::exception_ptr cause_;
};

// Makes `matrix` the n x n matrix of the distances between every two of the n sequences of
// `code` (0.0 on the diagonal, symmetric). Each pair is counted from the two difference lists
// and the count tables of the AlignCode, never by walking the sites. Large alignments are
// computed on all cores, with the same result as on one. The model's exceptions propagate as
// `correction` throws them; the matrix then keeps some of the distances. Throws
// oversized_matrix when the matrix would not fit in half of the machine's memory.
void compute_distance(const AlignCode& code, tMatrix<double>& matrix, const rate_matrix& rates,
                      CorrectionModel model, ExpMType exp_type, FZero fzero);

// The same, reporting to `progress` after every pair of non-reference sequences the number of
// such pairs done, from 1 up to T = (n - 1)(n - 2) / 2, with the message "Distance matrix
// calculated!" at T and "" before. On one thread every count is reported; on several, the
// calling thread reports after each of its own pairs the count of all threads (which the others
// add up every few hundred pairs), and T at the end. When `progress` answers false the computation
// stops at once, and every distance not yet computed stays 0.0.
void compute_distance(const AlignCode& code, tMatrix<double>& matrix, const rate_matrix& rates,
                      CorrectionModel model, ExpMType exp_type, FZero fzero,
                      ProgressSink& progress);

// Makes `matrix` the distances between every two profiles: for profiles i and j, F[x][y] is
// the sum over the sites of i's share of x times j's share of y, for x, y in A, C, G, T. Throws
// as the alignment form does; a profile with fewer than 4 rows throws std::runtime_error.
void compute_distance(const Profile& profiles, tMatrix<double>& matrix, const rate_matrix& rates,
                      CorrectionModel model, ExpMType exp_type, FZero fzero);

// The alignment form on up to `threads` threads (0: as many as the work is worth), telling
// `progress` as above. Throws pair_distance_error for the first pair whose distance failed, in
// the order of one thread (row by row: (a, 0), then (a, b) for every b above a), so the failure
// is the same whatever the number of threads; its cause is no_shared_site for a pair without
// a shared base. Under saturated_pairs::cap, a pair the model finds too divergent (Jukes-Cantor
// or LogDet undefined, Kimura's logarithms undefined, a GTR search that does not converge) or
// whose distance is not finite or above the cap gets the cap, and is counted in `capped` when it
// is given.
void compute_distances(const AlignCode& code, tMatrix<double>& matrix,
                       const distance_options& options, unsigned threads, ProgressSink& progress,
                       capped_pairs* capped = nullptr);

// The same for the rows of one process's share only, the pairs (a, 0) and (a, b) for every b above
// a for the sequences a = r + 1 with r in `rows` (a triangle_share of n records: row r holds
// n - 1 - r pairs), every other cell 0; capped pairs and the failure are those of these rows.
// The shares of all processes together make the matrix of compute_distances.
void compute_distance_rows(const AlignCode& code, tMatrix<double>& matrix,
                           const distance_options& options, unsigned threads,
                           ProgressSink& progress, capped_pairs* capped, index_range rows);

// The profile form on up to `threads` threads, throwing pair_distance_error in the same way.
void compute_distances(const Profile& profiles, tMatrix<double>& matrix,
                       const distance_options& options, unsigned threads);

// The distances of the profile replicate in which site s appears site_counts[s] times (see
// resample), without building it: F[x][y] sums, over the sites, the site's count times i's share
// of x times j's share of y, so a site drawn 0 times costs nothing. The result is that of the
// resampled profiles up to the rounding of the sums, and exactly theirs where every share is 0
// or 1 (profiles of single sequences, whose distances are then those of the sequences). Throws
// as the profile form does, and std::invalid_argument when there is not one count per site;
// pairs capped under saturated_pairs::cap are counted in `capped` as in the alignment form.
void compute_distances(const Profile& profiles, const std::vector<unsigned long>& site_counts,
                       tMatrix<double>& matrix, const distance_options& options,
                       unsigned threads, capped_pairs* capped = nullptr);

} // namespace phylokit
