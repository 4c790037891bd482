/*
 * Checks distance matrices from end to end: rows of letters become an alignment or a profile, go
 * through compute_distance or compute_distances, and the matrix is compared with the Jukes-Cantor
 * formula or with the same result reached by another route. The pair counts beneath are checked
 * first, against a plain walk over the sites. Further tests fix what a caller relies on: progress
 * steps and stopping, results that do not change with the thread count, and the pair named in a
 * failure. Random tests seed their own generator, so they repeat exactly and do not depend on each
 * other.
 */
#include "alignment_rows.hpp"
#include "bootstrap.hpp"
#include "distance.hpp"
#include "pair_counts.hpp"
#include "random_nucleotide_alignment.hpp"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using phylokit::AlignCode;
using phylokit::CorrectionModel;
using phylokit::distance_options;
using phylokit::ExpMType;
using phylokit::FZero;
using phylokit::nucleotide_pair_counts;
using phylokit::rate_matrix;

// Sequence a against sequence b, site by site.
nucleotide_pair_counts walked_counts(const AlignCode& code, unsigned long a, unsigned long b)
{
    // Codes 0 to 3 are the nucleotides. Rows belong to a and columns to b, so swapping the two
    // transposes the table. The loop tests the end of a alone, so both sequences must have the
    // same length.
    nucleotide_pair_counts counts;
    for (auto x = code.begin(a), y = code.begin(b); x != code.end(a); ++x, ++y)
        if (*x < 4 && *y < 4)
            ++counts(*x, *y);
    return counts;
}

std::string text(const nucleotide_pair_counts& counts)
{
    // One string for sixteen counts, so a mismatch prints both tables whole. The separators keep
    // neighbouring numbers from running together.
    std::ostringstream out;
    for (std::size_t x = 0; x < 4; ++x)
        for (std::size_t y = 0; y < 4; ++y)
            out << counts(x, y) << (y == 3 ? "|" : " ");
    return out.str();
}

template <class Site> void expect_counts_of_every_pair(const AlignCode& code)
{
    const unsigned long n = code.get_num_sequences();
    const phylokit::detail::packed_differences<Site> packed(code);
    phylokit::detail::pair_counter<Site> counter(code, packed);
    // Rows in a scrambled order: starting a row puts the previous one back.
    for (unsigned long step = 0; step + 1 < n; ++step) {
        // For 13 sequences this visits 1, 8, 3, 10, 5, 12, 7, 2, 9, 4, 11, 6: each row but the
        // reference once, because 7 and 12 share no factor. With n - 1 a multiple of 7 it would
        // stay at row 1.
        const unsigned long a = 1 + (step * 7) % (n - 1);
        // counts_against_reference numbers the sequences without the reference, so sequence a is
        // its number a - 1.
        EXPECT_EQ(text(phylokit::counts_against_reference(code, a - 1)),
                  text(walked_counts(code, a, 0)));
        // start(a) has to come before against(b), which counts against the row started last. b
        // runs below and above a, so a pair is checked in both orientations.
        counter.start(a);
        for (unsigned long b = 1; b < n; ++b) {
            if (b == a)
                continue;
            EXPECT_EQ(text(counter.against(b)), text(walked_counts(code, a, b)))
                << "pair " << a << ", " << b;
        }
    }
}

TEST(PairCounts, FromTheDifferenceListsTheyEqualAWalkOverTheSites)
{
    std::mt19937 random(11);
    for (double change : {0.02, 0.3, 0.9}) {
        SCOPED_TRACE(change);
        // The generator carries on from one round to the next. Few changes give short difference
        // lists and many give long ones; both site types have to match the walk on the same
        // alignment.
        const AlignCode code = random_alignment(13, 300, change, random);
        expect_counts_of_every_pair<std::uint32_t>(code);
        expect_counts_of_every_pair<unsigned long>(code);
    }
}

