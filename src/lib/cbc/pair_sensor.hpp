#pragma once

#include <set>
#include <utility>

// Decides whether the change of one aligned base pair from a first sequence to a second one is
// a compensatory base change: both bases differ and both versions are canonical pairs. Case is
// ignored (ASCII letters only, whatever the locale) and T counts as U. The combinations are
// deliberately not symmetric: a Watson-Crick pair in the first sequence counts only against the
// other Watson-Crick pairs, a G-U or U-G wobble also against Watson-Crick pairs, so U-G to A-U is
// a CBC while A-U to U-G is not. Immutable after construction; one instance may be called from
// several threads at once.
class PairSensor {
  public:
    PairSensor();

    // x1, x2: the first sequence's bases at the opening and the closing column; y1, y2: the
    // second sequence's bases at the same columns. Returns 1 for a CBC, 0 otherwise.
    int operator()(char x1, char x2, char y1, char y2) const;

  private:
    using base_pair = std::pair<char, char>;
    std::set<std::pair<base_pair, base_pair>> combinations_;
};
