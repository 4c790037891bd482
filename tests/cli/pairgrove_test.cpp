#include "../lib/temp_file.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct cli_result {
    int status;
    std::string out;
    std::string err;
};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string quoted(const std::string& word)
{
    std::string q = "'";
    for (char c : word)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line with `input` on standard input and collects what it printed.
cli_result run_shell(const std::string& command_line, const std::string& input)
{
    temp_file in(input);
    temp_file out("");
    temp_file err("");
    std::string command = "(" + command_line + ") <" + quoted(in.path()) + " >" +
                          quoted(out.path()) + " 2>" + quoted(err.path());
    const int raw = std::system(command.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return {status, contents(out.path()), contents(err.path())};
}

cli_result run_cli(const std::vector<std::string>& args, const std::string& input = "")
{
    std::string command = quoted(HELIXOR_CLI);
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    return run_shell(command, input);
}

const std::string five_taxa_tree = "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n";

TEST(PairgroveCli, PrintsTheTree)
{
    const std::string example = std::string(HELIXOR_EXAMPLES) + "/cbc_matrix.txt";
    const std::string text = contents(example);
    ASSERT_FALSE(text.empty()) << example;
    temp_file file(text);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {{"file", {"pairgrove", file.path()}, ""},
                          {"standard input", {"pairgrove"}, text},
                          {"dash", {"pairgrove", "-"}, text}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        cli_result got = run_cli(row.args, row.input);
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, five_taxa_tree);
        EXPECT_EQ(got.err, "");
    }
}

TEST(PairgroveCli, RejectsWithTheWindowsTexts)
{
    temp_file two("2\nA 0 1\nB 1 0\n");
    temp_file bad("3 taxa\n");
    struct Case {
        const char* name;
        std::string path;
        std::string err;
    };
    const Case cases[] = {
        {"two taxa", two.path(), "BIONJ needs at least 3 nodes!\n"},
        {"not a matrix", bad.path(),
         "Failure while parsing matrix:\nCould not read the matrix file '" + bad.path() +
             "'. Syntax error happend in line 1 column 3 :\n3 \n--^\n"},
        {"missing file", "/nonexistent/m.txt",
         "Failure while parsing matrix:\nCould not open the matrix file '/nonexistent/m.txt'\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        cli_result got = run_cli({"pairgrove", row.path});
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, row.err);
    }
}

TEST(PairgroveCli, UsageErrorsAndHelp)
{
    cli_result help = run_cli({"pairgrove", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: helixor-cli pairgrove [FILE]\n", 0), 0u) << help.out;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"unknown option",
         {"pairgrove", "--fast"},
         "helixor-cli: pairgrove: unknown option '--fast'\nTry 'helixor-cli --help'.\n"},
        {"two files",
         {"pairgrove", "a", "b"},
         "helixor-cli: pairgrove: more than one FILE\nTry 'helixor-cli --help'.\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        cli_result got = run_cli(row.args);
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, row.err);
    }
}

// The matrix that pairsens prints is what pairgrove reads.
TEST(PairgroveCli, ReadsWhatPairsensPrints)
{
    const std::string alignment = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    cli_result got = run_shell(quoted(HELIXOR_CLI) + " pairsens " + quoted(alignment) + " | " +
                                   quoted(HELIXOR_CLI) + " pairgrove",
                               "");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    ASSERT_GE(got.out.size(), 4u);
    EXPECT_EQ(got.out.front(), '(');
    EXPECT_EQ(got.out.substr(got.out.size() - 3), ");\n");
    EXPECT_EQ(got.out.find('\n'), got.out.size() - 1);
    for (const char* name : {"Chlamydomonas_reinhardtii:", "Chlamydomonas_incerta:",
                             "Volvox_carteri:", "Gonium_pectorale:"})
        EXPECT_NE(got.out.find(name), std::string::npos) << name;
}

} // namespace
