/*
 * Runs the distance command, and bootstrap where it shares the distance options, and compares
 * matrices, trees and messages with exact text. The small alignments are chosen so that the
 * expected distances follow from the formulas by hand. Several tests pass one command's output to
 * pairgrove, which ties the printed format to what that command reads. Status 1 stands for input
 * that cannot be used and status 2 for options that are wrong or have no effect, and messages go
 * to standard error so that the matrix stays readable by a program.
 */
#include "cli_runner.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Of the ten sites, a and bb differ in one, bb and c in two, a and c in three. Jukes-Cantor gives
// -3/4 ln(1 - 4p/3), so p = 0.1 becomes 0.107326, p = 0.2 becomes 0.232616 and p = 0.3 becomes
// 0.383119.
const std::string three = ">a\nACGTACGTAC\n>bb\nACGTACGTAA\n>c\nTCGTACGAAA\n";
const std::string three_matrix = "3\n"
                                 " a  0.00000e+00  1.07326e-01  3.83119e-01\n"
                                 "bb  1.07326e-01  0.00000e+00  2.32616e-01\n"
                                 " c  3.83119e-01  2.32616e-01  0.00000e+00\n";

TEST(DistanceCli, PrintsTheMatrix)
{
    temp_file file(three);
    // Equal rates between the bases are the Jukes-Cantor model, so gtr with this file must arrive
    // at the same matrix. The leading 4 is the number of states.
    temp_file jukes_rates("4\n-0.01 0.0033333333333333335 0.0033333333333333335 "
                          "0.0033333333333333335\n0.0033333333333333335 -0.01 "
                          "0.0033333333333333335 0.0033333333333333335\n0.0033333333333333335 "
                          "0.0033333333333333335 -0.01 0.0033333333333333335\n"
                          "0.0033333333333333335 0.0033333333333333335 0.0033333333333333335 "
                          "-0.01\n");
    // The same model on another scale and with row and column letters. The four printed digits
    // make a row sum to -0.0001 instead of 0, which must not show in the six digits of the result.
    temp_file iqtree_rates("Rate matrix Q:\n\n"
                           "  A        -1    0.3333    0.3333    0.3333\n"
                           "  C    0.3333        -1    0.3333    0.3333\n"
                           "  G    0.3333    0.3333        -1    0.3333\n"
                           "  T    0.3333    0.3333    0.3333        -1\n");
    struct row {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    // The rows must all give one matrix, whether the alignment comes from a path, from no operand
    // or from "-", and whether the defaults are left out or written.
    const row rows[] = {
        {"file", {"distance", file.path()}, ""},
        {"standard input", {"distance"}, three},
        {"the defaults spelled out",
         {"distance", "--model", "jukes", "--saturated=cap", "--cap", "5", "-"},
         three},
        {"gtr with a rates file",
         {"distance", "--model", "gtr", "--rates", jukes_rates.path(), file.path()},
         ""},
        {"gtr with the same rates as IQ-TREE prints them",
         {"distance", "--model", "gtr", "--estimator=newton", "--exp=pade", "--rates",
          iqtree_rates.path(), file.path()},
         ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const cli_result got = run_cli(r.args, r.input);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, three_matrix);
        // Even the runs that read a rates file must stay silent, since a note would mix with real
        // warnings.
        EXPECT_EQ(got.err, "");
    }
}

// The 12-state Jukes-Cantor distances -11/12 ln(1 - 12p/11) of the example: reinhardtii and
// pectorale differ in one of 22 sites, reinhardtii and incerta in 6 (p = 6/22, 0.323711).
const std::string its2_states = "4\n"
                                "Chlamydomonas_reinhardtii  0.00000e+00  3.23711e-01  2.02656e-01  "
                                "4.66202e-02\n"
                                "    Chlamydomonas_incerta  3.23711e-01  0.00000e+00  4.63220e-01  "
                                "3.23711e-01\n"
                                "           Volvox_carteri  2.02656e-01  4.63220e-01  0.00000e+00  "
                                "2.02656e-01\n"
                                "         Gonium_pectorale  4.66202e-02  3.23711e-01  2.02656e-01  "
                                "0.00000e+00\n";

TEST(DistanceCli, SequenceStructureStatesOfEveryStructureFormat)
{
    const std::string examples = HELIXOR_EXAMPLES;
    // The four files hold the same example in different structure formats. No format is named on
    // the command line, so it has to be recognised from the content, and the matrices must agree
    // in every printed digit.
    for (const char* name : {"its2.bdb", "its2.sto", "its2_marna.txt", "its2_forester.txt"}) {
        SCOPED_TRACE(name);
        const cli_result got = run_cli({"distance", "--states", "12", examples + "/" + name});
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, its2_states);
        EXPECT_EQ(got.err, "");
    }
    // The 12-state Jukes-Cantor rates in a file give the same distances by maximum likelihood.
    std::string rates = "12\n";
    // The diagonal is -11 and the other eleven entries of a row are 1, so the rows sum to 0 as a
    // rate matrix requires. Column 11 ends the line.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            rates += (i == j ? "-11" : "1") + std::string(j == 11 ? "\n" : " ");
    temp_file jukes(rates);
    const cli_result gtr = run_cli({"distance", "--states", "12", "--model", "gtr", "--rates",
                                    jukes.path(), examples + "/its2.bdb"});
    EXPECT_EQ(gtr.status, 0);
    EXPECT_EQ(gtr.out, its2_states);

    // The file is a valid alignment, but its bases alone do not give the 12 states, so the run
    // must fail instead of falling back to 4 states.
    const cli_result nucleotides =
        run_cli({"distance", "--states", "12", examples + "/nucleotides.fasta"});
    EXPECT_EQ(nucleotides.status, 1);
    EXPECT_EQ(nucleotides.out, "");
    EXPECT_EQ(nucleotides.err,
              "The input is a nucleotide alignment without structures; sequence-structure states "
              "need a structure alignment (RNAforester, MARNA, bracket-dot-bracket, or Stockholm "
              "with a structure line).\n");
    // The leading 12 is counted among the numbers, so the message speaks of 4 and not 3.
    temp_file bad_rates("12\n1 2 3\n");
    const cli_result refused = run_cli({"distance", "--states", "12", "--model", "gtr", "--rates",
                                        bad_rates.path(), examples + "/its2.bdb"});
    EXPECT_EQ(refused.status, 1);
    // Searching backwards from position 0 can find the text at the very start or not at all, so
    // this tests a prefix and leaves the rest of the message open.
    EXPECT_EQ(refused.err.rfind("The rate matrix file '" + bad_rates.path() +
                                    "' holds 4 numbers; a 12-state rate matrix is 144 numbers",
                                0),
              0u);
}

