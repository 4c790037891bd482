#include "cbc_groups.hpp"
#include "cbc_report.hpp"
#include "cbc_rescan.hpp"
#include "cbcs.hpp"
#include "compared_pair_sensor.hpp"
#include "count_matrix_text.hpp"
#include "forester_parser.hpp"
#include "hemi_pair_sensor.hpp"
#include "pair_iterator.hpp"
#include "pairsens_run.hpp"
#include "random_alignment.hpp"
#include "recording_progress.hpp"
#include "run_failure.hpp"
#include "run_inputs.hpp"
#include "run_text.hpp"
#include "species_table.hpp"
#include "symmetric_pair_sensor.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the stand-in readers saw, in call order.
std::vector<std::string> calls;
std::vector<std::size_t> list_sizes_seen;

// Appends one record to whatever the list already holds and does not clear it. Records left behind
// by an earlier reader would therefore show in the final size: after a failure that left 2, the
// list would hold 3 instead of 1.
void accepting(const std::string&, sequence_list& sequences)
{
    calls.push_back("accepting");
    list_sizes_seen.push_back(sequences.size());
    sequences.emplace_back();
}

// Leaves `records` empty records in the list and then throws, as a parser does that meets bad text
// after some good records. The number is a template argument so that failing_part_way<1> and
// failing_part_way<3> both keep the two-parameter signature of a reader. It also appears in the
// message, which tells the failures apart when several are reported together.
template <int records> void failing_part_way(const std::string&, sequence_list& sequences)
{
    calls.push_back("failing");
    list_sizes_seen.push_back(sequences.size());
    sequences.resize(sequences.size() + records);
    throw text_error("failed after " + std::to_string(records) + "\n");
}

// Fails with an exception that is not a std::runtime_error: std::bad_alloc derives directly from
// std::exception. It stands for a failure that says nothing about the format of the text, so
// trying the next reader would be no answer to it.
void out_of_memory(const std::string&, sequence_list&)
{
    calls.push_back("out of memory");
    throw std::bad_alloc();
}

class ReadAlignment : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Both vectors are globals and outlive a test. Without clearing them, a test would also
        // see the calls of the tests that ran before it in the same process, and its exact
        // comparisons would depend on the order of the tests.
        calls.clear();
        list_sizes_seen.clear();
    }
};

