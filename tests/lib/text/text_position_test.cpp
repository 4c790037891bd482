/*
 * Checks how positions move through a mapped text and how a text comes to be mapped. Stepping
 * treats a pair of CR and LF in either order as one break and moves a tab to the next stop, and
 * owning and borrowed positions must agree on this in both directions. The later tests cover
 * lifetime, an empty file, a file reached only through an open descriptor, and the messages of
 * failed mappings.
 */
#include "mapped_text.hpp"
#include "memory_limit.hpp"
#include "open_file_name.hpp"
#include "temp_file.hpp"
#include "text_position.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::shared_ptr<const mapped_text> map(const temp_file& file)
{
    return std::make_shared<const mapped_text>(file.path());
}

struct column_case {
    const char* name;
    std::string text;
    // Counts increments, not characters: a two-character line break takes a single step.
    std::size_t steps;
    std::size_t line;
    std::size_t column;
};

// Lines and columns count from 1 and tab stops lie four apart, at 1, 5 and 9: after \"ab\" the
// column is 3 and the tab leads to 5. Breaks pair up from the left, so CR LF CR is a pair and a
// lone CR, two breaks in two steps.
const column_case column_cases[] = {
    {"tab at line start", "\tx", 1, 1, 5},      {"tab after two letters", "ab\tx", 3, 1, 5},
    {"tab at column 5", "\t\tx", 2, 1, 9},      {"crlf is one break", "a\r\nb", 2, 2, 1},
    {"lfcr is one break", "a\n\rb", 2, 2, 1},   {"lone cr is a break", "a\rb", 2, 2, 1},
    {"lf lf is two breaks", "a\n\nb", 3, 3, 1}, {"crlf then cr", "\r\n\rb", 2, 3, 1},
};

TEST(TextPosition, StepsLinesAndTabColumns)
{
    for (const auto& c : column_cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        auto text = map(file);
        text_position at(text, text->begin());
        for (std::size_t i = 0; i < c.steps; ++i)
            ++at;
        EXPECT_EQ(at.line(), c.line);
        EXPECT_EQ(at.column(), c.column);
    }
}

// A borrowed position steps, locates and compares as the owning one it was made from.
TEST(BorrowedPosition, StepsLikeTextPosition)
{
    for (const auto& c : column_cases) {
        SCOPED_TRACE(c.name);
        temp_file file(c.text);
        auto text = map(file);
        text_position owning(text, text->begin());
        borrowed_position borrowed = owning;
        for (std::size_t i = 0; i < c.steps; ++i) {
            ++owning;
            ++borrowed;
            EXPECT_EQ(borrowed, owning);
        }
        EXPECT_EQ(borrowed.line(), c.line);
        EXPECT_EQ(borrowed.column(), c.column);
        // Going back the same number of steps must meet the owning position at each one and end at
        // the start of the text.
        for (std::size_t i = 0; i < c.steps; ++i)
            EXPECT_EQ(--borrowed, --owning);
        EXPECT_EQ(borrowed.address(), text->begin());
    }
}

TEST(BorrowedPosition, ConvertsBackToAPositionThatKeepsTheMappingAlive)
{
    text_position at;
    {
        temp_file file("xyz");
        auto text = map(file);
        // Made from a raw pointer, the position still has to share ownership once converted, since
        // the local pointer ends with the block.
        at = borrowed_position(text.get(), text->begin() + 1);
        EXPECT_EQ(at.text(), text);
    }
    EXPECT_EQ(*at, 'y');
    // A default borrowed position has no text, and converting it is allowed.
    EXPECT_EQ(text_position(borrowed_position()).text(), nullptr);
}

TEST(TextPosition, StepsBackExactlyOverWhatItSteppedForward)
{
    // The runs of breaks are ambiguous from behind. After b, LF CR LF reads forward as the pair LF
    // CR and a lone LF; a step back from c that looked at two characters only would take CR LF as
    // a pair and land inside the first break.
    temp_file file("a\r\n\r\n\n\rb\n\r\nc\t");
    auto text = map(file);
    std::vector<const char*> forward;
    text_position at(text, text->begin());
    for (; !at.at_end(); ++at)
        forward.push_back(at.address());
    for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
        --at;
        EXPECT_EQ(at.address(), *it);
    }
}

TEST(TextPosition, KeepsTheMappingAlive)
{
    text_position at;
    {
        temp_file file("xyz");
        // The mapping is a temporary, so after this statement only the position holds it; the null
        // address is replaced on the next line by the start of that text.
        at = text_position(map(file), nullptr);
        at = text_position(at.text(), at.text()->begin());
    }
    ++at;
    EXPECT_EQ(*at, 'y');
}

TEST(MappedText, EmptyFileIsAnEmptyText)
{
    temp_file file("");
    mapped_text text(file.path());
    EXPECT_EQ(text.size(), 0u);
    EXPECT_EQ(text.begin(), text.end());
}

// A name that stands for an open file maps that file, also after it has left its folder, and
// messages keep the name; without the stand-in the name is only a missing file.
TEST(MappedText, ANameMayStandForAnOpenFileWithoutAFolder)
{
    std::string name;
    int descriptor = -1;
    {
        temp_file file("> a\nGC\n");
        name = file.path();
        // Opened while the file still has its name: on POSIX systems an open descriptor keeps the
        // content reachable after the name is removed.
        descriptor = ::open(name.c_str(), O_RDONLY);
        ASSERT_GE(descriptor, 0);
    }
    // Makes sure the name is gone, so the mapping below can only come from the descriptor.
    ASSERT_NE(::access(name.c_str(), F_OK), 0);
    {
        // The name is tied to the descriptor only while this object lives; after the block the
        // same name must fail.
        const open_file_name stand_in(name, descriptor);
        const mapped_text text(name);
        EXPECT_EQ(text.file_name(), name);
        EXPECT_EQ(std::string(text.begin(), text.end()), "> a\nGC\n");
    }
    try {
        mapped_text text(name);
        ADD_FAILURE() << "mapped a file that is gone";
    }
    catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open file " + name);
    }
}

// A file that is there but cannot be mapped (here: no address space left for it) is refused
// with the system's reason.
TEST(MappedText, AFailedMappingGivesTheSystemsReason)
{
    temp_file file("");
    // 512 MiB, reached by extending the empty file, against 64 MiB of room for the mapping: the
    // file opens, but the mapping cannot fit.
    constexpr long long size = 512LL << 20;
    ASSERT_EQ(::truncate(file.path().c_str(), size), 0);
    const limited_result got = run_with_memory_room(64ULL << 20, [&] {
        mapped_text text(file.path());
        return std::string("mapped");
    });
    EXPECT_EQ(got.status, 0);
    // Unlike the message for a missing file above, this one ends with the system's text for
    // ENOMEM.
    EXPECT_EQ(got.text, "Unable to open file " + file.path() + ": " + std::strerror(ENOMEM));
}

} // namespace