TEST(DistanceCli, WritesPhylipsLayout)
{
    // The name field is ten characters wide and followed by a blank, and the values have six
    // decimals, unlike the exponents of the default layout.
    const cli_result got = run_cli({"distance", "--format", "phylip"}, three);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "    3\n"
                       "a          0.000000 0.107326 0.383119\n"
                       "bb         0.107326 0.000000 0.232616\n"
                       "c          0.383119 0.232616 0.000000\n");
    // The name has 11 characters, one more than the field holds. It is refused, not cut, since
    // shortened names could become equal.
    const cli_result refused = run_cli({"distance", "--format=phylip"}, ">a_long_name\nACGT\n");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "The name 'a_long_name' does not fit PHYLIP's name field of 1 to 10 "
                           "characters without blanks; use --format csv for such names\n");
}

TEST(DistanceCli, PairgroveBuildsATreeFromTheMatrix)
{
    const std::string four =
        ">a\nACGTACGTACGTACGTACGT\n>b\nACGTACGTACGTACGTACGA\n>c\nTCGAACGTTCGAACCTACGA\n"
        ">d\nTCGAACGTTCGAACCTACCA\n";
    // The alignment is the input of the first command, and the matrix reaches pairgrove through
    // the pipe.
    const cli_result got =
        run_shell(quoted(HELIXOR_CLI) + " distance | " + quoted(HELIXOR_CLI) + " pairgrove", four);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    // BIONJ's tree of the four, a and b against c and d, from the six printed digits.
    EXPECT_EQ(got.out, "((b:-0.0159669,a:0.0677116):0.333704,c:-0.0136377,d:0.0653823);\n");
}

