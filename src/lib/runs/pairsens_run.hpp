#pragma once

#include "cbc_definition.hpp"
#include "column_selection.hpp"
#include "count_triangle.hpp"
#include "matrix_formats.hpp"
#include "run_context.hpp"

#include <iosfwd>
#include <string>

// What the pairSens run writes.
enum class pairsens_output {
    // The matrix of CBC counts of every two records, with the record names, aligned and with
    // whole numbers, as the window shows it.
    matrix,
    // The same matrix of hemi-CBC counts (canonical pairs with exactly one base changed), which
    // do not depend on the definition.
    hemi,
    // The records joined by chains of pairs without CBC (see phylokit::zero_cbc_groups): one
    // line per group, largest first, of its records' names separated by one blank.
    groups,
    // The table of where the CBCs and the hemi-CBCs between every two records lie (see
    // phylokit::write_cbc_report).
    report,
    // The matrix of the base pairs that every two records share and where both hold a canonical
    // pair: those on which a CBC could be seen (see compared_pair_sensor).
    compared,
    // The table of pairs of the same and of different species with and without CBC, over the
    // records of `species_map` (see phylokit::species_table).
    species,
    // The pairs of records with fewer than `pairs_below` CBCs, one line each in the order of
    // their records: "name<TAB>name<TAB>CBCs<TAB>compared base pairs" (see compared_pair_sensor),
    // like the sparse output of SNP-distance tools.
    pairs_below,
};

struct pairsens_options {
    pairsens_output output = pairsens_output::matrix;
    // Which changes count as CBCs; the window counts `directed`.
    cbc_definition definition = cbc_definition::directed;
    // The alignment columns whose base pairs count, for every output.
    phylokit::column_selection columns;
    // For the groups: pairs of records compared on fewer base pairs than this do not join.
    phylokit::count_triangle::count min_compared = 0;
    // For the list of close pairs: pairs with fewer CBCs than this are listed.
    phylokit::count_triangle::count pairs_below = 0;
    // For the species table: the path of the file that maps record names to species.
    std::string species_map;
    // The layout of the matrices (CBC, hemi-CBC and compared counts): the window's, or PHYLIP's or
    // CSV for other programs (see matrix_formats.hpp), with the record names as they stand.
    phylokit::matrix_format format = phylokit::matrix_format::own;
};

// The pairSens run without its window: reads the structural alignment at `path` (see
// read_structure_alignment), counts what `options` ask for between every two records and writes
// it to `out` as it is made (the matrix of 5,000 records is 75 MB of text); names are written as
// the matrix prints them. The pairs of records counted are reported to `context` (the report
// counts as it writes and reports nothing); what a species map and the alignment do not share
// is told to it (see run_context::tell). Throws the run_failure of read_structure_alignment
// when no reader accepts the file, text_error when its records cannot be counted (see
// phylokit::check_alignment), when `options.columns` reach beyond the alignment or when the
// species map cannot be read or is malformed, std::runtime_error before counting when a name
// does not fit PHYLIP's layout (check_phylip_names), run_cancelled when `context` cancels the run,
// phylokit::oversized_matrix when a matrix would not fit in memory (the groups, the list of close
// pairs, the report and the species table hold no matrix: their memory grows with the records), and
// std::bad_alloc when memory runs out otherwise. Everything is refused before the first byte is
// written.
void run_pairsens(const std::string& path, const pairsens_options& options, std::ostream& out,
                  run_context& context);
