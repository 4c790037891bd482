#include "pairsens_run.hpp"

#include "alignment_check.hpp"
#include "cbc_groups.hpp"
#include "cbc_report.hpp"
#include "cbcs.hpp"
#include "compared_pair_sensor.hpp"
#include "count_cell.hpp"
#include "count_matrix_text.hpp"
#include "counted_groups.hpp"
#include "counted_rows.hpp"
#include "hemi_pair_sensor.hpp"
#include "packed_part.hpp"
#include "pair_iterator.hpp"
#include "range_text.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "shared_work.hpp"
#include "species_table.hpp"
#include "work_share.hpp"

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <tuple>
#include <variant>
#include <vector>

namespace {

using record_names = name_data<base_adaptor<sequence_list>>;
using records_view = pairwise_view<sequence_list>;

// Throws run_cancelled when `relay` saw the run cancelled.
void stop_if_cancelled(const progress_relay& relay)
{
    if (relay.cancelled())
        throw run_cancelled();
}

void begin_counting(const sequence_list& sequences, run_context& context)
{
    const unsigned long n = sequences.size();
    context.begin(n < 2 ? 0 : n * (n - 1) / 2);
}

// The counts of every two records by `classifier` on the chosen columns, in the narrowest cells
// that hold them, reported to `context`; throws run_cancelled when it cancels the run.
template <class Classifier>
phylokit::any_count_triangle counted(const sequence_list& sequences, const Classifier& classifier,
                                     const phylokit::column_selection& columns,
                                     run_context& context)
{
    begin_counting(sequences, context);
    progress_relay relay(context);
    phylokit::any_count_triangle counts =
        phylokit::narrowest_pairwise_counts(records_view(sequences), classifier, columns, relay);
    stop_if_cancelled(relay);
    return counts;
}

// This process's rows of the triangle of the records: all of them alone.
phylokit::index_range own_rows(const sequence_list& sequences, const run_context& context)
{
    return phylokit::triangle_share(sequences.size(), context.split().rank(),
                                    context.split().ranks());
}

// The counts of `counted` shared among processes: each counts its rows, and rank 0 gathers
// them in row order into the whole triangle, which the other ranks do not get (an empty one).
// The rows travel in their cells of `Cell`.
template <class Cell, class Classifier>
phylokit::basic_count_triangle<Cell>
counted_shared_in(const sequence_list& sequences, const Classifier& classifier,
                  const phylokit::column_selection& columns, run_context& context)
{
    const unsigned long n = sequences.size();
    // Rank 0 holds the whole triangle, as one process does, and the rows of the others as they
    // arrive: twice the triangle.
    phylokit::refuse_oversized_matrix(n, sizeof(Cell), "records");
    const phylokit::index_range rows = own_rows(sequences, context);
    const unsigned long long before = phylokit::pairs_before_row(n, rows.first);
    const auto count_own_rows = [&]() -> std::string {
        begin_counting(sequences, context);
        progress_relay relay(context);
        std::vector<Cell> cells(
            static_cast<std::size_t>(phylokit::pairs_before_row(n, rows.last) - before));
        phylokit::for_each_counted_row<Cell>(
            records_view(sequences), classifier, columns, phylokit::one_block, relay,
            [](unsigned) {}, [&rows](unsigned long i) { return i >= rows.first && i < rows.last; },
            [&](unsigned long i, unsigned, const Cell* row) {
                std::copy(row, row + (n - 1 - i),
                          cells.data() + (phylokit::pairs_before_row(n, i) - before));
            },
            [](unsigned long, unsigned long) { return true; });
        stop_if_cancelled(relay);
        phylokit::part_writer part;
        part.values(cells.data(), cells.size());
        return std::move(part.written());
    };
    std::vector<std::string> parts = gathered_parts(context.split(), count_own_rows);
    if (!context.split().is_first())
        return phylokit::basic_count_triangle<Cell>();
    phylokit::basic_count_triangle<Cell> counts(n);
    Cell* cells = counts.row(0);
    for (std::string& text : parts) {
        phylokit::part_reader part(text);
        cells += part.values_into(cells);
        std::string().swap(text);
    }
    return counts;
}

// counted_shared_in the narrowest cells that hold the counts, which every process finds alike
// before counting.
template <class Classifier>
phylokit::any_count_triangle
counted_shared(const sequence_list& sequences, const Classifier& classifier,
               const phylokit::column_selection& columns, run_context& context)
{
    return phylokit::with_count_cell(phylokit::most_counted_pairs(records_view(sequences), columns),
                                     [&](auto cell) -> phylokit::any_count_triangle {
                                         return counted_shared_in<decltype(cell)>(
                                             sequences, classifier, columns, context);
                                     });
}

// The counts of every two records that `options` ask for, as the matrix prints them.
phylokit::any_count_triangle counted(const sequence_list& sequences,
                                     const pairsens_options& options, run_context& context)
{
    const bool shared = context.split().ranks() > 1;
    const auto count_by = [&](const auto& classifier) {
        if (shared)
            return counted_shared(sequences, classifier, options.columns, context);
        return counted(sequences, classifier, options.columns, context);
    };
    if (options.output == pairsens_output::hemi)
        return count_by(hemi_pair_sensor());
    if (options.output == pairsens_output::compared)
        return count_by(compared_pair_sensor());
    return with_cbc_classifier(options.definition, count_by);
}

// The counts of a matrix output, refused with a pointer to the outputs that need no matrix
// when it would not fit in memory.
phylokit::any_count_triangle counted_matrix(const sequence_list& sequences,
                                            const pairsens_options& options, run_context& context)
{
    try {
        return counted(sequences, options, context);
    }
    catch (const phylokit::oversized_matrix& refused) {
        throw phylokit::oversized_matrix(std::string(refused.what()) +
                                         " The groups (--groups) and the pairs with few CBCs "
                                         "(--pairs-below K) need no matrix.");
    }
}

// The names as every output but the matrix writes them: as the matrix prints them, with tabs as
// underscores too, so that a name is one column of a table and one word of a map.
std::vector<std::string> written_names(const sequence_list& sequences)
{
    std::vector<std::string> names;
    for (const parsed_sequence& record : sequences)
        names.push_back(phylokit::detail::report_name(record.name));
    return names;
}

// The record names as they stand, for the layouts of other programs.
std::vector<std::string> names_of(const sequence_list& sequences)
{
    std::vector<std::string> names;
    for (const parsed_sequence& record : sequences)
        names.push_back(range_text(record.name));
    return names;
}

template <class Cell>
void write_matrix(std::ostream& out, const sequence_list& sequences,
                  const phylokit::basic_count_triangle<Cell>& counts,
                  phylokit::matrix_format format)
{
    const auto cell = [&counts](std::size_t i, std::size_t j) { return counts(i, j); };
    if (format == phylokit::matrix_format::phylip)
        phylokit::write_phylip_matrix(out, names_of(sequences), cell);
    else if (format == phylokit::matrix_format::csv)
        phylokit::write_csv_matrix(out, names_of(sequences), cell);
    else {
        const record_names names(sequences);
        phylokit::write_count_matrix(out, counts, names.name_begin(), names.name_end());
    }
}

void write_groups(std::ostream& out, const sequence_list& sequences,
                  const pairsens_options& options, run_context& context)
{
    begin_counting(sequences, context);
    progress_relay relay(context);
    phylokit::counted_groups groups;
    with_cbc_classifier(options.definition, [&](const auto& classifier) {
        phylokit::count_zero_cbc_groups(records_view(sequences), classifier, options.columns,
                                        options.min_compared, relay, groups, context.split());
    });
    stop_if_cancelled(relay);
    if (!context.split().is_first())
        return;
    std::vector<std::string> names;
    const record_names records(sequences);
    for (auto name = records.name_begin(); name != records.name_end(); ++name)
        names.push_back(phylokit::printed_name(*name));
    out << phylokit::cbc_groups_text(groups.groups, groups.differences, names);
}

// About this many pairs of records are counted before their lines are written, in order.
constexpr unsigned long pairs_per_block = 1ul << 21;

void write_pairs_below(std::ostream& out, const sequence_list& sequences,
                       const pairsens_options& options, run_context& context)
{
    using count = phylokit::count_triangle::count;
    const std::vector<std::string> names = written_names(sequences);
    const unsigned long n = static_cast<unsigned long>(names.size());
    const count below = options.pairs_below;
    // Shared among processes, each writes the lines of its rows for rank 0, which writes them
    // in rank order.
    const phylokit::index_range rows = own_rows(sequences, context);
    const bool shared = context.split().ranks() > 1;
    std::ostringstream own_lines;
    std::ostream& to = shared ? own_lines : out;
    begin_counting(sequences, context);
    progress_relay relay(context);
    // The lines of each row, made while its block is counted and dropped once written.
    std::vector<std::string> lines(n);
    const auto list_own_rows = [&]() -> std::string {
        with_cbc_classifier(options.definition, [&](const auto& classifier) {
            phylokit::for_each_counted_row_of_both(
                records_view(sequences), classifier, compared_pair_sensor(), options.columns,
                pairs_per_block, relay, [](unsigned) {},
                [&rows](unsigned long i) { return i >= rows.first && i < rows.last; },
                [&](unsigned long i, unsigned, const count* cbcs, const count* compared) {
                    std::string& text = lines[i];
                    for (unsigned long j = i + 1; j < n; ++j) {
                        if (cbcs[j - i - 1] >= below)
                            continue;
                        text += names[i];
                        text += '\t';
                        text += names[j];
                        text += '\t';
                        phylokit::detail::append_number(text, cbcs[j - i - 1]);
                        text += '\t';
                        phylokit::detail::append_number(text, compared[j - i - 1]);
                        text += '\n';
                    }
                },
                [&](unsigned long first, unsigned long last) {
                    for (unsigned long i = first; i < last; ++i) {
                        to.write(lines[i].data(), static_cast<std::streamsize>(lines[i].size()));
                        std::string().swap(lines[i]);
                    }
                    return static_cast<bool>(to);
                });
        });
        stop_if_cancelled(relay);
        return shared ? own_lines.str() : std::string();
    };
    const std::vector<std::string> parts = gathered_parts(context.split(), list_own_rows);
    if (shared)
        for (const std::string& part : parts)
            out.write(part.data(), static_cast<std::streamsize>(part.size()));
}

void write_report(std::ostream& out, const sequence_list& sequences,
                  const pairsens_options& options, run_context& context)
{
    const record_names names(sequences);
    if (context.split().ranks() == 1) {
        with_cbc_classifier(options.definition, [&](const auto& classifier) {
            phylokit::write_cbc_report(out, records_view(sequences), names.name_begin(),
                                       names.name_end(), classifier, options.columns);
        });
        return;
    }
    // Each rank writes the rows of its records for rank 0, which writes them in rank order.
    const auto report_own_rows = [&]() -> std::string {
        std::ostringstream own;
        with_cbc_classifier(options.definition, [&](const auto& classifier) {
            phylokit::write_cbc_report(own, records_view(sequences), names.name_begin(),
                                       names.name_end(), classifier, options.columns,
                                       own_rows(sequences, context), context.split().is_first());
        });
        return own.str();
    };
    for (const std::string& part : gathered_parts(context.split(), report_own_rows))
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
}

phylokit::species_map read_species_map(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw run_failure("Failure", "The species map '" + path + "' cannot be opened");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (file.bad())
        throw run_failure("Failure", "The species map '" + path + "' cannot be read");
    return phylokit::parse_species_map(text);
}

void write_species(std::ostream& out, const sequence_list& sequences,
                   const pairsens_options& options, run_context& context)
{
    const phylokit::species_map map = read_species_map(options.species_map);
    const phylokit::species_tally tally(written_names(sequences), map);
    phylokit::species_table table = tally.table();
    // The pairs each thread tallied, added up at the end.
    std::vector<phylokit::species_table> tallied;
    const phylokit::index_range rows = own_rows(sequences, context);
    const auto tally_own_rows = [&]() -> std::string {
        begin_counting(sequences, context);
        progress_relay relay(context);
        with_cbc_classifier(options.definition, [&](const auto& classifier) {
            phylokit::for_each_counted_row(
                records_view(sequences), classifier, options.columns, phylokit::one_block, relay,
                [&](unsigned threads) { tallied.resize(threads); },
                [&rows](unsigned long i) { return i >= rows.first && i < rows.last; },
                [&](unsigned long i, unsigned worker, const phylokit::count_triangle::count* row) {
                    tally.add_row(i, row, tallied[worker]);
                },
                [](unsigned long, unsigned long) { return true; });
        });
        stop_if_cancelled(relay);
        phylokit::species_table own;
        for (const phylokit::species_table& pairs : tallied)
            phylokit::add_pairs(own, pairs);
        phylokit::part_writer part;
        for (const unsigned long long pairs : {own.same_with_cbc, own.same_without_cbc,
                                               own.different_with_cbc, own.different_without_cbc})
            part.number(pairs);
        return std::move(part.written());
    };
    const std::vector<std::string> parts = gathered_parts(context.split(), tally_own_rows);
    if (!context.split().is_first())
        return;
    for (const std::string& text : parts) {
        phylokit::part_reader part(text);
        phylokit::species_table pairs;
        for (unsigned long long* count : {&pairs.same_with_cbc, &pairs.same_without_cbc,
                                          &pairs.different_with_cbc, &pairs.different_without_cbc})
            *count = part.number();
        phylokit::add_pairs(table, pairs);
    }
    std::string left_out = phylokit::species_left_out_text(table);
    if (!left_out.empty()) {
        left_out.pop_back();
        context.tell(left_out);
    }
    out << phylokit::species_table_text(table);
}

} // namespace

