#include "caterpillar_newick.hpp"
#include "newick_reader.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tree written back in a plain form: labels in <>, lengths after ":" as the stream prints
// them. Walks with an explicit stack like the reader.
std::string written(const newick_tree& tree)
{
    std::ostringstream out;
    const auto finish = [&](std::size_t n) {
        out << '<' << tree.nodes[n].label << '>';
        if (tree.nodes[n].has_length)
            out << ':' << tree.nodes[n].length;
    };
    std::vector<std::pair<std::size_t, std::size_t>> open;
    std::size_t node = 0;
    for (;;) {
        if (tree.nodes[node].children.empty())
            finish(node);
        else {
            out << '(';
            open.emplace_back(node, 0);
        }
        bool descended = false;
        while (!open.empty()) {
            auto& [parent, next] = open.back();
            if (next < tree.nodes[parent].children.size()) {
                if (next > 0)
                    out << ',';
                node = tree.nodes[parent].children[next++];
                descended = true;
                break;
            }
            out << ')';
            finish(parent);
            open.pop_back();
        }
        if (!descended)
            return out.str();
    }
}

struct tree_case {
    const char* name;
    std::string text;
    std::string tree;
};

const tree_case tree_cases[] = {
    {"pairgrove's three taxa", "(s1:0.5,s2:2.5,s3:-0.5);\n", "(<s1>:0.5,<s2>:2.5,<s3>:-0.5)<>"},
    {"nested, lengths in every notation", "((B:2,A:1e-05):0,C:+3.5,D:-.25E1);",
     "((<B>:2,<A>:1e-05)<>:0,<C>:3.5,<D>:-2.5)<>"},
    {"names with inner blanks, as matrix names may be",
     "(Homo sapiens:1, Pan  troglodytes :2,clade|A/B.1:3);",
     "(<Homo sapiens>:1,<Pan  troglodytes>:2,<clade|A/B.1>:3)<>"},
    {"inner labels and a root label and length", "((a,b)0.95:1,(c,d)87)root:0.1;",
     "((<a>,<b>)<0.95>:1,(<c>,<d>)<87>)<root>:0.1"},
    {"quoted labels", "('it''s (x)', 'a,b;c':2,'':1)'root [not a comment]';",
     "(<it's (x)>,<a,b;c>:2,<>:1)<root [not a comment]>"},
    {"comments skipped wherever blanks may stand",
     "[&R] ( [c1] a [c2] : [c3] 1 [c4] , b[&rate=2]:2 ) [c5] ; [trailing]", "(<a>:1,<b>:2)<>"},
    {"blanks and line breaks between tokens", " (\r\n a : 1 ,\n\tb\n:\n2\n)\n;\n\n",
     "(<a>:1,<b>:2)<>"},
    {"no lengths, no names", "((,),);", "((<>,<>)<>,<>)<>"},
    {"one node", "A;", "<A>"},
    {"a node with one child", "((a));", "((<a>)<>)<>"},
    {"underscores stay", "(a_b:1,c:2);", "(<a_b>:1,<c>:2)<>"},
    {"support labels and NHX comments as bootstrap writes them",
     "((a,b)98[&&NHX:ID=1],'c d',e)[&&NHX:ID=0];", "((<a>,<b>)<98>,<c d>,<e>)<>"},
    {"quoted labels with every character a name may hold",
     "('a b':1,'x:1':2,'it''s[1]':3,'(),;=&\\#\"':4,'\t\x01\xC3\x96':5);",
     "(<a b>:1,<x:1>:2,<it's[1]>:3,<(),;=&\\#\">:4,<\t\x01\xC3\x96>:5)<>"},
};

TEST(ReadNewick, ReadsPairgroveOutputAndStandardNewick)
{
    for (const tree_case& c : tree_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(read_newick(c.text)), c.tree);
    }
}

// The comment after a node's label or length is the node's (cbcmap writes its counts there);
// of several the last, and comments elsewhere belong to no node.
TEST(ReadNewick, KeepsTheLastCommentAfterANodesLabelOrLength)
{
    const newick_tree tree = read_newick("[&R] ([x] a [c2] : [c3] 1 [c4] , b[&&NHX:CBC=1:HCBC=0]:2,"
                                         "c:3[&&NHX:CBC=2],d)98[&&NHX:ID=1]; [trailing]");
    ASSERT_EQ(tree.nodes.size(), 5u);
    const char* comments[] = {"&&NHX:ID=1", "c4", "&&NHX:CBC=1:HCBC=0", "&&NHX:CBC=2", ""};
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tree.nodes[i].comment, comments[i]);
    }
    // An inner node without label and length keeps the comment after its ")", as the writer
    // puts it there.
    const newick_tree bare = read_newick("((a,b)[&&NHX:CBC=1],c)[r];");
    ASSERT_EQ(bare.nodes.size(), 5u);
    EXPECT_EQ(bare.nodes[0].comment, "r");
    EXPECT_EQ(bare.nodes[1].comment, "&&NHX:CBC=1");
}

