// Prints the distances of every pair of sequences of a FASTA or EMBL alignment in full
// precision, one pair a line ("i j distance", sequences counted from 1, i < j), for comparing
// the library's values with a peer's beyond the six digits that helixor-cli distance prints.
//
// Usage: distance_values FILE [jukes|kimura|gtr|logdet] [newton|derivation|robust|parabolic]
//                        [RATES_FILE]

#include "distance.hpp"
#include "rate_matrix_text.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::cerr << "usage: distance_values FILE [MODEL] [ESTIMATOR] [RATES_FILE]\n";
        return 2;
    }
    const std::map<std::string, phylokit::CorrectionModel> models = {
        {"jukes", phylokit::CorrectionModel::Jukes},
        {"kimura", phylokit::CorrectionModel::Kimura},
        {"gtr", phylokit::CorrectionModel::GTR},
        {"logdet", phylokit::CorrectionModel::LogDet}};
    const std::map<std::string, phylokit::FZero> estimators = {
        {"derivation", phylokit::FZero::Derivation},
        {"newton", phylokit::FZero::Newton},
        {"robust", phylokit::FZero::Robust},
        {"parabolic", phylokit::FZero::Parabolic}};
    try {
        phylokit::distance_options options;
        if (argc > 2)
            options.model = models.at(argv[2]);
        if (argc > 3)
            options.fzero = estimators.at(argv[3]);
        if (argc > 4)
            options.rates = phylokit::read_rate_matrix_file(argv[4]);
        const phylokit::AlignCode code = read_nucleotide_alignment(argv[1]);
        tMatrix<double> matrix;
        ProgressSink quiet;
        phylokit::compute_distances(code, matrix, options, 0, quiet);
        for (unsigned long i = 0; i < matrix.rows; ++i)
            for (unsigned long j = i + 1; j < matrix.rows; ++j)
                std::printf("%lu %lu %.17g\n", i + 1, j + 1, matrix(i, j));
    }
    catch (const run_failure& f) {
        std::cerr << f.message() << '\n';
        return 1;
    }
    catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
