// The distance and bootstrap runs on any text: the first byte chooses the model, the search
// and the exponential, the rest is the alignment. A run either fails with a run_failure that
// has something to say, or prints a matrix that the matrix reader reads back, of one row per
// sequence (or the bare count 0 for none), symmetric, with a zero diagonal and finite values;
// a bootstrap of a few sequences gives one line of Newick text.

#include "bootstrap_run.hpp"
#include "distance_run.hpp"
#include "fuzz_input.hpp"
#include "parse_distance_matrix.hpp"
#include "run_failure.hpp"
#include "run_text.hpp"

#include <cmath>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static temp_file alignment("", fuzz_directory());
    static temp_file printed("", fuzz_directory());
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string& path = alignment.write(text);

    distance_options options;
    options.model.model = static_cast<phylokit::CorrectionModel>(data[0] % 4);
    options.model.fzero = static_cast<phylokit::FZero>(data[0] / 4 % 4);
    options.model.exp_type =
        data[0] / 16 % 2 ? phylokit::ExpMType::Taylor : phylokit::ExpMType::Pade;

    std::string matrix_text;
    try {
        matrix_text = run_text(run_distance, path, options);
    }
    catch (const run_failure& f) {
        FUZZ_CHECK(!f.message().empty());
        return 0;
    }

    // No sequences: the bare count, which the reader (wanting rows) does not take.
    if (matrix_text == "0\n")
        return 0;
    tMatrix<double> matrix;
    std::vector<std::string> names;
    parse_distance_matrix(printed.write(matrix_text), matrix, names);
    const unsigned long n = names.size();
    FUZZ_CHECK(matrix.rows == n && matrix.columns == n);
    for (unsigned long i = 0; i < n; ++i) {
        FUZZ_CHECK(matrix(i, i) == 0.0);
        for (unsigned long j = 0; j < n; ++j) {
            FUZZ_CHECK(std::isfinite(matrix(i, j)));
            FUZZ_CHECK(matrix(i, j) == matrix(j, i));
        }
    }

    // BIONJ's time grows with the cube of the sequences: only small alignments.
    if (n < 3 || n > 40)
        return 0;
    bootstrap_options settings;
    settings.distance = options;
    settings.replicates = 3;
    settings.seed = data[0];
    settings.threads = 1;
    try {
        const std::string tree = run_text(run_bootstrap, path, settings);
        FUZZ_CHECK(tree.size() >= 3 && tree.front() == '(' &&
                   tree.substr(tree.size() - 3) == ");\n");
    }
    catch (const run_failure& f) {
        // A replicate may lose the sites that made every distance defined.
        FUZZ_CHECK(!f.message().empty());
    }
    return 0;
}
