/*
 * Computes the pairwise distances of an alignment, either of its bases or of its
 * sequence-structure states, and writes them as a matrix. The model is settled first, with rates
 * taken from a file or, for bases, estimated from the alignment. A single process then computes
 * the whole matrix. Several processes each compute a share of the rows and pack their cells
 * together with the pairs that were capped, and rank 0 unpacks these parts in rank order. From
 * there on rank 0 alone checks for cancellation, tells of capped pairs and writes.
 */
#include "distance_run.hpp"

#include "distance_matrix_printer.hpp"
#include "packed_part.hpp"
#include "rate_estimate.hpp"
#include "rate_matrix_text.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "shared_work.hpp"
#include "work_share.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

// Keeps the library's defaults except for saturated pairs, which are set to the cap; capped_notice
// then tells the user which pairs these were.
phylokit::distance_options run_model_defaults()
{
    phylokit::distance_options model;
    model.saturated = phylokit::saturated_pairs::cap;
    return model;
}

// Copies the model and replaces its rates when a file is named. The file is read whatever the
// model is, so an unreadable one fails the run even if the model is not GTR.
phylokit::distance_options model_options(const distance_options& options)
{
    phylokit::distance_options model = options.model;
    if (!options.rates_file.empty()) {
        try {
            model.rates = phylokit::read_rate_matrix_file(options.rates_file);
        }
        catch (const std::runtime_error& e) {
            throw run_failure("Failure", e.what());
        }
    }
    return model;
}

// Fills in the rates of a GTR model that has no rates file, and returns any other model unchanged.
// It needs the alignment, so it runs after model_options and the reading. Fewer than two sequences
// form no pair to estimate from, and the model then goes back as it came.
phylokit::distance_options with_estimated_rates(phylokit::distance_options model,
                                                const distance_options& options,
                                                const phylokit::AlignCode& code,
                                                run_context& context)
{
    if (model.model != phylokit::CorrectionModel::GTR || !options.rates_file.empty() ||
        code.get_num_sequences() < 2)
        return model;
    try {
        model.rates = phylokit::estimate_rate_matrix(code);
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", std::string("The GTR rate matrix cannot be estimated from the "
                                                 "alignment: ") +
                                         e.what());
    }
    std::string rows = phylokit::rate_matrix_text(model.rates);
    // The notice needs no closing line break, so the last character is dropped. The text must not
    // be empty here, as pop_back on an empty string is undefined.
    rows.pop_back();
    context.tell("GTR rate matrix estimated from the alignment, in the layout of a rate matrix "
                 "file:\n" +
                 rows);
    return model;
}

// Carries the shared settings over field by field, since bases and states have separate option
// types. The rates are left out on purpose: options.model.rates belongs to bases, and the states
// take theirs from a file of their own.
phylokit::state_distance_options state_model_options(const distance_options& options)
{
    phylokit::state_distance_options model;
    model.model = options.model.model;
    model.exp_type = options.model.exp_type;
    model.fzero = options.model.fzero;
    model.saturated = options.model.saturated;
    model.cap = options.model.cap;
    // Refused before the rates file is opened, so an unsupported model is reported as such even
    // when the file is bad too.
    if (model.model != phylokit::CorrectionModel::Jukes &&
        model.model != phylokit::CorrectionModel::GTR)
        throw run_failure("Failure", "Sequence-structure states have the models Jukes-Cantor and "
                                     "GTR only, not " +
                                         model_name(model.model) + ".");
    // Without a file Jukes-Cantor is complete and returns at once, while GTR has nothing to work
    // with. With a file, both models go on to read it.
    if (options.rates_file.empty()) {
        if (model.model == phylokit::CorrectionModel::GTR)
            throw run_failure("Failure", "The 12-state GTR model needs a rate matrix file; it is "
                                         "not estimated from the alignment.");
        return model;
    }
    try {
        model.rates = phylokit::read_state_rate_matrix_file(options.rates_file);
    }
    catch (const std::runtime_error& e) {
        throw run_failure("Failure", e.what());
    }
    return model;
}

std::string model_name(phylokit::CorrectionModel model)
{
    switch (model) {
    case phylokit::CorrectionModel::Jukes:
        return "Jukes-Cantor";
    case phylokit::CorrectionModel::Kimura:
        return "Kimura";
    case phylokit::CorrectionModel::GTR:
        return "GTR";
    case phylokit::CorrectionModel::LogDet:
        return "LogDet";
    }
    // Reached only by a value outside the cases above. With no default label in the switch, a
    // compiler can warn when an enumerator is added and not handled.
    return "the model";
}

