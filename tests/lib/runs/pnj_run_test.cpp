/*
 * Checks the rounds of the profile neighbour-joining run: clades that reach the threshold become
 * profiles, the next round works on fewer leaves, and the inner trees return in the result.
 * Helpers draw alignments from fixed seeds, start run_pnj and collect its tree and its log. The
 * bootstrap consensus serves as the reference wherever a single round must give the same tree. The
 * remaining tests cover group files, structure states, rooting, progress, cancelling and refused
 * input.
 */
#include "bootstrap_run.hpp"
#include "example_files.hpp"
#include "newick_reader.hpp"
#include "pnj_run.hpp"
#include "random_nucleotide_alignment.hpp"
#include "recording_progress.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Changes each base with probability `rate`. The new base lies 1 to 3 places further on in "ACGT",
// wrapping around, so it always differs from the old one: G at 2 plus 3 is 5, which wraps to 1, C.
// The input must hold only A, C, G and T, since find would return npos for any other character.
std::string mutated(std::string s, double rate, std::mt19937& random)
{
    std::bernoulli_distribution change(rate);
    std::uniform_int_distribution<int> other(1, 3);
    const std::string bases = "ACGT";
    for (char& c : s)
        if (change(random))
            c = bases[(bases.find(c) + static_cast<std::size_t>(other(random))) % 4];
    return s;
}

// Two clades of four, each made of two cherries, and three lone sequences, all five hanging
// from one centre by branches of the same length: the clades are supported in every
// replicate, how they and the lone sequences branch from the centre in few. The lone
// sequences come first, between and last, so that no clade holds the first sequence.
std::string clades_and_loners(unsigned seed = 5)
{
    // One generator feeds all the draws, so the same seed always gives the same alignment. The
    // order of the calls below is part of that: moving or adding one changes all sequences after
    // it.
    std::mt19937 random(seed);
    std::string centre(600, 'A');
    for (char& c : centre)
        c = "ACGT"[random() % 4];
    std::string fasta;
    const auto add = [&fasta](const std::string& name, const std::string& row) {
        fasta += ">" + name + "\n" + row + "\n";
    };
    // The ancestor is one step from the centre, each cherry's top one step from the ancestor, and
    // the members lie close to their top. Members are numbered through 2 * cherry + member, so
    // cherry 0 holds 1 and 2 and cherry 1 holds 3 and 4. With the three lone sequences this makes
    // 11 in all.
    const auto clade = [&](const std::string& prefix) {
        const std::string ancestor = mutated(centre, 0.15, random);
        for (int cherry = 0; cherry < 2; ++cherry) {
            const std::string top = mutated(ancestor, 0.06, random);
            for (int member = 1; member <= 2; ++member)
                add(prefix + std::to_string(2 * cherry + member), mutated(top, 0.01, random));
        }
    };
    add("o1", mutated(centre, 0.15, random));
    clade("a");
    add("o2", mutated(centre, 0.15, random));
    clade("b");
    add("o3", mutated(centre, 0.15, random));
    return fasta;
}

struct pnj_result {
    std::string tree;
    std::string log;
};

// Takes the options by value because it sets the log and the threads itself. The log is a local
// stream, so the pointer to it is valid only during this call and must not get back into the
// caller's options.
pnj_result pnj_on(const std::string& input, pnj_options options, unsigned threads = 0)
{
    temp_file file(input);
    std::ostringstream log;
    options.log = &log;
    options.threads = threads;
    pnj_result result;
    result.tree = run_text(run_pnj, file.path(), options);
    result.log = log.str();
    return result;
}

// Takes over only the distance, the replicates and the seed. Threshold, rounds and group file have
// no part in the consensus, so callers may set them before or after without changing the reference
// tree.
std::string consensus_of(const std::string& input, const pnj_options& like)
{
    temp_file file(input);
    bootstrap_options options;
    options.distance = like.distance;
    options.replicates = like.replicates;
    options.seed = like.seed;
    options.consensus = true;
    return run_text(run_bootstrap, file.path(), options);
}

