/*
 * Tests CountedSets, an ordered map from sets of taxa to counts, together with the free functions
 * that print a set, complement it and choose its side without taxon 0. Small tables check
 * counting, order, text output and the compatibility of sets. The consense tests first pin down
 * single rules, such as which complements are visited and how equal counts are ranked, and then
 * compare random inputs with a plain greedy version in the reference namespace. Because consense
 * replaces the contents of its object, expected results are worked out from a copy beforehand.
 */
#include "countedsets.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using phylokit::CountedSets;
using phylokit::taxon_set;

std::string dump(const CountedSets& sets)
{
    std::ostringstream out;
    out << sets;
    return out.str();
}

std::string notation(const taxon_set& set)
{
    std::ostringstream out;
    phylokit::print_split_set(out, set);
    return out.str();
}

// What `check_set` writes to standard output.
std::string check_set_output(const taxon_set& set, unsigned long num_seq)
{
    std::ostringstream captured;
    // Standard output is pointed at the local buffer for the length of the call. The old buffer
    // must be put back before `captured` goes out of scope, or later output would go to a
    // destroyed buffer.
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    CountedSets().check_set(set, num_seq);
    std::cout.rdbuf(saved);
    return captured.str();
}

// {0, 1} and {1, 0} are the same set, so their counts add up to 2. A set that was never added
// reads as 0, and so does the empty one.
TEST(CountedSets, CountsEachDistinctSet)
{
    CountedSets sets;
    sets.add_set({0, 1}, 1);
    sets.add_set({1, 0}, 1);
    sets.add_set({2}, 5);
    EXPECT_EQ(sets.get_count({0, 1}), 2u);
    EXPECT_EQ(sets.get_count({2}), 5u);
    EXPECT_EQ(sets.get_count({1, 0, 2}), 0u);
    EXPECT_EQ(sets.get_count({}), 0u);

    sets.clear();
    EXPECT_EQ(sets.begin(), sets.end());
    EXPECT_EQ(sets.get_count({0, 1}), 0u);
}

// Size outranks content, so {3} comes before {0, 1}. Each pair is tried both ways and against
// itself, because an ordered map needs a comparison that is false for equal keys.
TEST(CountedSets, OrdersBySizeThenByElements)
{
    struct Case {
        const char* name;
        taxon_set first, second;
    };
    const Case cases[] = {
        {"smaller size first", {3}, {0, 1}},
        {"empty before everything", {}, {0}},
        {"first element decides", {0, 2}, {1, 2}},
        {"first difference decides", {0, 1, 5}, {0, 2, 3}},
    };
    const CountedSets::SizedLexicographyOrder before;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(before(row.first, row.second));
        EXPECT_FALSE(before(row.second, row.first));
        EXPECT_FALSE(before(row.first, row.first));
    }
}

TEST(CountedSets, IteratesInOrderBothWays)
{
    CountedSets sets;
    sets.add_set({0, 2, 3}, 1);
    sets.add_set({1, 2}, 2);
    sets.add_set({3}, 3);
    sets.add_set({0, 2}, 4);
    const std::vector<taxon_set> forward{{3}, {0, 2}, {1, 2}, {0, 2, 3}};
    std::vector<taxon_set> seen;
    for (const auto& entry : sets)
        seen.push_back(entry.first);
    EXPECT_EQ(seen, forward);
    seen.clear();
    for (auto entry = sets.rbegin(); entry != sets.rend(); ++entry)
        seen.push_back(entry->first);
    EXPECT_EQ(seen, std::vector<taxon_set>(forward.rbegin(), forward.rend()));
}

