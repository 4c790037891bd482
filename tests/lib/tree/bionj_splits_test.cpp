/*
 * Checks the tree-building variant that collects sets of taxa, the splits, in place of printing a
 * tree. Small matrices with known joins are run again and again, each time stopped one step later,
 * to pin down what each step adds. Large random matrices are then run through both variants, and
 * the inner edges read back from the printed Newick tree must equal the collected sets. Other
 * tests cover progress reports, adding to a filled collection and refused input.
 */
#include "bionj_clean.hpp"
#include "newick_reader.hpp"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using phylokit::CountedSets;
using phylokit::taxon_set;

// Records each progress step and, by returning false at the stop_at-th update, asks the run to end
// there. The step is recorded before the comparison, so the count is at least 1 and the default of
// 0 lets the run go to its end.
class stopping_sink : public ProgressSink {
  public:
    explicit stopping_sink(std::size_t stop_at = 0) : stop_at_(stop_at) {}
    bool update(unsigned long step, const std::string& message) override
    {
        steps.push_back(step);
        messages += message;
        return steps.size() != stop_at_;
    }
    std::vector<unsigned long> steps;
    std::string messages;

  private:
    std::size_t stop_at_;
};

tMatrix<double> square(const std::vector<std::vector<double>>& rows)
{
    tMatrix<double> m(rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows.size(); ++c)
            m(r, c) = rows[r][c];
    return m;
}

// Copies the sets with their counts into a map, so that two collections can be compared as values.
CountedSets::set_map contents(const CountedSets& sets)
{
    return CountedSets::set_map(sets.begin(), sets.end());
}

// The worked matrices with the sets each progress step adds: one step per join, then one per
// pair of the last three clusters.
struct split_sequence {
    const char* name;
    std::vector<std::vector<double>> rows;
    std::vector<std::vector<taxon_set>> steps;
};

// A matrix of n taxa has n - 3 joins and then 3 pairs, n steps in all: one join and three pairs
// for four taxa. An edge can appear from both sides, as {0, 1} and {2, 3} do there. In the
// six-taxa case the third step joins {0, 1} with {2, 3} and adds two sets at once: {0, 1, 4, 5},
// which is all but {2, 3}, and the new cluster {0, 1, 2, 3}.
const split_sequence sequences[] = {
    {"four taxa",
     {{0, 3, 5, 6}, {3, 0, 6, 7}, {5, 6, 0, 7}, {6, 7, 7, 0}},
     {{{0, 1}}, {{0, 1, 2}}, {{2, 3}}, {{0, 1, 3}}}},
    {"five taxa",
     {{0, 5, 9, 9, 8}, {5, 0, 10, 10, 9}, {9, 10, 0, 8, 7}, {9, 10, 8, 0, 3}, {8, 9, 7, 3, 0}},
     {{{0, 1}}, {{0, 1, 2}}, {{0, 1, 2, 3}}, {{3, 4}}, {{0, 1, 2, 4}}}},
    {"six taxa, a joined cluster joined again",
     {{0, 2, 7, 7, 8, 9},
      {2, 0, 7, 7, 8, 9},
      {7, 7, 0, 2, 8, 9},
      {7, 7, 2, 0, 8, 9},
      {8, 8, 8, 8, 0, 5},
      {9, 9, 9, 9, 5, 0}},
     {{{0, 1}},
      {{2, 3}},
      {{0, 1, 4, 5}, {0, 1, 2, 3}},
      {{0, 1, 2, 3, 4}},
      {{4, 5}},
      {{0, 1, 2, 3, 5}}}},
};

TEST(BionjSplits, AddsEachEdgeAsTheJoinsRevealIt)
{
    for (const split_sequence& row : sequences) {
        SCOPED_TRACE(row.name);
        const tMatrix<double> m = square(row.rows);
        // Grows with stop_at while each run starts from an empty collection, so a wrong set shows
        // at the step that first adds it.
        CountedSets::set_map expected;
        for (std::size_t stop_at = 1; stop_at <= row.steps.size(); ++stop_at) {
            SCOPED_TRACE("stop at step " + std::to_string(stop_at));
            for (const taxon_set& s : row.steps[stop_at - 1])
                expected[s] += 1;
            CountedSets sets;
            stopping_sink sink(stop_at);
            phylokit::bionj(m, sets, sink);
            EXPECT_EQ(contents(sets), expected);
            // A run that went on after being told to stop would have recorded more steps.
            EXPECT_EQ(sink.steps.size(), stop_at);
        }
    }
}

TEST(BionjSplits, ReportsEveryStepWithEmptyMessages)
{
    for (const split_sequence& row : sequences) {
        SCOPED_TRACE(row.name);
        CountedSets sets;
        stopping_sink sink;
        phylokit::bionj(square(row.rows), sets, sink);
        std::vector<unsigned long> expected;
        // Steps are numbered from 1 to the number of taxa, without gaps.
        for (unsigned long i = 1; i <= row.rows.size(); ++i)
            expected.push_back(i);
        EXPECT_EQ(sink.steps, expected);
        EXPECT_EQ(sink.messages, "");
    }
}

