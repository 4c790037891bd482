/*
 * Checks tree text in both directions: newickize decides which names need quotes, read_newick and
 * write_newick must give back the same text, and parsed_node prints trees that leaf and inner
 * assemble by hand from shared nodes. Results are compared with exact literals. Trees 100000 and
 * more levels deep go through reader, writer and printer, where a walk by recursion could run out
 * of stack.
 */
#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "newickize.hpp"
#include "parsed_tree.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

using phylokit::parsed_node;

TEST(Newickize, QuotesEveryNameThatIsNotPlain)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // A name that is not plain is wrapped in single quotes and each quote inside it is doubled, so
    // two quotes become 2 * 2 + 2 = 6. A hex escape takes in every hex digit that follows; \x96
    // ends here because l is not one.
    const Case cases[] = {
        {"letters, digits and _-./|+ stay", "AB012345.1/12-250|x_y+z", "AB012345.1/12-250|x_y+z"},
        {"empty", "", ""},
        {"structure characters are quoted, never replaced", "a(b)c,d;e", "'a(b)c,d;e'"},
        {"blank and colon", "x:1 y", "'x:1 y'"},
        {"a quote is doubled", "it's", "'it''s'"},
        {"only quotes", "''", "''''''"},
        {"brackets, double quote, equals, ampersand, backslash, hash", "[a]\"=&\\#",
         "'[a]\"=&\\#'"},
        {"tab and control character", "a\tb\x01", "'a\tb\x01'"},
        {"bytes above 127", "\xC3\x96lbaum", "'\xC3\x96lbaum'"},
        {"other punctuation", "seq*1", "'seq*1'"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(phylokit::newickize(row.in), row.out);
    }
    // Names that replacing characters once made one stay two.
    EXPECT_NE(phylokit::newickize("a(b)"), phylokit::newickize("a_b_"));
}

std::string written(const newick_tree& tree)
{
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return out.str();
}

// BIONJ's trees and the usual forms of Newick come back as they were written: lengths in
// BIONJ's digits, quoted names, inner labels, a root label and length, comments.
TEST(WriteNewick, WritesWhatItReadsAsItWasWritten)
{
    // Each text has to be in the writer's own form, down to the final newline, because input and
    // output are compared directly. Lengths have at most six significant digits (1.23457e+06), and
    // :0 must stay distinct from :-0 and from no length.
    const std::string trees[] = {
        "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n",
        "(12345:1.2625,((x_-1:-0.333333,AB012345.1/12-250:0.333333):0.125,"
        "'AF-1 = clone 3':2.375):0.125,'\xC3\x96lbaum (1)':-0.2625);\n",
        "((b:1e-05,a:1.23457e+06)98:-0,'it''s':0,'seq[1]':1)root:0.5;\n",
        "(,(,));\n",
        "a;\n",
    };
    for (const std::string& text : trees) {
        SCOPED_TRACE(text);
        EXPECT_EQ(written(read_newick(text)), text);
    }
}

TEST(WriteNewick, WritesCommentsAfterTheLength)
{
    // The expected text shows how nodes are numbered: 0 is the root, 1 the group labelled 89 and 2
    // the leaf a.
    newick_tree tree = read_newick("((a,b)89,c,d);");
    tree.nodes[1].comment = "&&NHX:ID=11";
    tree.nodes[0].comment = "&&NHX:ID=12";
    tree.nodes[2].has_length = true;
    tree.nodes[2].length = 0.25;
    tree.nodes[2].comment = "x";
    EXPECT_EQ(written(tree), "((a:0.25[x],b)89[&&NHX:ID=11],c,d)[&&NHX:ID=12];\n");
}

TEST(WriteNewick, DeepTreesNeedNoDeepCalls)
{
    constexpr int depth = 100000;
    const std::string text = std::string(depth, '(') + "a" + std::string(depth, ')') + ";\n";
    EXPECT_EQ(written(read_newick(text)), text);
}

std::shared_ptr<parsed_node> leaf(unsigned long index, std::string label = "")
{
    auto node = std::make_shared<parsed_node>();
    node->index = index;
    node->label = std::move(label);
    return node;
}

std::shared_ptr<parsed_node> inner(std::vector<std::shared_ptr<parsed_node>> children,
                                   std::string label = "")
{
    auto node = std::make_shared<parsed_node>();
    node->children = std::move(children);
    node->label = std::move(label);
    return node;
}

const std::vector<std::string> abc = {"A", "B", "C"};

std::string print(const parsed_node& node, const std::vector<std::string>& names = abc)
{
    std::ostringstream out;
    node.print(out, names);
    return out.str();
}

std::string print_tree(const parsed_node& node, const std::vector<std::string>& names = abc)
{
    std::ostringstream out;
    node.print_tree(out, names);
    return out.str();
}

TEST(ParsedNode, Prints)
{
    auto pair = inner({leaf(0), leaf(1)});
    auto root = inner({pair, leaf(2)});
    EXPECT_EQ(print(*leaf(2)), "C");
    EXPECT_EQ(print(*leaf(2, ":1")), "C:1");
    EXPECT_EQ(print(*root), "((A,B),C)");
    EXPECT_EQ(print_tree(*root), "((A,B),C);");
    EXPECT_EQ(print(*inner({leaf(1)})), "(B)");
    EXPECT_EQ(print_tree(*inner({inner({leaf(0, ":0.25"), leaf(1, ":1")}, ":2"), leaf(2)}, "90")),
              "((A:0.25,B:1):2,C)90;");
    // Names are printed as stored, without quoting, so two leaves here give what reads as three
    // names.
    EXPECT_EQ(print(*inner({leaf(0), leaf(1)}), {"x,y", "z"}), "(x,y,z)");
}

TEST(ParsedNode, DeepTreesDoNotExhaustTheStack)
{
    auto node = leaf(0);
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        node = inner({node, leaf(1)});
    std::string text = print(*node);
    // Each level puts "(" before and ",B)" after the text, 4 characters, around the single A:
    // 200000 * 4 + 1 = 800001.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(depth) * 4 + 1);
    EXPECT_EQ(text.substr(0, 3), "(((");
    EXPECT_EQ(text.substr(text.size() - 6), ",B),B)");
    // Dismantle iteratively too: the chain of shared owners would recurse in its destructors.
    while (!node->children.empty()) {
        // The extra reference keeps the child alive while its parent lets go of it; the old parent
        // is then destroyed with no children left.
        auto next = node->children[0];
        node->children.clear();
        node = next;
    }
}

TEST(ParsedNode, ReportsABrokenTree)
{
    struct Case {
        const char* name;
        std::shared_ptr<parsed_node> tree;
        std::string message;
    };
    const Case cases[] = {
        {"index outside the names", inner({leaf(0), leaf(3)}),
         "Tree leaf refers to taxon 3 of only 3 names"},
        {"empty child", inner({leaf(0), nullptr}), "Tree node has an empty child"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            print(*row.tree);
            // Without this line a print that throws nothing would pass.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

} // namespace