// Consecutive indices shrink to first-last, and runs are parted by a bar. The last case ends at
// 4294967295, the largest 32-bit value, where adding one to look for a successor would wrap round
// to 0.
TEST(CountedSets, WritesSetsAsRunsOfTaxa)
{
    struct Case {
        const char* name;
        taxon_set set;
        std::string text;
    };
    const Case cases[] = {
        {"runs and single taxa", {0, 1, 2, 5, 7, 8}, "0-2|5|7-8 size: 6"},
        {"one taxon", {4}, "4 size: 1"},
        {"empty", {}, "EmptySplit size: 0"},
        {"one run", {3, 4, 5, 6}, "3-6 size: 4"},
        {"no two consecutive", {1, 3, 5}, "1|3|5 size: 3"},
        {"largest index", {4294967294u, 4294967295u}, "4294967294-4294967295 size: 2"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(notation(row.set), row.text);
    }
}

TEST(CountedSets, DumpsOneLinePerEntry)
{
    CountedSets sets;
    EXPECT_EQ(dump(sets), "");
    sets.add_set({0, 1}, 1);
    sets.add_set({0, 1}, 1);
    EXPECT_EQ(dump(sets), "0-1 size: 2|count: 2\n");
    sets.add_set({}, 7);
    sets.add_set({2, 4, 5}, 1);
    std::ostringstream out;
    // print must return the very stream it was given, so that calls can be chained.
    EXPECT_EQ(&sets.print(out), &out);
    EXPECT_EQ(out.str(), "EmptySplit size: 0|count: 7\n"
                         "0-1 size: 2|count: 2\n"
                         "2|4-5 size: 3|count: 1\n");
}

// With num_seq 5 the valid elements are 0 to 4. In the "too many elements" case both checks
// report: four elements exceed three taxa, and element 3 lies beyond 0 to 2.
TEST(CountedSets, CheckSetReportsOnStandardOutput)
{
    struct Case {
        const char* name;
        taxon_set set;
        unsigned long num_seq;
        std::string output;
    };
    const Case cases[] = {
        {"valid", {0, 1, 4}, 5, ""},
        {"element beyond the taxa", {0, 1, 7}, 5, "bad element:7\n"},
        {"too many elements",
         {0, 1, 2, 3},
         3,
         "BAD DATASET : num_seq is 3 and split has 4 elements.\nbad element:3\n"},
        {"every bad element in order", {2, 6, 9}, 3, "bad element:6\nbad element:9\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(check_set_output(row.set, row.num_seq), row.output);
    }
}

// The difference goes one way only: of {0, 1, 5} just 0 is missing from {1, 2, 5}, giving 1, and
// extra elements in the second set do not count.
TEST(CountedSets, CountDifferenceCountsElementsMissingFromTheSecond)
{
    const CountedSets sets;
    EXPECT_EQ(sets.count_difference({0, 1, 5}, {1, 2, 5}), 1u);
    EXPECT_EQ(sets.count_difference({0, 1, 5}, {}), 3u);
    EXPECT_EQ(sets.count_difference({}, {0, 1}), 0u);
    EXPECT_EQ(sets.count_difference({3, 4}, {0, 1, 2, 3, 4, 9}), 0u);
    EXPECT_EQ(sets.count_difference({7, 8, 9}, {0, 1, 2}), 3u);
}

TEST(CountedSets, CompatibleMeansNestedOrDisjoint)
{
    struct Case {
        const char* name;
        taxon_set in_map, s;
        bool compatible;
    };
    const Case cases[] = {
        {"overlapping", {0, 1}, {1, 2}, false},
        {"nested", {0, 1}, {0, 1, 2}, true},
        {"nested the other way", {0, 1, 2}, {0, 1}, true},
        {"disjoint", {0, 1}, {2, 3}, true},
        {"equal", {0, 1}, {0, 1}, true},
        {"covering all taxa together is not enough", {0, 1, 2}, {2, 3}, false},
        {"empty set", {0, 1}, {}, true},
    };
    const CountedSets sets;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CountedSets::set_map map{{row.in_map, 1}};
        EXPECT_EQ(sets.is_compatible(map, row.s), row.compatible);
    }
    EXPECT_TRUE(sets.is_compatible({}, {0, 1}));
    // A set must fit every entry. {2, 3} lies inside {0, 1, 2, 3} and apart from the other two,
    // while {3, 4} cuts across both {4, 5} and {0, 1, 2, 3}.
    const CountedSets::set_map several{{{0, 1}, 1}, {{4, 5}, 1}, {{0, 1, 2, 3}, 1}};
    EXPECT_TRUE(sets.is_compatible(several, {2, 3}));
    EXPECT_FALSE(sets.is_compatible(several, {3, 4}));
}

// {2, 3, 4}, the complement of {0, 1}, enters first with count 3, then {0, 1} itself. {0, 1, 2}
// with count 2 overlaps {2, 3, 4}, so its complement {3, 4} enters in its place. That is why {3,
// 4} ends with 2 although it was added with 1.
TEST(CountedSets, ConsenseKeepsTheMostFrequentCompatibleSplits)
{
    CountedSets sets;
    sets.add_set({0, 1}, 3);
    sets.add_set({1, 2}, 1);
    sets.add_set({3, 4}, 1);
    sets.add_set({0, 1, 2}, 2);
    sets.consense(5);
    EXPECT_EQ(dump(sets), "0-1 size: 2|count: 3\n"
                          "3-4 size: 2|count: 2\n"
                          "2-4 size: 3|count: 3\n");
}

// A complement inserted during the walk is visited when it sorts after the entry that inserted
// it, and then enters before that entry as the later candidate of equal count; one that sorts
// before it is never visited.
TEST(CountedSets, ConsenseVisitsOnlyComplementsThatSortLater)
{
    CountedSets later;
    later.add_set({0, 1}, 2);
    later.consense(6);
    EXPECT_EQ(dump(later), "0-1 size: 2|count: 2\n2-5 size: 4|count: 2\n");

    CountedSets earlier;
    earlier.add_set({0, 1, 2, 3}, 2);
    earlier.consense(6);
    EXPECT_EQ(dump(earlier), "0-3 size: 4|count: 2\n");
}

// With five taxa only sets of two or three elements are candidates. The others are not merely
// passed over: the object is empty afterwards, however high their counts were.
TEST(CountedSets, ConsenseSkipsTrivialSplits)
{
    CountedSets sets;
    sets.add_set({}, 9);
    sets.add_set({2}, 9);
    sets.add_set({0, 1, 2, 3}, 9);
    sets.add_set({0, 1, 2, 3, 4}, 9);
    sets.consense(5);
    EXPECT_EQ(sets.begin(), sets.end());
}

// Among equal counts the candidate found later goes first. Here {1,3,4,5} is found last (its
// complement {0,2} sorts before it and is never visited) and keeps out {1,2} and {0,3,4,5},
// which the earlier candidates would have taken.
TEST(CountedSets, ConsenseTakesEqualCountsLaterFirst)
{
    CountedSets sets;
    sets.add_set({1, 2}, 1);
    sets.add_set({1, 3, 4, 5}, 1);
    sets.consense(6);
    EXPECT_EQ(dump(sets), "1|3-5 size: 4|count: 1\n");
}

// The complement is drawn from taxa 0 to 4 only, giving {2, 3, 4}, while the stray 9 stays in the
// original set and counts towards its size of 3.
TEST(CountedSets, ConsenseIgnoresElementsBeyondTheTaxaInComplements)
{
    CountedSets sets;
    sets.add_set({0, 1, 9}, 4);
    sets.consense(5);
    EXPECT_EQ(dump(sets), "0-1|9 size: 3|count: 4\n2-4 size: 3|count: 4\n");
}

// Both sides of a split lead to the same name: {2, 3} and {0, 1, 4} of five taxa each give {2, 3}.
// A set that holds all taxa gives the empty set.
TEST(TaxonSet, NamesASplitByItsSideWithoutTaxonZero)
{
    struct Case {
        const char* name;
        taxon_set side;
        unsigned long taxa;
        taxon_set other, without_first;
    };
    const Case cases[] = {
        {"side without taxon 0", {2, 3}, 5, {0, 1, 4}, {2, 3}},
        {"side with taxon 0", {0, 1, 4}, 5, {2, 3}, {2, 3}},
        {"taxon 0 alone", {0}, 4, {1, 2, 3}, {1, 2, 3}},
        {"no taxa", {}, 3, {0, 1, 2}, {}},
        {"all taxa", {0, 1, 2}, 3, {}, {}},
        {"elements beyond the taxa", {0, 2, 7}, 4, {1, 3}, {1, 3}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(phylokit::complement(row.side, row.taxa), row.other);
        EXPECT_EQ(phylokit::side_without_first(row.side, row.taxa), row.without_first);
    }
}

// BIONJ may reach one split from both sides; a tree's split counts once all the same, and
// splits setting apart a single taxon (or none) are left out.
TEST(CountedSets, AddsEachSplitOfATreeOnceAsItsSideWithoutTaxonZero)
{
    CountedSets sides;
    sides.add_set({0, 1}, 1);       // the split {2,3,4,5}, from the side with taxon 0
    sides.add_set({2, 3, 4, 5}, 1); // the same split, from the other side
    sides.add_set({4, 5}, 1);
    sides.add_set({0, 1, 2, 3, 5}, 1); // a single taxon set apart
    sides.add_set({3}, 1);
    sides.add_set({0, 1, 2, 3, 4, 5}, 1);

    CountedSets splits;
    // {0, 1} is turned into {2, 3, 4, 5} and meets the entry already in that form, yet the count
    // is 1. The five-element set turns into {4} and the full set into nothing, so both fall away.
    splits.add_tree(sides, 6);
    EXPECT_EQ(dump(splits), "4-5 size: 2|count: 1\n2-5 size: 4|count: 1\n");

    CountedSets second;
    second.add_set({2, 3}, 1);
    splits.add_tree(second, 6);
    // Adding the same tree again raises its two splits to 2 while {2, 3} stays at 1, so a count is
    // the number of trees that hold the split.
    splits.add_tree(sides, 6);
    EXPECT_EQ(dump(splits), "2-3 size: 2|count: 1\n4-5 size: 2|count: 2\n2-5 size: 4|count: 2\n");
}

namespace reference {

// `consense` written as plainly as possible, with the pairwise `is_compatible`.
CountedSets::set_map consense(CountedSets::set_map sets, unsigned long n)
{
    struct candidate {
        unsigned long count;
        taxon_set side, other;
    };
    std::vector<candidate> candidates;
    // `sets` is a copy, because the loop inserts into it while walking. An inserted complement is
    // visited later only if it sorts after the current entry.
    for (auto entry = sets.begin(); entry != sets.end(); ++entry) {
        // Both sides need at least two taxa. The subtraction is unsigned, so n must be at least 2;
        // the test below starts at 5.
        if (entry->first.size() < 2 || entry->first.size() > n - 2)
            continue;
        taxon_set other;
        for (std::uint32_t t = 0; t < n; ++t) {
            if (!entry->first.count(t))
                other.insert(t);
        }
        // emplace leaves an existing entry alone, so a complement that was counted in its own
        // right keeps its own count.
        sets.emplace(other, entry->second);
        candidates.push_back({entry->second, entry->first, other});
    }
    std::vector<candidate> ordered;
    // Counts are taken in ascending order and each match goes to the front, so the highest count
    // ends up first and, among equals, the one found last. Candidates A:1, B:2, C:1 come out as B,
    // C, A.
    for (unsigned long count = 0; !candidates.empty(); ++count) {
        for (auto c = candidates.begin(); c != candidates.end();) {
            if (c->count == count) {
                ordered.insert(ordered.begin(), *c);
                c = candidates.erase(c);
            }
            else {
                ++c;
            }
        }
    }
    CountedSets::set_map result;
    const CountedSets any;
    // Each candidate gets one try with its own side and one with the complement, and is dropped if
    // neither fits what was already taken. Earlier entries are never removed, so the order decides
    // the result.
    for (const candidate& c : ordered) {
        if (any.is_compatible(result, c.side))
            result.emplace(c.side, c.count);
        else if (any.is_compatible(result, c.other))
            result.emplace(c.other, c.count);
    }
    return result;
}

} // namespace reference

TEST(CountedSets, ConsenseAgreesWithThePlainGreedyRule)
{
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        // n runs from 5 to 34, and the sizes below from 1 to n - 1, so trivial splits turn up
        // among the input as well.
        const unsigned long n = 5 + random() % 30;
        CountedSets sets;
        for (int k = 0; k < 40; ++k) {
            taxon_set s;
            const unsigned long size = 1 + random() % (n - 1);
            // A repeated draw does not make the set larger, so the loop goes by size instead of by
            // number of draws. It ends because size is always below n.
            while (s.size() < size)
                s.insert(static_cast<std::uint32_t>(random() % n));
            // About one set in ten also gets an element from n to n + 2, which no complement can
            // contain.
            if (random() % 10 == 0)
                s.insert(static_cast<std::uint32_t>(n + random() % 3));
            sets.add_set(s, 1 + random() % 4);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", n = " + std::to_string(n));
        const CountedSets::set_map expected =
            reference::consense(CountedSets::set_map(sets.begin(), sets.end()), n);
        sets.consense(n);
        EXPECT_EQ(CountedSets::set_map(sets.begin(), sets.end()), expected);
    }
}

} // namespace
