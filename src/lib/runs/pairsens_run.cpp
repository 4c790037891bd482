#include "pairsens_run.hpp"

#include "bdb_parser.hpp"
#include "cbc_groups.hpp"
#include "cbc_report.hpp"
#include "cbcs.hpp"
#include "count_matrix_text.hpp"
#include "forester_parser.hpp"
#include "hemi_pair_sensor.hpp"
#include "marna_parser.hpp"
#include "pair_iterator.hpp"
#include "run_failure.hpp"
#include "text_error.hpp"

#include <ostream>
#include <stdexcept>

const std::vector<alignment_reader>& pairsens_readers()
{
    static const std::vector<alignment_reader> readers = {
        {"Forester parser: ", parse_forester},
        {"Marna parser: ", parse_marna},
        {"BDB parser: ", parse_bdb},
    };
    return readers;
}

sequence_list read_alignment(const std::string& file_name,
                             const std::vector<alignment_reader>& readers)
{
    std::string failure = "Error while parsing!\n";
    for (const alignment_reader& reader : readers) {
        sequence_list sequences;
        try {
            reader.read(file_name, sequences);
            return sequences;
        }
        catch (const std::runtime_error& e) {
            failure += reader.label;
            failure += full_message(e);
            failure += '\n';
        }
    }
    throw run_failure("Failure", failure);
}

namespace {

using record_names = name_data<base_adaptor<sequence_list>>;

// The counts of every two records by `classifier`, reported to `progress`; throws run_cancelled
// when it cancels the run.
template <class Classifier>
phylokit::count_triangle counted(const sequence_list& sequences, const Classifier& classifier,
                                 run_progress& progress)
{
    const unsigned long n = sequences.size();
    progress.begin(n < 2 ? 0 : n * (n - 1) / 2);
    progress_relay relay(progress);
    phylokit::count_triangle counts =
        phylokit::pairwise_counts(pairwise_view<sequence_list>(sequences), classifier, relay);
    if (relay.cancelled())
        throw run_cancelled();
    return counts;
}

template <class Classifier>
phylokit::count_triangle counted(const sequence_list& sequences, const Classifier& classifier)
{
    run_progress ignored;
    return counted(sequences, classifier, ignored);
}

// The aligned matrix of the records' counts, as the window shows it.
std::string matrix_text(const sequence_list& sequences, const phylokit::count_triangle& counts)
{
    const record_names names(sequences);
    return phylokit::count_matrix_text(counts, names.name_begin(), names.name_end());
}

void write_matrix(std::ostream& out, const sequence_list& sequences,
                  const phylokit::count_triangle& counts)
{
    const record_names names(sequences);
    phylokit::write_count_matrix(out, counts, names.name_begin(), names.name_end());
}

} // namespace

std::string run_pairsens(const std::string& file_name)
{
    run_progress ignored;
    return run_pairsens(file_name, ignored);
}

std::string run_pairsens(const std::string& file_name, run_progress& progress)
{
    return run_pairsens_matrix(file_name, cbc_definition::directed, progress);
}

std::string run_pairsens_matrix(const std::string& file_name, cbc_definition definition)
{
    run_progress ignored;
    return run_pairsens_matrix(file_name, definition, ignored);
}

std::string run_pairsens_matrix(const std::string& file_name, cbc_definition definition,
                                run_progress& progress)
{
    const sequence_list sequences = read_alignment(file_name, pairsens_readers());
    return with_cbc_classifier(definition, [&](const auto& classifier) {
        return matrix_text(sequences, counted(sequences, classifier, progress));
    });
}

void run_pairsens_matrix(const std::string& file_name, cbc_definition definition, std::ostream& out)
{
    const sequence_list sequences = read_alignment(file_name, pairsens_readers());
    with_cbc_classifier(definition, [&](const auto& classifier) {
        write_matrix(out, sequences, counted(sequences, classifier));
    });
}

std::string run_pairsens_hemi(const std::string& file_name)
{
    run_progress ignored;
    return run_pairsens_hemi(file_name, ignored);
}

std::string run_pairsens_hemi(const std::string& file_name, run_progress& progress)
{
    const sequence_list sequences = read_alignment(file_name, pairsens_readers());
    return matrix_text(sequences, counted(sequences, hemi_pair_sensor(), progress));
}

void run_pairsens_hemi(const std::string& file_name, std::ostream& out)
{
    const sequence_list sequences = read_alignment(file_name, pairsens_readers());
    write_matrix(out, sequences, counted(sequences, hemi_pair_sensor()));
}

std::string run_pairsens_groups(const std::string& file_name, cbc_definition definition)
{
    run_progress ignored;
    return run_pairsens_groups(file_name, definition, ignored);
}

std::string run_pairsens_groups(const std::string& file_name, cbc_definition definition,
                                run_progress& progress)
{
    const sequence_list sequences = read_alignment(file_name, pairsens_readers());
    const phylokit::count_triangle counts =
        with_cbc_classifier(definition, [&](const auto& classifier) {
            return counted(sequences, classifier, progress);
        });

    std::vector<std::string> names;
    const record_names records(sequences);
    for (auto name = records.name_begin(); name != records.name_end(); ++name)
        names.push_back(phylokit::printed_name(*name));
    std::string text;
    for (const std::vector<unsigned long>& group : phylokit::zero_cbc_groups(counts)) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            if (k > 0)
                text += ' ';
            text += names[group[k]];
        }
        text += '\n';
    }
    return text;
}

void run_pairsens_report(const std::string& file_name, cbc_definition definition, std::ostream& out)
{
    const sequence_list sequences = read_alignment(file_name, pairsens_readers());
    const record_names names(sequences);
    with_cbc_classifier(definition, [&](const auto& classifier) {
        phylokit::write_cbc_report(out, pairwise_view<sequence_list>(sequences), names.name_begin(),
                                   names.name_end(), classifier);
    });
}
