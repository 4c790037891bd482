#pragma once

#include "parallel_for.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Writing a long text made of rows, such as a large matrix, at the speed of the output rather
// than of one thread's formatting: the rows are formatted in blocks on several threads and the
// blocks written in row order as they are done, so the text is the same whatever the number of
// threads and no more of it is held than a few blocks per thread.
namespace phylokit {

// How the rows are cut into blocks: about this much text per block.
constexpr std::size_t row_block_bytes = std::size_t(1) << 20;

// The number of rows of a block when a row takes about `row_bytes` characters.
inline unsigned long rows_per_block(std::size_t row_bytes)
{
    return static_cast<unsigned long>(std::max<std::size_t>(1, row_block_bytes / (row_bytes + 1)));
}

// Writes rows 0 ... rows - 1 to `out` in order. Each thread makes its own formatter with
// make_formatter() (a place for scratch space); formatter(first, end, text) appends the text of
// rows first ... end - 1 to `text`. Blocks hold rows_per_block(row_bytes) rows; `threads` 0 lets
// the length of the text (about rows x row_bytes) decide.
//
// A stream error stops the writing and stays in the stream's state. When a formatter throws, the
// writing stops and the exception propagates once every thread has stopped; what was written by
// then is whole blocks from the first row on.
template <class MakeFormatter>
void write_row_blocks(std::ostream& out, unsigned long rows, std::size_t row_bytes,
                      unsigned threads, const MakeFormatter& make_formatter)
{
    const unsigned long block_rows = rows_per_block(row_bytes);
    const unsigned long blocks = (rows + block_rows - 1) / block_rows;
    if (threads == 0)
        threads = threads_for(static_cast<double>(rows) * static_cast<double>(row_bytes),
                              4.0 * static_cast<double>(row_block_bytes));
    const auto block_end = [&](unsigned long b) { return std::min(rows, (b + 1) * block_rows); };

    if (threads <= 1 || blocks <= 1) {
        auto formatter = make_formatter();
        std::string text;
        for (unsigned long b = 0; b < blocks && out; ++b) {
            text.clear();
            formatter(b * block_rows, block_end(b), text);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        return;
    }

    // Block b is formatted into slot b % slot_count once block b - slot_count has been written.
    // Blocks are written in order, so a formatter that is held up (on a busy machine, a thread
    // waits for a core for a few milliseconds) holds up the writing: the others go on with the
    // blocks after its own while slots are free, and with a slot for every formatter and two
    // more they stopped within about one block's time, idling most cores. Four per formatter
    // let them go on for some four blocks' time, at four times the text held.
    const unsigned long slot_count = 4 * static_cast<unsigned long>(threads) + 2;
    constexpr unsigned long none = std::numeric_limits<unsigned long>::max();
    std::vector<std::string> text(slot_count);
    std::vector<unsigned long> done(slot_count, none); // the block a slot holds, once formatted
    std::mutex mutex;
    // Formatters wait for a free slot, the writer for the next block: each is woken only by what
    // it waits for, as many threads woken at every block would spend more than they format.
    std::condition_variable slot_free;
    std::condition_variable block_done;
    unsigned waiting = 0;      // the formatters waiting for a slot
    unsigned long next = 0;    // the next block a formatter takes
    unsigned long written = 0; // the blocks written so far
    unsigned alive = 0;        // the helpers that have not returned
    bool stop = false;
    std::exception_ptr failure;

    const auto format_blocks = [&](auto& formatter) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (stop || next >= blocks)
                return;
            const unsigned long b = next++;
            if (!(b < written + slot_count)) {
                ++waiting;
                slot_free.wait(lock, [&] { return stop || b < written + slot_count; });
                --waiting;
            }
            if (stop)
                return;
            std::string& slot = text[b % slot_count];
            lock.unlock();
            try {
                slot.clear();
                formatter(b * block_rows, block_end(b), slot);
            }
            catch (...) {
                lock.lock();
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                slot_free.notify_all();
                block_done.notify_one();
                return;
            }
            lock.lock();
            done[b % slot_count] = b;
            if (b == written)
                block_done.notify_one();
        }
    };
    const auto helper = [&] {
        try {
            auto formatter = make_formatter();
            format_blocks(formatter);
        }
        catch (...) {
            // No formatter for this thread: the others take its share.
        }
        const std::lock_guard<std::mutex> lock(mutex);
        --alive;
        block_done.notify_one();
    };

    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 0; t < threads; ++t) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++alive;
            }
            try {
                helpers.emplace_back(helper);
            }
            catch (...) {
                const std::lock_guard<std::mutex> lock(mutex);
                --alive;
                throw;
            }
        }
    }
    catch (const std::exception&) {
        // Fewer helpers than hoped; the blocks none of them formats are formatted below.
    }

    // This thread writes the blocks in order as they are done.
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        const unsigned long b = written;
        block_done.wait(
            lock, [&] { return b == blocks || done[b % slot_count] == b || stop || alive == 0; });
        if (b == blocks || done[b % slot_count] != b)
            break;
        lock.unlock();
        const std::string& slot = text[b % slot_count];
        out.write(slot.data(), static_cast<std::streamsize>(slot.size()));
        lock.lock();
        written = b + 1;
        if (!out)
            stop = true;
        if (waiting > 0 || stop)
            slot_free.notify_all();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    slot_free.notify_all();
    for (std::thread& h : helpers)
        h.join();
    if (failure)
        std::rethrow_exception(failure);
    // What no helper formatted (none could be started, or none could make its formatter).
    if (written < blocks && out) {
        auto formatter = make_formatter();
        std::string& slot = text[0];
        for (unsigned long b = written; b < blocks && out; ++b) {
            slot.clear();
            formatter(b * block_rows, block_end(b), slot);
            out.write(slot.data(), static_cast<std::streamsize>(slot.size()));
        }
    }
}

} // namespace phylokit