void run_pairsens(const std::string& path, const pairsens_options& options, std::ostream& out,
                  run_context& context)
{
    const sequence_list sequences = read_structure_alignment(path);
    context.records_read(sequences.size());
    options.columns.check_within(phylokit::check_alignment(records_view(sequences)));
    switch (options.output) {
    case pairsens_output::matrix:
    case pairsens_output::hemi:
    case pairsens_output::compared:
        // Names that PHYLIP's layout cannot hold are refused before the counting.
        if (options.format == phylokit::matrix_format::phylip)
            phylokit::check_phylip_names(names_of(sequences));
        {
            // In whichever cells hold the counts: most often one byte a pair of records.
            const phylokit::any_count_triangle counts = counted_matrix(sequences, options, context);
            if (context.split().is_first())
                std::visit(
                    [&](const auto& triangle) {
                        write_matrix(out, sequences, triangle, options.format);
                    },
                    counts);
            return;
        }
    case pairsens_output::groups:
        write_groups(out, sequences, options, context);
        return;
    case pairsens_output::report:
        write_report(out, sequences, options, context);
        return;
    case pairsens_output::species:
        write_species(out, sequences, options, context);
        return;
    case pairsens_output::pairs_below:
        write_pairs_below(out, sequences, options, context);
        return;
    }
}
