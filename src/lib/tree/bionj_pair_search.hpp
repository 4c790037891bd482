#pragma once

#include "bionj_state.hpp"
#include "bionj_team.hpp"

#include <cstddef>
#include <limits>
#include <vector>

namespace phylokit::detail {

// The pair a join step joins: `first` the larger slot, `second` the smaller.
struct pair_choice {
    std::size_t first = 0;
    std::size_t second = 0;
};

// Chooses the pair of each join step: exactly the pair that the plain step chooses, which counts
// every sum S_i, evaluates the criterion Q(i, j) = d(i, j) * (r - 2) - S_i - S_j of every pair
// and takes the first smallest in row-by-row scan order, with a strict comparison starting from
// the largest single-precision value. It chooses it on estimated sums where they decide and on
// exact ones where they do not; on return the sums of the two chosen slots are exact.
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
//
// The sums in the state between two choices are estimates: the join keeps each up to date with
// the distances it changes, and counts the joined cluster's sum exactly.
//
// The class is private to the library and hidden from its exported symbols: the calls among
// its members then bind inside the library, and the small ones are inlined into the scans.
class __attribute__((visibility("hidden"))) pair_search {
  public:
    explicit pair_search(std::size_t n);

    // The rows are read by `team`, which changes nothing in what is chosen.
    pair_choice choose(bionj_state& s, double r_minus_2, step_team& team);

    // The chosen pair has been joined into slot `kept`, whose distances are all new.
    void joined(std::size_t kept) { joined_ = kept; }

    // The state has squeezed absorbed slots out; new slot k was old slot kept[k].
    void compacted(const std::vector<std::size_t>& kept);

  private:
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

    static bool estimates_usable(const bionj_state& s);
    static double estimate_slack(const bionj_state& s, double r_minus_2);
    static double floor_margin(const bionj_state& s);
    double floor_now(std::size_t i) const;
    void set_floor(std::size_t i, double value);
    void count(bionj_state& s, std::size_t i, step_team& team);
    void update_floors(const bionj_state& s, step_team& team);
    void scan_row(const bionj_state& s, std::size_t i);
    void scan_rows(const bionj_state& s, const std::size_t* rows, std::size_t count,
                   step_team& team);
    bool choose_by_estimates(bionj_state& s, double r_minus_2, step_team& team, pair_choice& choice,
                             bool& found);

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
    std::vector<double> column_; // a column of the distance triangle, read for an exact sum
    std::vector<std::size_t> open_rows_;
    std::vector<pair_choice> open_;         // the pairs that the estimates leave open
    std::vector<unsigned long> counted_at_; // the step at which a slot's sum was made exact
    unsigned long counted_all_at_ = 0;      // the step at which every sum was
    unsigned long step_ = 0;
    bool estimates_ready_ = false;
};

} // namespace phylokit::detail
