#include "aligncode_functions.hpp"
#include "correction.hpp"
#include "distance.hpp"
#include "rate_matrix_text.hpp"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using phylokit::CorrectionModel;

// A distance matrix as a peer wrote it, in full precision: one line per sequence, its name and
// its distances to every sequence in order.
struct named_matrix {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
};

named_matrix read_peer_matrix(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    named_matrix m;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        std::vector<double> row;
        for (double value; fields >> value;)
            row.push_back(value);
        EXPECT_TRUE(fields.eof()) << "unreadable line in " << path << ": " << line;
        m.names.push_back(name);
        m.rows.push_back(row);
    }
    return m;
}

// ape's dist.dna on an alignment of our own (tests/data/nucleotides_20x500/README.md says how
// they were made): the closed-form models must agree with it to the last digits, so that a
// fault in a formula fails here rather than in a comparison run by hand.
TEST(PeerDistances, JukesCantorAndKimuraAgreeWithApe)
{
    const std::string folder = std::string(HELIXOR_TEST_DATA) + "/nucleotides_20x500";
    phylokit::AlignCode code;
    phylokit::parse_file(code, folder + "/alignment.fasta", phylokit::FileType::fasta);
    ASSERT_EQ(code.get_num_sequences(), 20u);

    const struct {
        CorrectionModel model;
        const char* file;
    } peers[] = {{CorrectionModel::Jukes, "ape_jc69.txt"},
                 {CorrectionModel::Kimura, "ape_k80.txt"}};
    for (const auto& peer : peers) {
        SCOPED_TRACE(peer.file);
        const named_matrix expected = read_peer_matrix(folder + "/" + peer.file);
        ASSERT_EQ(expected.names, code.get_sequence_names());

        tMatrix<double> matrix;
        phylokit::compute_distance(code, matrix, phylokit::jukes_cantor_rates(), peer.model,
                                   phylokit::ExpMType::Pade, phylokit::FZero::Newton);
        ASSERT_EQ(matrix.rows, expected.rows.size());
        for (unsigned long i = 0; i < matrix.rows; ++i) {
            ASSERT_EQ(expected.rows[i].size(), matrix.columns) << "row " << i;
            for (unsigned long j = 0; j < matrix.columns; ++j) {
                const double theirs = expected.rows[i][j];
                EXPECT_LE(std::fabs(matrix(i, j) - theirs), 1e-9 * std::fabs(theirs))
                    << "pair " << i << ", " << j << ": " << matrix(i, j) << " against " << theirs;
            }
        }
    }
}

// IQ-TREE's printed Q and its .mldist for the same fixed model (README.md in the folder): a
// rate matrix pasted as IQ-TREE prints it gives IQ-TREE's distances.
TEST(PeerDistances, GtrWithIqTreesPrintedMatrixGivesItsDistances)
{
    const std::string folder = std::string(HELIXOR_TEST_DATA) + "/nucleotides_20x500";
    phylokit::AlignCode code;
    phylokit::parse_file(code, folder + "/alignment.fasta", phylokit::FileType::fasta);
    for (const std::string model : {"k2p", "gtr"}) {
        SCOPED_TRACE(model);
        phylokit::distance_options options;
        options.model = CorrectionModel::GTR;
        options.rates = phylokit::read_rate_matrix_file(folder + "/iqtree_" + model + "_q.txt");
        tMatrix<double> matrix;
        ProgressSink quiet;
        phylokit::compute_distances(code, matrix, options, 1, quiet);

        std::ifstream mldist(folder + "/iqtree_" + model + ".mldist");
        unsigned long n = 0;
        ASSERT_TRUE(mldist >> n);
        ASSERT_EQ(n, matrix.rows);
        for (unsigned long i = 0; i < n; ++i) {
            std::string name;
            mldist >> name;
            EXPECT_EQ(name, code.get_sequence_name(i));
            for (unsigned long j = 0; j < n; ++j) {
                double theirs = 0.0;
                ASSERT_TRUE(mldist >> theirs);
                EXPECT_LE(std::fabs(matrix(i, j) - theirs), 2e-6)
                    << "pair " << i << ", " << j << ": " << matrix(i, j) << " against " << theirs;
            }
        }
    }
}

} // namespace
