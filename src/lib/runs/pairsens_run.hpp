#pragma once

#include "cbc_definition.hpp"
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
};

struct pairsens_options {
    pairsens_output output = pairsens_output::matrix;
    // Which changes count as CBCs; the window counts `directed`.
    cbc_definition definition = cbc_definition::directed;
};

// The pairSens run without its window: reads the structural alignment at `path` (see
// read_structure_alignment), counts what `options` ask for between every two records and writes
// it to `out` as it is made (the matrix of 5,000 records is 75 MB of text); names are written as
// the matrix prints them. The pairs of records counted are reported to `context` (the report
// counts as it writes and reports nothing). Throws the run_failure of read_structure_alignment
// when no reader accepts the file, run_cancelled when `context` cancels the run,
// phylokit::oversized_matrix when the matrix would not fit in memory, and std::bad_alloc when
// memory runs out otherwise.
void run_pairsens(const std::string& path, const pairsens_options& options, std::ostream& out,
                  run_context& context);