TEST_F(ReadAlignment, TheFirstReaderThatAcceptsEndsTheSearch)
{
    // The two readers after the first would both leave a trace: B would add "failing" to calls,
    // and C would add a second "accepting" and a second record. One call and one record together
    // show that neither was entered.
    const sequence_list list = read_structure_alignment(
        "file", {{"A: ", accepting}, {"B: ", failing_part_way<1>}, {"C: ", accepting}});
    EXPECT_EQ(calls, (std::vector<std::string>{"accepting"}));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ReadAlignment, AReaderThatFailedPartWayLeavesNoRecords)
{
    // The failing readers leave 2 and 3 records behind. Without emptying the list between readers,
    // the sizes seen would be 0, 2 and 5 and the result would hold 6 records; the expected 0, 0, 0
    // and 1 show that each reader starts from an empty list.
    const sequence_list list = read_structure_alignment(
        "file", {{"A: ", failing_part_way<2>}, {"B: ", failing_part_way<3>}, {"C: ", accepting}});
    EXPECT_EQ(calls, (std::vector<std::string>{"failing", "failing", "accepting"}));
    EXPECT_EQ(list_sizes_seen, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(ReadAlignment, EveryRejectionIsReportedUnderItsLabel)
{
    try {
        read_structure_alignment("file",
                                 {{"A: ", failing_part_way<2>}, {"B: ", failing_part_way<3>}});
        FAIL() << "accepted";
    }
    catch (const text_error& e) {
        EXPECT_EQ(e.message(), "Error while parsing!\nA: failed after 2\n\nB: failed after 3\n\n");
    }
}

TEST_F(ReadAlignment, OnlyRuntimeErrorsAreCaught)
{
    // The second reader would accept, so a search that swallowed the std::bad_alloc would return a
    // list and throw nothing. The single entry in calls shows that the search stopped at once and
    // did not go on to B.
    EXPECT_THROW(read_structure_alignment("file", {{"A: ", out_of_memory}, {"B: ", accepting}}),
                 std::bad_alloc);
    EXPECT_EQ(calls, (std::vector<std::string>{"out of memory"}));
}

TEST(PairsensRun, TriesRnaforesterMarnaBracketDotBracketAndStockholmInThisOrder)
{
    const auto& readers = structure_alignment_readers();
    // An assertion that ends the test, unlike the EXPECT lines below it: with fewer than four
    // readers the indexes that follow would reach past the end of the list.
    ASSERT_EQ(readers.size(), 4u);
    EXPECT_EQ(std::string(readers[0].label), "Forester parser: ");
    EXPECT_EQ(std::string(readers[1].label), "Marna parser: ");
    EXPECT_EQ(std::string(readers[2].label), "BDB parser: ");
    EXPECT_EQ(std::string(readers[3].label), "Stockholm parser: ");
}

// Sets only the kind of output and the CBC definition and leaves all other options at their
// defaults, so that a table entry names just what sets it apart.
pairsens_options options_of(pairsens_output output,
                            cbc_definition definition = cbc_definition::directed)
{
    pairsens_options options;
    options.output = output;
    options.definition = definition;
    return options;
}

// The bound k is exclusive, as the tables below show: with k = 3, the pair of green algae with
// exactly 3 CBCs is not listed, while those with 0, 1 and 2 are.
pairsens_options pairs_below(phylokit::count_triangle::count k,
                             cbc_definition definition = cbc_definition::directed)
{
    pairsens_options options = options_of(pairsens_output::pairs_below, definition);
    options.pairs_below = k;
    return options;
}

// The text of a pairSens run, as a string.
std::string pairsens_text(const std::string& path, const pairsens_options& options = {})
{
    return run_text(run_pairsens, path, options);
}

// The same text written into a string stream.
std::string streamed(const std::string& path, const pairsens_options& options)
{
    // Calls run_pairsens directly with a plain run_context, so the text goes to a stream given by
    // the caller. Comparing it with pairsens_text for the same options shows that both ways of
    // taking the output give the same characters.
    std::ostringstream out;
    run_context quiet;
    run_pairsens(path, options, out, quiet);
    return out.str();
}

struct run_case {
    const char* name;
    std::string text;
    std::string matrix;
};

// Names are padded on the left to the longest one, hence " a" beside "bb". In the Stockholm text,
// <<<A..>>>a pairs columns 1-9, 2-8, 3-7 and, through the letters, 4-10. The last is A-U in one
// record and U-A in the other, so the count is 4; with the brackets alone it would be 3.
const run_case run_cases[] = {
    // The bracket-dot-bracket reader would read two records here, "----" being a structure.
    {"text both RNAforester and bracket-dot-bracket accept", ">s1\nACGU\n(..)\n----\n",
     "1\ns1 0\n"},
    // The RNAforester reader appends s1 from the header before it fails.
    {"RNAforester fails part-way, bracket-dot-bracket reads",
     ">s1\nGGGAAACCC\n(((...)))\n>s2\nCCCAAAGGG\n(((...)))\n", "2\ns1 0 3\ns2 3 0\n"},
    {"MARNA", "a GGGAAACCC\nbb CCCAAAGGG\na (((...)))\nbb (((...)))\n", "2\n a 0 3\nbb 3 0\n"},
    {"Stockholm, a pseudoknot pair counted",
     "# STOCKHOLM 1.0\na  GGGAAACCCU\nbb CCCUAAGGGA\n#=GC SS_cons <<<A..>>>a\n//\n",
     "2\n a 0 4\nbb 4 0\n"},
};

TEST(PairsensRun, PrintsTheMatrixOfTheFirstReaderThatAccepts)
{
    for (const auto& c : run_cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        EXPECT_EQ(pairsens_text(file.path()), c.matrix);
    }
}

TEST(PairsensRun, ReportsEveryReaderWhenAllReject)
{
    // The whole message is compared, so the order of the four readers, their labels and the
    // position each one gives up at are all fixed here. Three stop at column 1 with nothing read;
    // the MARNA reader has taken the four characters of "junk" and reports column 5 with that
    // text.
    temp_file file("junk\n");
    const std::string& path = file.path();
    try {
        pairsens_text(path);
        FAIL() << "accepted";
    }
    catch (const text_error& e) {
        EXPECT_EQ(e.message(), "Error while parsing!\n"
                               "Forester parser: Parsing failed at line 1 and column 1 in file " +
                                   path +
                                   "\n0 Sequences were found.\nError happened near:\n[...]\n\n"
                                   "Marna parser: Parsing failed at line 1 and column 5 in file " +
                                   path +
                                   "\n0 Sequences were found.\nError happened near:\n[...]junk\n\n"
                                   "BDB parser: Parsing failed at line 1 and column 1 in file " +
                                   path +
                                   "\n0 Sequences were found.\nError happened near:\n[...]\n\n"
                                   "Stockholm parser: Parsing failed at line 1 and column 1 in "
                                   "file " +
                                   path +
                                   "\n0 Sequences were found.\nError happened near:\n[...]\n\n");
    }
}

// Records that differ in name only, so no two have a CBC between them. They serve where the number
// of record pairs matters and the counts do not.
std::string hairpins(int records)
{
    std::string text;
    for (int r = 0; r < records; ++r)
        text += ">r" + std::to_string(r) + "\nGGGAAACCC\n(((...)))\n";
    return text;
}

TEST(PairsensRun, ReportsThePairsOfRecordsCounted)
{
    temp_file file(hairpins(30));
    recording_progress progress;
    EXPECT_EQ(run_text(run_pairsens, file.path(), pairsens_options(), progress),
              pairsens_text(file.path()));
    // 30 records make 30 * 29 / 2 = 435 pairs. The total is announced once, and the last step must
    // reach it; how many steps lie between is left open, since only the end of the count is fixed.
    EXPECT_EQ(progress.totals, std::vector<unsigned long>{435});
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_EQ(progress.steps.back(), 435u);
}

TEST(PairsensRun, ACancelledRunThrowsRunCancelled)
{
    temp_file file(hairpins(30));
    // The recorder made with 1 cancels at the first step. Exactly one recorded step shows that the
    // run did not go on reporting after that, and 30 records give it enough pairs to have gone on.
    recording_progress progress(1);
    EXPECT_THROW(run_text(run_pairsens, file.path(), pairsens_options(), progress), run_cancelled);
    EXPECT_EQ(progress.steps.size(), 1u);
}

// The example alignment of four green algae; Gonium pectorale has a G-U wobble where
// Chlamydomonas reinhardtii has G-C.
const std::string green_algae = ">Chlamydomonas reinhardtii\nGGGAAACCCAGCUAAAAAGCUA\n"
                                "(((...)))((((....)))).\n"
                                ">Chlamydomonas incerta\nCCCAAAGGGAGCUAAAAAGCUA\n"
                                "(((...)))((((....)))).\n"
                                ">Volvox carteri\nGGUAAAACCUGCUAAAAAGCAA\n"
                                "(((...)))((((....)))).\n"
                                ">Gonium pectorale\nGGGAAAUCCAGCUAAAAAGCUA\n"
                                "(((...)))((((....)))).\n";

struct variant_case {
    const char* name;
    pairsens_options options;
    std::string text;
};

// The structure pairs columns 1-9, 2-8, 3-7, 10-21, 11-20, 12-19 and 13-18, hence the 7 in the
// lists of pairs. C. reinhardtii and Volvox differ in both bases at 3-7 (G-C and U-A) and at 10-21
// (A-U and U-A), which makes 2 CBCs. The symmetric definition raises C. incerta and Gonium from 2
// to 3, so that pair drops out of the list below 3. The first entry must stay the directed matrix,
// as a test compares it with a run on default options.
const variant_case variant_cases[] = {
    {"matrix, directed", options_of(pairsens_output::matrix),
     "4\n"
     "Chlamydomonas_reinhardtii 0 3 2 0\n"
     "    Chlamydomonas_incerta 3 0 4 2\n"
     "           Volvox_carteri 2 4 0 1\n"
     "         Gonium_pectorale 0 2 1 0\n"},
    // C-G in C. incerta against G-U in Volvox and Gonium counts only this way.
    {"matrix, symmetric", options_of(pairsens_output::matrix, cbc_definition::symmetric),
     "4\n"
     "Chlamydomonas_reinhardtii 0 3 2 0\n"
     "    Chlamydomonas_incerta 3 0 4 3\n"
     "           Volvox_carteri 2 4 0 2\n"
     "         Gonium_pectorale 0 3 2 0\n"},
    {"hemi-CBCs", options_of(pairsens_output::hemi),
     "4\n"
     "Chlamydomonas_reinhardtii 0 0 0 1\n"
     "    Chlamydomonas_incerta 0 0 0 0\n"
     "           Volvox_carteri 0 0 0 0\n"
     "         Gonium_pectorale 1 0 0 0\n"},
    // Hemi-CBCs do not depend on the definition.
    {"hemi-CBCs, symmetric", options_of(pairsens_output::hemi, cbc_definition::symmetric),
     "4\n"
     "Chlamydomonas_reinhardtii 0 0 0 1\n"
     "    Chlamydomonas_incerta 0 0 0 0\n"
     "           Volvox_carteri 0 0 0 0\n"
     "         Gonium_pectorale 1 0 0 0\n"},
    {"groups", options_of(pairsens_output::groups),
     "Chlamydomonas_reinhardtii Gonium_pectorale\nChlamydomonas_incerta\nVolvox_carteri\n"},
    {"pairs below 3 CBCs", pairs_below(3),
     "Chlamydomonas_reinhardtii\tVolvox_carteri\t2\t7\n"
     "Chlamydomonas_reinhardtii\tGonium_pectorale\t0\t7\n"
     "Chlamydomonas_incerta\tGonium_pectorale\t2\t7\n"
     "Volvox_carteri\tGonium_pectorale\t1\t7\n"},
    {"pairs below 3 CBCs, symmetric", pairs_below(3, cbc_definition::symmetric),
     "Chlamydomonas_reinhardtii\tVolvox_carteri\t2\t7\n"
     "Chlamydomonas_reinhardtii\tGonium_pectorale\t0\t7\n"
     "Volvox_carteri\tGonium_pectorale\t2\t7\n"},
    {"pairs below 1 CBC", pairs_below(1), "Chlamydomonas_reinhardtii\tGonium_pectorale\t0\t7\n"},
    {"report, directed", options_of(pairsens_output::report),
     "earlier\tlater\tkind\topening_column\tclosing_column\tearlier_pair\tlater_pair\t"
     "earlier_opening_position\tearlier_closing_position\tlater_opening_position\t"
     "later_closing_position\n"
     "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t1\t9\tG-C\tC-G\t1\t9\t1\t9\n"
     "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t2\t8\tG-C\tC-G\t2\t8\t2\t8\n"
     "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t3\t7\tG-C\tC-G\t3\t7\t3\t7\n"
     "Chlamydomonas_reinhardtii\tVolvox_carteri\tCBC\t3\t7\tG-C\tU-A\t3\t7\t3\t7\n"
     "Chlamydomonas_reinhardtii\tVolvox_carteri\tCBC\t10\t21\tA-U\tU-A\t10\t21\t10\t21\n"
     "Chlamydomonas_reinhardtii\tGonium_pectorale\themi-CBC\t3\t7\tG-C\tG-U\t3\t7\t3\t7\n"
     "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t1\t9\tC-G\tG-C\t1\t9\t1\t9\n"
     "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t2\t8\tC-G\tG-C\t2\t8\t2\t8\n"
     "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t3\t7\tC-G\tU-A\t3\t7\t3\t7\n"
     "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t10\t21\tA-U\tU-A\t10\t21\t10\t21\n"
     "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t1\t9\tC-G\tG-C\t1\t9\t1\t9\n"
     "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t2\t8\tC-G\tG-C\t2\t8\t2\t8\n"
     "Volvox_carteri\tGonium_pectorale\tCBC\t10\t21\tU-A\tA-U\t10\t21\t10\t21\n"},
};

TEST(PairsensRun, VariantsCountReportAndGroup)
{
    temp_file file(green_algae);
    // Run without options first: the default output is the directed matrix, the first entry of the
    // table.
    EXPECT_EQ(pairsens_text(file.path()), variant_cases[0].text);
    for (const variant_case& c : variant_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairsens_text(file.path(), c.options), c.text);
        EXPECT_EQ(streamed(file.path(), c.options), c.text);
    }
}

pairsens_options formatted(pairsens_output output, phylokit::matrix_format format)
{
    pairsens_options options = options_of(output);
    options.format = format;
    return options;
}

// The matrices for other programs carry the names as they stand; PHYLIP's field refuses the
// long ones before anything is counted or written.
TEST(PairsensRun, MatricesInPhylipsLayoutAndAsCsv)
{
    temp_file file(green_algae);
    EXPECT_EQ(pairsens_text(file.path(),
                            formatted(pairsens_output::matrix, phylokit::matrix_format::csv)),
              ",Chlamydomonas reinhardtii,Chlamydomonas incerta,Volvox carteri,Gonium pectorale\n"
              "Chlamydomonas reinhardtii,0,3,2,0\n"
              "Chlamydomonas incerta,3,0,4,2\n"
              "Volvox carteri,2,4,0,1\n"
              "Gonium pectorale,0,2,1,0\n");
    EXPECT_EQ(streamed(file.path(), formatted(pairsens_output::hemi, phylokit::matrix_format::csv)),
              ",Chlamydomonas reinhardtii,Chlamydomonas incerta,Volvox carteri,Gonium pectorale\n"
              "Chlamydomonas reinhardtii,0,0,0,1\n"
              "Chlamydomonas incerta,0,0,0,0\n"
              "Volvox carteri,0,0,0,0\n"
              "Gonium pectorale,1,0,0,0\n");

    // Names such as "Chlamydomonas reinhardtii" do not fit the ten characters of a PHYLIP name.
    // The empty stream and the empty list of steps show that the refusal comes before the count
    // and before the first character of output.
    recording_progress progress;
    std::ostringstream out;
    EXPECT_THROW(run_pairsens(file.path(),
                              formatted(pairsens_output::matrix, phylokit::matrix_format::phylip),
                              out, progress),
                 std::runtime_error);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(progress.steps.empty());

    // "Gonium_pec" has exactly ten characters and so checks the longest name that is accepted.
    // Each name must occur in green_algae as spelled here: if find returned npos, replace would
    // throw std::out_of_range.
    std::string short_names = green_algae;
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"Chlamydomonas reinhardtii", "C.rein"},
          {"Chlamydomonas incerta", "C.inc"},
          {"Volvox carteri", "Volvox"},
          {"Gonium pectorale", "Gonium_pec"}})
        short_names.replace(short_names.find(from), from.size(), to);
    temp_file short_file(short_names);
    EXPECT_EQ(pairsens_text(short_file.path(),
                            formatted(pairsens_output::matrix, phylokit::matrix_format::phylip)),
              "    4\n"
              "C.rein     0 3 2 0\n"
              "C.inc      3 0 4 2\n"
              "Volvox     2 4 0 1\n"
              "Gonium_pec 0 2 1 0\n");
}

