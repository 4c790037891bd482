#include "alignment_rows.hpp"
#include "distance.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using phylokit::AlignCode;
using phylokit::capped_pairs;
using phylokit::CorrectionModel;
using phylokit::distance_options;
using phylokit::saturated_pairs;
using pair = std::pair<unsigned long, unsigned long>;

// Sequence 2 is sequence 0 with every base replaced by the next of A, C, G, T: a change at
// every site, all transversions, beyond Jukes-Cantor, Kimura and GTR; 1 and 3 are 0 and 2 with
// an N. The four pairs between {0, 1} and {2, 3} are saturated; (0, 1) and (2, 3) are identical
// where both hold bases.
const std::vector<std::string> saturated_rows = {"ACGTACGTACGTACGTACGT", "NCGTACGTACGTACGTACGT",
                                                 "CGTACGTACGTACGTACGTA", "CNTACGTACGTACGTACGTA"};
// LogDet sees through any relabelling of bases but not through one of negative determinant:
// here 2 is 0 with A and C exchanged.
const std::vector<std::string> logdet_saturated_rows = {
    "ACGTACGTACGTACGTACGT", "NCGTACGTACGTACGTACGT", "CAGTCAGTCAGTCAGTCAGT", "CNGTCAGTCAGTCAGTCAGT"};

struct saturated_case {
    CorrectionModel model;
    const std::vector<std::string>& rows;
};
const saturated_case cases[] = {{CorrectionModel::Jukes, saturated_rows},
                                {CorrectionModel::Kimura, saturated_rows},
                                {CorrectionModel::GTR, saturated_rows},
                                {CorrectionModel::LogDet, logdet_saturated_rows}};

TEST(CappedDistances, UnderFailTheFirstSaturatedPairEndsTheComputation)
{
    for (const auto& [model, rows] : cases) {
        SCOPED_TRACE(static_cast<int>(model));
        const AlignCode code = alignment_of(rows);
        distance_options options;
        options.model = model;
        tMatrix<double> m;
        ProgressSink quiet;
        try {
            phylokit::compute_distances(code, m, options, 1, quiet);
            ADD_FAILURE() << "no error";
        }
        catch (const phylokit::pair_distance_error& e) {
            EXPECT_EQ(pair(e.first(), e.second()), pair(1, 2));
        }
    }
}

TEST(CappedDistances, UnderCapEverySaturatedPairGetsTheCapAndIsCounted)
{
    for (const auto& [model, rows] : cases)
        for (unsigned threads : {1u, 3u}) {
            const AlignCode code = alignment_of(rows);
            SCOPED_TRACE(static_cast<int>(model));
            SCOPED_TRACE(threads);
            distance_options options;
            options.model = model;
            options.saturated = saturated_pairs::cap;
            options.cap = 2.5;
            tMatrix<double> m;
            ProgressSink quiet;
            capped_pairs capped;
            phylokit::compute_distances(code, m, options, threads, quiet, &capped);
            EXPECT_EQ(capped.count, 4u);
            // Row by row: (1, 0), (1, 2), (1, 3), (2, 0), (2, 3), (3, 0).
            EXPECT_EQ(capped.first, (std::vector<pair>{{1, 2}, {1, 3}, {0, 2}}));
            for (pair p : {pair(0, 2), pair(0, 3), pair(1, 2), pair(1, 3)}) {
                EXPECT_EQ(m(p.first, p.second), 2.5);
                EXPECT_EQ(m(p.second, p.first), 2.5);
            }
            EXPECT_EQ(m(0, 1), 0.0);
            EXPECT_EQ(m(2, 3), 0.0);
        }
}

TEST(CappedDistances, TheCapIsACeilingForDefinedDistancesToo)
{
    // Seven of ten sites differ between 0 and 1, six between 1 and 2: Jukes-Cantor gives 2.03
    // and 1.21.
    const AlignCode code = alignment_of({"AAAAAAAAAA", "CCCCCCCAAA", "CAAAAAAAAA"});
    distance_options options;
    options.saturated = saturated_pairs::cap;
    tMatrix<double> m;
    ProgressSink quiet;
    capped_pairs capped;
    phylokit::compute_distances(code, m, options, 1, quiet, &capped);
    EXPECT_EQ(capped.count, 0u);
    EXPECT_NEAR(m(0, 1), -0.75 * std::log(1 - 4.0 / 3 * 0.7), 1e-12);
    options.cap = 1.0;
    phylokit::compute_distances(code, m, options, 1, quiet, &capped);
    EXPECT_EQ(capped.count, 2u);
    EXPECT_EQ(m(0, 1), 1.0);
    EXPECT_EQ(m(1, 2), 1.0);
}

TEST(CappedDistances, APairWithoutASharedBaseFailsUnderEitherPolicy)
{
    const AlignCode code = alignment_of({"ACGTACGT", "ACGT----", "----ACGT"});
    for (saturated_pairs policy : {saturated_pairs::fail, saturated_pairs::cap}) {
        distance_options options;
        options.saturated = policy;
        tMatrix<double> m;
        ProgressSink quiet;
        try {
            phylokit::compute_distances(code, m, options, 1, quiet);
            ADD_FAILURE() << "no error";
        }
        catch (const phylokit::pair_distance_error& e) {
            EXPECT_EQ(pair(e.first(), e.second()), pair(1, 2));
            EXPECT_THROW(std::rethrow_exception(e.cause()), phylokit::no_shared_site);
        }
    }
}

TEST(CappedDistances, AFaultyRateMatrixIsNoSaturation)
{
    // A rate matrix of trace 0 makes LogDet fail whatever the data: that is reported, not capped.
    const AlignCode code = alignment_of({"ACGTACGTAC", "ACGTACGTAA", "ACGTACGTCC"});
    distance_options options;
    options.model = CorrectionModel::LogDet;
    options.saturated = saturated_pairs::cap;
    options.rates = phylokit::rate_matrix();
    tMatrix<double> m;
    ProgressSink quiet;
    EXPECT_THROW(phylokit::compute_distances(code, m, options, 1, quiet),
                 phylokit::pair_distance_error);
}

} // namespace