TEST(DistanceCli, SaturatedPairsAreCappedOrEndTheRun)
{
    // A against C is a transversion. For x and y one site in four differs, which gives -1/2
    // ln(0.75) - 1/4 ln(0.5) = 0.317128. The other two pairs have three and four such sites, where
    // 1 - 2Q is negative and the second logarithm has no value.
    const std::string input = ">x\nAAAA\n>y\nAAAC\n>z\nCCCC\n";
    const cli_result capped = run_cli({"distance", "--model", "kimura"}, input);
    EXPECT_EQ(capped.status, 0);
    // The undefined pairs hold the default cap of 5. The run still succeeds, so the warning on
    // standard error is the one sign that these are not measured distances.
    EXPECT_EQ(capped.out, "3\n"
                          "x  0.00000e+00  3.17128e-01  5.00000e+00\n"
                          "y  3.17128e-01  0.00000e+00  5.00000e+00\n"
                          "z  5.00000e+00  5.00000e+00  0.00000e+00\n");
    EXPECT_EQ(capped.err,
              "2 pairs too divergent for Kimura were set to 5: 'y' and 'z', 'x' and 'z'\n");
    // The matrix written is one that pairgrove reads.
    const cli_result tree = run_cli({"pairgrove"}, capped.out);
    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(tree.err, "");

    // The same input without capping ends at the pair y and z, the one that the warning above
    // lists first.
    const cli_result failed =
        run_cli({"distance", "--model", "kimura", "--saturated", "fail"}, input);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Kimura correction undefined: too many transversions\n"
                          "between sequence 2 \"y\" and sequence 3 \"z\"\n");
}

TEST(DistanceCli, RejectedInputAndBadRates)
{
    // As with 12 states, the leading 4 is included in the count of numbers, and the message
    // describes both accepted layouts.
    temp_file short_rates("4 1 2 3\n");
    const cli_result rates =
        run_cli({"distance", "--model", "gtr", "--rates", short_rates.path()}, three);
    EXPECT_EQ(rates.status, 1);
    EXPECT_EQ(rates.out, "");
    EXPECT_EQ(rates.err, "The rate matrix file '" + short_rates.path() +
                             "' holds 4 numbers; a rate matrix is 16 numbers row by row (A, C, G, "
                             "T), after the whole number 4 or without it\n");
    // The dot is the current directory. Logdet accepts --rates, so the run gets as far as opening
    // the path; with jukes the option itself would be refused.
    const cli_result directory = run_cli({"distance", "--model", "logdet", "--rates", "."}, three);
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "The rate matrix file '.' is a directory\n");

    const cli_result unequal = run_cli({"distance"}, ">a\nAC\n>b\nACG\n");
    EXPECT_EQ(unequal.status, 1);
    EXPECT_EQ(unequal.err, "Alignment broken, sequences have different size\n");

    // M, K and V pass as ambiguity codes, so the check stops at L. All three sequences hold it at
    // site 4 and the first one is named.
    const cli_result protein =
        run_cli({"distance"}, ">p1\nMKVLAAGIVG\n>p2\nMKVLAAGIVA\n>p3\nMKVLSAGIVA\n");
    EXPECT_EQ(protein.status, 1);
    EXPECT_EQ(protein.out, "");
    EXPECT_EQ(protein.err, "'p1' holds 'L' at site 4, which is no nucleotide code.\n");

    // The bases of a stand where b has gaps and the other way round, so their distance has no
    // sites to rest on. The whole run fails, although c can be compared with both.
    const cli_result apart = run_cli({"distance"}, ">a\nACGT----\n>b\n----ACGT\n>c\nACGTACGT\n");
    EXPECT_EQ(apart.status, 1);
    EXPECT_EQ(apart.err, "'a' and 'b' share no site with a base in both\n");
}

