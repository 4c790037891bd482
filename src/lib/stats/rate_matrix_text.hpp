#pragma once

#include "correction.hpp"
#include "state_rates.hpp"

#include <cstddef>
#include <string>
#include <string_view>

// Rate matrices as users have them: written by hand on this program's scale, or copied from
// another program such as IQ-TREE, which prints Q with a mean rate of 1 as a labelled block:
//
//   Rate matrix Q:
//
//     A        -1    0.1667    0.6667    0.1667
//     C    0.1667        -1    0.1667    0.6667
//     ...
namespace phylokit {

// No rate matrix text is longer: 17 numbers with labels, a title and any amount of blanks
// within reason.
constexpr std::size_t max_rate_matrix_text = 64 * 1024;

// Reads a rate matrix from `text` in any of these layouts: 16 numbers row by row (A, C, G, T),
// with or without the dimension 4 (a whole number) before them, separated by white space; or
// IQ-TREE's block, rows labelled A, C, G, T (or U), under an optional title line ending in ":"
// and an optional heading "A C G T". The matrix is checked (entries off the diagonal not
// negative, not all 0, each row summing to 0 within the rounding of its numbers: each is taken
// as exact to its last written digit, or to 4 significant digits where fewer are written, as
// printers drop trailing zeros), its diagonal set to make the sums exactly 0, and it is scaled to
// the scale of jukes_cantor_rates() (to_distance_scale), so one matrix gives the same distances
// in any scale and layout. Throws std::runtime_error with the reason, worded to follow the name
// of the matrix ("holds 15 numbers; ..."), when the text is not such a matrix.
rate_matrix parse_rate_matrix(std::string_view text);

// Reads the file at `path` (at most max_rate_matrix_text bytes) as parse_rate_matrix does.
// Throws std::runtime_error "The rate matrix file '<path>' <reason>": the reason of
// parse_rate_matrix, or "is a directory", "cannot be opened: <the system's reason>", "is larger
// than a rate matrix can be (more than 65536 bytes)".
rate_matrix read_rate_matrix_file(const std::string& path);

// The same for a matrix of the 12 sequence-structure states (see structure_states.hpp): 144
// numbers row by row in state order, with or without the dimension 12 before them, or rows
// labelled with the states' names ("A(", ..., "U."; T may stand for U, in either case), checked
// and scaled alike.
state_rate_matrix parse_state_rate_matrix(std::string_view text);
state_rate_matrix read_state_rate_matrix_file(const std::string& path);

// `rates` as 4 lines of 4 numbers, row by row, with 10 significant digits: a text that
// parse_rate_matrix reads back to the same distances.
std::string rate_matrix_text(const rate_matrix& rates);

} // namespace phylokit
