#pragma once

#include "run_context.hpp"

#include <chrono>
#include <string>

// The context of a run of helixor-cli. Its progress goes to standard error, when standard error
// is a terminal: one line "helixor-cli <what>: <done> of <total> <units> (<percent>%)",
// rewritten at most ten times a second and erased by `finish` (or at the latest when the object
// goes), so that nothing of it is left before the output or a message. What a run tells goes to
// standard error as a line of its own. Never cancels a run; answers no to a question, as
// run_context does.
class terminal_progress : public run_context {
  public:
    // Shows nothing: for runs whose progress is not worth a line.
    terminal_progress();
    // Shows the progress when standard error is a terminal.
    terminal_progress(std::string what, std::string units);
    ~terminal_progress() override;
    terminal_progress(const terminal_progress&) = delete;
    terminal_progress& operator=(const terminal_progress&) = delete;

    void begin(unsigned long total) override;
    bool update(unsigned long step, const std::string& message) override;
    void tell(const std::string& notice) override;
    // Erases the line; later updates draw it again.
    void finish();

  private:
    void draw(unsigned long step);

    bool active_;
    std::string what_;
    std::string units_;
    unsigned long total_ = 0;
    std::size_t shown_ = 0; // the length of the line on the terminal, 0 when there is none
    std::chrono::steady_clock::time_point last_;
};

// Erases a progress line when it goes: before a run's output or its message is written.
class finish_on_exit {
  public:
    explicit finish_on_exit(terminal_progress& progress) : progress_(progress) {}
    ~finish_on_exit() { progress_.finish(); }
    finish_on_exit(const finish_on_exit&) = delete;
    finish_on_exit& operator=(const finish_on_exit&) = delete;

  private:
    terminal_progress& progress_;
};
