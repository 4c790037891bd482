// Alignments on which CBCs cannot be counted are refused, naming the record and what is wrong.

#include "alignment_check.hpp"
#include "bdb_parser.hpp"
#include "marna_parser.hpp"
#include "pair_iterator.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using view = pairwise_view<sequence_list>;

// The message of check_alignment on `text` read by `read`, or the alignment's width.
std::string checked(const std::string& text,
                    void (*read)(const std::string&, sequence_list&) = parse_bdb)
{
    temp_file file(text);
    sequence_list list;
    read(file.path(), list);
    try {
        return "width " + std::to_string(phylokit::check_alignment(view(list)));
    }
    catch (const text_error& e) {
        return e.message();
    }
}

TEST(AlignmentCheck, RefusesWhatCannotBeCounted)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // Each folded on its own and pasted together.
        {">a\nGGGGAAACCCC\n((((...))))\n>b\nCCCCAAAAGGGG\n((((....))))\n"
         ">c\nCCCCAAAGGGG\n((((...))))\n",
         "The records are not aligned: 'a' has 11 columns, 'b' has 12."},
        {">a\nGGGGAAACCCC\n((((...))))\n>b\nGGGGAAACCC\n((((...)))\n",
         "The records are not aligned: 'a' has 11 columns, 'b' has 10."},
        {">a\nGGGGAAACCCC\n((((...)))).\n",
         "The record 'a' is not aligned with its structure: the sequence has 11 columns, the "
         "structure 12."},
        {">a\nGGGGAAACCCC\n((((...))))\n>b b\nGGGGAAACCCC\n((((...)))\n",
         "The record 'b b' is not aligned with its structure: the sequence has 11 columns, the "
         "structure 10."},
        // A surplus ")" is the first unmatched bracket where it stands.
        {">a\nGGGGAAACCCC\n)(((...))))\n",
         "The structure of 'a' does not balance: the bracket at column 1 has no partner."},
        {">a\nGGGGAAACCCC\n((((...)))(\n",
         "The structure of 'a' does not balance: the bracket at column 1 has no partner."},
        {">a\nGGGGAAACCCC\n((((...))))\n>b\nGGGGAAACCCC\n.(((...))))\n",
         "The structure of 'b' does not balance: the bracket at column 11 has no partner."},
        {">a\nGGGGAAACCCC\n().((...))(\n",
         "The structure of 'a' does not balance: the bracket at column 11 has no partner."},
        {">a\nGGGGAAACCCC\n(.((...)).(\n",
         "The structure of 'a' does not balance: the bracket at column 1 has no partner."},
        {">a\nGGGGAAACCCC\n((((...))))\n>a\nGGGGAAACCCC\n(((....))..\n",
         "The structure of 'a' does not balance: the bracket at column 1 has no partner."},
        // Each kind balances on its own: crossing pairs of two kinds balance, a bracket closed by
        // another kind does not.
        {">a\nGGGGAAACCCC\n(([[.))..]]\n", "width 11"},
        {">a\nGGGGAAACCCC\n(<{[...]}>)\n", "width 11"},
        {">a\nGGGGAAACCCC\n((([...))).\n",
         "The structure of 'a' does not balance: the bracket at column 4 has no partner."},
        {">a\nGGGGAAACCCC\n.{{...}}}..\n",
         "The structure of 'a' does not balance: the bracket at column 9 has no partner."},
        {">a\nGGGGAAACCCC\n<[...]..((.\n",
         "The structure of 'a' does not balance: the bracket at column 1 has no partner."},
        // Gaps are no brackets; an alignment may lack pairs.
        {">a\nGG-GAAAC-CC\n((-(...)-))\n>b\nGGGGAAACCCC\n...........\n", "width 11"},
        {">a\nGGGG\nAAACCCC\n((((...))))\n", "width 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(checked(c.text), c.expected);
    }
}

TEST(AlignmentCheck, RefusesARecordWithoutStructure)
{
    // The structure block of a MARNA text may end before the last records.
    EXPECT_EQ(checked("s1 GGAAACC\ns2 GGAAACU\ns1 ((...))\n", parse_marna),
              "The record 's2' has no structure.");
    EXPECT_EQ(checked("s1 GGAAACC\ns2 GGAAACU\ns1 ((...))\ns2 ((...))\n", parse_marna), "width 7");
}

} // namespace