// The leaf names below every inner node of a tree.
std::set<std::set<std::string>> clades_of(const newick_tree& tree)
{
    std::vector<std::set<std::string>> below(tree.nodes.size());
    // Going from the last node to the first relies on every parent having a smaller index than its
    // children: a node's set is then complete before it is added to its parent's. The condition
    // tests before it decrements, so node 0 is visited and the unsigned index does not wrap inside
    // the loop.
    for (std::size_t i = tree.nodes.size(); i-- > 0;) {
        if (tree.nodes[i].children.empty())
            below[i].insert(tree.nodes[i].label);
        if (i > 0)
            below[tree.nodes[i].parent].insert(below[i].begin(), below[i].end());
    }
    std::set<std::set<std::string>> clades;
    // Starts at 1 because node 0 is the root, whose set would hold every leaf and say nothing
    // about the branching.
    for (std::size_t i = 1; i < tree.nodes.size(); ++i)
        if (!tree.nodes[i].children.empty())
            clades.insert(below[i]);
    return clades;
}

// The names s0, s1 and so on follow the order of the rows. A test below writes the same names into
// a group file, so both have to change together.
std::string random_fasta(unsigned seed, std::size_t sequences)
{
    std::mt19937 random(seed);
    const std::vector<std::string> rows = random_rows(sequences, 300, 0.15, random);
    std::string fasta;
    for (std::size_t i = 0; i < rows.size(); ++i)
        fasta += ">s" + std::to_string(i) + "\n" + rows[i] + "\n";
    return fasta;
}

TEST(PnjRun, WithoutProfilesItIsTheBootstrapConsensus)
{
    for (const std::string& input : {clades_and_loners(), random_fasta(3, 12)}) {
        for (auto model : {phylokit::CorrectionModel::Jukes, phylokit::CorrectionModel::Kimura}) {
            pnj_options options;
            options.replicates = 20;
            options.seed = 9;
            options.distance.model.model = model;
            const std::string consensus = consensus_of(input, options);
            // Supports are percentages and cannot reach 101, so no clade becomes a profile and the
            // first round is also the last. The consensus computed above is not affected, as
            // consensus_of does not look at the threshold.
            options.threshold = 101;
            const pnj_result none = pnj_on(input, options);
            EXPECT_EQ(none.tree, consensus);
            EXPECT_NE(none.log.find("round 1: "), std::string::npos);
            EXPECT_EQ(none.log.find("round 2"), std::string::npos) << none.log;
            // One round only, at any threshold, is the same tree.
            options.threshold = 75;
            options.rounds = 1;
            EXPECT_EQ(pnj_on(input, options).tree, consensus);
        }
    }
}

// Every sequence a group of its own: the first round draws from the sequences' profiles rather
// than from the alignment, and their distances, and so the tree, are the same.
TEST(PnjRun, ProfilesOfSingleSequencesHaveTheDistancesOfTheSequences)
{
    // The ten sequences here must match the ten lines written below, each line being a group of
    // one name. The threshold of 101 keeps the run to one round, the only case in which the result
    // can be compared with the consensus.
    const std::string input = random_fasta(4, 10);
    std::string lines;
    for (int i = 0; i < 10; ++i)
        lines += "s" + std::to_string(i) + "\n";
    temp_file groups(lines);
    pnj_options options;
    options.replicates = 25;
    options.seed = 2;
    options.threshold = 101;
    options.distance.model.model = phylokit::CorrectionModel::Kimura;
    options.groups_file = groups.path();
    EXPECT_EQ(pnj_on(input, options).tree, consensus_of(input, options));
}