// The matrix that print_distance_matrix prints for the plain pair-by-pair count of `list`.
template <class Classifier>
std::string printed_rescan(const sequence_list& list, const Classifier& classifier)
{
    // A named object, because the iterators passed on below come from it and are used until the
    // matrix is printed.
    const name_data<base_adaptor<sequence_list>> names(list);
    std::ostringstream out;
    phylokit::print_distance_matrix(out, counted_by_rescan(list, classifier), names.name_begin(),
                                    names.name_end(), true, true);
    return out.str();
}

// Every matrix of the runs, as a string and streamed, on random alignments with gaps, N, lower
// case, T for U and wobble pairs in both orders (see random_alignment.hpp): the printed plain
// count, over sizes from a few records to more rows than one block of output.
TEST(PairsensRun, MatricesArePrintedPlainCountsOnRandomAlignments)
{
    // The seed is fixed and one generator serves all sizes in turn, so the alignments are the same
    // in every run of the test. Changing the sizes or their order changes the alignments that come
    // after.
    std::mt19937 random(1517);
    for (int records : {2, 45, 300}) {
        SCOPED_TRACE(records);
        const temp_file file(random_forester_alignment(random, records, record_faults::left_out));
        // Parsed from the very file the runs read, so that the plain count and the run see the
        // same records.
        sequence_list list;
        parse_forester(file.path(), list);
        const std::string directed = printed_rescan(list, PairSensor());
        const std::string symmetric = printed_rescan(list, symmetric_pair_sensor());
        const std::string hemi = printed_rescan(list, hemi_pair_sensor());
        // Guards the test itself: if the directed and the symmetric matrix were equal, a run that
        // ignored the definition would pass unnoticed. Two records may well give equal matrices,
        // so that size is left out.
        if (records > 2) {
            EXPECT_NE(directed, symmetric);
        }
        const pairsens_options symmetric_matrix =
            options_of(pairsens_output::matrix, cbc_definition::symmetric);
        EXPECT_EQ(pairsens_text(file.path()), directed);
        EXPECT_EQ(streamed(file.path(), pairsens_options()), directed);
        EXPECT_EQ(pairsens_text(file.path(), symmetric_matrix), symmetric);
        EXPECT_EQ(streamed(file.path(), symmetric_matrix), symmetric);
        EXPECT_EQ(pairsens_text(file.path(), options_of(pairsens_output::hemi)), hemi);
        EXPECT_EQ(streamed(file.path(), options_of(pairsens_output::hemi)), hemi);
    }
}

