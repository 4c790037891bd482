#pragma once

#include "cbc_definition.hpp"
#include "parsed_sequence.hpp"
#include "run_progress.hpp"

#include <iosfwd>
#include <string>
#include <vector>

// One reader that the pairSens run may try, with the label its rejection is reported under.
struct alignment_reader {
    const char* label;
    void (*read)(const std::string& file_name, sequence_list& sequences);
};

// The readers the pairSens run tries, in this order: RNAforester ("Forester parser: "), MARNA
// ("Marna parser: "), bracket-dot-bracket ("BDB parser: ").
const std::vector<alignment_reader>& pairsens_readers();

// Tries `readers` in order on `file_name` and returns the records of the first one that accepts
// the file. The list is emptied after each rejection, so a reader that failed part-way leaves no
// records behind. When every reader rejects the file, throws run_failure ("Failure") with
// "Error while parsing!\n" followed, per reader, by its label, its message and "\n". Only the
// readers' std::runtime_error is caught; anything else (std::bad_alloc) passes through.
sequence_list read_alignment(const std::string& file_name,
                             const std::vector<alignment_reader>& readers);

// The pairSens run without its window: reads `file_name` with pairsens_readers(), counts the
// CBCs of every pair of records with PairSensor and returns the matrix text with the record
// names, aligned and with whole numbers. Throws the run_failure above when no reader accepts the
// file, phylokit::oversized_matrix when the matrix would not fit in memory, and std::bad_alloc
// when memory runs out otherwise.
std::string run_pairsens(const std::string& file_name);

// The same, reporting the pairs of records counted to `progress`; throws run_cancelled when
// `progress` cancels the run.
std::string run_pairsens(const std::string& file_name, run_progress& progress);

// The variants of the run below read the file as run_pairsens does and throw as it does; names
// are written as the matrix prints them. Those given a `progress` report the pairs of records
// counted to it, as run_pairsens does, and throw run_cancelled when it cancels the run.

// The matrix of CBC counts by `definition`, in run_pairsens's layout; run_pairsens is
// run_pairsens_matrix(file_name, cbc_definition::directed).
std::string run_pairsens_matrix(const std::string& file_name, cbc_definition definition);
std::string run_pairsens_matrix(const std::string& file_name, cbc_definition definition,
                                run_progress& progress);

// The same text written to `out` as it is made, for matrices too large to be held as text
// (5,000 records make 75 MB). Every failure of reading and counting comes before the first
// byte is written; a stream error stops the writing and stays in the stream's state.
void run_pairsens_matrix(const std::string& file_name, cbc_definition definition,
                         std::ostream& out);

// The matrix of hemi-CBC counts (canonical pairs with exactly one base changed), in
// run_pairsens's layout, as a string or written to `out` as the matrix above.
std::string run_pairsens_hemi(const std::string& file_name);
std::string run_pairsens_hemi(const std::string& file_name, run_progress& progress);
void run_pairsens_hemi(const std::string& file_name, std::ostream& out);

// The records joined by chains of pairs without CBC (see phylokit::zero_cbc_groups): one line
// per group, largest first, of its records' names separated by one blank.
std::string run_pairsens_groups(const std::string& file_name, cbc_definition definition);
std::string run_pairsens_groups(const std::string& file_name, cbc_definition definition,
                                run_progress& progress);

// Writes to `out` the table of where the CBCs by `definition` and the hemi-CBCs between every
// two records lie (see phylokit::write_cbc_report), as it is made. Every failure of reading
// comes before the first byte is written; a stream error stops the writing and stays in the
// stream's state.
void run_pairsens_report(const std::string& file_name, cbc_definition definition,
                         std::ostream& out);