TEST(PnjRun, TwoSupportedCladesBecomeProfilesAndComeBackWithTheirInnerTrees)
{
    pnj_options options;
    options.replicates = 30;
    options.seed = 4;
    const pnj_result result = pnj_on(clades_and_loners(), options);
    SCOPED_TRACE(result.log);
    std::istringstream lines(result.log);
    std::vector<std::string> log;
    for (std::string line; std::getline(lines, line);)
        log.push_back(line);
    // Ends the test when there are too few lines, before the indexes below reach past the end of
    // the vector.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "round 1: 11 leaves; 2 clades reached 75 % and became profiles:");
    EXPECT_EQ(log[1], "  support 100, 4 sequences: ((a1,a2)100,(a3,a4)100)100;");
    EXPECT_EQ(log[2], "  support 100, 4 sequences: ((b1,b2)100,(b3,b4)100)100;");
    // rfind with position 0 tests for a prefix, so the rest of the line stays open. The number of
    // leaves follows from the first round: two clades of 4 become one leaf each, and 11 - 8 + 2 =
    // 5.
    EXPECT_EQ(log[3].rfind("round 2: 5 leaves", 0), 0u);

    // Compared as sets of names, so the order in which the tree writes its branches does not
    // matter.
    const std::set<std::set<std::string>> clades = clades_of(read_newick(result.tree));
    for (const std::set<std::string>& clade : {std::set<std::string>{"a1", "a2"},
                                               {"a3", "a4"},
                                               {"a1", "a2", "a3", "a4"},
                                               {"b1", "b2"},
                                               {"b3", "b4"},
                                               {"b1", "b2", "b3", "b4"}})
        EXPECT_EQ(clades.count(clade), 1u) << *clade.begin();
    // Each clade keeps its support from the round that made it.
    EXPECT_NE(result.tree.find("((a1,a2)100,(a3,a4)100)100"), std::string::npos) << result.tree;
    EXPECT_NE(result.tree.find("((b1,b2)100,(b3,b4)100)100"), std::string::npos) << result.tree;
}

TEST(PnjRun, TheSameSeedGivesTheSameTreeWhateverTheThreads)
{
    pnj_options options;
    options.replicates = 24;
    options.seed = 11;
    const pnj_result one = pnj_on(clades_and_loners(7), options, 1);
    // Makes sure that a second round took place. Otherwise the comparison below would say nothing
    // about profiles drawn on several threads.
    ASSERT_NE(one.log.find("round 2"), std::string::npos);
    for (unsigned threads : {2u, 5u}) {
        const pnj_result more = pnj_on(clades_and_loners(7), options, threads);
        EXPECT_EQ(more.tree, one.tree);
        EXPECT_EQ(more.log, one.log);
    }
}

TEST(PnjRun, TheLogSaysWhichCladesBecameProfilesInWhichRound)
{
    pnj_options options;
    options.replicates = 10;
    options.seed = 3;
    const pnj_result result = pnj_on(example_text("nucleotides.fasta"), options);
    // Only the outermost supported clades become profiles: (t5,t6) also has 100 but stays inside
    // the profile of t4, t5 and t6. That leaves t1 and two profiles, 6 - 5 + 2 = 3 leaves. Three
    // leaves can be joined in only one way, so round 2 ends the run.
    EXPECT_EQ(result.log, "round 1: 6 leaves; 2 clades reached 75 % and became profiles:\n"
                          "  support 100, 2 sequences: (t2,t3)100;\n"
                          "  support 100, 3 sequences: (t4,(t5,t6)100)100;\n"
                          "round 2: 3 leaves, whose tree is the result\n");
    EXPECT_EQ(result.tree, "(t1,(t2,t3)100,(t4,(t5,t6)100)100);\n");

    options.threshold = 101;
    EXPECT_EQ(pnj_on(example_text("nucleotides.fasta"), options).log,
              "round 1: 6 leaves; no clade reached 101 %, so the tree of this round is the "
              "result\n");
    // The threshold goes back to a value that two clades reach, so that the limit on the rounds
    // alone ends the run and the log gives that as the reason.
    options.threshold = 75;
    options.rounds = 1;
    EXPECT_EQ(pnj_on(example_text("nucleotides.fasta"), options).log,
              "round 1: 6 leaves; the last round, whose tree is the result\n");
}