TEST(DistanceCli, UsageErrorsAndHelp)
{
    // The expected text is the first line of standard error, and the loop adds the hint that
    // follows it.
    struct row {
        const char* name;
        std::vector<std::string> args;
        std::string first_line;
    };
    // Options that would be ignored are refused, so that nobody takes a result for one they
    // influenced. The model counts as jukes when none is given, which is why --rates alone is
    // refused too. The name r.txt is not a file made here: the refusal has to come from the
    // options, not from opening it.
    const row rows[] = {
        {"unknown model",
         {"distance", "--model", "f81"},
         "helixor-cli: distance: unknown value 'f81' for --model (use jukes, kimura, gtr, "
         "logdet)"},
        {"unknown estimator",
         {"distance", "--estimator=brent"},
         "helixor-cli: distance: unknown value 'brent' for --estimator (use derivation, "
         "newton, robust, parabolic)"},
        {"missing value",
         {"distance", "--exp"},
         "helixor-cli: distance: option '--exp' needs a value"},
        {"twice",
         {"distance", "--model", "gtr", "--model=jukes"},
         "helixor-cli: distance: option '--model' given twice"},
        {"unknown option",
         {"distance", "--threads", "2"},
         "helixor-cli: distance: unknown option '--threads'"},
        {"unknown format",
         {"distance", "--format", "mega"},
         "helixor-cli: distance: unknown format 'mega' (helixor or phylip or csv)"},
        {"bootstrap writes a tree, no matrix",
         {"bootstrap", "--format", "phylip"},
         "helixor-cli: bootstrap: unknown option '--format'"},
        {"rates without a model that uses them",
         {"distance", "--rates", "r.txt"},
         "helixor-cli: distance: --rates has no effect with --model jukes"},
        {"an exponential without a model that takes one",
         {"distance", "--model", "kimura", "--exp", "taylor"},
         "helixor-cli: distance: --exp has no effect with --model kimura"},
        {"an estimator beside logdet",
         {"distance", "--model", "logdet", "--estimator", "newton"},
         "helixor-cli: distance: --estimator has no effect with --model logdet"},
        {"a cap that is never used",
         {"distance", "--saturated", "fail", "--cap", "3"},
         "helixor-cli: distance: --cap has no effect with --saturated fail"},
        {"a cap of 0",
         {"distance", "--cap", "0"},
         "helixor-cli: distance: --cap needs a number above 0, not '0'"},
        {"sequence-structure states under a model of bases",
         {"distance", "--states", "12", "--model", "logdet"},
         "helixor-cli: distance: --states 12 takes --model jukes or gtr, not logdet"},
        {"sequence-structure states under gtr without rates",
         {"distance", "--model=gtr", "--states=12"},
         "helixor-cli: distance: --states 12 with --model gtr needs --rates (a 12-state rate "
         "matrix is not estimated from the alignment)"},
        {"rates for the default model of sequence-structure states",
         {"distance", "--states", "12", "--rates", "r.txt"},
         "helixor-cli: distance: --rates has no effect with --model jukes"},
        {"a number of states that does not exist",
         {"distance", "--states", "16"},
         "helixor-cli: distance: unknown value '16' for --states (use 4, 12)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // No input is given, since the arguments must be refused whatever the alignment holds.
        const cli_result got = run_cli(r.args);
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, r.first_line + "\nTry 'helixor-cli --help'.\n");
    }
    const cli_result help = run_cli({"distance", "--help"});
    EXPECT_EQ(help.status, 0);
    // The text spans a line break and the indent after it, so wrapping the help differently breaks
    // this check even when the words stay.
    EXPECT_NE(help.out.find("newton (the\n                     default)"), std::string::npos);
    EXPECT_NE(help.out.find("robust, which is biased upwards"), std::string::npos);
    EXPECT_NE(help.out.find("Without --rates, gtr estimates the matrix from the"),
              std::string::npos);
    EXPECT_NE(help.out.find("-1/4 ln det(D^-1 S)"), std::string::npos);
}

TEST(BootstrapCli, TheSeedFixesTheTree)
{
    // Each row ten times over: pairs differ at no more than 40% of the 200 sites, so no drawn
    // replicate comes near the three quarters at which Jukes-Cantor gives up, whatever the seed
    // (20 sites are too few: about one seed in thirty draws a replicate that fails).
    const auto times_ten = [](const std::string& row) {
        std::string sites;
        for (int i = 0; i < 10; ++i)
            sites += row;
        return sites;
    };
    const std::string input = ">l1\n" + times_ten("ACGTACGTACGTACGTACGT") + "\n>l2\n" +
                              times_ten("ACGTACGTACGTACGTACGA") + "\n>r1\n" +
                              times_ten("TCGAACGTTCGAACCTACGA") + "\n>r2\n" +
                              times_ten("TCGAACGTTCGAACCTACCA") + "\n>m\n" +
                              times_ten("ACGAACGTTCGTACGTACGA") + "\n";
    // With the seed given, standard error must be empty: the line that tells the seed belongs to
    // runs that draw one.
    const cli_result first = run_cli({"bootstrap", "--replicates", "50", "--seed", "42"}, input);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out.back(), '\n');
    // The options stand in another order and in the form with "=", which must not affect the
    // draws.
    EXPECT_EQ(run_cli({"bootstrap", "--seed=42", "--replicates=50"}, input).out, first.out);

    // Without a seed, the one drawn is printed, and repeats the run.
    const cli_result drawn = run_cli({"bootstrap", "--replicates", "50"}, input);
    EXPECT_EQ(drawn.status, 0);
    const std::string prefix = "helixor-cli bootstrap: seed ";
    // A fatal check, because the next line cuts the prefix off and needs it to be there.
    ASSERT_EQ(drawn.err.rfind(prefix, 0), 0u) << drawn.err;
    // The last 1 taken off is the newline, which leaves the bare digits to pass as an argument.
    const std::string seed = drawn.err.substr(prefix.size(), drawn.err.size() - prefix.size() - 1);
    EXPECT_EQ(run_cli({"bootstrap", "--replicates", "50", "--seed", seed}, input).out, drawn.out);
}

