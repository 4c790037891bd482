#pragma once

#include "bionj_tables.hpp"
#include "run_context.hpp"
#include "tMatrix.hpp"
#include "tree_shape.hpp"

#include <iosfwd>
#include <string>
#include <vector>

// Reads a distance matrix file into `matrix` and one name per row into `names`; throws
// std::runtime_error with the message to show when the text is rejected.
using distance_matrix_reader = void (*)(const std::string& path, tMatrix<double>& matrix,
                                        std::vector<std::string>& names);

// Reads a distance matrix file straight into BIONJ's tables and one name per row into `names`,
// when the text is of a form it takes; returns false, having filled nothing, when not, and the
// text then goes to the distance_matrix_reader. Of a text it takes it makes exactly what that
// reader makes.
using bionj_table_reader = bool (*)(const std::string& path, phylokit::bionj_tables& tables,
                                    std::vector<std::string>& names);

// The window owns the reader of its matrix format, so the run is told which reader to use.
struct pairgrove_options {
    explicit pairgrove_options(distance_matrix_reader reader) : read(reader) {}
    distance_matrix_reader read;
    // Tried first when set: a large matrix is then never held whole beside BIONJ's tables.
    bionj_table_reader read_tables = nullptr;
    // How BIONJ's tree is reshaped before it is written; as built by default.
    phylokit::tree_shape shape;
};

// The pairGrove tool without its window: reads the distance matrix at `path` with
// `options.read_tables` or, when that does not take it, `options.read`, refuses fewer than three taxa, and writes BIONJ's Newick line (ending in
// ");\n"), reshaped by `options.shape`, to `out`, reporting BIONJ's steps (one per taxon) to
// `context`. Names are quoted where they need it (newickize). Throws run_failure titled "Error"
// with "Failure while parsing matrix:\n" and the reader's message, "BIONJ needs at least 3
// nodes!", or why the tree cannot be shaped so (no leaf of the name to root on, or more than
// one), and run_cancelled when `context` cancels the run. A matrix too large for
// the machine's memory is no rejection of the text: its phylokit::oversized_matrix goes to the
// caller as it is, like an allocation failure.
void run_pairgrove(const std::string& path, const pairgrove_options& options, std::ostream& out,
                   run_context& context);
