#include "bootstrap_run.hpp"
#include "foldconv_run.hpp"
#include "memory_limit.hpp"
#include "run_failure.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <random>
#include <string>

namespace {

// The address sanitizer's threads and allocator reserve address space of their own as they go
// (fake stacks, per-thread caches), so a limit on it says nothing about the run's memory there,
// and an allocation it refuses may wait for ever inside the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() \
    GTEST_SKIP() << "the address sanitizer's own reservations defeat an address-space limit"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER()
#endif

// Bracket-dot-bracket text whose CT text is about ten times as long.
std::string hairpins(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "> hairpin" + std::to_string(i) + "\n" + std::string(20, 'G') +
                std::string(10, 'A') + std::string(20, 'C') + "\n" + std::string(20, '(') +
                std::string(10, '.') + std::string(20, ')') + "\n";
    return text;
}

// Runs `produce` in children with less and less memory: each must give the whole text or fail
// with the message for a lack of memory, never a cut text; and some room must be too small.
void expect_whole_or_out_of_memory(const std::function<std::string()>& produce)
{
    const std::string whole = produce();
    ASSERT_GT(whole.size(), 8u << 20);
    bool refused = false;
    for (unsigned long long room : {256ULL << 20, 64ULL << 20, 32ULL << 20, 16ULL << 20,
                                    8ULL << 20, 4ULL << 20}) {
        SCOPED_TRACE(room);
        const limited_result got = run_with_memory_room(room, [&] {
            try {
                const std::string text = produce();
                return text == whole ? std::string("whole")
                                     : "a cut text of " + std::to_string(text.size()) + " bytes";
            }
            catch (...) {
                return current_run_failure().message();
            }
        });
        EXPECT_EQ(got.status, 0);
        if (got.text != "whole") {
            EXPECT_EQ(got.text, "Not enough memory for this input");
        }
        refused = refused || got.text == "Not enough memory for this input";
    }
    EXPECT_TRUE(refused);
}

TEST(OutOfMemory, AWindowRunGivesItsWholeTextOrFails)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    // Threads of earlier tests in this program leave their allocation arenas mapped, where the
    // run could grow without meeting any limit; so the check runs in a program started afresh.
    // There every large block is mapped and unmapped on its own: a freed block would otherwise
    // raise the size from which blocks are mapped and stay in the heap as room unseen.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
            temp_file input(hairpins(20000));
            expect_whole_or_out_of_memory(
                [&] { return run_text(run_foldconv, input.path(), foldconv_options()); });
            std::exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// `n` sequences of `sites` sites, each a few changes away from the first.
std::string near_sequences(int n, int sites)
{
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> base(0, 3), site(0, sites - 1);
    std::string first;
    for (int s = 0; s < sites; ++s)
        first += "ACGT"[base(generator)];
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string sequence = first;
        for (int k = 0; k < 4; ++k)
            sequence[static_cast<std::size_t>(site(generator))] = "ACGT"[base(generator)];
        text += ">s" + std::to_string(i) + "\n" + sequence + "\n";
    }
    return text;
}

// Eight threads would hold eight replicates of about 17 MB each, and under an address-space
// limit every helper thread reserves some 72 MB more; in 200 MB the run works on fewer at once
// and gives the same tree, and a replicate larger than the room is refused at once, saying why.
TEST(OutOfMemory, BootstrapWorksOnAsManyReplicatesAsFit)
{
    SKIP_UNDER_ADDRESS_SANITIZER();
    temp_file input(near_sequences(1000, 60));
    bootstrap_options options;
    options.replicates = 8;
    options.seed = 5;
    options.threads = 8;
    // Made in a child too: threads leave their allocation arenas reserved in the process,
    // where a child's later threads would find room without asking for any.
    const std::string whole =
        run_with_memory_room(1ULL << 40, [&] {
            return run_text(run_bootstrap, input.path(), options);
        }).text;
    ASSERT_EQ(whole.back(), '\n');
    const limited_result got = run_with_memory_room(200ULL << 20, [&] {
        try {
            return run_text(run_bootstrap, input.path(), options) == whole
                       ? std::string("whole")
                       : std::string("another tree");
        }
        catch (...) {
            return current_run_failure().message();
        }
    });
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.text, "whole");

    temp_file large(near_sequences(2000, 30));
    const limited_result refused = run_with_memory_room(64ULL << 20, [&] {
        try {
            run_text(run_bootstrap, large.path(), options);
            return std::string("not refused");
        }
        catch (...) {
            return current_run_failure().message();
        }
    });
    const std::string start = "The input holds 2000 sequences; one bootstrap replicate of them "
                              "would need 69 MB of memory (its distance matrix and BIONJ's copy "
                              "of it), more than the ";
    EXPECT_EQ(refused.text.substr(0, start.size()), start) << refused.text;
}

} // namespace
