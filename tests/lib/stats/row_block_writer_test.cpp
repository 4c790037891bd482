#include "full_buffer.hpp"
#include "row_block_writer.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using phylokit::write_row_blocks;

// A row of about `bytes` characters that tells which row it is.
std::string row_text(unsigned long row, std::size_t bytes)
{
    std::string text = std::to_string(row) + ':';
    text.append(bytes > text.size() + 1 ? bytes - text.size() - 1 : 0, char('a' + row % 26));
    return text + '\n';
}

std::string all_rows(unsigned long rows, std::size_t bytes)
{
    std::string text;
    for (unsigned long r = 0; r < rows; ++r)
        text += row_text(r, bytes);
    return text;
}

const auto rows_of = [](std::size_t bytes) {
    return [bytes] {
        return [bytes](unsigned long first, unsigned long end, std::string& text) {
            for (unsigned long r = first; r < end; ++r)
                text += row_text(r, bytes);
        };
    };
};

// Rows of a quarter of a block and of several blocks, on one thread and on many: always the
// rows in order.
TEST(RowBlockWriter, WritesTheRowsInOrderOnAnyNumberOfThreads)
{
    for (const std::size_t bytes : {std::size_t(1) << 18, std::size_t(3) << 20}) {
        for (const unsigned threads : {0u, 1u, 2u, 7u, 32u}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes a row, " + std::to_string(threads) +
                         " threads");
            const unsigned long rows = bytes > phylokit::row_block_bytes ? 9 : 101;
            std::ostringstream out;
            write_row_blocks(out, rows, bytes, threads, rows_of(bytes));
            EXPECT_TRUE(out.str() == all_rows(rows, bytes));
        }
    }
    std::ostringstream none;
    write_row_blocks(none, 0, 10, 4, rows_of(10));
    EXPECT_EQ(none.str(), "");
}

// Threads that cannot make a formatter leave their share to the others, or all of it to the
// calling thread; when that cannot make one either, its exception ends the writing.
TEST(RowBlockWriter, ThreadsWithoutFormatterLeaveTheirShare)
{
    const std::size_t bytes = 1 << 18;
    for (const int fail : {2, 4}) {
        SCOPED_TRACE(fail);
        std::atomic<int> made{0};
        std::ostringstream out;
        write_row_blocks(out, 60, bytes, 4, [&] {
            if (++made <= fail)
                throw std::runtime_error("no scratch space");
            return rows_of(bytes)();
        });
        EXPECT_TRUE(out.str() == all_rows(60, bytes));
    }
    std::ostringstream out;
    EXPECT_THROW(write_row_blocks(out, 60, bytes, 4,
                                  []() -> decltype(rows_of(bytes)()) {
                                      throw std::runtime_error("no scratch space");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(out.str(), "");
}

// A formatter that fails ends the writing with its exception; what was written is whole rows
// from the first on.
TEST(RowBlockWriter, AFailingFormatterEndsTheWriting)
{
    const std::size_t bytes = 1 << 18;
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        std::ostringstream out;
        EXPECT_THROW(write_row_blocks(out, 200, bytes, threads,
                                      [&] {
                                          return [&](unsigned long first, unsigned long end,
                                                     std::string& text) {
                                              if (first <= 100 && 100 < end)
                                                  throw std::runtime_error("row 100");
                                              rows_of(bytes)()(first, end, text);
                                          };
                                      }),
                     std::runtime_error);
        const std::string whole = all_rows(200, bytes);
        EXPECT_LE(out.str().size(), row_text(0, bytes).size() * 100);
        EXPECT_EQ(whole.compare(0, out.str().size(), out.str()), 0);
        EXPECT_EQ(out.str().size() % (phylokit::rows_per_block(bytes) * row_text(0, bytes).size()),
                  0u);
    }
}

TEST(RowBlockWriter, AStreamErrorStopsTheWriting)
{
    const std::size_t bytes = 1 << 18;
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        full_buffer buffer(5 << 20);
        std::ostream out(&buffer);
        std::atomic<unsigned long> formatted{0};
        write_row_blocks(out, 400, bytes, threads, [&] {
            return [&](unsigned long first, unsigned long end, std::string& text) {
                formatted += end - first;
                rows_of(bytes)()(first, end, text);
            };
        });
        EXPECT_TRUE(out.fail());
        EXPECT_TRUE(buffer.taken == all_rows(400, bytes).substr(0, 5 << 20));
        // No more than the blocks in flight are formatted after the failed one.
        EXPECT_LT(formatted.load(), 200u);
    }
}

} // namespace
