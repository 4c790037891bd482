/*
 * Tests how a run's exceptions are turned into a title and a message, and how memory limits are
 * worked out and enforced. The first tests throw inside a callable, convert the exception in
 * flight to a run_failure and compare its two texts. The memory tests give the worker calculation
 * plain numbers, then run code under a real memory limit and read its answer back as text.
 */
#include "matrix_memory.hpp"
#include "memory_limit.hpp"
#include "model_error.hpp"
#include "run_failure.hpp"
#include "text_error.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using namespace std::string_literals;

// current_run_failure takes no argument and is called inside the handler, while the exception is
// still in flight; after the catch block there would be nothing left to convert.
run_failure failure_of(const std::function<void()>& run)
{
    try {
        run();
    }
    catch (...) {
        return current_run_failure();
    }
    // ADD_FAILURE records the failure and goes on, so the function can still return a value;
    // gtest's fatal macros work only in functions that return void.
    ADD_FAILURE() << "nothing was thrown";
    return run_failure("", "");
}

TEST(RunFailure, EveryExceptionBecomesATitleAndAText)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string title;
        std::string text;
    };
    // The s suffix keeps the length of a text with a NUL byte: "a\0b"s has three characters, where
    // a plain C string would end after the first. The matrix case passes 1000 bytes as the memory:
    // 1000 * 1000 * 8 is 8,000,000 bytes, which rounds to 8 MB, and the 1000 bytes round to 0 MB.
    const Case cases[] = {
        {"a run failure stays as it is", [] { throw run_failure("Error", "a\0b"s); }, "Error",
         "a\0b"s},
        {"allocation failure", [] { throw std::bad_alloc(); }, "Failure",
         "Not enough memory for this input"},
        {"container that cannot grow", [] { throw std::length_error("vector"); }, "Failure",
         "Not enough memory for this input"},
        {"a message with a NUL byte is whole", [] { throw text_error("x\0y"s); }, "Failure",
         "x\0y"s},
        {"refused matrix", [] { phylokit::refuse_oversized_matrix(1000, 8, "taxa", 1000); },
         "Failure",
         "The input holds 1000 taxa; their 1000 by 1000 matrix would need 8 MB of memory, more "
         "than half of this machine's 0 MB."},
        {"model error in words", [] { throw phylokit::error::kimura_transversions; }, "Failure",
         "Kimura correction undefined: too many transversions"},
        {"model error outside the enumeration", [] { throw static_cast<phylokit::error>(7); },
         "Failure", "Substitution model error 7"},
        {"anything else", [] { throw 42; }, "Failure", "The run ended with an unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const run_failure failure = failure_of(c.run);
        EXPECT_EQ(failure.title(), c.title);
        EXPECT_EQ(failure.message(), c.text);
    }
}

TEST(RunFailure, EveryModelErrorIsNamedInWords)
{
    // The text for a value outside the enumeration is "Substitution model error 7", so the word
    // "error" in a description shows that an enumerator fell through to that fallback.
    for (phylokit::error e :
         {phylokit::error::singular_matrix, phylokit::error::zero_probability,
          phylokit::error::zero_probability_square, phylokit::error::kimura_transitions,
          phylokit::error::kimura_transversions}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(phylokit::describe_error(e).find("error"), std::string::npos);
    }
}

TEST(MemoryGuard, WorkersThatFitInTheMemory)
{
    constexpr std::size_t gigabyte = 1ULL << 30;
    struct Case {
        const char* name;
        unsigned long wanted;
        long double each;
        long double shared;
        std::size_t memory;
        unsigned long fit;
    };
    // The count is what remains after the shared part, divided by the need of each worker, rounded
    // down and capped at the number wanted. For "some fit", (16 - 0.5) / 1.84 is 8.4, so 8; for
    // "exactly one fits", (4 - 1) / 3 is exactly 1, which still counts. A memory of 0 stands for
    // unknown and sets no limit.
    const Case cases[] = {
        {"all fit", 15, 0.1L * gigabyte, 1.0L * gigabyte, 4 * gigabyte, 15},
        {"some fit", 15, 1.84L * gigabyte, 0.5L * gigabyte, 16 * gigabyte, 8},
        {"exactly one fits", 15, 3.0L * gigabyte, 1.0L * gigabyte, 4 * gigabyte, 1},
        {"none fits", 15, 3.5L * gigabyte, 1.0L * gigabyte, 4 * gigabyte, 0},
        {"the shared part alone is too much", 4, 1, 5.0L * gigabyte, 4 * gigabyte, 0},
        {"unknown memory lets all work", 15, 1e30L, 0, 0, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(phylokit::workers_that_fit(c.wanted, c.each, c.shared, c.memory), c.fit);
    }
}

// Under an address-space limit (ulimit -v), a run may take no more than the room it leaves.
TEST(MemoryGuard, UsableMemoryHeedsTheAddressSpaceLimit)
{
    const unsigned long long room = 256ULL << 20;
    const limited_result got = run_with_memory_room(
        room, [] { return std::to_string(phylokit::usable_memory_bytes()); });
    // This must stop the test on failure, since the text would then be no number for std::stoull
    // to parse.
    ASSERT_EQ(got.status, 0) << got.text;
    const unsigned long long usable = std::stoull(got.text);
    EXPECT_LE(usable, room);
    EXPECT_GT(usable, room / 2);

    // 5,000 sequences need a matrix of 191 MB: refused at once under such a limit.
    const limited_result refused = run_with_memory_room(room / 2, [] {
        // No memory size is passed here, unlike in the table above, so the limit set for this call
        // decides: 128 MB, less than the matrix needs.
        phylokit::refuse_oversized_matrix(5000, 8, "sequences");
        return std::string("not refused");
    });
    // The number of megabytes left varies from run to run, so only the text before and after it is
    // compared.
    const std::string start =
        "The input holds 5000 sequences; their 5000 by 5000 matrix would need 191 MB of memory, "
        "more than the ";
    EXPECT_EQ(refused.text.substr(0, start.size()), start);
    EXPECT_NE(refused.text.find(" MB that this process may still take (ulimit -v)."),
              std::string::npos);
}

} // namespace