TEST(PnjRun, GroupsArePutTogetherBeforeTheFirstRound)
{
    // A group the data do not support (one sequence of each clade, and a lone one) stays
    // together all the same, under one node without a label; quotes hold a name with a blank.
    std::string input = clades_and_loners();
    const std::string renamed = ">o 2\n";
    input.replace(input.find(">o2\n"), 4, renamed);
    // Besides the quoted name, the text has a blank line, leading and trailing blanks and a tab
    // between names. The blank line makes no group, so two groups are expected.
    temp_file groups("a1 b1 'o 2'\n\n  b2\tb3  \n");
    pnj_options options;
    options.replicates = 20;
    options.seed = 6;
    options.groups_file = groups.path();
    const pnj_result result = pnj_on(input, options);
    SCOPED_TRACE(result.log);
    // Three and two sequences become one leaf each, and 11 - 5 + 2 = 8 leaves remain for round 1.
    // The first group is logged in the order of the alignment, with 'o 2' before b1, although the
    // group file names b1 first.
    EXPECT_EQ(result.log.rfind("groups: 2 groups of the group file '" + groups.path() +
                                   "' became profiles before round 1:\n"
                                   "  group, 3 sequences: (a1,'o 2',b1);\n"
                                   "  group, 2 sequences: (b2,b3);\n"
                                   "round 1: 8 leaves",
                               0),
              0u);
    const std::set<std::set<std::string>> clades = clades_of(read_newick(result.tree));
    EXPECT_EQ(clades.count({"a1", "b1", "o 2"}), 1u) << result.tree;
    EXPECT_EQ(clades.count({"b2", "b3"}), 1u) << result.tree;
}

// A structure alignment of two clades and lone sequences as bracket-dot-bracket text: every
// record folds into the same two hairpins, and its bases change as in clades_and_loners.
std::string structure_clades()
{
    const std::string fasta = clades_and_loners();
    std::string structure;
    // Each pass adds 10 opening brackets, 40 dots and 10 closing brackets, 60 columns in all, so
    // ten passes give the 600 columns of a row. The length must stay equal to that of the
    // sequences made by clades_and_loners.
    for (std::size_t s = 0; s < 600; s += 60)
        structure += "((((((((((" + std::string(40, '.') + "))))))))))";
    std::string bdb;
    // Reads the text two lines at a time, which works because clades_and_loners writes each
    // sequence on a single line. The name keeps its ">" and so already serves as the header of the
    // new record.
    std::istringstream lines(fasta);
    for (std::string name, row; std::getline(lines, name) && std::getline(lines, row);)
        bdb += name + "\n" + row + "\n" + structure + "\n";
    return bdb;
}

TEST(PnjRun, BuildsRoundsOfSequenceStructureStates)
{
    pnj_options options;
    options.replicates = 20;
    options.seed = 3;
    options.distance.states = site_states::sequence_structure;
    const pnj_result result = pnj_on(structure_clades(), options);
    SCOPED_TRACE(result.log);
    EXPECT_EQ(result.log.rfind("round 1: 11 leaves; 2 clades reached 75 % and became profiles:\n"
                               "  support 100, 4 sequences: ((a1,a2)100,(a3,a4)100)100;\n"
                               "  support 100, 4 sequences: ((b1,b2)100,(b3,b4)100)100;\n"
                               "round 2: 5 leaves",
                               0),
              0u);

    // Groups of one sequence each: the first round draws from the states' profiles, whose
    // distances, and so the tree, are the sequences'.
    std::string lines;
    // Must name all 11 sequences of structure_clades. The tree `alone` is computed before the
    // group file is set, so the two trees differ only in whether the first round draws from
    // profiles.
    for (const char* name : {"o1", "a1", "a2", "a3", "a4", "o2", "b1", "b2", "b3", "b4", "o3"})
        lines += std::string(name) + "\n";
    temp_file groups(lines);
    options.threshold = 101;
    const std::string alone = pnj_on(structure_clades(), options).tree;
    EXPECT_EQ(alone, consensus_of(structure_clades(), options));
    options.groups_file = groups.path();
    EXPECT_EQ(pnj_on(structure_clades(), options).tree, alone);
}