struct error_case {
    const char* name;
    std::string text;
    std::string message;
};

const error_case error_cases[] = {
    {"empty text", "", "Not a Newick tree at line 1, column 1: there is no tree in the text."},
    {"only a comment", " [x]\n",
     "Not a Newick tree at line 2, column 1: there is no tree in the text."},
    {"missing semicolon", "(a,b)",
     "Not a Newick tree at line 1, column 6: expected \";\" at the "
     "end of the tree but found the end of the text."},
    {"unclosed parenthesis", "((a,b),c;",
     "Not a Newick tree at line 1, column 9: expected \",\" or \")\" but found \";\": the \"(\" "
     "at line 1, column 1 is not closed."},
    {"unclosed at the end", "(a,\n(b",
     "Not a Newick tree at line 2, column 3: expected \",\" or "
     "\")\" but found the end of the text: the \"(\" at line 2, "
     "column 1 is not closed."},
    {"too many closing parentheses", "(a,b));",
     "Not a Newick tree at line 1, column 6: found \")\" without a matching \"(\"."},
    {"two roots", "(a,b),c;",
     "Not a Newick tree at line 1, column 6: expected \";\" but found "
     "\",\" outside of all parentheses."},
    {"text after the tree", "(a,b);(c,d);",
     "Not a Newick tree at line 1, column 7: expected "
     "nothing after the \";\" that ends the tree but "
     "found \"(\"."},
    {"a word for a length", "(a:one,b);",
     "Not a Newick tree at line 1, column 4: \"one\" is not a branch length."},
    {"a length without digits", "(a:,b);",
     "Not a Newick tree at line 1, column 4: expected a "
     "branch length after \":\" but found \",\"."},
    {"an infinite length", "(a:1e999,b);",
     "Not a Newick tree at line 1, column 4: \"1e999\" is not a branch length."},
    {"not a number", "(a:nan,b);",
     "Not a Newick tree at line 1, column 4: \"nan\" is not a branch length."},
    {"two lengths", "(a:1:2,b);",
     "Not a Newick tree at line 1, column 5: expected \",\" or \")\" but found \":\"."},
    {"unclosed quote", "(a,'b c);",
     "Not a Newick tree at line 1, column 4: the quoted label that starts here has no closing "
     "quote."},
    {"unclosed comment", "(a,b)[x;",
     "Not a Newick tree at line 1, column 6: the comment that "
     "starts here has no closing \"]\"."},
    {"quote inside an unquoted label", "(it's,b);",
     "Not a Newick tree at line 1, column 4: expected \",\" or \")\" but found \"'\"."},
    {"a label over a line break", "(Homo\nsapiens,b);",
     "Not a Newick tree at line 2, column 1: expected \",\" or \")\" but found \"s\"."},
    {"tab stops in the column", "(a,b,\tc]);",
     "Not a Newick tree at line 1, column 10: expected \",\" or \")\" but found \"]\"."},
    {"a control byte after the tree", std::string("(a,b);\x01"),
     "Not a Newick tree at line 1, column 7: expected nothing after the \";\" that ends the "
     "tree but found the byte 0x01."},
};

TEST(ReadNewick, RejectsEverythingElseSayingWhereAndWhy)
{
    for (const error_case& c : error_cases) {
        SCOPED_TRACE(c.name);
        try {
            read_newick(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// "(t0:1,(t1:1,...(t9998:1,t9999:1):1...):1);": 10,000 leaves nested 9,999 levels deep, and
// the mirror image, read and destroyed without deep calls.
TEST(ReadNewick, DeepCaterpillarsNeedNoDeepCalls)
{
    constexpr int leaves = 10000;
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "nested on the right" : "nested on the left");
        const newick_tree tree = read_newick(caterpillar_newick(leaves, right));
        ASSERT_EQ(tree.nodes.size(), 2u * leaves - 1);
        EXPECT_EQ(tree.nodes.back().label, "t9999");
    }
}

} // namespace
