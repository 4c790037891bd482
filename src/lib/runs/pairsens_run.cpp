#include "pairsens_run.hpp"

#include "cbc_groups.hpp"
#include "cbc_report.hpp"
#include "cbcs.hpp"
#include "count_matrix_text.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_iterator.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"

#include <ostream>
#include <vector>

namespace {

using record_names = name_data<base_adaptor<sequence_list>>;

// The counts of every two records by `classifier`, reported to `context`; throws run_cancelled
// when it cancels the run.
template <class Classifier>
phylokit::count_triangle counted(const sequence_list& sequences, const Classifier& classifier,
                                 run_context& context)
{
    const unsigned long n = sequences.size();
    context.begin(n < 2 ? 0 : n * (n - 1) / 2);
    progress_relay relay(context);
    phylokit::count_triangle counts =
        phylokit::pairwise_counts(pairwise_view<sequence_list>(sequences), classifier, relay);
    if (relay.cancelled())
        throw run_cancelled();
    return counts;
}

// The counts of every two records that `options` ask for, as the matrix prints them.
phylokit::count_triangle counted(const sequence_list& sequences, const pairsens_options& options,
                                 run_context& context)
{
    if (options.output == pairsens_output::hemi)
        return counted(sequences, hemi_pair_sensor(), context);
    return with_cbc_classifier(options.definition, [&](const auto& classifier) {
        return counted(sequences, classifier, context);
    });
}

void write_matrix(std::ostream& out, const sequence_list& sequences,
                  const phylokit::count_triangle& counts)
{
    const record_names names(sequences);
    phylokit::write_count_matrix(out, counts, names.name_begin(), names.name_end());
}

void write_groups(std::ostream& out, const sequence_list& sequences,
                  const phylokit::count_triangle& counts)
{
    std::vector<std::string> names;
    const record_names records(sequences);
    for (auto name = records.name_begin(); name != records.name_end(); ++name)
        names.push_back(phylokit::printed_name(*name));
    for (const std::vector<unsigned long>& group : phylokit::zero_cbc_groups(counts)) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (k > 0)
                out << ' ';
            out << names[group[k]];
        }
        out << '\n';
    }
}

void write_report(std::ostream& out, const sequence_list& sequences, cbc_definition definition)
{
    const record_names names(sequences);
    with_cbc_classifier(definition, [&](const auto& classifier) {
        phylokit::write_cbc_report(out, pairwise_view<sequence_list>(sequences), names.name_begin(),
                                   names.name_end(), classifier);
    });
}

} // namespace

void run_pairsens(const std::string& path, const pairsens_options& options, std::ostream& out,
                  run_context& context)
{
    const sequence_list sequences = read_structure_alignment(path);
    switch (options.output) {
    case pairsens_output::matrix:
    case pairsens_output::hemi:
        write_matrix(out, sequences, counted(sequences, options, context));
        return;
    case pairsens_output::groups:
        write_groups(out, sequences, counted(sequences, options, context));
        return;
    case pairsens_output::report:
        write_report(out, sequences, options.definition);
        return;
    }
}
