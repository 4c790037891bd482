#include "newick_reader.hpp"
#include "pairgrove_run.hpp"
#include "parse_distance_matrix.hpp"
#include "read_bionj_tables.hpp"
#include "recording_progress.hpp"
#include "run_failure.hpp"
#include "run_failure_text.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stands in for the window's matrix reader: the five taxa whose BIONJ tree is known.
void five_taxa(const std::string&, tMatrix<double>& matrix, std::vector<std::string>& names)
{
    matrix = tMatrix<double>(5, 5);
    matrix.cells = {0, 5, 9, 9, 8, 5, 0, 10, 10, 9, 9, 10, 0, 8, 7, 9, 10, 8, 0, 3, 8, 9, 7, 3, 0};
    names = {"t1", "t2", "t3", "t4", "t5"};
}

TEST(PairgroveRun, ReportsOneStepPerTaxon)
{
    recording_progress progress;
    EXPECT_EQ(run_text(run_pairgrove, "matrix", pairgrove_options(five_taxa), progress),
              "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n");
    EXPECT_EQ(progress.totals, std::vector<unsigned long>{5});
    EXPECT_EQ(progress.steps, (std::vector<unsigned long>{1, 2, 3, 4, 5}));
}

TEST(PairgroveRun, ACancelledRunThrowsRunCancelled)
{
    recording_progress progress(1);
    std::ostringstream out;
    EXPECT_THROW(run_pairgrove("matrix", pairgrove_options(five_taxa), out, progress),
                 run_cancelled);
    EXPECT_EQ(progress.steps, std::vector<unsigned long>{1});
    EXPECT_EQ(out.str(), "");
}

// A matrix of the names, whose distances make a tree of distinct lengths.
std::string matrix_of(const std::vector<std::string>& names)
{
    std::string text = std::to_string(names.size()) + "\n";
    for (std::size_t r = 0; r < names.size(); ++r) {
        text += names[r];
        for (std::size_t c = 0; c < names.size(); ++c)
            text += " " + std::to_string(r == c ? 0 : 3 + (r + c) % 4 + 2 * (r > c ? r : c));
        text += "\n";
    }
    return text;
}

std::vector<std::string> leaf_names(const newick_tree& tree)
{
    std::vector<std::string> names;
    for (const newick_node& node : tree.nodes)
        if (node.children.empty())
            names.push_back(node.label);
    std::sort(names.begin(), names.end());
    return names;
}

// Every character that means something to one Newick reader or another, and a blank, in names
// of the matrix: the tree pairGrove writes reads back with every name as it was, none merged
// with another (a name with "(" and one with "_" in its place stay two).
TEST(PairgroveRun, NamesComeBackFromTheTreeAsTheyWere)
{
    const std::string characters[] = {" ",  "'",    "\"",       ":",  ";",      ",",  "(",
                                      ")",  "[",    "]",        "=",  "&",      "\\", "#",
                                      "\t", "\x01", "\xC3\x96", "''", "[&&NHX]"};
    for (const std::string& c : characters) {
        SCOPED_TRACE(c);
        const std::vector<std::string> names{"a" + c + "b", "a_b", "x" + c + c + "y",
                                             "Homo sapiens" + c + "1", "plain"};
        temp_file matrix(matrix_of(names));
        const std::string tree =
            run_text(run_pairgrove, matrix.path(), pairgrove_options(parse_distance_matrix));
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(leaf_names(read_newick(tree)), expected) << tree;
    }
}

TEST(PairgroveRun, ShapesTheTreeAndRefusesARootItCannotFind)
{
    pairgrove_options options(five_taxa);
    options.shape.root = phylokit::tree_root::leaf;
    options.shape.root_leaf = "t5";
    EXPECT_EQ(run_text(run_pairgrove, "matrix", options),
              "(t5:1,((t3:4,(t2:3,t1:2):3):2,t4:2):0);\n");
    options.shape.root_leaf = "t6";
    EXPECT_EQ(run_failure_text([&] { run_text(run_pairgrove, "matrix", options); }),
              "Error: The tree has no leaf named 't6'.");
}

// With the reader into BIONJ's tables tried first, the run answers every text as the full reader
// alone makes it answer: the texts that reader takes and those it leaves to the full reader,
// valid or not, with the same steps reported and the same shaping.
TEST(PairgroveRun, ReadingIntoTheTablesFirstChangesNoAnswer)
{
    const std::string texts[] = {
        matrix_of({"a", "b", "c", "d", "e", "f"}),
        matrix_of({"a b", "c", "d", "e"}),
        "3\nA 0 1 2\nB 1 0 3\nC 2 3 0",
        "2\nA 0 1\nB 1 0\n",
        "3\nA 0 1\nB 1 0 3\nC 2 3 0\n",
    };
    pairgrove_options full(parse_distance_matrix);
    full.shape.root = phylokit::tree_root::leaf;
    full.shape.root_leaf = "c";
    pairgrove_options tables_first = full;
    tables_first.read_tables = read_bionj_tables;
    const auto answer = [](const std::string& path, const pairgrove_options& options,
                           recording_progress& progress) {
        std::string tree;
        const std::string failure =
            run_failure_text([&] { tree = run_text(run_pairgrove, path, options, progress); });
        return tree + failure;
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        temp_file matrix(text);
        recording_progress by_full, by_tables;
        EXPECT_EQ(answer(matrix.path(), tables_first, by_tables),
                  answer(matrix.path(), full, by_full));
        EXPECT_EQ(by_tables.read, by_full.read);
        EXPECT_EQ(by_tables.totals, by_full.totals);
        EXPECT_EQ(by_tables.steps, by_full.steps);
    }
}

} // namespace
