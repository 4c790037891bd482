/*
 * Builds a BIONJ tree from a distance matrix file and writes it as Newick text. The table reader
 * is tried first if set, and the plain matrix reader takes over when it declines. Both ways end in
 * write_tree, which gets the building step as a callable and so handles progress, cancelling,
 * reshaping and errors in one place.
 */
#include "pairgrove_run.hpp"

#include "bionj_clean.hpp"
#include "matrix_memory.hpp"
#include "newick_writer.hpp"
#include "run_failure.hpp"
#include "run_text.hpp"

#include <ostream>
#include <stdexcept>
#include <utility>

namespace {

// BIONJ's tree of the matrix that `build` hands to BIONJ, reshaped and written to `out`.
template <class Build>
void write_tree(Build build, unsigned long taxa, const pairgrove_options& options,
                std::ostream& out, run_context& context)
{
    context.begin(taxa);
    progress_relay relay(context);
    newick_tree tree;
    std::vector<std::uint32_t> taxon_of_leaf;
    try {
        tree = build(taxon_of_leaf, relay);
    }
    catch (const phylokit::oversized_matrix&) {
        throw;
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Error", full_message(e));
    }
    // Checked before shaping, so that the tree of a cancelled run is neither reshaped nor written.
    if (relay.cancelled())
        throw run_cancelled();
    try {
        phylokit::shape_tree(tree, options.shape);
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Error", e.what());
    }
    // The tree is written whole once it is made, so that no failure follows a part of it.
    out << written_text([&](std::ostream& text) { phylokit::write_newick(text, tree); });
}

} // namespace

void run_pairgrove(const std::string& path, const pairgrove_options& options, std::ostream& out,
                   run_context& context)
{
    std::vector<std::string> names;
    if (options.read_tables) {
        phylokit::bionj_tables tables;
        if (options.read_tables(path, tables, names)) {
            // Taken before the tables are moved into bionj, as the count is still needed for the
            // progress total.
            const unsigned long taxa = tables.taxa();
            context.records_read(taxa);
            write_tree(
                [&](std::vector<std::uint32_t>& taxon_of_leaf, ProgressSink& progress) {
                    return phylokit::bionj(std::move(tables), names, taxon_of_leaf, progress);
                },
                taxa, options, out, context);
            return;
        }
    }

    tMatrix<double> matrix;
    try {
        options.read(path, matrix, names);
    }
    catch (const phylokit::oversized_matrix&) {
        throw;
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Error", "Failure while parsing matrix:\n" + full_message(e));
    }
    context.records_read(matrix.rows);
    // The matrix is already parsed and its records reported here: 2 rows end the run, 3 go on to
    // BIONJ.
    if (matrix.rows < 3)
        throw run_failure("Error", "BIONJ needs at least 3 nodes!");
    const unsigned long taxa = matrix.rows;
    write_tree(
        [&](std::vector<std::uint32_t>& taxon_of_leaf, ProgressSink& progress) {
            return phylokit::bionj(std::move(matrix), names, taxon_of_leaf, progress);
        },
        taxa, options, out, context);
}
