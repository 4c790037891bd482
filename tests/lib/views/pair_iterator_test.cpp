#include "base_pair_list.hpp"
#include "bdb_parser.hpp"
#include "pair_iterator.hpp"
#include "temp_file.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using view = pairwise_view<sequence_list>;
using walk = pair_iterator<view::const_brace_iterator, view::const_sequence_iterator>;
using columns = std::pair<unsigned long, unsigned long>;

std::vector<columns> pairs_of(const sequence_list& list)
{
    view v(list);
    auto record = v.begin();
    walk it(v.brace_begin(record), v.sequence_begin(record));
    walk partner = it;
    walk end(v.brace_end(record), v.sequence_end(record));
    columns at(0, 0);
    std::vector<columns> found;
    while (phylokit::detail::get_next_brace_pair(it, partner, end, at))
        found.push_back(at);
    return found;
}

struct pair_case {
    const char* name;
    std::string text;
    std::vector<columns> pairs;
};

const pair_case pair_cases[] = {
    {"nested", ">a\nAAAAAAAAA\n(((...)))\n", {{0, 8}, {1, 7}, {2, 6}}},
    {"side by side", ">a\nAAAAAA\n(.)(.)\n", {{0, 2}, {3, 5}}},
    {"missing partner ends the walk", ">a\nAAAA\n((.)\n", {}},
    {"surplus closing skipped", ">a\nAAAAAAA\n()).(.)\n", {{0, 1}, {4, 6}}},
    {"dashes skipped", ">a\nAAAAAA\n-(--)-\n", {{1, 4}}},
    {"each kind pairs with its own kind",
     ">a\nAAAAAAAA\n([{<)]}>\n",
     {{0, 4}, {1, 5}, {2, 6}, {3, 7}}},
    {"crossing stems", ">a\nAAAAAAAAAAAA\n((..[[..))]]\n", {{0, 9}, {1, 8}, {4, 11}, {5, 10}}},
    {"missing partner of any kind ends the walk", ">a\nAAAAAAAA\n(.)[.<.>\n", {{0, 2}}},
    {"surplus closing of another kind skipped", ">a\nAAAAAA\n(]}>.)\n", {{0, 5}}},
    {"no round brackets", ">a\nAAAAAA\n......\n", {}},
    {"structure longer than sequence", ">a\nAA\n(....)\n", {{0, 5}}},
};

TEST(PairIterator, EnumeratesBasePairsInOpeningOrder)
{
    for (const auto& c : pair_cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        sequence_list list;
        parse_bdb(file.path(), list);
        EXPECT_EQ(pairs_of(list), c.pairs);
    }
}

// A record whose structure is split over two pieces walks as the one text "((....))".
TEST(PairIterator, WalksPiecesAsOneText)
{
    temp_file file("((..|..))|ACGUUCGU");
    auto text = std::make_shared<const mapped_text>(file.path());
    auto at = [&](std::ptrdiff_t offset) { return text_position(text, text->begin() + offset); };
    parsed_sequence record;
    record.fold_ranges = {{at(0), at(4)}, {at(5), at(9)}};
    record.sequence_ranges = {{at(10), at(18)}};
    sequence_list list{record};
    EXPECT_EQ(pairs_of(list), (std::vector<columns>{{0, 7}, {1, 6}}));
}

TEST(PairIterator, PieceWalksAreBidirectional)
{
    temp_file file(">a\nACG\nUU\n..((.\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    view v(list);
    auto record = v.begin();
    std::string forward;
    auto it = v.sequence_begin(record);
    for (; it != v.sequence_end(record); ++it)
        forward += *it;
    EXPECT_EQ(forward, "ACGUU");
    std::string backward;
    while (it != v.sequence_begin(record))
        backward += *--it;
    EXPECT_EQ(backward, "UUGCA");
}

TEST(PairIterator, BracketsAndBasesOfFoundPairs)
{
    temp_file file(">a\nGAC\nU\n(..)\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    view v(list);
    EXPECT_EQ(v.get_num_sequences(), 1u);
    auto record = v.begin();
    walk it(v.brace_begin(record), v.sequence_begin(record));
    walk partner = it;
    walk end(v.brace_end(record), v.sequence_end(record));
    columns at(0, 0);
    ASSERT_TRUE(phylokit::detail::get_next_brace_pair(it, partner, end, at));
    EXPECT_EQ(*it.first, '(');
    EXPECT_EQ(*partner.first, ')');
    EXPECT_EQ(*it.second, 'G');
    EXPECT_EQ(*partner.second, 'U');
}

// The one-pass list of the counting finds exactly the pairs of the forward scans, in the same
// order, whatever the kinds of brackets and however they cross, nest or fail to match.
TEST(BasePairList, AgreesWithTheScansForEveryBracketKind)
{
    std::mt19937 random(27);
    const char alphabet[] = "(((([[{<)))]]}>..-";
    const std::size_t letters = sizeof alphabet - 1;
    std::string text;
    for (int n = 0; n < 300; ++n) {
        const std::size_t length = 1 + random() % 30;
        text += ">r\n" + std::string(length - random() % 3 * (length / 4), 'A') + "\n";
        text += '(';
        for (std::size_t i = 1; i < length; ++i)
            text += alphabet[random() % letters];
        text += '\n';
    }
    temp_file file(text);
    sequence_list all;
    parse_bdb(file.path(), all);
    ASSERT_EQ(all.size(), 300u);
    std::vector<phylokit::detail::base_pair<unsigned long>> pairs;
    std::vector<std::size_t> stack;
    for (auto record = all.begin(); record != all.end(); ++record) {
        sequence_list one{*record};
        view v(one);
        pairs.clear();
        ASSERT_TRUE(phylokit::detail::append_base_pairs(v, v.begin(), pairs, stack));
        std::vector<columns> listed;
        for (const auto& p : pairs)
            listed.emplace_back(p.open, p.close);
        // The scans report pairs beyond the sequence too; the list leaves them out.
        std::vector<columns> scanned;
        for (const columns& p : pairs_of(one))
            if (p.second < record->sequence_length)
                scanned.push_back(p);
        SCOPED_TRACE(std::string(record->fold_ranges.front().first.address(),
                                 record->fold_ranges.front().second.address()));
        EXPECT_EQ(listed, scanned);
    }
}

TEST(ToUpperIterator, ChangesOnlyAsciiLetters)
{
    temp_file file(">az-\xe4\xfe\nA\n.\n");
    sequence_list list;
    parse_bdb(file.path(), list);
    const auto& name = list.front().name;
    EXPECT_EQ(std::string(hidden::g_tup_it(name.first), hidden::g_tup_it(name.second)),
              "AZ-\xe4\xfe");
}

} // namespace