std::string state_model_name(phylokit::CorrectionModel model)
{
    return "12-state " + model_name(model);
}

std::string capped_pair_names(const phylokit::capped_pairs& capped, const phylokit::AlignCode& code)
{
    return capped_pair_names(capped, code.get_sequence_names());
}

// Each listed pair holds two indices into `names`, which must therefore be in the order the
// distances were computed in. The count may exceed the list: with 7 pairs capped and 5 listed, the
// five are named and an ellipsis follows.
std::string capped_pair_names(const phylokit::capped_pairs& capped,
                              const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& [first, second] : capped.first)
        text += (text.empty() ? "'" : ", '") + names[first] + "' and '" + names[second] + "'";
    if (capped.count > capped.first.size())
        text += ", \u2026";
    return text;
}

namespace {

// Stream formatting drops trailing zeros, so 5.0 reads "5", where std::to_string would give
// "5.000000".
std::string number_text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

std::string capped_notice(const phylokit::capped_pairs& capped,
                          const phylokit::distance_options& model, const phylokit::AlignCode& code)
{
    return capped_notice(capped, model_name(model.model), model.cap, code.get_sequence_names());
}

// Builds the sentence with its verb in the right number: one pair capped at 5 under GTR gives "1
// pair too divergent for GTR was set to 5: 'a' and 'b'". Callers ask for it only when the count is
// above 0.
std::string capped_notice(const phylokit::capped_pairs& capped, const std::string& model,
                          double cap, const std::vector<std::string>& names)
{
    return std::to_string(capped.count) +
           (capped.count == 1 ? " pair too divergent for " : " pairs too divergent for ") + model +
           (capped.count == 1 ? " was set to " : " were set to ") + number_text(cap) + ": " +
           capped_pair_names(capped, names);
}

namespace {

// The names as the character ranges that print_distance_matrix takes.
std::vector<std::pair<const char*, const char*>> name_ranges(const std::vector<std::string>& names)
{
    // The ranges point into the strings of `names`, which must outlive them and stay unchanged
    // while they are used.
    std::vector<std::pair<const char*, const char*>> ranges;
    for (const std::string& name : names)
        ranges.emplace_back(name.data(), name.data() + name.size());
    return ranges;
}

// A process's capped pairs as part of its result, and back: counts add up, and the first pairs
// named stay the first ones of the rows in order.
void pack_capped(const phylokit::capped_pairs& capped, phylokit::part_writer& part)
{
    // The order is the total, the number of pairs listed, then the two indices of each.
    // add_packed_capped reads in exactly this order, so the two functions must change together.
    part.number(capped.count);
    part.number(capped.first.size());
    for (const auto& [a, b] : capped.first) {
        part.number(a);
        part.number(b);
    }
}

void add_packed_capped(phylokit::part_reader& part, phylokit::capped_pairs& capped)
{
    capped.count += part.number();
    // Each listed pair is read even once the list is full; stopping early would leave the reader
    // in the middle of the part. Since parts arrive in rank order, the pairs kept are those of the
    // earliest rows.
    for (auto named = part.number(); named > 0; --named) {
        const unsigned long a = part.number();
        const unsigned long b = part.number();
        if (capped.first.size() < phylokit::capped_pairs::named)
            capped.first.emplace_back(a, b);
    }
}

// The rows of a matrix computed by the processes of `context`'s split, each on its own rows
// (`compute`, which throws the run's failure), and gathered on rank 0 in row order with the
// capped pairs in that order too: every process packs the cells `own_cells` gives, and rank 0
// hands each process's cells, in rank order, to `place`. Returns true on rank 0, false on the
// others, whose matrix is only their share.
template <class Compute, class OwnCells, class Place>
bool gathered_rows(run_context& context, phylokit::capped_pairs& capped, const Compute& compute,
                   const OwnCells& own_cells, const Place& place)
{
    phylokit::work_split& split = context.split();
    const auto own_rows = [&]() -> std::string {
        compute();
        const std::vector<double> cells = own_cells();
        phylokit::part_writer part;
        // Cells go before the capped pairs, and rank 0 reads them back in that order below.
        part.values(cells.data(), cells.size());
        pack_capped(capped, part);
        return std::move(part.written());
    };
    std::vector<std::string> parts = gathered_parts(split, own_rows);
    if (!split.is_first())
        return false;
    // Rank 0's own capped pairs come back in its part, so keeping the old value would count them
    // twice.
    capped = phylokit::capped_pairs();
    for (std::string& text : parts) {
        phylokit::part_reader part(text);
        std::vector<double> cells;
        part.values<double>(cells);
        place(cells);
        add_packed_capped(part, capped);
        // Swapping with an empty string frees the part's memory, which clear() need not do, so the
        // parts shrink away while the matrix fills. It must follow the last read from the part.
        std::string().swap(text);
    }
    return true;
}

// The distances of bases shared among the processes (compute_distance_rows on rows of the upper
// triangle): `matrix` and `capped` are then on rank 0 those of compute_distances.
bool shared_distances(const phylokit::AlignCode& code, const phylokit::distance_options& model,
                      run_context& context, progress_relay& relay, tMatrix<double>& matrix,
                      phylokit::capped_pairs& capped)
{
    const phylokit::work_split& split = context.split();
    const unsigned long n = code.get_num_sequences();
    const phylokit::index_range rows = phylokit::triangle_share(n, split.rank(), split.ranks());
    // Counts on across the calls of the placing function below, so the parts must arrive in rank
    // order and hold whole rows; a part without cells leaves it where it is.
    unsigned long r = 0;
    return gathered_rows(
        context, capped,
        [&] {
            try {
                phylokit::compute_distance_rows(code, matrix, model, 0, relay, &capped, rows);
            }
            catch (const phylokit::pair_distance_error& e) {
                throw run_failure("Failure", pair_failure_text(e, code));
            }
        },
        // Row r: the pairs of sequence r + 1 with sequence 0 and with those after it.
        [&] {
            std::vector<double> cells;
            // For n = 4, row 0 gives the pairs 1-0, 1-2 and 1-3, row 1 gives 2-0 and 2-3, and row
            // 2 gives 3-0: six cells, all pairs once. The second condition keeps sequence own + 1
            // inside the matrix.
            for (unsigned long own = rows.first; own < rows.last && own + 1 < n; ++own) {
                cells.push_back(matrix(own + 1, 0));
                // Copies the cells right of the diagonal in the matrix row of sequence own + 1.
                // For the last sequence the start equals the end, so nothing is added.
                cells.insert(cells.end(), matrix.cells.begin() + (own + 1) * n + own + 2,
                             matrix.cells.begin() + (own + 2) * n);
            }
            return cells;
        },
        [&](const std::vector<double>& cells) {
            // Consumes the cells in the order they were packed, one whole row for each turn, and
            // writes both halves because only one cell was sent for each pair.
            for (std::size_t at = 0; at < cells.size(); ++r) {
                const unsigned long a = r + 1;
                matrix(a, 0) = matrix(0, a) = cells[at++];
                for (unsigned long b = a + 1; b < n; ++b)
                    matrix(a, b) = matrix(b, a) = cells[at++];
            }
        });
}

// The distances of sequence-structure states shared among the processes
// (compute_state_distance_rows on rows of the lower triangle): on rank 0 those of
// compute_state_distances.
bool shared_state_distances(const phylokit::state_alignment& states,
                            const phylokit::state_distance_options& model, run_context& context,
                            progress_relay& relay, tMatrix<double>& matrix,
                            phylokit::capped_pairs& capped)
{
    const phylokit::work_split& split = context.split();
    const unsigned long n = states.get_num_sequences();
    const phylokit::index_range rows =
        phylokit::lower_triangle_share(n, split.rank(), split.ranks());
    // Row 0 holds no cell, every later row at least one.
    unsigned long a = 1;
    return gathered_rows(
        context, capped,
        [&] {
            try {
                phylokit::compute_state_distance_rows(states, matrix, model, 0, relay, &capped,
                                                      rows);
            }
            catch (const phylokit::pair_distance_error& e) {
                throw run_failure("Failure", pair_failure_text(e, states.get_sequence_names()));
            }
        },
        // Row a: the pairs of sequence a with those before it.
        [&] {
            std::vector<double> cells;
            // Takes the first `own` cells of each matrix row, those left of the diagonal. For n =
            // 4 the rows 1, 2 and 3 give 1, 2 and 3 cells, again six in all.
            for (unsigned long own = rows.first; own < rows.last; ++own)
                cells.insert(cells.end(), matrix.cells.begin() + own * n,
                             matrix.cells.begin() + own * n + own);
            return cells;
        },
        [&](const std::vector<double>& cells) {
            // Each turn takes `a` cells, so row and position advance together and the next part
            // goes on with the row after the last one placed.
            for (std::size_t at = 0; at < cells.size(); ++a)
                for (unsigned long b = 0; b < a; ++b)
                    matrix(a, b) = matrix(b, a) = cells[at++];
        });
}

} // namespace

namespace {

// The matrix in the layout `format` names, with the sequences' names.
void write_matrix(std::ostream& out, const std::vector<std::string>& names, tMatrix<double>& matrix,
                  phylokit::matrix_format format)
{
    // An alignment of a single sequence has no pairs but one name: a 1 x 1 matrix of 0.
    if (matrix.rows != names.size())
        matrix = tMatrix<double>(names.size(), names.size());

    // Reads through a reference, so the lambda sees the matrix as it stands after the possible
    // replacement above.
    const auto cell = [&matrix](std::size_t i, std::size_t j) { return matrix(i, j); };
    if (format == phylokit::matrix_format::phylip)
        phylokit::write_phylip_matrix(out, names, cell);
    else if (format == phylokit::matrix_format::csv)
        phylokit::write_csv_matrix(out, names, cell);
    else {
        const auto ranges = name_ranges(names);
        phylokit::print_distance_matrix(out, matrix, ranges.begin(), ranges.end(), false, true);
    }
}

void run_state_distance(const std::string& path, const distance_options& options, std::ostream& out,
                        run_context& context)
{
    // The model is settled before the alignment is read, so a wrong model or rates file fails
    // without that work.
    const phylokit::state_distance_options model = state_model_options(options);
    const phylokit::state_alignment states = read_structure_states(path);
    const std::vector<std::string>& names = states.get_sequence_names();
    // Names that PHYLIP cannot take are looked for before the distances, not after a long
    // computation.
    if (options.format == phylokit::matrix_format::phylip)
        phylokit::check_phylip_names(names);
    const unsigned long n = states.get_num_sequences();
    context.begin(n < 2 ? 0 : n * (n - 1) / 2);

    tMatrix<double> matrix;
    progress_relay relay(context);
    phylokit::capped_pairs capped;
    if (context.split().ranks() == 1) {
        try {
            phylokit::compute_state_distances(states, matrix, model, 0, relay, &capped);
        }
        catch (const phylokit::pair_distance_error& e) {
            throw run_failure("Failure", pair_failure_text(e, names));
        }
    }
    else if (!shared_state_distances(states, model, context, relay, matrix, capped))
        return;
    // Comes before the notice and the output, so a cancelled run writes no matrix of partly
    // computed distances.
    if (relay.cancelled())
        throw run_cancelled();
    if (capped.count > 0)
        context.tell(capped_notice(capped, state_model_name(model.model), model.cap, names));
    write_matrix(out, names, matrix, options.format);
}

} // namespace

// Hands state alignments to run_state_distance, which has its own model and reader; the rest of
// this function deals with bases alone.
void run_distance(const std::string& path, const distance_options& options, std::ostream& out,
                  run_context& context)
{
    if (options.states == site_states::sequence_structure) {
        run_state_distance(path, options, out, context);
        return;
    }
    phylokit::distance_options model = model_options(options);
    const phylokit::AlignCode code = read_nucleotide_alignment(path);
    // Needs the alignment just read and must come before the distances, which use the estimated
    // rates.
    model = with_estimated_rates(model, options, code, context);
    const std::vector<std::string>& names = code.get_sequence_names();
    if (options.format == phylokit::matrix_format::phylip)
        phylokit::check_phylip_names(names);
    const unsigned long n = code.get_num_sequences();
    // The total leaves out the pairs with sequence 0: for n = 4 it is 3 of the 6 pairs. The test
    // for small n matters at n = 0, where the unsigned subtractions would wrap round.
    context.begin(n < 3 ? 0 : (n - 1) * (n - 2) / 2);

    tMatrix<double> matrix;
    progress_relay relay(context);
    phylokit::capped_pairs capped;
    // Alone, the process computes the full matrix directly and needs no packing. Otherwise the
    // ranks that only delivered their rows return below, so one process tells and writes.
    if (context.split().ranks() == 1) {
        try {
            phylokit::compute_distances(code, matrix, model, 0, relay, &capped);
        }
        catch (const phylokit::pair_distance_error& e) {
            throw run_failure("Failure", pair_failure_text(e, code));
        }
    }
    else if (!shared_distances(code, model, context, relay, matrix, capped))
        return;
    if (relay.cancelled())
        throw run_cancelled();
    if (capped.count > 0)
        context.tell(capped_notice(capped, model, code));
    write_matrix(out, names, matrix, options.format);
}