TEST(PairsensRun, VariantsRejectAsTheMatrixDoes)
{
    temp_file file("junk\n");
    std::string expected;
    try {
        pairsens_text(file.path());
    }
    catch (const text_error& e) {
        expected = e.message();
    }
    // The expected message is whatever the default run throws. If it threw nothing, the string
    // would still be empty and there would be nothing to compare the variants with, so the test
    // ends here.
    ASSERT_NE(expected, "");
    for (const variant_case& c : variant_cases) {
        SCOPED_TRACE(c.name);
        // Nothing reaches the stream before the input is read.
        std::ostringstream out;
        run_context quiet;
        try {
            run_pairsens(file.path(), c.options, out, quiet);
            FAIL() << "accepted";
        }
        catch (const text_error& e) {
            EXPECT_EQ(e.message(), expected);
        }
        EXPECT_EQ(out.str(), "");
    }
}

TEST(PairsensRun, VariantsReportProgressAndCanBeCancelled)
{
    temp_file file(hairpins(30));
    for (const variant_case& c : variant_cases) {
        // The report counts as it writes, and reports nothing.
        if (c.options.output == pairsens_output::report)
            continue;
        SCOPED_TRACE(c.name);
        recording_progress progress;
        run_text(run_pairsens, file.path(), c.options, progress);
        EXPECT_EQ(progress.totals, std::vector<unsigned long>{435});
        ASSERT_FALSE(progress.steps.empty());
        EXPECT_EQ(progress.steps.back(), 435u);
        // A fresh recorder, since the first one already holds the steps of a complete run and does
        // not cancel.
        recording_progress cancelling(1);
        EXPECT_THROW(run_text(run_pairsens, file.path(), c.options, cancelling), run_cancelled);
    }
}