// p is the share of compared sites that differ, below 3/4. For 0.3 the result is -0.75 * ln 0.6,
// about 0.383.
double jukes(double p)
{
    return -0.75 * std::log(1 - 4 * p / 3);
}

tMatrix<double> distances(const AlignCode& code, CorrectionModel model = CorrectionModel::Jukes,
                          FZero fzero = FZero::Newton)
{
    tMatrix<double> matrix;
    phylokit::compute_distance(code, matrix, phylokit::jukes_cantor_rates(), model, ExpMType::Pade,
                               fzero);
    return matrix;
}

TEST(Distances, EveryPairOfSequences)
{
    const AlignCode code = alignment_of({"ACGTACGTAC", "ACGTACGTAA", "TCGTACGAAA"});
    const tMatrix<double> m = distances(code);
    ASSERT_EQ(m.rows, 3u);
    ASSERT_EQ(m.columns, 3u);
    // Of ten sites, sequences 0 and 1 differ at the last, 1 and 2 at the first and eighth, 0 and 2
    // at these three. Both triangles are listed, so a matrix filled on one side only would fail.
    const double expected[3][3] = {
        {0, jukes(0.1), jukes(0.3)}, {jukes(0.1), 0, jukes(0.2)}, {jukes(0.3), jukes(0.2), 0}};
    for (unsigned long r = 0; r < 3; ++r)
        for (unsigned long c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(m(r, c), expected[r][c]) << r << ", " << c;
}

TEST(Distances, ASiteWithAGapOrAmbiguityCodeInEitherSequenceDoesNotCount)
{
    // The gap takes site 4 from sequence 1; N and the gap take sites 6 and 7 from sequence 2. That
    // leaves 9 sites for (0, 1), 8 for (0, 2) and 7 for (1, 2). The T at site 9 of sequence 1 is
    // the one difference.
    const AlignCode code = alignment_of({"ACGTACGTAC", "ACG-ACGTTC", "ACGTAN-TAC"});
    const tMatrix<double> m = distances(code);
    // Each pair on the sites where both hold a nucleotide.
    EXPECT_DOUBLE_EQ(m(0, 1), jukes(1.0 / 9));
    EXPECT_DOUBLE_EQ(m(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(m(1, 2), jukes(1.0 / 7));
}

TEST(Distances, AModelOutsideTheEnumerationGivesZeros)
{
    const AlignCode code = alignment_of({"ACGT", "ACGA", "TCGA"});
    const tMatrix<double> m = distances(code, static_cast<CorrectionModel>(7));
    // The sequences differ, so the zeros come from the unknown model. The matrix still has its
    // full size of 3 by 3.
    EXPECT_EQ(m.cells, std::vector<double>(9, 0.0));
}

TEST(Distances, FewerThanTwoSequencesGiveAnEmptyMatrix)
{
    EXPECT_EQ(distances(AlignCode()).rows, 0u);
    EXPECT_EQ(distances(alignment_of({"ACGT"})).rows, 0u);
}

TEST(Distances, OneIdenticalPairDoesNotStopTheOthers)
{
    // Sequences 1 and 2 are equal, and their pair comes before (1, 3). If a distance of 0 ended
    // the work, m(1, 3) would never be filled.
    const AlignCode code = alignment_of({"ACGTACGTAC", "ACGTACGTAA", "ACGTACGTAA", "TCGTACGAAA"});
    for (FZero fzero : {FZero::Derivation, FZero::Newton, FZero::Robust, FZero::Parabolic}) {
        SCOPED_TRACE(static_cast<int>(fzero));
        const tMatrix<double> m = distances(code, CorrectionModel::GTR, fzero);
        EXPECT_EQ(m(1, 2), 0.0);
        EXPECT_GT(m(1, 3), 0.0);
    }
}

// Keeps the calls in order and gives the same answer to each; false asks the computation to stop.
struct recorder : ProgressSink {
    explicit recorder(bool go_on) : answer(go_on) {}
    bool update(unsigned long step, const std::string& message) override
    {
        calls.emplace_back(step, message);
        return answer;
    }
    bool answer;
    std::vector<std::pair<unsigned long, std::string>> calls;
};

TEST(Distances, ProgressCountsThePairsWithoutTheReference)
{
    const AlignCode code = alignment_of({"ACGT", "ACGA", "TCGA", "TCGG"});
    recorder progress(true);
    tMatrix<double> m;
    phylokit::compute_distance(code, m, phylokit::jukes_cantor_rates(), CorrectionModel::Jukes,
                               ExpMType::Pade, FZero::Newton, progress);
    // Four sequences make six pairs. The three with sequence 0 are not counted, which leaves (1,
    // 2), (1, 3) and (2, 3) as steps 1 to 3. The closing message comes with the last step, not in
    // a call of its own.
    const std::vector<std::pair<unsigned long, std::string>> expected = {
        {1, ""}, {2, ""}, {3, "Distance matrix calculated!"}};
    EXPECT_EQ(progress.calls, expected);
}

TEST(Distances, AProgressThatAnswersFalseStopsAtOnce)
{
    const AlignCode code = alignment_of({"ACGT", "ACGA", "TCGA", "TCGG"});
    recorder progress(false);
    tMatrix<double> m;
    phylokit::compute_distance(code, m, phylokit::jukes_cantor_rates(), CorrectionModel::Jukes,
                               ExpMType::Pade, FZero::Newton, progress);
    EXPECT_EQ(progress.calls.size(), 1u);
    for (unsigned long r = 0; r < 4; ++r)
        for (unsigned long c = 0; c < 4; ++c) {
            // Row 1 begins with its reference pair and goes on to (1, 2), whose progress call is
            // answered with false. Those two pairs are stored, mirrored. No two of the sequences
            // are equal, so a 0 off the diagonal means not computed.
            const bool filled = (r == 0 && c == 1) || (r == 1 && c == 0) || (r == 1 && c == 2) ||
                                (r == 2 && c == 1);
            EXPECT_EQ(m(r, c) != 0.0, filled) << r << ", " << c;
        }
}

TEST(Distances, TheSameWhateverTheNumberOfThreads)
{
    std::mt19937 random(3);
    const AlignCode code = random_alignment(40, 400, 0.05, random);
    for (CorrectionModel model : {CorrectionModel::Jukes, CorrectionModel::Kimura,
                                  CorrectionModel::GTR, CorrectionModel::LogDet}) {
        SCOPED_TRACE(static_cast<int>(model));
        distance_options options;
        options.model = model;
        ProgressSink quiet;
        tMatrix<double> one;
        tMatrix<double> two;
        phylokit::compute_distances(code, one, options, 1, quiet);
        phylokit::compute_distances(code, two, options, 2, quiet);
        // Compared without a tolerance: the thread count may not change even the last bit.
        EXPECT_EQ(one.cells, two.cells);
    }
}

TEST(Distances, AFailureNamesTheFirstPairThatOneThreadWouldMeet)
{
    std::mt19937 random(5);
    std::vector<std::string> rows = random_rows(30, 200, 0.05, random, "ACGT");
    // Sequence 10 differs from every other at every site: rows 1 to 9 fail at their pair with
    // 10, and row 10 at its pair with the reference.
    for (std::size_t p = 0; p < rows[10].size(); ++p)
        rows[10][p] = rows[0][p] == 'A' ? 'C' : 'A';
    // Sequence 10 now holds only A and C. Where another sequence has the same letter it gets G for
    // A or T for C, so no site matches and p = 1. Sequence 0 stays as it was, because sequence 10
    // was built to differ from it.
    for (std::size_t p = 0; p < rows[10].size(); ++p)
        for (std::size_t s = 0; s < rows.size(); ++s)
            if (s != 10 && rows[s][p] == rows[10][p])
                rows[s][p] = rows[10][p] == 'A' ? 'G' : 'T';
    const AlignCode code = alignment_of(rows);
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        tMatrix<double> m;
        ProgressSink quiet;
        try {
            phylokit::compute_distances(code, m, distance_options(), threads, quiet);
            ADD_FAILURE() << "no error";
        }
        catch (const phylokit::pair_distance_error& e) {
            // Row 1 passes (1, 0) and (1, 2) to (1, 9) before it fails at (1, 10). With several
            // threads a later row may fail sooner, yet this pair must be the one reported.
            EXPECT_EQ(e.first(), 1u);
            EXPECT_EQ(e.second(), 10u);
            try {
                // The error of the model travels inside as an exception_ptr; rethrowing it gives
                // access to its type and message.
                std::rethrow_exception(e.cause());
            }
            catch (const std::runtime_error& cause) {
                EXPECT_EQ(std::string(cause.what()),
                          "Alignment data too divergent. Use a different correction model");
            }
        }
    }
    // The form without a thread count throws the model's own error.
    EXPECT_THROW(distances(code), std::runtime_error);
    try {
        distances(code, CorrectionModel::Kimura);
        ADD_FAILURE() << "no error";
    }
    catch (phylokit::error e) {
        // Against sequence 10 three quarters of the sites are transversions and a quarter
        // transitions: 1 - 2P - Q < 0.
        EXPECT_EQ(e, phylokit::error::kimura_transitions);
    }
}

TEST(Distances, ProfilesOfSingleSequencesHaveTheirSequencesDistances)
{
    std::mt19937 random(8);
    const AlignCode code = random_alignment(6, 120, 0.1, random);
    phylokit::Profile::group_list groups;
    for (unsigned long i = 0; i < 6; ++i)
        groups.push_back({i});
    const phylokit::Profile profiles(code, groups, 16);
    tMatrix<double> of_profiles;
    phylokit::compute_distance(profiles, of_profiles, phylokit::jukes_cantor_rates(),
                               CorrectionModel::Kimura, ExpMType::Pade, FZero::Newton);
    const tMatrix<double> of_sequences = distances(code, CorrectionModel::Kimura);
    ASSERT_EQ(of_profiles.rows, 6u);
    for (std::size_t i = 0; i < of_profiles.cells.size(); ++i)
        EXPECT_DOUBLE_EQ(of_profiles.cells[i], of_sequences.cells[i]);

    const phylokit::Profile narrow(10, 2, 3);
    // Only the exception matters here; the contents of of_profiles were compared above and are not
    // used again.
    EXPECT_THROW(phylokit::compute_distance(narrow, of_profiles, phylokit::jukes_cantor_rates(),
                                            CorrectionModel::Jukes, ExpMType::Pade, FZero::Newton),
                 std::runtime_error);
}

TEST(Distances, ProfilesOfGroupsUseExpectedCounts)
{
    // Group {0, 1} against {2}: site 0 is A/C against A, so half an A-A and half a C-A.
    const AlignCode code = alignment_of({"AAAA", "CAAA", "AAAG"});
    const phylokit::Profile profiles(code, phylokit::Profile::group_list{{0, 1}, {2}}, 4);
    tMatrix<double> m;
    phylokit::compute_distance(profiles, m, phylokit::jukes_cantor_rates(), CorrectionModel::Jukes,
                               ExpMType::Pade, FZero::Newton);
    // Site 0 adds 1/2, sites 1 and 2 nothing, and site 3, A against G for both members, adds 1.
    // That is 1.5 of 4 sites, a distance of 0.75 * ln 2, about 0.52.
    EXPECT_DOUBLE_EQ(m(0, 1), jukes(1.5 / 4));
}

// A replicate's distances from the site counts alone: for profiles of single sequences exactly
// those of the resampled alignment (the counts are whole numbers either way), for profiles of
// groups those of the resampled profiles up to the rounding of their sums.
TEST(Distances, ProfileReplicatesFromSiteCounts)
{
    std::mt19937 random(31);
    const AlignCode code = random_alignment(7, 150, 0.2, random);
    phylokit::Profile::group_list singles;
    for (unsigned long i = 0; i < 7; ++i)
        singles.push_back({i});
    const phylokit::Profile one_each(code, singles, 16);
    const phylokit::Profile groups(code, phylokit::Profile::group_list{{0, 1}, {2, 3, 4}, {5}, {6}},
                                   16);
    ProgressSink quiet;
    for (CorrectionModel model : {CorrectionModel::Jukes, CorrectionModel::GTR}) {
        SCOPED_TRACE(static_cast<int>(model));
        distance_options options;
        options.model = model;
        // A resampled alignment may hold a pair too divergent for the model. Under cap both routes
        // give it a value to compare, where fail would end the test with an exception.
        options.saturated = phylokit::saturated_pairs::cap;
        for (unsigned seed : {1u, 2u, 3u}) {
            std::mt19937 draw(seed);
            // One entry per site: how often the replicate contains it. A 0 leaves the site out.
            std::vector<unsigned long> counts(code.get_num_sites());
            // The first draw counts every site once: the distances of the data.
            if (seed == 1)
                counts.assign(counts.size(), 1);
            else
                phylokit::impl::generate_random_numbers(counts, draw);
            AlignCode replicate;
            phylokit::resample(code, counts, replicate, "");
            tMatrix<double> of_sequences, of_profiles;
            phylokit::compute_distances(replicate, of_sequences, options, 1, quiet);
            // Two threads here against one above, and still the cells must be equal to the last
            // bit.
            phylokit::compute_distances(one_each, counts, of_profiles, options, 2);
            EXPECT_EQ(of_profiles.cells, of_sequences.cells);

            phylokit::Profile resampled;
            phylokit::resample(groups, counts, resampled);
            tMatrix<double> built, weighted;
            phylokit::compute_distances(resampled, built, options, 1);
            phylokit::compute_distances(groups, counts, weighted, options, 1);
            ASSERT_EQ(weighted.cells.size(), built.cells.size());
            // Groups have fractional counts, and the two routes round their sums differently. The
            // bound is absolute near 0 and relative for large distances: 1.2e-9 for a distance of
            // 0.2.
            for (std::size_t c = 0; c < built.cells.size(); ++c)
                EXPECT_NEAR(weighted.cells[c], built.cells[c], 1e-9 * (1 + built.cells[c]));
        }
    }
    tMatrix<double> m;
    // Three counts do not match the number of sites, and the call has to refuse them.
    EXPECT_THROW(phylokit::compute_distances(groups, std::vector<unsigned long>(3, 1), m,
                                             distance_options(), 1),
                 std::invalid_argument);
}

TEST(RateMatrix, OnlyAWholeMatrixIsRead)
{
    const rate_matrix before = phylokit::jukes_cantor_rates();
    struct row {
        const char* name;
        std::string text;
        bool changed;
        bool stream_failed;
    };
    // The text holds the dimension, then sixteen numbers row by row. Dimension 3 leaves the matrix
    // unchanged without setting fail, so the state of the stream alone does not tell whether rates
    // were read.
    const row rows[] = {
        {"a whole matrix", "4\n 1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n", true, false},
        {"dimension 3", "3 1 2 3 4 5 6 7 8 9", false, false},
        {"fifteen numbers", "4 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", false, true},
        {"a word among them", "4 1 2 3 4 5 6 7 x 9 10 11 12 13 14 15 16", false, true},
        {"no dimension", "rates", false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rate_matrix rates = before;
        std::istringstream in(r.text);
        phylokit::read_rate_matrix(in, rates);
        EXPECT_EQ(in.fail(), r.stream_failed);
        // The first text holds i * 4 + j + 1 at row i, column j: 7 at (1, 2). In the other cases
        // each element must keep its old value, which catches a matrix overwritten in part before
        // the input ran out.
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j)
                EXPECT_EQ(rates(i, j),
                          r.changed ? static_cast<double>(i * 4 + j + 1) : before(i, j));
    }
}

} // namespace
