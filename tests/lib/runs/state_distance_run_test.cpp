/*
 * Tests runs that compare RNA records by base and pairing together, as twelve states per site
 * instead of four. Inputs are written to temporary files and read back through the same functions
 * a run uses: first the states themselves, then the distance matrix, then the bootstrap tree.
 * Expected distances come from a closed formula, and refused inputs are checked by their message.
 * The bootstrap test builds records whose folds, not their bases, separate two groups, and looks
 * for that split in the tree it parses.
 */
#include "bootstrap_run.hpp"
#include "distance_run.hpp"
#include "newick_reader.hpp"
#include "run_failure_text.hpp"
#include "run_inputs.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned char missing = phylokit::missing_state;

// Copies one record's states into a vector, so that a mismatch prints whole rows. The braces pick
// the range constructor, because pointers cannot become unsigned char elements.
std::vector<unsigned char> states_of(const phylokit::state_alignment& states, unsigned long i)
{
    return {states.states(i), states.states(i) + states.get_num_sites()};
}

TEST(StructureStates, EverySiteIsItsBaseWithItsPairing)
{
    // A( C( G( U( are 0 to 3, A) C) G) U) 4 to 7, A. C. G. U. 8 to 11.
    struct row {
        const char* name;
        std::string input;
        std::vector<std::vector<unsigned char>> expected;
    };
    // A state is the base (A 0, C 1, G 2, U or T 3) plus 0 for an opening bracket, 4 for a closing
    // one and 8 for unpaired. In the first record G( is 2, C( is 1, A. is 8, n is missing, U. is
    // 11, g) is 6 and C) is 5. Lower case and the kind of bracket make no difference.
    const row rows[] = {
        {"paired downstream, upstream and unpaired; gaps and ambiguity codes missing",
         ">a\nGCAnUgC\n((...))\n>b\ngc-AT-C\n(.....)\n",
         {{2, 1, 8, missing, 11, 6, 5}, {2, 9, missing, 8, 11, missing, 5}}},
        {"crossing pairs of two bracket kinds",
         ">a\nACGU\n([)]\n>b\nACGT\n.[.]\n",
         {{0, 1, 6, 7}, {8, 1, 10, 7}}},
        {"Stockholm's pairs of its consensus structure",
         "# STOCKHOLM 1.0\na GGAUCC\nb GGA-CU\n#=GC SS_cons <<..>>\n//\n",
         {{2, 2, 8, 11, 5, 5}, {2, 2, 8, missing, 5, 7}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_file file(r.input);
        const phylokit::state_alignment states = read_structure_states(file.path());
        // The loop below indexes the records by the expected count, so a wrong count has to end
        // the test here.
        ASSERT_EQ(states.get_num_sequences(), r.expected.size());
        for (unsigned long i = 0; i < r.expected.size(); ++i)
            EXPECT_EQ(states_of(states, i), r.expected[i]);
    }
}

// Two kinds of exception can arrive: a run_failure carries a title and a message, a text_error
// only its text. An input that is accepted gives "no failure", which matches none of the expected
// messages.
std::string failure_of(const std::string& input)
{
    temp_file file(input);
    try {
        read_structure_states(file.path());
    }
    catch (const run_failure& f) {
        return f.title() + ": " + f.message();
    }
    catch (const text_error& e) {
        return e.what();
    }
    return "no failure";
}

TEST(StructureStates, RefusesWhatHasNoStatesToCompare)
{
    EXPECT_EQ(failure_of(">a\nACGU\n>b\nACGA\n"),
              "Failure: The input is a nucleotide alignment without structures; "
              "sequence-structure states need a structure alignment (RNAforester, MARNA, "
              "bracket-dot-bracket, or Stockholm with a structure line).");
    EXPECT_EQ(failure_of(">a\nACGU\n(..)\n>b\nACG\n(.)\n"),
              "The records are not aligned: 'a' has 4 columns, 'b' has 3.");
}

// The Jukes-Cantor correction for 12 equally frequent states, where p is the share of compared
// sites that differ. It is defined only for p below 11/12, where the logarithm's argument reaches
// zero. For p = 2/5 it gives about 0.526.
double closed_form(double p)
{
    return -(11.0 / 12.0) * std::log(1.0 - 12.0 * p / 11.0);
}

TEST(StateDistanceRun, TheMatrixOfTheTwelveStates)
{
    // a and b differ in the state of one site of 5: the base at column 2 is the same, but its
    // pairing is not; c has a gap where a and b pair.
    temp_file file(">a\nGACUC\n(...)\n>b\nGACUC\n((.))\n>c\nGA-UC\n(...)\n");
    distance_options options;
    options.states = site_states::sequence_structure;
    options.format = phylokit::matrix_format::csv;
    std::istringstream rows(run_text(run_distance, file.path(), options));
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, ",a,b,c");
    // The states of a and b differ at columns 2 and 4, where only b pairs, so p is 2/5. The gap in
    // c takes column 3 out of its comparisons: a and c agree at the remaining four sites, while b
    // and c differ at two of them, so p is 2/4.
    const double expected[3][3] = {{0, closed_form(2.0 / 5), 0},
                                   {closed_form(2.0 / 5), 0, closed_form(2.0 / 4)},
                                   {0, closed_form(2.0 / 4), 0}};
    for (int i = 0; i < 3; ++i) {
        std::getline(rows, line);
        std::istringstream cells(line);
        std::string cell;
        // Drops the record's name, which is the first cell of each row.
        std::getline(cells, cell, ',');
        for (int j = 0; j < 3; ++j) {
            std::getline(cells, cell, ',');
            EXPECT_DOUBLE_EQ(std::stod(cell), expected[i][j]) << i << ", " << j;
        }
    }
}

TEST(StateDistanceRun, RefusesModelsAndRatesThatDoNotFit)
{
    temp_file file(">a\nGACUC\n(...)\n>b\nGACUC\n((.))\n");
    temp_file nucleotide_rates("-1 0.3 0.3 0.4\n0.3 -1 0.3 0.4\n0.3 0.3 -1 0.4\n0.4 0.4 0.2 -1\n");
    distance_options kimura;
    kimura.states = site_states::sequence_structure;
    kimura.model.model = phylokit::CorrectionModel::Kimura;
    // Each set of options is a copy of the one before with one change, so all three keep the
    // sequence-structure states, and the last also keeps the GTR model.
    distance_options gtr = kimura;
    gtr.model.model = phylokit::CorrectionModel::GTR;
    distance_options four = gtr;
    four.rates_file = nucleotide_rates.path();
    const auto failure = [&](const distance_options& options) {
        return run_failure_text([&] { run_text(run_distance, file.path(), options); });
    };
    EXPECT_EQ(failure(kimura), "Failure: Sequence-structure states have the models Jukes-Cantor "
                               "and GTR only, not Kimura.");
    EXPECT_EQ(failure(gtr), "Failure: The 12-state GTR model needs a rate matrix file; it is not "
                            "estimated from the alignment.");
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves its remainder open.
    EXPECT_EQ(failure(four).rfind("Failure: The rate matrix file '" + nucleotide_rates.path() +
                                      "' holds 16 numbers; a 12-state rate matrix is 144 numbers",
                                  0),
              0u);
}

// Six records of nearly the same bases, in two groups of three folded differently: their bases
// tell the groups apart hardly at all, their sequence-structure states clearly.
std::string two_folds()
{
    // The seed is fixed and the standard defines the output of mt19937, so the records are the
    // same on each run.
    std::mt19937 random(5);
    const char* const bases = "ACGU";
    std::string common;
    for (int i = 0; i < 40; ++i)
        common += bases[random() % 4];
    // Both folds are 40 columns long, like the bases. Each pairs 12 columns that the other leaves
    // unpaired, so records of different groups differ in state at 24 columns or more, while two of
    // one group differ at 2 at most.
    const std::string folds[2] = {"((((((........))))))....................",
                                  "....................((((((........))))))"};
    std::string text;
    for (int i = 0; i < 6; ++i) {
        std::string row = common;
        row[random() % 40] = bases[random() % 4];
        text += ">" + std::string(i < 3 ? "l" : "r") + std::to_string(i % 3 + 1) + "\n" + row +
                "\n" + folds[i / 3] + "\n";
    }
    return text;
}

// The taxa below each inner node of `tree`.
std::vector<std::set<std::string>> clades_of(const newick_tree& tree)
{
    std::vector<std::set<std::string>> below(tree.nodes.size());
    // Runs from the last node to the first and relies on children standing after their parent in
    // the list: a node's set is then complete before it is merged into its parent's. Node 0 is the
    // root and has no parent to pass its set to.
    for (std::size_t i = tree.nodes.size(); i-- > 0;) {
        if (tree.nodes[i].children.empty())
            below[i].insert(tree.nodes[i].label);
        if (i > 0)
            below[tree.nodes[i].parent].insert(below[i].begin(), below[i].end());
    }
    return below;
}

TEST(StateBootstrapRun, ReplicatesOfTheStatesSupportTheirSplitWhateverTheThreads)
{
    temp_file file(two_folds());
    bootstrap_options settings;
    settings.distance.states = site_states::sequence_structure;
    settings.replicates = 20;
    settings.seed = 9;
    settings.threads = 1;
    const std::string one = run_text(run_bootstrap, file.path(), settings);
    settings.threads = 4;
    EXPECT_EQ(run_text(run_bootstrap, file.path(), settings), one);
    SCOPED_TRACE(one);
    const newick_tree tree = read_newick(one);
    const std::vector<std::set<std::string>> clades = clades_of(tree);
    bool found = false;
    // Starts after the root, whose set holds all six taxa. Where the tree is rooted decides
    // whether the split appears as the l group, the r group or both, so either one counts.
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const std::set<std::string>& clade = clades[i];
        if (clade == std::set<std::string>{"l1", "l2", "l3"} ||
            clade == std::set<std::string>{"r1", "r2", "r3"}) {
            // The label of an inner node is its support in percent; 100 means that all 20
            // replicates contain the split.
            EXPECT_EQ(tree.nodes[i].label, "100");
            found = true;
        }
    }
    // Without this check, a tree lacking the split would pass, as the loop would have compared
    // nothing.
    EXPECT_TRUE(found);

    // Fewer than three records make no bootstrap tree.
    temp_file two(">a\nGACUC\n(...)\n>b\nGACUC\n((.))\n");
    EXPECT_EQ(run_failure_text([&] { run_text(run_bootstrap, two.path(), settings); }),
              "Failure: A bootstrap tree needs at least 3 sequences; the alignment has 2.");
}

} // namespace