// Two records of `pairs` base pairs, G-C in one and C-G in the other: a CBC at every pair.
std::string opposite_helices(int pairs)
{
    // Each record has pairs + 3 + pairs columns, the three in the middle being the unpaired loop.
    // The outermost pair joins column 1 with column 2 * pairs + 3, the last.
    const std::string structure = std::string(pairs, '(') + "..." + std::string(pairs, ')');
    const auto helix = [pairs](char open, char close) {
        return std::string(pairs, open) + "AAA" + std::string(pairs, close);
    };
    return ">a\n" + helix('G', 'C') + "\n" + structure + "\n>b\n" + helix('C', 'G') + "\n" +
           structure + "\n";
}

// The counts of two records reach the most base pairs of one: at the largest count of one and
// of two bytes and one beyond each, every matrix holds it whole, on all columns and with the
// first pair's column left out.
TEST(PairsensRun, CountsAsLargeAsTheBasePairsOfARecordAreWhole)
{
    for (const int pairs : {255, 256, 65535, 65536}) {
        SCOPED_TRACE(pairs);
        const temp_file file(opposite_helices(pairs));
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(cut);
            // Leaving out column 1 breaks the outermost pair, so one pair fewer is counted: 256
            // pairs give 255. The zero is padded to the width of the count, so that row reads "a
            // 0 255". Cutting thus also brings 256 back to the largest one-byte count and 65536 to
            // the largest two-byte count.
            const std::string n = std::to_string(cut ? pairs - 1 : pairs);
            const std::string zero = std::string(n.size() - 1, ' ') + "0";
            const std::string matrix = "2\na " + zero + " " + n + "\nb " + n + " " + zero + "\n";
            // Both outputs must give the same number here: every base pair is compared, and every
            // compared pair is a CBC.
            for (const pairsens_output output :
                 {pairsens_output::matrix, pairsens_output::compared}) {
                pairsens_options options = options_of(output);
                if (cut)
                    options.columns =
                        phylokit::column_selection("2-" + std::to_string(2 * pairs + 3));
                EXPECT_EQ(pairsens_text(file.path(), options), matrix);
                options.format = phylokit::matrix_format::csv;
                EXPECT_EQ(streamed(file.path(), options), ",a,b\na,0," + n + "\nb," + n + ",0\n");
            }
        }
    }
}