TEST(BionjSplits, AddsToWhatTheCollectionHolds)
{
    const tMatrix<double> m = square(sequences[2].rows);
    CountedSets sets;
    ProgressSink sink;
    phylokit::bionj(m, sets, sink);
    // The same matrix adds the same sets, so a second run has to double each count and bring in no
    // new set.
    CountedSets::set_map doubled = contents(sets);
    for (auto& entry : doubled)
        entry.second *= 2;
    phylokit::bionj(m, sets, sink);
    EXPECT_EQ(contents(sets), doubled);
    EXPECT_EQ(sets.get_count({0, 1, 4, 5}), 2u);
}

TEST(BionjSplits, RejectsWhatItCannotBuild)
{
    struct Case {
        const char* name;
        tMatrix<double> matrix;
        std::string message;
    };
    tMatrix<double> short_cells(4, 4);
    // The dimensions still say 4 by 4, but one of the 16 cells is missing, so a check of rows
    // against columns alone would let it pass.
    short_cells.cells.resize(15);
    const Case cases[] = {
        {"two taxa", tMatrix<double>(2, 2), "BIONJ needs at least 3 nodes!"},
        {"not square", tMatrix<double>(4, 3), "BIONJ needs a square distance matrix"},
        {"too few cells", short_cells, "BIONJ needs a square distance matrix"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CountedSets sets;
        // A set already present shows that a refused call leaves the collection untouched.
        sets.add_set({0, 1}, 1);
        ProgressSink sink;
        try {
            phylokit::bionj(row.matrix, sets, sink);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
        EXPECT_EQ(contents(sets), (CountedSets::set_map{{{0, 1}, 1}}));
    }
}

// The inner edges of a Newick tree whose leaves are named t0, t1, ...: every inner node but
// the root, as the taxa below it. Children come after their parents, so a walk backwards
// completes each node's taxa before its parent's.
CountedSets newick_groups(const std::string& text)
{
    const newick_tree tree = read_newick(text);
    std::vector<taxon_set> below(tree.nodes.size());
    CountedSets groups;
    // The test comes before the decrement, so the body sees the last index down to 1 and leaves
    // out the root at 0.
    for (std::size_t i = tree.nodes.size(); i-- > 1;) {
        const newick_node& node = tree.nodes[i];
        // A leaf's number follows its one-letter prefix: \"t12\" is taxon 12.
        if (node.children.empty())
            below[i].insert(static_cast<std::uint32_t>(std::stoul(node.label.substr(1))));
        else
            groups.add_set(below[i], 1);
        // The parent has a smaller index and is still to be visited, so its set is complete when
        // its turn comes.
        below[node.parent].insert(below[i].begin(), below[i].end());
    }
    return groups;
}

// For random matrices without ties, the split variant collects exactly the inner edges of the
// tree that the names variant prints: both run one agglomeration.
TEST(BionjSplits, CollectsTheEdgesOfTheTreeThatTheNamesVariantPrints)
{
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> distance(0.1, 1.0);
    std::vector<unsigned long> sizes;
    // Four taxa are the fewest with an inner edge.
    for (unsigned long n = 4; n <= 60; ++n)
        sizes.push_back(n);
    sizes.push_back(700); // long enough to squeeze absorbed clusters out many times
    for (unsigned long n : sizes) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // Each pair is drawn once and written to both halves, which keeps the matrix symmetric.
        tMatrix<double> m(n, n);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < r; ++c)
                m(r, c) = m(c, r) = distance(random);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < n; ++i)
            names.push_back("t" + std::to_string(i));

        ProgressSink sink;
        std::ostringstream newick;
        phylokit::bionj(m, names, newick, sink);
        CountedSets sets;
        phylokit::bionj(m, sets, sink);

        // The collected sets can name one edge by either side, while the Newick groups hold what
        // lies below a node. Passing both through add_tree with the number of taxa brings them to
        // a common form before they are compared.
        CountedSets collected, printed;
        collected.add_tree(sets, n);
        printed.add_tree(newick_groups(newick.str()), n);
        // An unrooted tree with n leaves and only three-way joins has n - 3 inner edges: 1 for
        // four taxa, 697 for 700.
        EXPECT_EQ(std::distance(printed.begin(), printed.end()), static_cast<long>(n - 3));
        EXPECT_EQ(contents(collected), contents(printed));

        // A matrix handed over adds the same sets and is left empty.
        CountedSets handed_sets;
        // Works on a copy, because the call that takes the matrix over empties it.
        tMatrix<double> handed = m;
        phylokit::bionj(std::move(handed), handed_sets, sink);
        EXPECT_EQ(contents(handed_sets), contents(sets));
        EXPECT_TRUE(handed.cells.empty());
    }
}

} // namespace
