#include "distance_run.hpp"

#include "distance_matrix_printer.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

phylokit::rate_matrix read_rate_matrix_file(const std::string& path)
{
    const auto failure = [&path](const std::string& what) {
        return run_failure("Failure", "The rate matrix file '" + path + "' " + what);
    };
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw failure("cannot be opened");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    unsigned long dimension = 0;
    if (!(std::istringstream(text) >> dimension) || dimension != 4)
        throw failure("must begin with the dimension 4, followed by 16 rates");

    phylokit::rate_matrix rates;
    std::istringstream in(text);
    phylokit::read_rate_matrix(in, rates);
    if (in.fail())
        throw failure("must hold 16 numbers after the dimension 4");
    if (!(in >> std::ws).eof())
        throw failure("holds more than the dimension 4 and 16 numbers");
    return rates;
}

phylokit::distance_options model_options(const distance_options& options)
{
    phylokit::distance_options model = options.model;
    if (!options.rates_file.empty())
        model.rates = read_rate_matrix_file(options.rates_file);
    return model;
}

namespace {

// The names as the character ranges that print_distance_matrix takes.
std::vector<std::pair<const char*, const char*>> name_ranges(const std::vector<std::string>& names)
{
    std::vector<std::pair<const char*, const char*>> ranges;
    for (const std::string& name : names)
        ranges.emplace_back(name.data(), name.data() + name.size());
    return ranges;
}

} // namespace

void run_distance(const std::string& path, const distance_options& options, std::ostream& out,
                  run_context& context)
{
    const phylokit::distance_options model = model_options(options);
    const phylokit::AlignCode code = read_nucleotide_alignment(path);
    const std::vector<std::string>& names = code.get_sequence_names();
    const unsigned long n = code.get_num_sequences();
    context.begin(n < 3 ? 0 : (n - 1) * (n - 2) / 2);

    tMatrix<double> matrix;
    progress_relay relay(context);
    try {
        phylokit::compute_distances(code, matrix, model, 0, relay);
    }
    catch (const phylokit::pair_distance_error& e) {
        throw run_failure("Failure", pair_failure_text(e, code));
    }
    if (relay.cancelled())
        throw run_cancelled();
    // An alignment of a single sequence has no pairs but one name: a 1 x 1 matrix of 0.
    if (matrix.rows != names.size())
        matrix = tMatrix<double>(names.size(), names.size());

    const auto ranges = name_ranges(names);
    phylokit::print_distance_matrix(out, matrix, ranges.begin(), ranges.end(), false, true);
}