// A megabyte of one-dot structures is half a million records: their matrix is refused before
// anything tries to allocate it, for the memory of its counts in one byte a pair of records, as
// records without base pairs need no more.
TEST(PairsensRun, RefusesAMatrixBeyondHalfTheMemory)
{
    std::string text = ">a\nA\n";
    for (int k = 0; k < 500000; ++k)
        text += ". ";
    temp_file file(text);
    try {
        pairsens_text(file.path());
        FAIL() << "accepted";
    }
    catch (const text_error& e) {
        // 500000 records make 500000 * 499999 / 2 = 124999750000 pairs; at one byte each, divided
        // by 1048576, that is 119209 MB. Only the start and the end of the message are compared,
        // and the text between them is left open.
        const std::string start = "The input holds 500000 records; their 500000 by 500000 "
                                  "matrix would need 119209 MB of memory";
        EXPECT_EQ(e.message().substr(0, start.size()), start);
        const std::string end = " The groups (--groups) and the pairs with few CBCs "
                                "(--pairs-below K) need no matrix.";
        // Must come before the substr below: for a message shorter than `end`, the unsigned
        // subtraction would wrap around and substr would throw std::out_of_range instead of
        // failing with the two lengths.
        ASSERT_GT(e.message().size(), end.size());
        EXPECT_EQ(e.message().substr(e.message().size() - end.size()), end);
    }
}

