#include "run_failure.hpp"
#include "shared_work.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One rank of a job of two, played in one process: what it gathers and broadcasts is what the
// test hands it, and what it sends is kept.
class one_of_two : public phylokit::work_split {
  public:
    explicit one_of_two(unsigned rank) : rank_(rank) {}
    unsigned rank() const override { return rank_; }
    unsigned ranks() const override { return 2; }
    std::vector<std::string> gather(std::string part) override
    {
        sent = part;
        if (rank_ != 0)
            return {};
        return {part, other};
    }
    std::string broadcast(std::string text) override
    {
        if (rank_ == 0)
            told = text;
        return rank_ == 0 ? text : told;
    }

    std::string other; // rank 1's part, for rank 0
    std::string sent;
    std::string told; // rank 0's verdict, for rank 1

  private:
    unsigned rank_;
};

// The part that rank 1 sends when its share does `share`.
std::string sent_by_second(const std::function<std::string()>& share)
{
    one_of_two second(1);
    try {
        gathered_parts(second, share);
    }
    catch (...) {
    }
    return second.sent;
}

std::string failure_of(phylokit::work_split& split, const std::function<std::string()>& share)
{
    try {
        gathered_parts(split, share);
    }
    catch (const run_failure& e) {
        return e.title() + ": " + e.message();
    }
    return "";
}

TEST(GatheredParts, AloneTheShareRunsAsItIs)
{
    EXPECT_EQ(gathered_parts(phylokit::serial_split(), [] { return std::string("x"); }),
              std::vector<std::string>{"x"});
    // A cancelled run stays cancelled: the window tells it from a failure.
    EXPECT_THROW(
        gathered_parts(phylokit::serial_split(), []() -> std::string { throw run_cancelled(); }),
        run_cancelled);
}

TEST(GatheredParts, RankZeroGetsThePartsInRankOrder)
{
    one_of_two first(0);
    first.other = sent_by_second([] { return std::string("second\0part", 11); });
    EXPECT_EQ(gathered_parts(first, [] { return std::string("first"); }),
              (std::vector<std::string>{"first", std::string("second\0part", 11)}));
}

TEST(GatheredParts, EveryRankThrowsTheFailureOfTheLowestRank)
{
    const auto fails = [](const char* text) {
        return [text]() -> std::string { throw run_failure("Failure", text); };
    };
    const auto works = [] { return std::string("fine"); };
    struct row {
        std::function<std::string()> first, second;
        std::string expected;
    };
    for (const row& r : std::vector<row>{
             {works, fails("in replicate 7"), "Failure: in replicate 7"},
             {fails("in replicate 2"), fails("in replicate 7"), "Failure: in replicate 2"},
             {[]() -> std::string { throw std::runtime_error("no room"); }, works,
              "Failure: no room"},
         }) {
        one_of_two first(0);
        first.other = sent_by_second(r.second);
        EXPECT_EQ(failure_of(first, r.first), r.expected);
        // Rank 1 hears rank 0's verdict and fails alike, whatever its own share did.
        one_of_two second(1);
        second.told = first.told;
        EXPECT_EQ(failure_of(second, works), r.expected);
    }
}

} // namespace
