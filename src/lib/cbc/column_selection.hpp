#pragma once

#include <string>
#include <utility>
#include <vector>

namespace phylokit {

// The alignment columns that CBCs are counted on: every column, or those of a list such as
// "1-120,260-400" (columns counted from 1, as alignment viewers count them), which selects the
// helices a user chooses. A base pair counts only when both of its columns are selected.
class column_selection {
  public:
    // Every column.
    column_selection() = default;

    // The columns of `list`: comma-separated items, each a column "N" or a range "FIRST-LAST"
    // with FIRST <= LAST, counted from 1; items may overlap and come in any order. Throws
    // text_error when the list is malformed:
    // "The column list 'LIST' is not of the form 1-120,260-400 (columns counted from 1)." or
    // "The column list 'LIST' holds the range 9-5, which ends before it begins."
    explicit column_selection(const std::string& list);

    bool selects_all() const { return all_; }

    // Whether the column counted from 0 is selected.
    bool contains(unsigned long long column) const;

    // Throws text_error when the list names a column beyond an alignment of `columns` columns:
    // "The column list 'LIST' reaches column 500, but the alignment has 400 columns."
    void check_within(unsigned long long columns) const;

  private:
    bool all_ = true;
    std::string list_;
    // Selected columns counted from 0, as disjoint ranges with the last column included, in
    // increasing order and with no two adjacent.
    std::vector<std::pair<unsigned long long, unsigned long long>> ranges_;
};

} // namespace phylokit
