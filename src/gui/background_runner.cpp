/*
 * Runs a job on a worker thread while a nested event loop keeps the window alive, and hands back
 * the job's result or exception. The worker and the window share one RunState per run: the worker
 * writes progress, notices and its result there, and posts queued calls to the runner when it has
 * a question or has ended. Those calls and the timers run on the window's thread, so the runner's
 * own members need no lock. A cancelled run is abandoned at once, but its thread stays in
 * `workers` until it is joined.
 */
#include "background_runner.hpp"

#include "run_failure.hpp"

#include <QEventLoop>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

// What one run's two threads share. The progress counters are read by the window's refresh
// timer without a lock; everything else is guarded by `mutex`.
struct RunState {
    explicit RunState(BackgroundRunner* owner) : runner(owner) {}

    // Outlives the run's worker thread, which it joins.
    BackgroundRunner* const runner;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> begun{false};
    std::atomic<unsigned long> total{0};
    std::atomic<unsigned long> done{0};

    std::mutex mutex;
    std::condition_variable answered;
    std::string question;
    std::optional<bool> answer;
    bool finished = false;
    std::optional<unsigned long> records;
    std::vector<std::string> notices;
    std::string result;
    std::exception_ptr error;

    // Wakes a worker that waits in RunContext::ask. The flag is set under the mutex although it is
    // atomic: otherwise it could change between the waiter's test and its sleep, and the wake-up
    // would be lost.
    void cancel()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        answered.notify_all();
    }
};

namespace {

// A progress bar counts in int; larger totals are shown in proportion.
constexpr unsigned long barSteps = 1000000;

int barValue(unsigned long value, unsigned long total)
{
    if (total <= barSteps)
        return static_cast<int>(value);
    // With a total of 3000000, a value of 1500000 gives 500000 of 1000000 steps.
    return static_cast<int>(static_cast<double>(value) / static_cast<double>(total) * barSteps);
}

} // namespace

RunContext::RunContext(std::shared_ptr<RunState> state) : state_(std::move(state)) {}

void RunContext::records_read(unsigned long records)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->records = records;
}

void RunContext::tell(const std::string& notice)
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->notices.push_back(notice);
}

void RunContext::begin(unsigned long total)
{
    state_->total = total;
    state_->done = 0;
    // Set last, so that a refresh that sees `begun` also finds the total of this call.
    state_->begun = true;
}

bool RunContext::update(unsigned long step, const std::string&)
{
    state_->done = step;
    return !state_->cancelled;
}

// Runs on the worker thread and blocks it until questionAsked stores an answer or the run is
// cancelled.
bool RunContext::ask(const std::string& question)
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->cancelled)
        throw run_cancelled();
    state_->question = question;
    // Drops the answer to an earlier question, which would end the wait below at once.
    state_->answer.reset();
    lock.unlock();
    QMetaObject::invokeMethod(
        state_->runner, [state = state_] { state->runner->questionAsked(state); },
        Qt::QueuedConnection);
    lock.lock();
    // The condition is tested before sleeping, so an answer given before the lock was taken again
    // is not missed.
    state_->answered.wait(lock, [this] { return state_->answer || state_->cancelled; });
    if (state_->cancelled)
        throw run_cancelled();
    return *state_->answer;
}

BackgroundRunner::BackgroundRunner(QWidget* parentWindow) : window(parentWindow)
{
    showTimer.setSingleShot(true);
    showTimer.setTimerType(Qt::PreciseTimer);
    showTimer.setInterval(500);
    connect(&showTimer, &QTimer::timeout, this, &BackgroundRunner::showProgress);
    refreshTimer.setInterval(100);
    connect(&refreshTimer, &QTimer::timeout, this, &BackgroundRunner::refreshProgress);
}

// A worker waiting for an answer would never end by itself, as this thread no longer handles its
// question; cancelling first lets the join return. The runner must outlive the threads because
// they post their last call to it.
BackgroundRunner::~BackgroundRunner()
{
    for (Worker& worker : workers) {
        worker.state->cancel();
        worker.thread.join();
    }
}

