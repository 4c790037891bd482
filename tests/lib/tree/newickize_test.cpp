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
    EXPECT_EQ(print(*inner({leaf(0), leaf(1)}), {"x,y", "z"}), "(x,y,z)");
}

TEST(ParsedNode, DeepTreesDoNotExhaustTheStack)
{
    auto node = leaf(0);
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        node = inner({node, leaf(1)});
    std::string text = print(*node);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(depth) * 4 + 1);
    EXPECT_EQ(text.substr(0, 3), "(((");
    EXPECT_EQ(text.substr(text.size() - 6), ",B),B)");
    // Dismantle iteratively too: the chain of shared owners would recurse in its destructors.
    while (!node->children.empty()) {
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
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
}

} // namespace
