/*
 * Keeps one line of progress on standard error, redrawn in place, and stays silent when that is
 * not a terminal. begin() sets the total and starts the clock that update() uses to limit redraws;
 * shown_ is the length of the visible line, which finish() blanks out and sets back to 0.
 */
#include "terminal_progress.hpp"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);

} // namespace

terminal_progress::terminal_progress() : active_(false) {}

terminal_progress::terminal_progress(std::string what, std::string units)
    : active_(::isatty(STDERR_FILENO) == 1), what_(std::move(what)), units_(std::move(units))
{
}

terminal_progress::~terminal_progress()
{
    finish();
}

void terminal_progress::begin(unsigned long total)
{
    total_ = total;
    last_ = std::chrono::steady_clock::now();
}

bool terminal_progress::update(unsigned long step, const std::string&)
{
    if (!active_)
        return true;
    const auto now = std::chrono::steady_clock::now();
    // The last step is drawn even within the interval, so the count can end at the total.
    if (now - last_ < redraw_interval && step != total_)
        return true;
    last_ = now;
    draw(step);
    return true;
}

void terminal_progress::draw(unsigned long step)
{
    std::string line = "helixor-cli " + what_ + ": " + std::to_string(step) + " of " +
                       std::to_string(total_) + " " + units_;
    if (total_ > 0)
        line += " (" + std::to_string(step * 100 / total_) + "%)";
    // Blanks over the rest of a longer line before.
    const std::size_t length = line.size();
    if (length < shown_)
        line.append(shown_ - length, ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    // The length without the blanks, which have already covered the older line.
    shown_ = length;
}

void terminal_progress::finish()
{
    if (!active_ || shown_ == 0)
        return;
    std::fprintf(stderr, "\r%s\r", std::string(shown_, ' ').c_str());
    std::fflush(stderr);
    shown_ = 0;
}

void terminal_progress::tell(const std::string& notice)
{
    // Erased first so the notice starts on a clean line; the notice itself is written even when
    // standard error is no terminal.
    finish();
    std::fwrite(notice.data(), 1, notice.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