// The pairs below K CBCs are those of the plain count, with the pairs compared, in the order of
// their records; the groups and the species table are those of the plain count's triangle.
TEST(PairsensRun, ListsAndGroupsHoldThePlainCountsOnRandomAlignments)
{
    std::mt19937 random(2929);
    for (int records : {2, 45, 300}) {
        SCOPED_TRACE(records);
        const temp_file file(random_forester_alignment(random, records, record_faults::left_out));
        sequence_list list;
        parse_forester(file.path(), list);
        const tMatrix<double> cbcs = counted_by_rescan(list, PairSensor());
        const tMatrix<double> compared = counted_by_rescan(list, compared_pair_sensor());
        std::vector<std::string> names;
        for (const parsed_sequence& record : list)
            names.push_back(phylokit::detail::report_name(record.name));
        for (const phylokit::count_triangle::count k : {1u, 2u, 4u}) {
            // Built from the two full matrices by visiting i < j in record order, so each pair
            // appears once and its order is fixed. The counts are stored as double; without the
            // casts to int, std::to_string would write 2.000000 for 2.
            std::string expected;
            const unsigned long n = list.size();
            for (unsigned long i = 0; i < n; ++i)
                for (unsigned long j = i + 1; j < n; ++j)
                    if (cbcs(i, j) < k)
                        expected += names[i] + "\t" + names[j] + "\t" +
                                    std::to_string(static_cast<int>(cbcs(i, j))) + "\t" +
                                    std::to_string(static_cast<int>(compared(i, j))) + "\n";
            EXPECT_EQ(pairsens_text(file.path(), pairs_below(k)), expected);
            EXPECT_EQ(streamed(file.path(), pairs_below(k)), expected);
        }
        // Row i holds only the pairs with later records, starting at j = i + 1, so the pair (i, j)
        // lies at j - i - 1: records 2 and 5 are found in row 2 at index 2.
        phylokit::count_triangle triangle(list.size());
        for (unsigned long i = 0; i < list.size(); ++i)
            for (unsigned long j = i + 1; j < list.size(); ++j)
                triangle.row(i)[j - i - 1] =
                    static_cast<phylokit::count_triangle::count>(cbcs(i, j));
        const name_data<base_adaptor<sequence_list>> records_names(list);
        // The groups are written with the names as the matrix prints them, whereas the lists of
        // pairs and the species table use those from report_name. The two lists of names are
        // therefore kept apart.
        std::vector<std::string> printed;
        for (auto name = records_names.name_begin(); name != records_names.name_end(); ++name)
            printed.push_back(phylokit::printed_name(*name));
        EXPECT_EQ(
            pairsens_text(file.path(), options_of(pairsens_output::groups)),
            phylokit::cbc_groups_text(phylokit::zero_cbc_groups(triangle), triangle, printed));

        // Every record but each fifth of three species.
        std::string map_text;
        // Records 4, 9, 14 and so on get no species, so the table also has to deal with unmapped
        // records: 9 of 45. With two records both are mapped, to S0 and S1.
        for (std::size_t r = 0; r < names.size(); ++r)
            if (r % 5 != 4)
                map_text += names[r] + "\tS" + std::to_string(r % 3) + "\n";
        const temp_file map(map_text);
        pairsens_options species = options_of(pairsens_output::species);
        species.species_map = map.path();
        EXPECT_EQ(pairsens_text(file.path(), species),
                  phylokit::species_table_text(phylokit::tabulate_species(
                      triangle, names, phylokit::parse_species_map(map_text))));
    }
}

} // namespace
