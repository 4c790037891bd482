#include "cli_runner.hpp"
#include "example_files.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string its2_matrix = expected_output("its2.pairsens");

TEST(PairsensCli, PrintsTheMatrixOfEveryExampleFormat)
{
    for (const char* example : {"its2_forester.txt", "its2_marna.txt", "its2.bdb"}) {
        SCOPED_TRACE(example);
        const cli_result r = run_cli({"pairsens", std::string(HELIXOR_EXAMPLES) + "/" + example});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, its2_matrix);
    }
}

TEST(PairsensCli, ReadsStandardInput)
{
    const std::string text = contents(std::string(HELIXOR_EXAMPLES) + "/its2_marna.txt");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"pairsens"}, std::vector<std::string>{"pairsens", "-"}}) {
        const cli_result r = run_cli(args, text);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, its2_matrix);
    }
}

TEST(PairsensCli, RejectedInputPrintsTheFailureTextOnly)
{
    temp_file file("junk\n");
    const std::string& path = file.path();
    const cli_result r = run_cli({"pairsens", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error while parsing!\n"
                     "Forester parser: Parsing failed at line 1 and column 1 in file " +
                         path +
                         "\n0 Sequences were found.\nError happened near:\n[...]\n\n"
                         "Marna parser: Parsing failed at line 1 and column 5 in file " +
                         path +
                         "\n0 Sequences were found.\nError happened near:\n[...]junk\n\n"
                         "BDB parser: Parsing failed at line 1 and column 1 in file " +
                         path + "\n0 Sequences were found.\nError happened near:\n[...]\n\n");
}

TEST(PairsensCli, MessagesKeepNulBytes)
{
    const std::string text("\0junk\n", 6);
    temp_file file(text);
    const cli_result r = run_cli({"pairsens", file.path()});
    EXPECT_EQ(r.status, 1);
    const std::string marna =
        "Marna parser: Parsing failed at line 1 and column 6 in file " + file.path() +
        "\n0 Sequences were found.\nError happened near:\n[...]" + text.substr(0, 5) + "\n";
    EXPECT_NE(r.err.find(marna), std::string::npos) << r.err;
}

TEST(PairsensCli, MissingFileIsRejected)
{
    const cli_result r = run_cli({"pairsens", "/nonexistent/helixor.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error while parsing!\n"
                     "Forester parser: Unable to open file /nonexistent/helixor.txt\n"
                     "Marna parser: Unable to open file /nonexistent/helixor.txt\n"
                     "BDB parser: Unable to open file /nonexistent/helixor.txt\n");
}

struct usage_case {
    const char* name;
    std::vector<std::string> args;
    int status;
};

TEST(PairsensCli, UsageErrorsAndHelp)
{
    const usage_case cases[] = {
        {"unknown option", {"pairsens", "--fast"}, 2},
        {"two files", {"pairsens", "a", "b"}, 2},
        {"help", {"pairsens", "--help"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_result r = run_cli(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0)
            EXPECT_EQ(r.out.rfind("Usage: helixor-cli pairsens [--hemi | --report | --groups] "
                                  "[--definition DEFINITION] [FILE]\n",
                                  0),
                      0u);
        else
            EXPECT_EQ(r.out, "");
    }
}

TEST(PairsensCli, OptionsThatDoNotFit)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"definition without a value",
         {"pairsens", "--definition"},
         "helixor-cli: pairsens: option '--definition' needs a value\n"},
        {"unknown definition",
         {"pairsens", "--definition", "loose", example},
         "helixor-cli: pairsens: unknown definition 'loose' (directed or symmetric)\n"},
        {"definition twice",
         {"pairsens", "--definition=directed", "--definition", "symmetric", example},
         "helixor-cli: pairsens: option '--definition' given twice\n"},
        {"two outputs",
         {"pairsens", "--report", "--groups", example},
         "helixor-cli: pairsens: --hemi, --report and --groups exclude each other\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + "Try 'helixor-cli --help'.\n");
    }
}

TEST(PairsensCli, HemiCbcsDefinitionsAndGroups)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    const std::string symmetric_matrix = expected_output("its2.pairsens-symmetric");
    const std::string groups = expected_output("its2.pairsens-groups");
    const Case cases[] = {
        {"directed by name", {"pairsens", "--definition", "directed", example}, its2_matrix},
        {"symmetric", {"pairsens", "--definition", "symmetric", example}, symmetric_matrix},
        {"symmetric after =", {"pairsens", "--definition=symmetric", example}, symmetric_matrix},
        {"hemi-CBCs", {"pairsens", "--hemi", example}, expected_output("its2.pairsens-hemi")},
        {"groups", {"pairsens", "--groups", example}, groups},
        {"groups, symmetric",
         {"pairsens", "--groups", "--definition", "symmetric", example},
         groups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cli_result r = run_cli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(PairsensCli, ReportsWhereEachCbcIs)
{
    const std::string text = contents(std::string(HELIXOR_EXAMPLES) + "/its2_marna.txt");
    const cli_result r = run_cli({"pairsens", "--report", "--definition", "symmetric"}, text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "earlier\tlater\tkind\topening_column\tclosing_column\tearlier_pair\tlater_pair\n"
              "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t1\t9\tG-C\tC-G\n"
              "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t2\t8\tG-C\tC-G\n"
              "Chlamydomonas_reinhardtii\tChlamydomonas_incerta\tCBC\t3\t7\tG-C\tC-G\n"
              "Chlamydomonas_reinhardtii\tVolvox_carteri\tCBC\t3\t7\tG-C\tU-A\n"
              "Chlamydomonas_reinhardtii\tVolvox_carteri\tCBC\t10\t21\tA-U\tU-A\n"
              "Chlamydomonas_reinhardtii\tGonium_pectorale\themi-CBC\t3\t7\tG-C\tG-U\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t1\t9\tC-G\tG-C\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t2\t8\tC-G\tG-C\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t3\t7\tC-G\tU-A\n"
              "Chlamydomonas_incerta\tVolvox_carteri\tCBC\t10\t21\tA-U\tU-A\n"
              "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t1\t9\tC-G\tG-C\n"
              "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t2\t8\tC-G\tG-C\n"
              "Chlamydomonas_incerta\tGonium_pectorale\tCBC\t3\t7\tC-G\tG-U\n"
              "Volvox_carteri\tGonium_pectorale\tCBC\t3\t7\tU-A\tG-U\n"
              "Volvox_carteri\tGonium_pectorale\tCBC\t10\t21\tU-A\tA-U\n");
}

TEST(PairsensCli, TheReportOfARejectedInputIsTheFailureTextOnly)
{
    const cli_result r = run_cli({"pairsens", "--report"}, "junk\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error while parsing!\nForester parser: ", 0), 0u) << r.err;
}

TEST(PairsensCli, AFailedWriteOfTheReportIsReported)
{
    const std::string alignment = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    const cli_result r = run_shell(
        quoted(HELIXOR_CLI) + " pairsens --report " + quoted(alignment) + " >/dev/full", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "helixor-cli: could not write to standard output: No space left on device\n");
}

// Names as alignments from Rfam carry them (accessions with ranges, hyphens, "=", digits only,
// a negative-looking word, bytes above 127, brackets): the printed matrix reads back, and
// pairgrove builds its tree, brackets in names turned into "_".
TEST(PairsensCli, EveryMatrixReadsBackIntoPairgrove)
{
    const std::string alignment =
        ">AB012345.1/12-250\nGGGAAACCCAGCUAAAAAGCUA\n(((...)))((((....)))).\n"
        ">AF-1 = clone 3\nCCCAAAGGGAGCUAAAAAGCUA\n(((...)))((((....)))).\n"
        ">12345\nGGUAAAACCUGCUAAAAAGCAA\n(((...)))((((....)))).\n"
        ">x -1\nGGGAAAUCCAGCUAAAAAGCUA\n(((...)))((((....)))).\n"
        ">\xC3\x96lbaum (1)\nGGGAAAUCCAGCUAAAAAGCUA\n(((...)))((((....)))).\n";
    temp_file file(alignment);
    const cli_result r = run_shell(quoted(HELIXOR_CLI) + " pairsens " + quoted(file.path()) +
                                       " | " + quoted(HELIXOR_CLI) + " pairgrove",
                                   "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "(12345:1.2625,((x_-1:-0.333333,AB012345.1/12-250:0.333333):0.125,"
                     "'AF-1_=_clone_3':2.375):0.125,'\xC3\x96lbaum_(1)':-0.2625);\n");
}

// 40,000 records need 3.2 GB of counts: within the machine's memory, so the size guard lets them
// through, but beyond the address space the shell grants here, so the allocation itself fails.
TEST(PairsensCli, AnAllocationFailureIsARejectionNotACrash)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    std::string alignment;
    for (int i = 0; i < 40000; ++i)
        alignment += ">s\nA\n.\n";
    temp_file file(alignment);
    const cli_result r = run_shell(
        "ulimit -v 1000000; " + quoted(HELIXOR_CLI) + " pairsens " + quoted(file.path()), "");
    // The matrix is refused before it is allocated, for what the address-space limit leaves.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string start = "The input holds 40000 records; their 40000 by 40000 matrix would "
                              "need 3052 MB of memory, more than the ";
    EXPECT_EQ(r.err.substr(0, start.size()), start);
    EXPECT_NE(r.err.find(" MB that this process may still take (ulimit -v).\n"),
              std::string::npos);
#endif
}

} // namespace