TEST(BootstrapCli, SaturatedPairsAreCappedAndTheReplicatesCounted)
{
    // Against c, a differs in 8 of 8 sites and b and d in 7 of 8, beyond the three quarters where
    // Jukes-Cantor ends. The other pairs differ in at most 2 sites and stay defined.
    const std::string input = ">a\nAAAAAAAA\n>b\nAAAAAAAC\n>c\nCCCCCCCC\n>d\nAAAACAAA\n";
    const cli_result capped = run_cli({"bootstrap", "--seed", "3", "--replicates", "4"}, input);
    EXPECT_EQ(capped.status, 0);
    EXPECT_NE(capped.out, "");
    // The alignment's own distances first (its tree is the one written), then the replicates'.
    EXPECT_EQ(capped.err, "3 pairs too divergent for Jukes-Cantor were set to 5: 'b' and 'c', "
                          "'a' and 'c', 'c' and 'd'\n"
                          "Pairs too divergent for Jukes-Cantor were set to 5 in 4 of 4 "
                          "replicates (12 pairs in all); in replicate 1: 'b' and 'c', 'a' and "
                          "'c', 'c' and 'd'\n");
    // The alignment's own distances are computed before the replicates, so the failure names no
    // replicate.
    const cli_result failed =
        run_cli({"bootstrap", "--seed", "3", "--replicates", "4", "--saturated=fail"}, input);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "Alignment data too divergent. Use a different correction model\n"
                          "between sequence 2 \"b\" and sequence 3 \"c\"\n");
    // The consensus is built from the replicates. The pair b and c is just as saturated in the
    // alignment itself, yet the failure is reported for replicate 1, so the alignment's own
    // distances are not what stops this run.
    const cli_result consensus = run_cli(
        {"bootstrap", "--seed", "3", "--replicates", "4", "--saturated=fail", "--consensus"},
        input);
    EXPECT_EQ(consensus.status, 1);
    EXPECT_EQ(consensus.err,
              "Alignment data too divergent. Use a different correction model\n"
              "between sequence 2 \"b\" and sequence 3 \"c\" in bootstrap replicate 1\n");
}

TEST(BootstrapCli, UsageErrorsAndFailures)
{
    struct row {
        const char* name;
        std::vector<std::string> args;
        std::string first_line;
    };
    // The largest seed is the top of an unsigned 64-bit number. The row one above it, 2 to the
    // power 64, must be refused and not wrap round to 0, just as -1 must not become the largest
    // seed. The last two rows show that bootstrap checks the options it shares with distance under
    // its own name.
    const row rows[] = {
        {"no replicates",
         {"bootstrap", "--replicates", "0"},
         "helixor-cli: bootstrap: --replicates needs a whole number of 1 or more, not '0'"},
        {"a seed that is no number",
         {"bootstrap", "--seed", "-1"},
         "helixor-cli: bootstrap: --seed needs a whole number from 0 to 18446744073709551615, "
         "not '-1'"},
        {"a seed too large",
         {"bootstrap", "--seed", "18446744073709551616"},
         "helixor-cli: bootstrap: --seed needs a whole number from 0 to 18446744073709551615, "
         "not '18446744073709551616'"},
        {"a distance option",
         {"bootstrap", "--model", "p"},
         "helixor-cli: bootstrap: unknown value 'p' for --model (use jukes, kimura, gtr, "
         "logdet)"},
        {"an estimator without gtr",
         {"bootstrap", "--estimator", "robust"},
         "helixor-cli: bootstrap: --estimator has no effect with --model jukes"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const cli_result got = run_cli(r.args);
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.err, r.first_line + "\nTry 'helixor-cli --help'.\n");
    }
    // Two sequences are a valid alignment but too few for a tree, so the status is 1. The seed is
    // given to keep the line about a drawn seed out of the question.
    const cli_result two = run_cli({"bootstrap", "--seed", "1"}, ">a\nAC\n>b\nAG\n");
    EXPECT_EQ(two.status, 1);
    EXPECT_EQ(two.out, "");
    EXPECT_EQ(two.err, "A bootstrap tree needs at least 3 sequences; the alignment has 2.\n");
    const cli_result help = run_cli({"bootstrap", "--help"});
    EXPECT_EQ(help.status, 0);
    // The help of bootstrap has to describe the distance options it takes, and --estimator stands
    // for them here.
    EXPECT_NE(help.out.find("--estimator NAME"), std::string::npos);
}

} // namespace