RunOutcome BackgroundRunner::run(const RunTexts& runTexts, Job job, Question question)
{
    assert(!isRunning() && "one run at a time");
    auto state = std::make_shared<RunState>(this);
    // The thread owns copies of the state and the job, so it can go on after run() has thrown. A
    // job that ends before the loop below starts is not missed either: its queued call waits for
    // the loop.
    workers.push_back({state, std::thread([state, job = std::move(job)] {
                           RunContext context(state);
                           std::string result;
                           std::exception_ptr error;
                           try {
                               result = job(context);
                           }
                           catch (...) {
                               // An exception that left the thread's function would terminate the
                               // program, so it is kept and thrown again in run().
                               error = std::current_exception();
                           }
                           {
                               const std::lock_guard<std::mutex> lock(state->mutex);
                               state->finished = true;
                               state->result = std::move(result);
                               state->error = error;
                           }
                           QMetaObject::invokeMethod(
                               state->runner, [state] { state->runner->workerEnded(state); },
                               Qt::QueuedConnection);
                       })});

    current = state;
    texts = runTexts;
    ask = std::move(question);
    QEventLoop runLoop;
    loop = &runLoop;
    showTimer.start();
    // Returns when the worker has ended, when the run is cancelled, and when the application
    // quits (which ends every event loop).
    runLoop.exec();
    loop = nullptr;
    closeProgress();
    current.reset();
    ask = {};

    std::unique_lock<std::mutex> lock(state->mutex);
    // The loop may have been left with the job still working, or the job may have ended just as
    // the user cancelled; both count as cancelled. The lock is released first because
    // RunState::cancel takes the same mutex.
    if (!state->finished || state->cancelled) {
        lock.unlock();
        state->cancel();
        throw run_cancelled();
    }
    if (state->error)
        std::rethrow_exception(state->error);
    return {std::move(state->result), state->records, std::move(state->notices)};
}

void BackgroundRunner::cancel()
{
    if (!current)
        return;
    // Only flags the run and ends the loop; run() does the tidying once the loop has returned.
    current->cancel();
    loop->quit();
}

// Called for cancelled runs too, possibly while a newer run is going on; then it only joins and
// removes the old thread.
void BackgroundRunner::workerEnded(const std::shared_ptr<RunState>& state)
{
    const auto worker = std::find_if(workers.begin(), workers.end(),
                                     [&state](const Worker& w) { return w.state == state; });
    if (worker != workers.end()) {
        // Posting this call was the thread's last act, so the wait is short. A std::thread must be
        // joined before it is destroyed.
        worker->thread.join();
        workers.erase(worker);
    }
    if (state == current) {
        // The last figures, so that a finished run is seen to reach its total.
        refreshProgress();
        loop->quit();
    }
}

void BackgroundRunner::questionAsked(const std::shared_ptr<RunState>& state)
{
    // A question queued before its run was cancelled can arrive late. Nobody waits for its answer
    // any more.
    if (state != current || state->cancelled)
        return;
    const bool shown = dialog != nullptr && dialog->isVisible();
    if (shown)
        dialog->hide();
    // Keeps the progress dialog from popping up over the question while the user thinks.
    showTimer.stop();
    std::string question;
    {
        // Held only for the copy. If it were held while the question is shown, a cancel from this
        // same thread would deadlock on it.
        const std::lock_guard<std::mutex> lock(state->mutex);
        question = state->question;
    }
    // Without a way to ask, the answer is no.
    const bool answer = ask && ask(question);
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->answer = answer;
    }
    state->answered.notify_all();
    if (state != current)
        return;
    if (shown)
        dialog->show();
    else if (dialog == nullptr)
        showTimer.start();
}

void BackgroundRunner::showProgress()
{
    if (!current || dialog != nullptr)
        return;
    dialog = new QProgressDialog(window);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowTitle(texts.title);
    // Otherwise the dialog would reset and hide itself on reaching its maximum, while the job may
    // still be working.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    connect(dialog, &QProgressDialog::canceled, this, &BackgroundRunner::cancel);
    refreshProgress();
    dialog->show();
    refreshTimer.start();
}

void BackgroundRunner::refreshProgress()
{
    if (dialog == nullptr || !current)
        return;
    if (!current->begun) {
        dialog->setLabelText(texts.reading);
        // A range of 0 to 0 makes the bar a busy indicator.
        dialog->setRange(0, 0);
        return;
    }
    // Read once, so that range and value fit together even if the job calls begin() meanwhile. A
    // step beyond the total is held at it: 7 of 5 shows as 5.
    const unsigned long total = current->total;
    dialog->setLabelText(texts.working);
    dialog->setRange(0, barValue(total, total));
    dialog->setValue(barValue(std::min<unsigned long>(current->done, total), total));
}

// Called by run() after its loop has returned, so the dialog is not deleted inside its own
// canceled signal. A short run never made one, and deleting null does nothing.
void BackgroundRunner::closeProgress()
{
    showTimer.stop();
    refreshTimer.stop();
    delete dialog;
    dialog = nullptr;
}