TEST(PnjRun, RefusesGroupsItCannotMake)
{
    struct Case {
        std::string groups;
        std::string message;
    };
    const Case cases[] = {
        {"a1 a2\nx9\n", "Line 2 of the group file names 'x9', which is no sequence of the "
                        "alignment."},
        {"a1 a2\nb1 a2\n", "Line 2 of the group file names 'a2', which line 1 groups already. "
                           "A sequence can be in one group only."},
        {"a1 a2 a1\n", "Line 1 of the group file names 'a1', which it names already. A "
                       "sequence can be in one group only."},
        {"a1 'a2\n", "Line 1 of the group file opens a quote that it does not close."},
        {"o1 d\n", "Line 1 of the group file names 'd', which more than one sequence of the "
                   "alignment has."},
    };
    std::string input = clades_and_loners();
    // Two sequences share the name d, which only the last case refers to. Both rows have 600
    // columns like the others, 4 + 596 and 600, so the alignment itself gives no reason to refuse.
    input += ">d\nACGT" + std::string(596, 'A') + "\n>d\n" + std::string(600, 'C') + "\n";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.groups);
        temp_file groups(row.groups);
        temp_file file(input);
        pnj_options options;
        options.groups_file = groups.path();
        recording_progress progress;
        std::ostringstream out;
        EXPECT_EQ(run_failure_text([&] { run_pnj(file.path(), options, out, progress); }),
                  "Failure: " + row.message);
        // No total announced and nothing written: the group file is refused before the first
        // replicate is drawn.
        EXPECT_TRUE(progress.totals.empty());
        EXPECT_EQ(out.str(), "");
    }
    pnj_options options;
    options.groups_file = temp_directory() + "/no-such-groups.txt";
    temp_file file(input);
    recording_progress progress;
    std::ostringstream out;
    EXPECT_EQ(run_failure_text([&] { run_pnj(file.path(), options, out, progress); }),
              "Failure: The group file '" + options.groups_file + "' cannot be opened");
}

TEST(PnjRun, RootsOnALeafAndRefusesOneItCannotFind)
{
    pnj_options options;
    options.replicates = 10;
    options.seed = 3;
    options.shape.root = phylokit::tree_root::leaf;
    options.shape.root_leaf = "t4";
    // Rooting at t4 splits the clade of t4, t5 and t6, so its support moves to the other side of
    // the same split: the 100 of (t4,(t5,t6)) now stands at (t1,(t2,t3)).
    EXPECT_EQ(pnj_on(example_text("nucleotides.fasta"), options).tree,
              "(t4,((t5,t6)100,(t1,(t2,t3)100)100));\n");
    options.shape.root_leaf = "x1";
    temp_file file(example_text("nucleotides.fasta"));
    recording_progress progress;
    std::ostringstream out;
    EXPECT_EQ(run_failure_text([&] { run_pnj(file.path(), options, out, progress); }),
              "Failure: The tree has no leaf named 'x1'.");
    // The unknown leaf is refused before any replicates are announced, not after the rounds have
    // been computed.
    EXPECT_TRUE(progress.totals.empty());
}

TEST(PnjRun, ReportsEveryRoundsReplicates)
{
    pnj_options options;
    options.replicates = 8;
    options.seed = 4;
    temp_file file(clades_and_loners());
    recording_progress progress;
    std::ostringstream out;
    run_pnj(file.path(), options, out, progress);
    // Two rounds are needed for the checks to mean anything. Each round announces its own 8
    // replicates, and the last step is 8 rather than a running sum such as 16, so the count starts
    // again in each round.
    ASSERT_GE(progress.totals.size(), 2u);
    for (unsigned long total : progress.totals)
        EXPECT_EQ(total, 8u);
    EXPECT_EQ(progress.steps.back(), 8u);

    // A cancel in the first round ends the run, however the threads shared its replicates.
    for (unsigned threads : {1u, 4u}) {
        options.threads = threads;
        recording_progress cancelling(1);
        EXPECT_THROW(run_pnj(file.path(), options, out, cancelling), run_cancelled);
        // One total means that the second round was never announced after the cancel.
        EXPECT_EQ(cancelling.totals.size(), 1u);
    }
}

TEST(PnjRun, NeedsThreeSequences)
{
    // Two sequences, one fewer than the smallest number accepted, in an otherwise valid alignment.
    temp_file file(">a\nACGT\n>b\nACGA\n");
    recording_progress progress;
    std::ostringstream out;
    EXPECT_EQ(run_failure_text([&] { run_pnj(file.path(), pnj_options(), out, progress); }),
              "Failure: A profile neighbour-joining tree needs at least 3 sequences; the "
              "alignment has 2.");
}

} // namespace
