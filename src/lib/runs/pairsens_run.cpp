#include "pairsens_run.hpp"

#include "alignment_check.hpp"
#include "cbc_groups.hpp"
#include "cbc_report.hpp"
#include "cbcs.hpp"
#include "compared_pair_sensor.hpp"
#include "count_matrix_text.hpp"
#include "counted_groups.hpp"
#include "counted_rows.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_iterator.hpp"
#include "range_text.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "species_table.hpp"

#include <fstream>
#include <iterator>
#include <ostream>
#include <tuple>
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

// The counts of every two records by `classifier` on the chosen columns, reported to
// `context`; throws run_cancelled when it cancels the run.
template <class Classifier>
phylokit::count_triangle counted(const sequence_list& sequences, const Classifier& classifier,
                                 const phylokit::column_selection& columns, run_context& context)
{
    begin_counting(sequences, context);
    progress_relay relay(context);
    phylokit::count_triangle counts =
        phylokit::pairwise_counts(records_view(sequences), classifier, columns, relay);
    stop_if_cancelled(relay);
    return counts;
}

// The counts of every two records that `options` ask for, as the matrix prints them.
phylokit::count_triangle counted(const sequence_list& sequences, const pairsens_options& options,
                                 run_context& context)
{
    if (options.output == pairsens_output::hemi)
        return counted(sequences, hemi_pair_sensor(), options.columns, context);
    if (options.output == pairsens_output::compared)
        return counted(sequences, compared_pair_sensor(), options.columns, context);
    return with_cbc_classifier(options.definition, [&](const auto& classifier) {
        return counted(sequences, classifier, options.columns, context);
    });
}

// The counts of a matrix output, refused with a pointer to the outputs that need no matrix
// when it would not fit in memory.
phylokit::count_triangle counted_matrix(const sequence_list& sequences,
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

void write_matrix(std::ostream& out, const sequence_list& sequences,
                  const phylokit::count_triangle& counts, phylokit::matrix_format format)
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
                                        options.min_compared, relay, groups);
    });
    stop_if_cancelled(relay);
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
    begin_counting(sequences, context);
    progress_relay relay(context);
    // The lines of each row, made while its block is counted and dropped once written.
    std::vector<std::string> lines(n);
    with_cbc_classifier(options.definition, [&](const auto& classifier) {
        phylokit::for_each_counted_row_of_both(
            records_view(sequences), classifier, compared_pair_sensor(), options.columns,
            pairs_per_block, relay, [](unsigned) {}, [](unsigned long) { return true; },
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
                    out.write(lines[i].data(), static_cast<std::streamsize>(lines[i].size()));
                    std::string().swap(lines[i]);
                }
                return static_cast<bool>(out);
            });
    });
    stop_if_cancelled(relay);
}

void write_report(std::ostream& out, const sequence_list& sequences,
                  const pairsens_options& options)
{
    const record_names names(sequences);
    with_cbc_classifier(options.definition, [&](const auto& classifier) {
        phylokit::write_cbc_report(out, records_view(sequences), names.name_begin(),
                                   names.name_end(), classifier, options.columns);
    });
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
    begin_counting(sequences, context);
    progress_relay relay(context);
    with_cbc_classifier(options.definition, [&](const auto& classifier) {
        phylokit::for_each_counted_row(
            records_view(sequences), classifier, options.columns, phylokit::one_block, relay,
            [&](unsigned threads) { tallied.resize(threads); }, [](unsigned long) { return true; },
            [&](unsigned long i, unsigned worker, const phylokit::count_triangle::count* row) {
                tally.add_row(i, row, tallied[worker]);
            },
            [](unsigned long, unsigned long) { return true; });
    });
    stop_if_cancelled(relay);
    for (const phylokit::species_table& pairs : tallied)
        phylokit::add_pairs(table, pairs);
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
        write_matrix(out, sequences, counted_matrix(sequences, options, context), options.format);
        return;
    case pairsens_output::groups:
        write_groups(out, sequences, options, context);
        return;
    case pairsens_output::report:
        write_report(out, sequences, options);
        return;
    case pairsens_output::species:
        write_species(out, sequences, options, context);
        return;
    case pairsens_output::pairs_below:
        write_pairs_below(out, sequences, options, context);
        return;
    }
}
