#pragma once

#include "run_context.hpp"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QEventLoop;
class QProgressDialog;
class QWidget;

struct RunState;

// What a job on the worker thread is handed: the progress of its run, whose update answers false
// once the user has cancelled the run, and the way to put a question to the user.
class RunContext : public run_context {
  public:
    explicit RunContext(std::shared_ptr<RunState> state);

    void records_read(unsigned long records) override;
    void begin(unsigned long total) override;
    bool update(unsigned long step, const std::string& message) override;

    // Has the question shown on the window's thread and waits for the answer. Throws
    // run_cancelled when the run is cancelled before an answer comes.
    bool ask(const std::string& question) override;
    // Kept for the window, which shows it once the run has ended.
    void tell(const std::string& notice) override;

  private:
    std::shared_ptr<RunState> state_;
};

// The texts of a run's progress dialog: its title, the label while the input is read, and the
// label once the run knows how much work lies ahead.
struct RunTexts {
    QString title;
    QString reading;
    QString working;
};

// What a run that ended well gives: its text, how many records it said it read (nothing when
// it said none), and what it told beside its text, in the order told.
struct RunOutcome {
    std::string text;
    std::optional<unsigned long> records;
    std::vector<std::string> notices;
};

// Runs the window's tool runs on a worker thread, so that the window goes on repainting, moving
// and answering while they work. One run at a time: run() returns when the run has ended, and
// the window's event loop keeps turning meanwhile. A run that lasts longer than half a second
// shows a non-modal progress dialog of the window, with the work done (or a busy indicator until
// the run knows how much there is) and a Cancel button.
//
// Cancelling returns control at once. Jobs that watch their progress stop soon; any other job
// finishes in the background and its result is dropped. Only the job's own copies of what it
// needs may be used by it, since the caller's frame is gone by then. The destructor waits for
// such jobs to end.
class BackgroundRunner : public QObject {
    Q_OBJECT

  public:
    using Job = std::function<std::string(RunContext& context)>;
    // Shows a question of the job on the window's thread and returns the user's answer.
    using Question = std::function<bool(const std::string& question)>;

    explicit BackgroundRunner(QWidget* window);
    ~BackgroundRunner() override;
    BackgroundRunner(const BackgroundRunner&) = delete;
    BackgroundRunner& operator=(const BackgroundRunner&) = delete;

    bool isRunning() const { return current != nullptr; }

    // Runs `job` on a new worker thread and returns its outcome once it has ended. Throws what the
    // job threw, or run_cancelled when the run was cancelled (by the dialog's Cancel, by
    // cancel(), or because the application is quitting). Must not be called while a run is
    // going on.
    RunOutcome run(const RunTexts& texts, Job job, Question ask = {});

    // Ends the current run as its Cancel button does; nothing when no run is going on.
    void cancel();

  private:
    friend class RunContext;

    struct Worker {
        std::shared_ptr<RunState> state;
        std::thread thread;
    };

    void workerEnded(const std::shared_ptr<RunState>& state);
    void questionAsked(const std::shared_ptr<RunState>& state);
    void showProgress();
    void refreshProgress();
    void closeProgress();

    QWidget* window;
    // Every worker not yet joined: the current run's and those of cancelled runs still working.
    std::vector<Worker> workers;

    // The current run, while one goes on.
    std::shared_ptr<RunState> current;
    QEventLoop* loop = nullptr;
    RunTexts texts;
    Question ask;
    QProgressDialog* dialog = nullptr;
    QTimer showTimer;
    QTimer refreshTimer;
};
