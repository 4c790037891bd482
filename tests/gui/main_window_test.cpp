/*
 * Drives the whole main window as a user would: it fills panes, triggers actions, answers dialogs
 * and compares panes, boxes, files, settings and started viewers with what is expected. A run
 * turns the event loop while a worker does its work, so timers armed beforehand (onNextModal,
 * once) act in the middle of a call that has not returned yet. The window's run logic is
 * replaceable, and the tests wrap it to watch it, make it throw or make it wait. Temporary files,
 * settings and the temporary directory are the test's own, and after each test that directory must
 * be empty again.
 */
#include "cbc_rescan.hpp"
#include "cli_runner.hpp"
#include "example_files.hpp"
#include "forester_parser.hpp"
#include "main_window.hpp"
#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "pairsens_choices.hpp"
#include "phylogram_layout.hpp"
#include "preferences_dialog.hpp"
#include "random_alignment.hpp"
#include "temp_file.hpp"
#include "tree_window.hpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

// What a modal box showed before a handler answered it.
struct SeenBox {
    // Stays false when no dialog came up, which is how a test proves that an action was silent.
    bool shown = false;
    QString title;
    // Filled in for message boxes alone, as are the icon, default button and format below. For
    // another dialog just the title is recorded, and the rest keeps its initial value.
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
};

// The handlers armed by onNextModal that have not met their dialog yet.
QList<QTimer*> armedHandlers;

// Arms a handler for the next modal dialog: it looks for one at every turn of the event loop
// (runs turn it while their worker works), and runs inside the dialog's own event loop, so it
// records what the dialog shows and then closes it (a message box with `answer`; any other
// dialog is rejected unless `inspect` closed it). If the action under test opens no dialog, the
// handler finds none and records nothing; flushEvents() after the action disarms it.
void onNextModal(SeenBox* seen, QMessageBox::StandardButton answer,
                 std::function<void(QDialog*)> inspect = {})
{
    // The application owns the timer, and the list remembers it so that flushEvents() can take it
    // away. The lambda copies the pointer `seen`, so the SeenBox has to live until the dialog was
    // met or flushEvents() has run.
    auto* timer = new QTimer(qApp);
    armedHandlers << timer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        // Nothing modal yet: the timer stays armed and looks again at the next turn. The progress
        // dialog of a run is not modal and is therefore not mistaken for the awaited box.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        // The handler retires before it touches the dialog. Inspecting or closing it can turn the
        // event loop again, and a timer still running would handle the same dialog twice. It is
        // deleted later because its own signal is being delivered right now.
        armedHandlers.removeOne(timer);
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->title = dialog->windowTitle();
        // Runs before the box is read and answered, while the dialog and its children still exist.
        // Tests copy out here what they want to compare later.
        if (inspect)
            inspect(dialog);
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen->text = box->text();
            seen->icon = box->icon();
            seen->defaultButton = box->standardButton(box->defaultButton());
            seen->format = box->textFormat();
            // Clicking ends the box's event loop as a user would, and the code that opened the box
            // goes on with this answer. The box must have such a button, since button() returns
            // null for one it lacks.
            box->button(answer)->click();
        }
        else if (dialog->isVisible()) {
            // A dialog that `inspect` has already accepted or cancelled is hidden by now and keeps
            // that result.
            dialog->reject();
        }
    });
    // An interval of 0 fires whenever the event loop has nothing else to do, including the loop
    // that a modal dialog runs for itself.
    timer->start(0);
}

void flushEvents()
{
    // A last turn for a handler whose dialog might still be open, then the rest are deleted. A
    // handler left armed would answer the dialog of some later test and write through a pointer to
    // a SeenBox that is gone.
    QCoreApplication::processEvents();
    // The list is emptied before the deletion. Handlers that met their dialog have removed
    // themselves, so none is deleted twice.
    for (QTimer* timer : std::exchange(armedHandlers, {}))
        delete timer;
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives a marker text, so a comparison tells it from a file that
    // is there but empty.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // Opening for writing cuts an existing file to nothing first. The result is true when the
    // whole text was taken.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "Title: entry, entry, |, entry", with | for a separator.
QString describe(const QString& title, const QList<QAction*>& actions)
{
    // Turns a menu or toolbar into one string, so that a single comparison covers the entries,
    // their order and the places of the separators.
    QStringList entries;
    for (const QAction* action : actions)
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return title + ": " + entries.join(", ");
}

// Points the platform's temporary directory (QDir::tempPath() follows TMPDIR) at `path` while
// it lives.
class TempPathOverride {
  public:
    // The initialisers save the old state before the body changes it. Whether the variable was set
    // is kept apart from its value, because an unset variable and an empty one read the same
    // through qgetenv().
    explicit TempPathOverride(const QString& path)
        : wasSet(qEnvironmentVariableIsSet("TMPDIR")), old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TempPathOverride()
    {
        // An unset variable is unset again instead of being left behind as an empty one.
        if (wasSet)
            qputenv("TMPDIR", old);
        else
            qunsetenv("TMPDIR");
    }
    // A copy would put the old value back a second time, perhaps in the middle of another
    // override.
    TempPathOverride(const TempPathOverride&) = delete;
    TempPathOverride& operator=(const TempPathOverride&) = delete;

  private:
    bool wasSet;
    QByteArray old;
};

// While it lives, a write that would make any file larger than `bytes` fails, as on a full
// disk (the signal such a write raises is ignored, so the write call reports the failure).
class FileSizeLimit {
  public:
    // By default SIGXFSZ ends the process. With the signal ignored, the write returns the error
    // EFBIG, and the code under test has to deal with it.
    explicit FileSizeLimit(rlim_t bytes) : oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // limit again without special rights. The limit holds for the whole process, hence the
        // narrow scopes in which the tests create this object.
        rlimit limited = old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the signal handling does. The other way round, a write in between
    // could still raise the signal with its default action in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    // Both limits as they were, read in the constructor. The old signal handler below is the other
    // half of what has to be restored.
    rlimit old{};
    void (*oldHandler)(int);
};

// CT text of one hairpin of nine bases, (((...))).
QString hairpinCt(const QString& name, const QString& bases)
{
    // The partner of each base, counted from 1, with 0 for an unpaired one: 1 pairs with 9, 2 with
    // 8 and 3 with 7.
    const int partner[] = {9, 8, 7, 0, 0, 0, 3, 2, 1};
    QString text = QStringLiteral("9 dG = -1.0 %1\n").arg(name);
    // The fields are the base's number, its letter, the numbers of the base before and after it,
    // the partner and the number again. The first marker occurs twice and one arg() fills both.
    // For GGGAAACCC the first line is "1 G 0 2 9 1" and the last "9 C 8 0 1 9", with 0 where the
    // chain ends.
    for (int i = 1; i <= 9; ++i)
        text += QStringLiteral("%1 %2 %3 %4 %5 %1\n")
                    .arg(i)
                    .arg(bases[i - 1])
                    .arg(i - 1)
                    .arg(i < 9 ? i + 1 : 0)
                    .arg(partner[i - 1]);
    return text + "\n";
}

// Each entry takes four lines: a header, two bases and a blank line. The first one pairs its two
// bases, the second leaves both unpaired, which gives "()" and ".." in the bracket text that
// follows.
const QString twoCtEntries = "2 dG = -1.0 first\n1 G 0 2 2 1\n2 C 1 0 1 2\n\n"
                             "2 dG = -2.0 second\n1 A 0 2 0 1\n2 U 1 0 0 2\n\n";
const QString twoEntriesAsBrackets = "> first\nGC\n()\n\n> second\nAU\n..\n\n";
// All three share one structure, so any difference comes from the bases. s2 turns each of the
// three G-C pairs of s1 around; s3 differs from s1 in its last base alone, which makes the outer
// pair G-U.
const QString threeHairpins = "> s1\nGGGAAACCC\n(((...)))\n> s2\nCCCAAAGGG\n(((...)))\n"
                              "> s3\nGGGAAACCU\n(((...)))\n";
// s1 and s2 differ in all three pairs, hence 3. s1 and s3 differ on one side of one pair, which is
// no count, hence 0. Between s2 and s3 the two inner pairs count, while the outer one, C-G against
// G-U, does not, hence 2.
const QString threeHairpinsMatrix = "3\ns1 0 3 0\ns2 3 0 2\ns3 0 2 0\n";
// With three taxa the branch lengths follow from the distances: s1 gets (3 + 0 - 2) / 2 = 0.5, s2
// gets (3 + 2 - 0) / 2 = 2.5 and s3 gets (0 + 2 - 3) / 2 = -0.5. A negative length is kept as it
// is.
const QString threeHairpinsTree = "(s1:0.5,s2:2.5,s3:-0.5);\n";
// The last line of the box of a strict CT failure.
const QString lenientHint = "Lenient CT reading (Edit menu) reads headers without an energy and "
                            "the forms other programs write.";

// The reason a reader gives for text it cannot read from the first byte on; <path> stands for
// the run's temporary file.
QString readerReason(int column, const QString& excerpt)
{
    return QStringLiteral("Parsing failed at line 1 and column %1 in file <path>\n0 Sequences "
                          "were found.\nError happened near:\n[...]%2\n")
        .arg(column)
        .arg(excerpt);
}

// Calls `action` once `ready` holds, looking at every turn of the event loop, which a run keeps
// turning while its worker works.
void once(std::function<bool()> ready, std::function<void()> action)
{
    // Both functions usually hold references to a test's locals, so the condition has to come true
    // while that test is still running. Owned by the application, the timer works without the
    // window under test.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!ready())
            return;
        // Stopped before the action runs: an action that triggers a run or a dialog turns the
        // event loop, and the timer would fire into it again.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

// The window's progress dialog while it is shown.
QProgressDialog* shownProgress(QWidget& window)
{
    // A progress dialog exists for a while before it appears, so being found is not enough and it
    // must be visible too.
    auto* dialog = window.findChild<QProgressDialog*>();
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

// Stand-in run logic that lasts until the test lets it end. The stand-ins for pairSens and
// pairGrove report progress (1000 units) and stop when the run is cancelled; the one for foldConv
// watches nothing, as the readers don't.
struct Stall {
    // Guards `open`. Worker threads wait on it while the test's thread sets it.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // Atomic because the worker raises it while the test's thread polls it to learn that a run has
    // really begun.
    std::atomic<int> calls{0};
    std::atomic<bool> sawCancel{false};

    void release()
    {
        {
            // The lock covers just the change of the flag, so a woken worker need not wait for the
            // notifier to let the mutex go.
            const std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    // Waits up to `ms` for the release; true when released.
    bool waitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is looked at before any waiting and after each wake-up. A release that
        // came first is therefore not missed, and a wake-up without one does not count. On a
        // timeout the result is the flag's value at that moment.
        return opened.wait_for(lock, std::chrono::milliseconds(ms), [this] { return open; });
    }
    std::string convert()
    {
        ++calls;
        // The minute is a bound for the case that nobody calls release(), so that a failed test
        // does not leave a worker waiting for good. The result is ignored, since the conversion
        // ends either way.
        waitFor(60000);
        return "converted\n";
    }
    std::string count(run_context& progress)
    {
        ++calls;
        progress.begin(1000);
        // There is no upper end: the loop runs until it is cancelled or released, about one step
        // every 5 ms. The reported step stops at 1000, so the progress stays within the announced
        // total however long the test takes.
        for (unsigned long step = 1;; ++step) {
            // A false answer from update() is how a worker learns of the cancel. The text returned
            // then must not reach a pane.
            if (!progress.update(std::min(step, 1000ul), "")) {
                sawCancel = true;
                return "cancelled\n";
            }
            if (waitFor(5))
                return "counted\n";
        }
    }
};

// Object names of the text panes. The two lists below hold the input and output panes in the order
// of the tabs, so that a tab's index finds its panes.
const char* const panes[] = {"foldConvInput",  "foldConvOutput", "pairSensInput",
                             "pairSensOutput", "pairGroveInput", "pairGroveOutput"};
const char* const inputs[] = {"foldConvInput", "pairSensInput", "pairGroveInput"};
const char* const outputs[] = {"foldConvOutput", "pairSensOutput", "pairGroveOutput"};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    static QTextEdit* pane(MainWindow& window, const char* name)
    {
        // A missing pane ends the whole program with its name. QVERIFY cannot be used here,
        // because it leaves with a plain return and this function has a value to return.
        auto* edit = window.findChild<QTextEdit*>(name);
        if (edit == nullptr)
            qFatal("no pane %s", name);
        return edit;
    }
    static QTabWidget* tabs(MainWindow& window)
    {
        return window.findChild<QTabWidget*>("tabWidget");
    }
    static void raiseNewPairSensOutput(MainWindow& window) { window.newPairSensOutput = true; }
    static bool hasNewPairSensOutput(const MainWindow& window) { return window.newPairSensOutput; }
    static QString treeFileName(const MainWindow& window) { return window.treeFile.fileName(); }

    // Runs the current tab's tool as run() does, with its result.
    static bool runCurrentTool(MainWindow& window)
    {
        // The cases follow the order of the tabs: foldConv, pairSens, pairGrove. The call comes
        // back when the run is over or cancelled, and its result says whether the output pane got
        // new text.
        switch (tabs(window)->currentIndex()) {
        case 0:
            return window.runTransform();
        case 1:
            return window.runDetect();
        case 2:
            return window.runTree();
        default:
            return false;
        }
    }

    // What the run logic was handed: the temporary file's path and its bytes at that moment.
    struct RunSpy {
        // Written from the tool's call and read by the test after the run has come back. The tests
        // hold a spy on their stack and hand its address to the window.
        int calls = 0;
        QString path;
        QByteArray bytes;
        void record(const std::string& file)
        {
            ++calls;
            path = QFile::decodeName(file.c_str());
            // The bytes have to be read during the call, because the temporary file is gone once
            // the run is over.
            bytes = fileBytes(path);
        }
    };

    // The window's run logic, watched by `spy`; `fail`, if given, then throws instead of
    // reading.
    static void watchTools(MainWindow& window, RunSpy* spy, std::function<void()> fail = {})
    {
        // Walks over the three tools through pointers to members, so the same wrapping serves each
        // of them.
        for (MainWindow::Tool MainWindow::ToolLogic::*tool :
             {&MainWindow::ToolLogic::foldConv, &MainWindow::ToolLogic::pairSens,
              &MainWindow::ToolLogic::pairGrove}) {
            // The real tool is copied out before its place is taken; the wrapper would otherwise
            // call itself. It keeps the copy, the spy's address and `fail` by value, as this
            // function has long returned when a run calls it.
            const MainWindow::Tool real = window.tools.*tool;
            window.tools.*tool = [=](const std::string& file,
                                     const MainWindow::RunSettings& settings,
                                     run_context& context) {
                spy->record(file);
                // Thrown after the file was recorded, so a test can check both what the tool was
                // handed and what the window did about the failure.
                if (fail)
                    fail();
                return real(file, settings, context);
            };
        }
    }

    static void storeViewerSettings(const QVariant& selected, const QString& first,
                                    const QString& second)
    {
        // Starts from an empty store. An invalid `selected` leaves the key out altogether, which
        // is the case of a user who has never opened the preferences. The values are written back
        // at the latest when `settings` goes out of scope.
        QSettings settings;
        settings.clear();
        if (selected.isValid())
            settings.setValue("selected_tree_viewer", selected);
        settings.setValue("tree_viewer_1", first);
        settings.setValue("tree_viewer_2", second);
    }

    // Waits for the viewers the window started and returns how many there were.
    static qsizetype waitForViewers(MainWindow& window)
    {
        // The window is the parent of the viewer processes it starts, and finished ones stay its
        // children. A second viewer therefore makes the number 2 and not 1.
        const QList<QProcess*> viewers = window.findChildren<QProcess*>();
        for (QProcess* viewer : viewers)
            viewer->waitForFinished(30000);
        return viewers.size();
    }

    // The window's run logic replaced by `stall`'s stand-ins, which record the file like `spy`.
    static void stallTools(MainWindow& window, std::shared_ptr<Stall> stall, RunSpy* spy)
    {
        window.tools.foldConv = [=](const std::string& file, const MainWindow::RunSettings&,
                                    run_context&) {
            spy->record(file);
            return stall->convert();
        };
        window.tools.pairSens = [=](const std::string& file, const MainWindow::RunSettings&,
                                    run_context& progress) {
            spy->record(file);
            return stall->count(progress);
        };
        window.tools.pairGrove = window.tools.pairSens;
    }

    static PairSensChoices* choices(MainWindow& window)
    {
        auto* row = window.findChild<PairSensChoices*>("pairSensChoices");
        if (row == nullptr)
            qFatal("no row of pairSens choices");
        return row;
    }
    static QComboBox* combo(MainWindow& window, const char* name)
    {
        return choices(window)->findChild<QComboBox*>(name);
    }
    static QLineEdit* field(MainWindow& window, const char* name)
    {
        return choices(window)->findChild<QLineEdit*>(name);
    }
    static QSpinBox* replicates(MainWindow& window)
    {
        return choices(window)->findChild<QSpinBox*>("pairSensReplicates");
    }
    // Makes the pairSens tab's choices as a user does: picks from the lists and types into the
    // fields.
    static void choose(MainWindow& window, const QString& definition, const QString& output,
                       const QString& columns, const QString& speciesMap = QString())
    {
        // The names belong to the widgets, the texts are the entries to pick. A text that the list
        // does not offer fails the test here, though QVERIFY2 leaves just this helper and the
        // calling test runs on.
        for (const auto& [name, text] : {std::pair{"pairSensDefinition", definition},
                                         std::pair{"pairSensOutputChoice", output}}) {
            QComboBox* list = combo(window, name);
            const int index = list->findText(text);
            QVERIFY2(index >= 0, qPrintable(text));
            list->setCurrentIndex(index);
        }
        for (const auto& [name, text] :
             {std::pair{"pairSensColumns", columns}, std::pair{"pairSensSpeciesMap", speciesMap}}) {
            // Typing goes on from what the field holds, and that may come from the stored
            // settings, so it is cleared first. An empty text stays at the cleared field.
            field(window, name)->clear();
            if (!text.isEmpty())
                QTest::keyClicks(field(window, name), text);
        }
    }
    static QString statusOf(MainWindow& window) { return window.statusBar()->currentMessage(); }

    static QString recordOfViewer(const QString& treePath, const QString& tree)
    {
        // What the recording viewer writes for one start: the number of its arguments, the path it
        // was given and the file's content. With two starts these records follow each other in one
        // file.
        return "arguments: 1\n" + treePath + "\ncontent:\n" + tree + "end\n";
    }

    // Holds the files a test makes for itself. All tests share it and nothing clears it between
    // them, so names used twice are overwritten or removed first.
    QTemporaryDir dir;
    // The platform's temporary directory for the whole test: every test must leave it empty.
    QTemporaryDir tempPath;
    // Outlives every window of the tests and is removed with the test object, together with the
    // settings written into it.
    QTemporaryDir settingsDir;
    // Held by a pointer because it starts in initTestCase() and ends in cleanupTestCase(), not
    // with the test object.
    std::unique_ptr<TempPathOverride> tempPathOverride;

  private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(tempPath.isValid());
        QVERIFY(settingsDir.isValid());
        // From here on temporary files land in a directory that cleanup() can inspect. The
        // comparison that follows makes sure that Qt really took the new place.
        tempPathOverride = std::make_unique<TempPathOverride>(tempPath.path());
        QCOMPARE(QDir::tempPath(), QDir(tempPath.path()).canonicalPath());
        // A settings store of the test's own, never the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // The window and the tests both open QSettings without arguments, which picks the store by
        // these names. They have to be set before the first such object is made.
        QCoreApplication::setOrganizationName("HelixorTest");
        QCoreApplication::setOrganizationDomain("test.helixor.example.org");
        QCoreApplication::setApplicationName("main_window_test");
    }

    // Puts the variable back while the directory it named still exists.
    void cleanupTestCase() { tempPathOverride.reset(); }

    // Qt Test calls this before each test function and each of its data rows, so none of them sees
    // the settings of another.
    void init() { QSettings().clear(); }

    void cleanup()
    {
        // Runs after each test function and data row, when their windows are destroyed already.
        // Any entry here, hidden ones included, is a temporary file that a window or a run failed
        // to remove.
        QCOMPARE(
            QDir(tempPath.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
    }

    void windowPlacementTitleAndTabs()
    {
        MainWindow window;
        QCOMPARE(window.geometry(), QRect(100, 100, 600, 700));
        QCOMPARE(window.windowTitle(), QStringLiteral("helixor"));
        QVERIFY(!window.windowIcon().isNull());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Asked again once the window is on the screen, because showing it must not move or resize
        // it.
        QCOMPARE(window.geometry(), QRect(100, 100, 600, 700));

        QTabWidget* tabWidget = tabs(window);
        QVERIFY(tabWidget != nullptr);
        QCOMPARE(tabWidget->count(), 3);
        QCOMPARE(tabWidget->tabText(0), QStringLiteral("foldConv"));
        QCOMPARE(tabWidget->tabText(1), QStringLiteral("pairSens"));
        QCOMPARE(tabWidget->tabText(2), QStringLiteral("pairGrove"));
        QCOMPARE(tabWidget->currentIndex(), 0);
    }

    void menusToolbarAndPanes()
    {
        MainWindow window;
        // Collects the whole menu bar as text, so an entry added, renamed or moved anywhere shows
        // up in one comparison.
        QStringList menus;
        for (const QAction* entry : window.menuBar()->actions())
            menus << describe(entry->text(), entry->menu()->actions());
        QCOMPARE(menus,
                 QStringList({"File: Open, Save as, |, Quit",
                              "Edit: Input Editable, Lenient CT reading, |, Preferences",
                              "Functions: Run, Show Tree, Draw Tree", "Help: |, About, |, Help"}));
        auto* toolBar = window.findChild<QToolBar*>("toolBar");
        QVERIFY(toolBar != nullptr);
        QCOMPARE(describe("toolBar", toolBar->actions()),
                 QStringLiteral("toolBar: Open, Save as, |, Run, |, Show Tree, Draw Tree"));
        auto* drawTree = window.findChild<QAction*>("actionDrawTree");
        QVERIFY(!drawTree->icon().isNull());
        QVERIFY(drawTree->shortcut().isEmpty());
        QVERIFY(drawTree->statusTip().isEmpty());

        // The platform's fixed-pitch font (the offscreen platform's is "monospace"), whose
        // characters are all of one width; Courier where they are not.
        const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Compares the narrowest kind of letter with the widest. Where the two are equally wide,
        // the system font is taken as fixed-pitch and the panes must use it unchanged.
        const QFontMetricsF systemMetrics(system);
        const bool systemFixed =
            systemMetrics.horizontalAdvance(u'i') == systemMetrics.horizontalAdvance(u'M');
        for (const char* name : panes) {
            QTextEdit* edit = pane(window, name);
            if (systemFixed)
                QCOMPARE(edit->font(), system);
            else
                QCOMPARE(edit->font().family(), QStringLiteral("Courier"));
            const QFontMetricsF metrics(edit->font());
            // Sequences and structures stand above each other in the panes, so brackets, dots and
            // bases have to be equally wide for the columns to line up. Lines must not wrap for
            // the same reason.
            for (const QChar c : QStringLiteral("i.(AUGC"))
                QCOMPARE(metrics.horizontalAdvance(c), metrics.horizontalAdvance(u'M'));
            QCOMPARE(edit->lineWrapMode(), QTextEdit::NoWrap);
            // The foldConv panes refuse rich text while the panes of the other two tabs accept it.
            QCOMPARE(edit->acceptRichText(), !QByteArray(name).startsWith("foldConv"));
        }
    }

    void inputPanesFollowInputEditable()
    {
        MainWindow window;
        auto* editable = window.findChild<QAction*>("actionInputEditable");
        QVERIFY(editable != nullptr && editable->isCheckable() && !editable->isChecked());
        for (const char* name : inputs) {
            // Real key presses, because setPlainText() would fill a read-only pane as well and
            // prove nothing.
            QTest::keyClicks(pane(window, name), "AUGC");
            QVERIFY2(pane(window, name)->toPlainText().isEmpty(), name);
        }
        // The switch concerns the input panes. The output panes can be edited from the start and
        // stay so after each change of it.
        for (const char* name : outputs)
            QVERIFY2(!pane(window, name)->isReadOnly(), name);

        editable->setChecked(true);
        for (const char* name : inputs) {
            QTest::keyClicks(pane(window, name), "AUGC");
            QCOMPARE(pane(window, name)->toPlainText(), QStringLiteral("AUGC"));
        }
        editable->setChecked(false);
        for (const char* name : inputs)
            QVERIFY2(pane(window, name)->isReadOnly(), name);
        for (const char* name : outputs)
            QVERIFY2(!pane(window, name)->isReadOnly(), name);
    }

    void lenientCtReadingSwitchesTheFoldConvRun()
    {
        // A header without energy field, eight-column base lines and a comment line.
        const QString lenientCt = "2\tfirst\n1 G 0 2 2 1 0 0\n2 C 1 0 1 2 0 0\n# -\n"
                                  "2 dG = -2.0 second\n1 A 0 2 0 1\n2 U 1 0 0 2\n";
        {
            // The inner block ends this window, so that what it stored can be looked at before the
            // next one is made.
            MainWindow window;
            RunSpy spy;
            watchTools(window, &spy);
            auto* lenient = window.findChild<QAction*>("actionLenientCtReading");
            QVERIFY(lenient != nullptr && lenient->isCheckable() && !lenient->isChecked());
            pane(window, "foldConvInput")->setPlainText(lenientCt);
            pane(window, "foldConvOutput")->setPlainText("old output");

            SeenBox seen;
            onNextModal(&seen, QMessageBox::Ok);
            // Strict reading stops at the very first character, since the first header has no
            // energy. The output pane must keep what it had.
            QVERIFY(!window.runTransform());
            flushEvents();
            QVERIFY(seen.shown);
            QCOMPARE(seen.title, QStringLiteral("Failure"));
            QVERIFY2(seen.text.startsWith("Failure while parsing!\nCT-Parser: Parsing failed at "
                                          "line 1 and column 1"),
                     qPrintable(seen.text));
            QCOMPARE(pane(window, "foldConvOutput")->toPlainText(), QStringLiteral("old output"));

            lenient->trigger();
            QVERIFY(lenient->isChecked());
            // Cleared, or the box of the strict run would pass for one of the lenient run.
            seen = {};
            // Armed although no box is expected. Should one open, the handler closes it and `seen`
            // tells of it; without the handler the test would hang in the box.
            onNextModal(&seen, QMessageBox::Ok);
            QVERIFY(window.runTransform());
            flushEvents();
            QVERIFY(!seen.shown);
            QCOMPARE(pane(window, "foldConvOutput")->toPlainText(), twoEntriesAsBrackets);
            // The failed strict run and the lenient one each called the tool once.
            QCOMPARE(spy.calls, 2);

            // Valid CT text gives the same result either way.
            pane(window, "foldConvInput")->setPlainText(twoCtEntries);
            QVERIFY(window.runTransform());
            QCOMPARE(pane(window, "foldConvOutput")->toPlainText(), twoEntriesAsBrackets);
        }
        // Only the tree viewer settings are stored: the next window reads strictly again.
        QCOMPARE(QSettings().allKeys(), QStringList());
        MainWindow next;
        QVERIFY(!next.findChild<QAction*>("actionLenientCtReading")->isChecked());
    }

    void openFillsCurrentInputPane_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("foldConv, line feeds") << 0 << QByteArray("a\nb\n") << "a\nb\n";
        QTest::newRow("pairSens, crlf") << 1 << QByteArray("a\r\nb\r\n") << "a\nb\n";
        QTest::newRow("pairGrove, lfcr") << 2 << QByteArray("a\n\rb\n\r") << "a\nb\n";
        QTest::newRow("lone cr of Mac files") << 0 << QByteArray("a\rb\r") << "a\nb\n";
        // "\n\r" is taken as one break, and the "\n" after it is a second one. In "\r\r\n" the
        // first "\r" has no partner and stands alone, then "\r\n" is one break. Either group thus
        // becomes two line feeds.
        QTest::newRow("breaks pair left to right")
            << 0 << QByteArray("a\n\r\nb\r\r\nc") << "a\n\nb\n\nc";
        QTest::newRow("utf-8") << 1 << QByteArray("\xc3\xa9t\xc3\xa9 \xce\xb1") << "été α";
        // Byte e9 followed by "t" is no valid UTF-8, so the whole text is read byte by byte as
        // Latin-1, where e9 is é and ff is ÿ.
        QTest::newRow("invalid utf-8 is latin-1") << 1 << QByteArray("\xe9t\xe9 \xff") << "été ÿ";
        // Fails if the pane is filled in a way that guesses at HTML.
        QTest::newRow("markup stays text")
            << 1 << QByteArray("<h1>x</h1>&amp;") << "<h1>x</h1>&amp;";
        QTest::newRow("empty file") << 2 << QByteArray() << "";
    }

    void openFillsCurrentInputPane()
    {
        QFETCH(int, tab);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = dir.filePath("input.txt");
        QVERIFY(writeBytes(path, bytes));

        MainWindow window;
        tabs(window)->setCurrentIndex(tab);
        QVERIFY(window.loadInputFile(path));
        // Goes over all three tabs: the file may land in the current tab's input and nowhere else,
        // and the input pane stays read-only although it was filled.
        for (int i = 0; i < 3; ++i) {
            QTextEdit* edit = pane(window, inputs[i]);
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->toPlainText(), i == tab ? expected : QString());
            QCOMPARE(pane(window, outputs[i])->toPlainText(), QString());
        }
        // Opening converts line breaks and encoding for the pane; the file on the disk keeps its
        // bytes.
        QCOMPARE(fileBytes(path), bytes);
    }

    void openLeavesPaneForUnreadablePaths_data()
    {
        QTest::addColumn<QString>("path");
        // Opening a FIFO for reading blocks until somebody writes to it, and reading the endless
        // device below does not come to an end. Both have to be refused before the reading starts,
        // or the test hangs. A data function runs once for all its rows, so the FIFO is made once.
        const QString fifo = dir.filePath("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("missing file") << dir.filePath("missing.ct");
        QTest::newRow("directory") << dir.path();
        QTest::newRow("fifo") << fifo;
        QTest::newRow("endless device") << "/dev/zero";
    }

    void openLeavesPaneForUnreadablePaths()
    {
        QFETCH(QString, path);
        MainWindow window;
        pane(window, "foldConvInput")->setPlainText("kept");
        SeenBox seen;
        // A refused file leaves the pane alone without any message; the handler is there to notice
        // one.
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!window.loadInputFile(path));
        flushEvents();
        QVERIFY(!seen.shown);
        QCOMPARE(pane(window, "foldConvInput")->toPlainText(), QStringLiteral("kept"));
    }

    void saveWritesCurrentOutputPane_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("foldConv") << 0 << "> a\nAUGC\n(..)\n" << QByteArray("> a\nAUGC\n(..)\n");
        QTest::newRow("pairSens, non-ASCII name")
            << 1 << "2\nété 0 1\nb   1 0\n"
            << QByteArray("2\n\xc3\xa9t\xc3\xa9 0 1\nb   1 0\n");
        QTest::newRow("pairGrove") << 2 << "(a:1,b:2,c:3);" << QByteArray("(a:1,b:2,c:3);");
        QTest::newRow("empty pane") << 2 << "" << QByteArray();
    }

    void saveWritesCurrentOutputPane()
    {
        QFETCH(int, tab);
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        const QString path = dir.filePath("saved.txt");
        // Longer than any of the new texts, so leftovers of the old file would show at the end of
        // the saved one.
        QVERIFY(writeBytes(path, "old content that is longer than any new one\n"));

        MainWindow window;
        // Different texts in the other panes make it visible if the wrong tab's pane, or the input
        // instead of the output, were saved.
        for (const char* name : outputs)
            pane(window, name)->setPlainText("other pane");
        pane(window, outputs[tab])->setPlainText(text);
        pane(window, inputs[tab])->setPlainText("input pane");
        tabs(window)->setCurrentIndex(tab);
        QVERIFY(window.saveOutputFile(path));
        QCOMPARE(fileBytes(path), expected);
    }

    void failedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // The file exists, but the name of the new file written beside it is too long to
        // create; this fails for every user, root included.
        const QString longName = dir.filePath(QString(250, u'n'));
        // 250 characters is just short of the usual limit of 255 for a file name. The literal form
        // keeps the zero byte, which a conversion from a plain C string would take for the end.
        QVERIFY(writeBytes(longName, QByteArrayLiteral("old tree\r\n\x00\xff")));
        // Saving must replace regular files alone. Opening this FIFO for writing would wait for a
        // reader.
        const QString fifo = dir.filePath("save-fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("new file cannot be created")
            << longName << QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        QTest::newRow("fifo") << fifo << "Not a regular file";
        QTest::newRow("directory") << dir.path() << "Not a regular file";
    }

    void failedSaveKeepsOldFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Reading the FIFO for a comparison would block, so bytes are compared for the regular
        // file alone.
        const bool regular = QFileInfo(path).isFile();
        const QByteArray before = regular ? fileBytes(path) : QByteArray();
        // The directory's listing before the attempt. The one taken at the end must equal it,
        // which shows that no half-written file was left beside the target.
        const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::AllEntries);

        MainWindow window;
        tabs(window)->setCurrentIndex(2);
        pane(window, "pairGroveOutput")->setPlainText("(a:1,b:2,c:3);");
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!window.saveOutputFile(path));
        flushEvents();

        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, QStringLiteral("Save as"));
        QCOMPARE(seen.text, "Could not save " + path + ":\n" + reason);
        if (regular)
            QCOMPARE(fileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries), entriesBefore);
    }

    void copyPromptOffersNewPairSensOutput()
    {
        MainWindow window;
        QTabWidget* tabWidget = tabs(window);
        QTextEdit* source = pane(window, "pairSensOutput");
        QTextEdit* target = pane(window, "pairGroveInput");
        target->setPlainText("old matrix");

        // Before any pairSens run, going to the pairGrove tab must not ask anything.
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY2(!seen.shown, "no pairSens run yet");
        tabWidget->setCurrentIndex(1);

        // Raises the window's flag directly instead of running the tool. What is tested is the
        // question and not how the output came about.
        raiseNewPairSensOutput(window);
        source->setPlainText("3\na 0 1 2\nb 1 0 3\nc 2 3 0\n");
        seen = {};
        onNextModal(&seen, QMessageBox::No);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.title, QStringLiteral("pairGrove"));
        QCOMPARE(seen.text, QStringLiteral("There is new pairSens output.\nDo you want to copy it "
                                           "to the\npairGrove input?"));
        QCOMPARE(seen.defaultButton, QMessageBox::Yes);
        QCOMPARE(target->toPlainText(), QStringLiteral("old matrix"));
        QVERIFY(hasNewPairSensOutput(window));

        // No keeps the offer open; the copy takes the pane as edited since the run.
        tabWidget->setCurrentIndex(0);
        // append() starts a new paragraph. The text already ended in a line break, so the copy has
        // an empty line before "edited".
        source->append("edited");
        seen = {};
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY(seen.shown);
        // The copy fills the pane although the user still may not type into it.
        QVERIFY(target->isReadOnly());
        QCOMPARE(target->toPlainText(), QStringLiteral("3\na 0 1 2\nb 1 0 3\nc 2 3 0\n\nedited"));
        QVERIFY(!hasNewPairSensOutput(window));

        // Accepting the copy lowered the flag, so another visit to the tab stays quiet until the
        // next matrix.
        tabWidget->setCurrentIndex(1);
        seen = {};
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY2(!seen.shown, "the output was copied already");
    }

    void toolRuns_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("flag");

        // NoIcon in the icon column means that no box may appear; title and text are then left
        // empty.
        const int none = QMessageBox::NoIcon;
        const int ok = QMessageBox::Ok;
        // This text in the output column means that the run must leave the pane alone. toolRuns()
        // also derives from it whether the run should report a replacement.
        const QString kept = "old output";
        const QString thirdDamaged = twoCtEntries + "3 dG = -3.0 third\n1 A 0 2 0 1\n";
        // Yes keeps the two entries that were read, No drops everything. Both rows expect the same
        // question, and toolRuns() puts the real file name in for the path.
        const QString question = "Continue to Transform?\nCT-Parser: Parsing failed at line 9 "
                                 "and column 1 in file <path>\n2 Sequences were found.\nError "
                                 "happened near:\n[...] 2 0 1\n2 U 1 0 0 2\n\n\n"
                                 " but 2 Sequences found.\n" +
                                 lenientHint;
        QTest::newRow("foldConv: CT to brackets") << 0 << twoCtEntries << ok << none << ""
                                                  << "" << twoEntriesAsBrackets << false;
        // Lower-case bases come out in upper case. The structure "(.)" pairs 1 with 3, so the
        // fifth column holds 3, 0 and 1. The accented name goes through the temporary file as
        // UTF-8 and has to come back unchanged.
        QTest::newRow("foldConv: brackets to CT, UTF-8 name")
            << 0 << ">été\ngca\n(.)\n"
            << ok << none << ""
            << ""
            << "  3  ENERGY = 0 été\n  1 G     0  2  3  1\n  2 C     1  3  0  2\n"
               "  3 A     2  0  1  3\n"
            << false;
        QTest::newRow("foldConv: damaged third entry, Yes")
            << 0 << thirdDamaged << int(QMessageBox::Yes) << int(QMessageBox::Question)
            << "Continue transform?" << question << twoEntriesAsBrackets << false;
        QTest::newRow("foldConv: damaged third entry, No")
            << 0 << thirdDamaged << int(QMessageBox::No) << int(QMessageBox::Question)
            << "Continue transform?" << question << kept << false;
        // No reader accepts the text, so the box lists the reason of each one in turn. The hint on
        // lenient reading comes last because the strict CT reader was among them.
        QTest::newRow("foldConv: every reader rejects")
            << 0 << "x\n"
            << ok << int(QMessageBox::Critical) << "Failure"
            << "Failure while parsing!\nCT-Parser: " + readerReason(1, "") + "\n" +
                   readerReason(1, "") + "\nStockholm parser: " + readerReason(1, "") + "\n" +
                   lenientHint
            << kept << false;
        // An empty pane is no error: no box, no call of the tool, and the old output stays.
        QTest::newRow("foldConv: empty pane") << 0 << "" << ok << none << ""
                                              << "" << kept << false;

        // The single kind of row that raises the flag for the copy to pairGrove.
        QTest::newRow("pairSens: matrix") << 1 << threeHairpins << ok << none << ""
                                          << "" << threeHairpinsMatrix << true;
        QTest::newRow("pairSens: all readers reject")
            << 1 << "junk\n"
            << ok << int(QMessageBox::Critical) << "Failure"
            << "Error while parsing!\nForester parser: " + readerReason(1, "") +
                   "\nMarna parser: " + readerReason(5, "junk") +
                   "\nBDB parser: " + readerReason(1, "") +
                   "\nStockholm parser: " + readerReason(1, "") + "\n"
            << kept << false;
        QTest::newRow("pairSens: empty pane") << 1 << "" << ok << none << ""
                                              << "" << kept << false;

        QTest::newRow("pairGrove: three taxa") << 2 << threeHairpinsMatrix << ok << none << ""
                                               << "" << threeHairpinsTree << false;
        // The matrix itself is well formed; two taxa are simply too few to join into a tree.
        QTest::newRow("pairGrove: two taxa") << 2 << "2\na 0 1\nb 1 0\n"
                                             << ok << int(QMessageBox::Critical) << "Error"
                                             << "BIONJ needs at least 3 nodes!" << kept << false;
        QTest::newRow("pairGrove: rejected matrix")
            << 2 << "3\nA 0 1 2\nB 1 0 3\nC 2 3 0" << ok << int(QMessageBox::Critical) << "Error"
            << "Failure while parsing matrix:\nCould not read the matrix file '<path>'. Syntax "
               "error happend in line 4 column 1 :\n3\nA 0 1 2\nB 1 0 3\n\n------------------^\n"
            << kept << false;
        QTest::newRow("pairGrove: empty pane") << 2 << "" << ok << none << ""
                                               << "" << kept << false;
    }

    void toolRuns()
    {
        QFETCH(int, tab);
        QFETCH(QString, input);
        QFETCH(int, answer);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, output);
        QFETCH(bool, flag);

        MainWindow window;
        RunSpy spy;
        watchTools(window, &spy);
        tabs(window)->setCurrentIndex(tab);
        for (const char* name : outputs)
            pane(window, name)->setPlainText("old output");
        pane(window, inputs[tab])->setPlainText(input);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::StandardButton(answer));
        // The box, if any, opens and is answered inside this call. Whatever it showed is in `seen`
        // afterwards.
        const bool replaced = runCurrentTool(window);
        flushEvents();

        // The result has to agree with the pane: true exactly when the old text was replaced.
        QCOMPARE(replaced, output != "old output");
        // The tool is called once for one run, and not at all for an empty input.
        QCOMPARE(spy.calls, input.isEmpty() ? 0 : 1);
        if (!input.isEmpty()) {
            QCOMPARE(spy.bytes, input.toUtf8());
            QVERIFY2(spy.path.startsWith(QDir::tempPath() + "/"), qPrintable(spy.path));
        }
        QCOMPARE(seen.shown, icon != QMessageBox::NoIcon);
        if (seen.shown) {
            QCOMPARE(int(seen.icon), icon);
            QCOMPARE(seen.title, title);
            // The name of the temporary file is different in each run, so it is put into the
            // expected text after the run, from what the spy saw.
            QCOMPARE(seen.text, QString(text).replace("<path>", spy.path));
            QCOMPARE(seen.format, Qt::PlainText);
            // Going on with a partly read file takes a deliberate Yes; pressing Enter means No.
            if (icon == QMessageBox::Question)
                QCOMPARE(seen.defaultButton, QMessageBox::No);
        }
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pane(window, outputs[i])->toPlainText(), i == tab ? output : "old output");
            QCOMPARE(pane(window, inputs[i])->toPlainText(), i == tab ? input : QString());
        }
        QCOMPARE(hasNewPairSensOutput(window), flag);
    }

    // The pane shows the matrix of a plain pair-by-pair count as print_distance_matrix prints
    // it, over more records than the output is written in one go.
    void pairSensOutputIsThePrintedPlainCount()
    {
        // A fixed seed, so a failure comes back with the same 300 records.
        std::mt19937 random(62);
        const std::string alignment =
            random_forester_alignment(random, 300, record_faults::left_out);
        const temp_file file(alignment);
        sequence_list list;
        parse_forester(file.path(), list);
        // The reference count takes another way than the tool: it goes over the records pair by
        // pair. Printing it with the same function the matrix format comes from leaves the counts
        // as the thing compared.
        const tMatrix<double> counts = counted_by_rescan(list);
        const name_data<base_adaptor<sequence_list>> names(list);
        std::ostringstream expected;
        phylokit::print_distance_matrix(expected, counts, names.name_begin(), names.name_end(),
                                        true, true);

        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        pane(window, "pairSensInput")->setPlainText(QString::fromStdString(alignment));
        QVERIFY(runCurrentTool(window));
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(),
                 QString::fromStdString(expected.str()));
    }

    // Records that cannot be counted column by column are refused, naming the record, and the
    // panes and the copy offer stay as they were.
    void pairSensRefusesWhatItCannotCount()
    {
        // The first case has records of 11 and 12 columns. The second has 4 + 3 + 3 = 10 bases
        // under 11 structure characters. In the third the three closing brackets match columns 4,
        // 3 and 2, which leaves columns 1 and 11 open, and the message names the first of them.
        const struct {
            const char* input;
            const char* text;
        } cases[] = {
            {">a\nGGGGAAACCCC\n((((...))))\n>b\nCCCCAAAAGGGG\n((((....))))\n",
             "The records are not aligned: 'a' has 11 columns, 'b' has 12."},
            {">a\nGGGGAAACCC\n((((...))))\n",
             "The record 'a' is not aligned with its structure: the sequence has 10 columns, the "
             "structure 11."},
            {">a\nGGGGAAACCCC\n((((...)))(\n",
             "The structure of 'a' does not balance: the bracket at column 1 has no partner."},
        };
        // One window for all cases, so a refused run that left something behind would disturb the
        // next.
        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        pane(window, "pairSensOutput")->setPlainText("old output");
        for (const auto& c : cases) {
            pane(window, "pairSensInput")->setPlainText(c.input);
            SeenBox seen;
            onNextModal(&seen, QMessageBox::Ok);
            QVERIFY(!runCurrentTool(window));
            flushEvents();
            QVERIFY(seen.shown);
            QCOMPARE(seen.icon, QMessageBox::Critical);
            QCOMPARE(seen.title, QStringLiteral("Failure"));
            QCOMPARE(seen.text, QString(c.text));
            QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), QStringLiteral("old output"));
            QVERIFY(!hasNewPairSensOutput(window));
        }
    }

    void runFailuresOfAnyKindKeepEverything_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("text");
        for (int tab = 0; tab < 3; ++tab) {
            // Each tool gets two rows: bad_alloc, which needs a text of its own, and another
            // exception, whose message is shown.
            QTest::addRow("%s, out of memory", inputs[tab])
                << tab << true << "Not enough memory for this input";
            QTest::addRow("%s, logic error", inputs[tab]) << tab << false << "<b>broken</b> & lost";
        }
    }

    void runFailuresOfAnyKindKeepEverything()
    {
        QFETCH(int, tab);
        QFETCH(bool, outOfMemory);
        QFETCH(QString, text);

        MainWindow window;
        RunSpy spy;
        // The exception leaves the tool on its way through the worker. It has to arrive in the
        // window as a box instead of ending the program.
        watchTools(window, &spy, [outOfMemory] {
            if (outOfMemory)
                throw std::bad_alloc();
            // The markup in the message must appear as typed. A box that detected rich text would
            // swallow the tags, which is why the format is checked as plain text below.
            throw std::logic_error("<b>broken</b> & lost");
        });
        tabs(window)->setCurrentIndex(tab);
        for (const char* name : outputs)
            pane(window, name)->setPlainText("old output");
        pane(window, inputs[tab])->setPlainText(threeHairpinsMatrix);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!runCurrentTool(window));
        flushEvents();

        QCOMPARE(spy.calls, 1);
        QCOMPARE(spy.bytes, threeHairpinsMatrix.toUtf8());
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.title, QStringLiteral("Failure"));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.format, Qt::PlainText);
        for (const char* name : outputs)
            QCOMPARE(pane(window, name)->toPlainText(), QStringLiteral("old output"));
        QVERIFY(!hasNewPairSensOutput(window));
        // The temporary file is removed on the way out of a failed run too.
        QVERIFY(!QFile::exists(spy.path));
    }

    void runsCancelledMidwayLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("foldConv, whose worker finishes in the background") << 0;
        QTest::newRow("pairSens, which stops counting") << 1;
        QTest::newRow("pairGrove, which stops joining") << 2;
    }

    void runsCancelledMidwayLeaveEverythingAsItWas()
    {
        QFETCH(int, tab);
        // Shared, because the foldConv worker may still be waiting on it after the run was
        // cancelled.
        auto stall = std::make_shared<Stall>();
        RunSpy spy;
        // Starts as true, so the later check cannot pass by the variable's initial value.
        bool replaced = true;
        {
            MainWindow window;
            stallTools(window, stall, &spy);
            tabs(window)->setCurrentIndex(tab);
            // An offer from an earlier matrix is standing. A cancelled run must neither use it up
            // nor withdraw it.
            raiseNewPairSensOutput(window);
            for (const char* name : outputs)
                pane(window, name)->setPlainText("old output");
            pane(window, inputs[tab])->setPlainText(threeHairpinsMatrix);
            SeenBox seen;
            onNextModal(&seen, QMessageBox::Ok);
            QString title;
            // Waits until the progress dialog is visible and then presses its button, from inside
            // the run that is started below.
            once([&] { return shownProgress(window) != nullptr; },
                 [&] {
                     QProgressDialog* dialog = shownProgress(window);
                     title = dialog->windowTitle();
                     // The dialog leaves the window usable. A modal one would also be caught by
                     // the handler armed above.
                     QVERIFY(!dialog->isModal());
                     dialog->findChild<QPushButton*>()->click();
                 });
            // Returns after the cancel, even for foldConv, whose worker is still in its conversion
            // at that point.
            replaced = runCurrentTool(window);
            flushEvents();

            QVERIFY(!replaced);
            QVERIFY(!window.isRunning());
            // The title is the tool's name, which is the name of its input pane without the
            // ending: "foldConvInput" gives "foldConv".
            QCOMPARE(title, QString(inputs[tab]).remove("Input"));
            QVERIFY2(!seen.shown, qPrintable(seen.title));
            QCOMPARE(spy.calls, 1);
            // Gone already, although the foldConv worker has not ended. The file is not left for
            // the worker to clean up.
            QVERIFY(!QFile::exists(spy.path));
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(pane(window, outputs[i])->toPlainText(), QStringLiteral("old output"));
                QCOMPARE(pane(window, inputs[i])->toPlainText(),
                         i == tab ? threeHairpinsMatrix : QString());
            }
            QVERIFY(hasNewPairSensOutput(window));
            QCOMPARE(window.findChildren<QProgressDialog*>().size(), 0);
            // The counting stand-ins notice the cancel soon; the reader-like one goes on working in
            // the background until it is let go.
            if (tab == 0)
                QVERIFY(!stall->sawCancel);
            else
                QTRY_VERIFY(stall->sawCancel);
            // Lets the foldConv worker finish before the window's block ends. For the other two
            // the counting has already stopped, and the call changes nothing.
            stall->release();
        }
        QCOMPARE(stall->calls.load(), 1);
    }

    void progressRisesToTheTotal()
    {
        MainWindow window;
        // Five steps of 200 ms make a run of about one second, long enough for the dialog to
        // appear and still move.
        window.tools.pairGrove = [](const std::string&, const MainWindow::RunSettings&,
                                    run_context& progress) {
            progress.begin(5);
            for (unsigned long step = 1; step <= 5; ++step) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                progress.update(step, "");
            }
            return std::string("(a:1,b:2,c:3);\n");
        };
        tabs(window)->setCurrentIndex(2);
        pane(window, "pairGroveInput")->setPlainText(threeHairpinsMatrix);
        QList<int> values;
        int maximum = -1;
        // The time from the start to the first sight of the dialog. It is expected to hold back
        // for about half a second, so that short runs do not flash it up; the check allows 450 ms.
        qint64 shownAfter = -1;
        QElapsedTimer clock;
        once([&] { return shownProgress(window) != nullptr; },
             [&] {
                 shownAfter = clock.elapsed();
                 auto* bar = shownProgress(window)->findChild<QProgressBar*>();
                 // The bar's value at first sight is noted too, as steps made before the dialog
                 // appeared raise no signal seen here.
                 values << bar->value();
                 QObject::connect(bar, &QProgressBar::valueChanged, [&, bar](int value) {
                     values << value;
                     // Read while the dialog exists, because it is destroyed with the end of the
                     // run.
                     maximum = bar->maximum();
                 });
             });
        clock.start();
        QVERIFY(runCurrentTool(window));
        flushEvents();

        QCOMPARE(pane(window, "pairGroveOutput")->toPlainText(),
                 QStringLiteral("(a:1,b:2,c:3);\n"));
        QVERIFY2(shownAfter >= 450, qPrintable(QString::number(shownAfter)));
        QVERIFY(!values.isEmpty());
        // Equal neighbours are allowed, falling values are not: progress may pause but not go
        // back.
        QVERIFY2(std::is_sorted(values.begin(), values.end()),
                 qPrintable(QString::number(values.size())));
        QCOMPARE(values.last(), 5);
        QCOMPARE(maximum, 5);
        QCOMPARE(window.findChildren<QProgressDialog*>().size(), 0);
    }

    void runDuringARunStartsNothing()
    {
        auto stall = std::make_shared<Stall>();
        RunSpy spy;
        MainWindow window;
        stallTools(window, stall, &spy);
        tabs(window)->setCurrentIndex(1);
        pane(window, "pairSensInput")->setPlainText(threeHairpins);
        pane(window, "pairGroveInput")->setPlainText(threeHairpinsMatrix);
        auto* run = window.findChild<QAction*>("actionRun");
        // Acts once the worker is inside the tool. Run is then triggered twice more, on the same
        // tab and on another one with input of its own, and both must come to nothing. The release
        // comes last so that the first run is still going during both.
        once([&] { return stall->calls > 0; },
             [&] {
                 run->trigger();
                 tabs(window)->setCurrentIndex(2);
                 run->trigger();
                 tabs(window)->setCurrentIndex(1);
                 stall->release();
             });
        // Comes back when the first run has ended, since the trigger runs the whole tool before it
        // returns.
        run->trigger();
        flushEvents();
        QCOMPARE(stall->calls.load(), 1);
        QCOMPARE(spy.calls, 1);
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), QStringLiteral("counted\n"));
        QCOMPARE(pane(window, "pairGroveOutput")->toPlainText(), QString());
        QVERIFY(!window.isRunning());

        // Once it has ended, Run runs again.
        run->trigger();
        // The stall was released earlier and stays open, so this run ends at its first wait
        // without any help.
        QCOMPARE(stall->calls.load(), 2);
    }

    void quittingDuringARunCancelsItFirst()
    {
        auto stall = std::make_shared<Stall>();
        RunSpy spy;
        MainWindow window;
        stallTools(window, stall, &spy);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tabs(window)->setCurrentIndex(1);
        pane(window, "pairSensOutput")->setPlainText("old output");
        pane(window, "pairSensInput")->setPlainText(threeHairpins);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        // Quits from within the run. The window has to cancel it first and close afterwards,
        // without a question or a failure box.
        once([&] { return stall->calls > 0; },
             [&] { window.findChild<QAction*>("actionQuit")->trigger(); });
        QVERIFY(!runCurrentTool(window));
        flushEvents();
        // The worker notices the cancel at its next progress report, which may come after the run
        // has already returned to the window.
        QTRY_VERIFY(stall->sawCancel);
        QVERIFY(!window.isVisible());
        QVERIFY(!seen.shown);
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), QStringLiteral("old output"));
        QVERIFY(!hasNewPairSensOutput(window));
        QVERIFY(!QFile::exists(spy.path));
    }

    void droppedFileLandsInTheCurrentInputPane_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("loaded");
        // Names the file for the rows; the test itself writes it before each drop.
        const QUrl file = QUrl::fromLocalFile(dir.filePath("dropped.txt"));
        QTest::newRow("on the window") << "" << QList<QUrl>{file} << true;
        // Read-only panes refuse to be typed into, but a file dropped on one is opened all the
        // same.
        QTest::newRow("on the read-only input pane")
            << "pairSensInput" << QList<QUrl>{file} << true;
        // The pane hit by the drop does not choose the target. The current tab does.
        QTest::newRow("on an output pane of another tab")
            << "foldConvOutput" << QList<QUrl>{file} << true;
        QTest::newRow("two files") << "" << QList<QUrl>{file, file} << false;
        QTest::newRow("a web address")
            << "" << QList<QUrl>{QUrl("https://example.org/a.txt")} << false;
        QTest::newRow("a directory, refused like Open")
            << "" << QList<QUrl>{QUrl::fromLocalFile(dir.path())} << false;
    }

    void droppedFileLandsInTheCurrentInputPane()
    {
        QFETCH(QString, target);
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, loaded);
        QVERIFY(writeBytes(dir.filePath("dropped.txt"), "> a\r\nGC\r\n()\r\n"));

        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        pane(window, "pairSensInput")->setPlainText("kept");
        // A text pane receives its drag and drop events through its viewport, so that is where a
        // drop on a pane has to be sent.
        QWidget* receiver = target.isEmpty() ? static_cast<QWidget*>(&window)
                                             : pane(window, qPrintable(target))->viewport();
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = receiver->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &enter);
        // The drag is judged by its shape alone, one local file address. The directory therefore
        // passes here and is refused at the drop, when it is opened.
        QCOMPARE(enter.isAccepted(), urls.size() == 1 && urls.front().isLocalFile());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &drop);

        QCOMPARE(pane(window, "pairSensInput")->toPlainText(),
                 loaded ? QStringLiteral("> a\nGC\n()\n") : QStringLiteral("kept"));
        // The other panes were empty and stay so, including the one the file was dropped on.
        for (const char* name : panes)
            if (QByteArray(name) != "pairSensInput")
                QCOMPARE(pane(window, name)->toPlainText(), QString());
    }

    void drawTreeOpensAPhylogramOfThePairGroveOutput()
    {
        MainWindow window;
        // Five leaves and three inner nodes, the root among them, make the eight nodes checked
        // below. One name has a blank, one has characters that file names and markup treat
        // specially, and one length is negative.
        const QString tree = "((t3:4,(Homo sapiens:3,t1:2):3):2,clade|A/B:2,t5:-1);\n";
        pane(window, "pairGroveOutput")->setPlainText(tree);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionDrawTree")->trigger();
        flushEvents();
        QVERIFY(!seen.shown);
        const QList<TreeWindow*> trees = window.findChildren<TreeWindow*>();
        QCOMPARE(trees.size(), 1);
        TreeWindow* shown = trees.front();
        QVERIFY(shown->isVisible());
        QVERIFY(shown->isWindow());
        QCOMPARE(shown->windowTitle(), QStringLiteral("pairGrove tree"));
        QCOMPARE(shown->drawing().tree().nodes.size(), 8u);

        const QStringList leaves{"t3", "Homo sapiens", "t1", "clade|A/B", "t5"};
        const QString svg = dir.filePath("tree.svg");
        QVERIFY(shown->exportTo(svg));
        // The SVG keeps text as text, so the leaf names and the note on the negative length can be
        // looked up in the file.
        const QString drawn = QString::fromUtf8(fileBytes(svg));
        QVERIFY(drawn.contains("<svg"));
        for (const QString& leaf : leaves)
            QVERIFY2(drawn.contains(">" + leaf + "</text>"), qPrintable(leaf));
        QVERIFY(drawn.contains(">Negative branch length, drawn as length 0</text>"));
        QVERIFY(drawn.contains(">1</text>")); // the scale bar's length
        QVERIFY(shown->exportTo(dir.filePath("tree.png")));
        QVERIFY(fileBytes(dir.filePath("tree.png")).startsWith("\x89PNG\r\n"));
        const QImage image(dir.filePath("tree.png"));
        const QSizeF natural = shown->drawing().size();
        // Two pixels per unit, with the size rounded up first.
        QCOMPARE(image.size(),
                 QSize(int(std::ceil(natural.width())) * 2, int(std::ceil(natural.height())) * 2));
        QVERIFY(shown->exportTo(dir.filePath("tree.pdf")));
        QVERIFY(fileBytes(dir.filePath("tree.pdf")).startsWith("%PDF-"));

        // Closing the tree window destroys it.
        shown->close();
        // The window is deleted through the event loop after it is closed, so the list becomes
        // empty a little later and not at once.
        QTRY_COMPARE(window.findChildren<TreeWindow*>().size(), 0);
    }

    // Names with brackets and a quote come through pairGrove's pane into Draw Tree whole: once
    // "seq[1]" was read as "seq" and a comment, and "it's" refused.
    void drawTreeReadsEveryNameThatPairGroveWrites()
    {
        MainWindow window;
        tabs(window)->setCurrentIndex(2);
        pane(window, "pairGroveInput")
            ->setPlainText("4\nseq[1] 0 1 2 3\nseq[2] 1 0 2 3\nseq[3] 2 2 0 3\nit's 3 3 3 0\n");
        QVERIFY(runCurrentTool(window));
        // Names with brackets are quoted, and the quote in "it's" is doubled inside its quotes.
        // The lengths give the distances back: seq[1] to seq[3] is 0.5 + 0.5 + 1 = 2 and to it's
        // 0.5 + 0.5 + 2 = 3.
        QCOMPARE(pane(window, "pairGroveOutput")->toPlainText(),
                 QStringLiteral("(('seq[2]':0.5,'seq[1]':0.5):0.5,'seq[3]':1,'it''s':2);\n"));
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionDrawTree")->trigger();
        flushEvents();
        QVERIFY(!seen.shown);
        TreeWindow* shown = window.findChild<TreeWindow*>();
        QVERIFY(shown != nullptr);
        QStringList leaves;
        // A node without children is a leaf. Read back from the drawn tree, the names must have
        // lost their quotes again.
        for (const newick_node& node : shown->drawing().tree().nodes)
            if (node.children.empty())
                leaves << QString::fromStdString(node.label);
        QCOMPARE(leaves, QStringList({"seq[2]", "seq[1]", "seq[3]", "it's"}));
    }

    void pairSensChoicesGiveTheCliText_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("columns");
        // The command line that matches the row's choices. The map entry stands for a file that
        // the test writes, and its path is put in there.
        QTest::addColumn<QStringList>("options");
        // Whether the output is a matrix, and so whether it may be offered to pairGrove.
        QTest::addColumn<bool>("matrix");

        QTest::newRow("CBC matrix") << "directed"
                                    << "CBC matrix"
                                    << "" << QStringList() << true;
        QTest::newRow("symmetric CBC matrix")
            << "symmetric"
            << "CBC matrix"
            << "" << QStringList{"--definition", "symmetric"} << true;
        QTest::newRow("hemi-CBC matrix") << "directed"
                                         << "hemi-CBC matrix"
                                         << "" << QStringList{"--hemi"} << true;
        QTest::newRow("compared pairs") << "directed"
                                        << "compared pairs"
                                        << "" << QStringList{"--compared"} << true;
        QTest::newRow("report") << "directed"
                                << "report"
                                << "" << QStringList{"--report"} << false;
        QTest::newRow("groups") << "directed"
                                << "groups"
                                << "" << QStringList{"--groups"} << false;
        QTest::newRow("species table, with what the map and the alignment do not share")
            << "directed"
            << "species table"
            << "" << QStringList{"--species", "<map>"} << false;
        QTest::newRow("CBC matrix on columns")
            << "directed"
            << "CBC matrix"
            << "10-22" << QStringList{"--columns", "10-22"} << true;
        QTest::newRow("symmetric report on two ranges")
            << "symmetric"
            << "report"
            << "1-9,12-20"
            << QStringList{"--definition", "symmetric", "--report", "--columns", "1-9,12-20"}
            << false;
        QTest::newRow("symmetric compared pairs on columns")
            << "symmetric"
            << "compared pairs"
            << "1-9" << QStringList{"--definition", "symmetric", "--compared", "--columns", "1-9"}
            << true;
        QTest::newRow("groups on columns")
            << "directed"
            << "groups"
            << "10-22" << QStringList{"--groups", "--columns", "10-22"} << false;
    }

    // Every choice of the pairSens tab shows exactly what helixor-cli pairsens prints for the
    // same options and file; what it prints on standard error beside (the names a species map
    // and the alignment do not share) comes in a box after the run. Only matrices are offered
    // to pairGrove.
    void pairSensChoicesGiveTheCliText()
    {
        QFETCH(QString, definition);
        QFETCH(QString, output);
        QFETCH(QString, columns);
        QFETCH(QStringList, options);
        QFETCH(bool, matrix);

        const QString map = dir.filePath("species.txt");
        // Name and species are separated by a blank in some lines and by a tab in another; both
        // have to be read.
        QVERIFY(writeBytes(map, "Chlamydomonas_reinhardtii chlamy\nChlamydomonas_incerta chlamy\n"
                                "Volvox_carteri\tvolvox\nPandorina_morum pandorina\n"));
        const std::string example = example_path("its2.bdb");
        std::vector<std::string> args{"pairsens"};
        for (const QString& option : options)
            args.push_back(option == "<map>" ? map.toStdString() : option.toStdString());
        args.push_back(example);
        // The tool's own text is the expectation, so the window and the command line cannot drift
        // apart without a failure here.
        const cli_result cli = run_cli(args);
        QCOMPARE(cli.status, 0);
        QVERIFY(!cli.out.empty());
        // The plain call is held against a stored result as well. Without it, an error shared by
        // both programs would go unnoticed.
        if (options.isEmpty())
            QCOMPARE(cli.out, expected_output("its2.pairsens"));

        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        QVERIFY(window.loadInputFile(QString::fromStdString(example)));
        choose(window, definition, output, columns, options.contains("<map>") ? map : QString());
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(window.runDetect());
        flushEvents();
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), QString::fromStdString(cli.out));
        // A box after the run appears exactly when the command line had something to say on
        // standard error.
        QCOMPARE(seen.shown, !cli.err.empty());
        if (seen.shown) {
            QCOMPARE(seen.icon, QMessageBox::Information);
            QCOMPARE(seen.title, QStringLiteral("pairSens"));
            // The box shows the same words without the closing line break.
            QCOMPARE(seen.text + "\n", QString::fromStdString(cli.err));
        }
        QCOMPARE(hasNewPairSensOutput(window), matrix);
    }

    // A report, groups or species table replacing a matrix in the pane takes back the offer of
    // that matrix; the next matrix is offered again.
    void onlyMatricesAreOfferedToPairGrove()
    {
        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        QVERIFY(window.loadInputFile(QString::fromStdString(example_path("its2.bdb"))));
        QVERIFY(window.runDetect());
        QVERIFY(hasNewPairSensOutput(window));
        choose(window, "directed", "report", "");
        QVERIFY(window.runDetect());
        QVERIFY(!hasNewPairSensOutput(window));
        SeenBox seen;
        // Answered with Yes on purpose: if the withdrawn offer came up after all, the copy would
        // also show in the pairGrove pane.
        onNextModal(&seen, QMessageBox::Yes);
        tabs(window)->setCurrentIndex(2);
        flushEvents();
        QVERIFY(!seen.shown);
        QCOMPARE(pane(window, "pairGroveInput")->toPlainText(), QString());

        tabs(window)->setCurrentIndex(1);
        choose(window, "directed", "hemi-CBC matrix", "");
        // A matrix of another kind than the first. It raises the offer again, and the copy is
        // compared with the stored result for that kind.
        QVERIFY(window.runDetect());
        onNextModal(&seen, QMessageBox::Yes);
        tabs(window)->setCurrentIndex(2);
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(pane(window, "pairGroveInput")->toPlainText(),
                 QString::fromStdString(expected_output("its2.pairsens-hemi")));
    }

    // The choices are stored as they are made and a new window starts from them; stored values
    // that no choice has give the defaults. A window whose choices were never touched stores
    // nothing.
    void pairSensChoicesSurviveARestart()
    {
        {
            // Building and destroying a window sets the choices from their defaults, and that
            // alone must not write any of them.
            MainWindow untouched;
        }
        QCOMPARE(QSettings().allKeys(), QStringList());
        const QString map = dir.filePath("map.txt");
        {
            MainWindow window;
            // Goes through the widgets as a user would, and nothing is saved by hand: the next
            // window finds what these changes stored.
            choose(window, "symmetric", "species table", "1-9,12-20", map);
            replicates(window)->setValue(7);
        }
        MainWindow next;
        QCOMPARE(combo(next, "pairSensDefinition")->currentText(), QStringLiteral("symmetric"));
        QCOMPARE(combo(next, "pairSensOutputChoice")->currentText(),
                 QStringLiteral("species table"));
        QCOMPARE(field(next, "pairSensColumns")->text(), QStringLiteral("1-9,12-20"));
        QCOMPARE(field(next, "pairSensSpeciesMap")->text(), map);
        QCOMPARE(replicates(next)->value(), 7);
        const pairsens_options options = choices(next)->options();
        QCOMPARE(options.definition, cbc_definition::symmetric);
        QCOMPARE(options.output, pairsens_output::species);
        QCOMPARE(QString::fromStdString(options.species_map), map);
        // The field counts columns from 1, the set from 0. Column 9 is index 8 and the last of the
        // first range, so 9 is out; 12 to 20 become 11 to 19, so 20 is out.
        QVERIFY(options.columns.contains(8) && !options.columns.contains(9));
        QVERIFY(options.columns.contains(11) && options.columns.contains(19));
        QVERIFY(!options.columns.contains(20));
        QCOMPARE(choices(next)->replicates(), 7ul);

        {
            // In a block of its own, so that the values are written before the next window reads
            // them.
            QSettings settings;
            settings.setValue("pairsens/definition", "sideways");
            settings.setValue("pairsens/output", "poem");
            settings.setValue("pairsens/replicates", "many");
        }
        MainWindow fallback;
        QCOMPARE(combo(fallback, "pairSensDefinition")->currentText(), QStringLiteral("directed"));
        QCOMPARE(combo(fallback, "pairSensOutputChoice")->currentText(),
                 QStringLiteral("CBC matrix"));
        // "many" is no number, so the replicates fall back to 100, just as the two lists fall back
        // to their first meaning.
        QCOMPARE(replicates(fallback)->value(), 100);
    }

    void pairSensRefusesChoicesItCannotRun_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // How often the tool is called for the refused choice: 0 when the window refuses by
        // itself, 1 when the run has to find the fault.
        QTest::addColumn<int>("runs");

        const int warning = QMessageBox::Warning;
        QTest::newRow("a range that ends before it begins")
            << "CBC matrix"
            << "9-5" << warning << "pairSens"
            << "The column list '9-5' holds the range 9-5, which ends before it begins." << 0;
        QTest::newRow("no column list")
            << "report"
            << "a-b" << warning << "pairSens"
            << "The column list 'a-b' is not of the form 1-120,260-400 (columns counted from 1)."
            << 0;
        QTest::newRow("species table without a map")
            << "species table"
            << "" << warning << "pairSens"
            << "The species table needs a species map file: a text of lines \"NAME SPECIES\"." << 0;
        // The list is well formed, and how many columns the alignment has is known after reading
        // it. So this refusal comes from the run, with the box of a failed run.
        QTest::newRow("columns beyond the alignment, found by the run")
            << "CBC matrix"
            << "1-500" << int(QMessageBox::Critical) << "Failure"
            << "The column list '1-500' reaches column 500, but the alignment has 22 columns." << 1;
    }

    // Choices that give no options are refused before anything runs; the panes and the copy
    // offer stay as they were.
    void pairSensRefusesChoicesItCannotRun()
    {
        QFETCH(QString, output);
        QFETCH(QString, columns);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, runs);

        MainWindow window;
        RunSpy spy;
        watchTools(window, &spy);
        tabs(window)->setCurrentIndex(1);
        QVERIFY(window.loadInputFile(QString::fromStdString(example_path("its2.bdb"))));
        // A good run first, so that there is a status text which the refusal has to clear away.
        QVERIFY(window.runDetect());
        QVERIFY(!statusOf(window).isEmpty());
        pane(window, "pairSensOutput")->setPlainText("old output");
        raiseNewPairSensOutput(window);
        choose(window, "directed", output, columns);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!window.runDetect());
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        // The first call belongs to the good run above.
        QCOMPARE(spy.calls, 1 + runs);
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), QStringLiteral("old output"));
        QVERIFY(hasNewPairSensOutput(window));
        // A text left from the earlier run would seem to speak of the refused one.
        QCOMPARE(statusOf(window), QString());
    }

    // The hint names lenient reading only where strict CT reading failed: with lenient reading
    // on, the boxes say what they said before (the tool runs above show the strict boxes, and
    // that the other tools' failures never carry it).
    void lenientHintOnlyForStrictCtFailures()
    {
        MainWindow window;
        window.findChild<QAction*>("actionLenientCtReading")->setChecked(true);
        pane(window, "foldConvInput")->setPlainText("x\n");
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!window.runTransform());
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Failure"));
        QVERIFY2(seen.text.startsWith("Failure while parsing!\nCT-Parser: "),
                 qPrintable(seen.text));
        // Ends in the readers' reasons, without the sentence about the Edit menu: lenient reading
        // is on already.
        QVERIFY2(seen.text.endsWith("\n") && !seen.text.contains("Lenient"), qPrintable(seen.text));

        pane(window, "foldConvInput")
            ->setPlainText(twoCtEntries + "3 dG = -3.0 third\n1 A 0 2 0 1\n");
        seen = {};
        // The same question as in strict reading, again without the hint at its end. No leaves the
        // pane as it was.
        onNextModal(&seen, QMessageBox::No);
        QVERIFY(!window.runTransform());
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Continue transform?"));
        QVERIFY2(seen.text.endsWith(" but 2 Sequences found.\n"), qPrintable(seen.text));
    }

    void statusBarSaysWhatTheRunRead_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("example");
        // The beginning of the status text. The time after it differs from run to run and is
        // matched by a pattern.
        QTest::addColumn<QString>("read");

        QTest::newRow("foldConv: CT") << 0 << "hairpins.ct"
                                      << "foldConv: 4 records read, ";
        QTest::newRow("foldConv: brackets") << 0 << "hairpins.bdb"
                                            << "foldConv: 4 records read, ";
        QTest::newRow("pairSens") << 1 << "its2_forester.txt"
                                  << "pairSens: 4 records read, ";
        QTest::newRow("pairGrove") << 2 << "cbc_matrix.txt"
                                   << "pairGrove: 5 taxa read, ";
    }

    // After a run the status bar says how many records (or taxa) it read and how long it took;
    // a failed run leaves no word of an earlier one there.
    void statusBarSaysWhatTheRunRead()
    {
        QFETCH(int, tab);
        QFETCH(QString, example);
        QFETCH(QString, read);

        MainWindow window;
        QCOMPARE(statusOf(window), QString());
        tabs(window)->setCurrentIndex(tab);
        QVERIFY(window.loadInputFile(QString::fromStdString(example_path(example.toStdString()))));
        QVERIFY(runCurrentTool(window));
        // The fixed part is escaped, so its characters stand for themselves. The time is either
        // whole milliseconds or seconds with one decimal, and the anchors allow nothing beside it.
        const QRegularExpression took("^" + QRegularExpression::escape(read) +
                                      "([0-9]+ ms|[0-9]+\\.[0-9] s)$");
        QVERIFY2(took.match(statusOf(window)).hasMatch(), qPrintable(statusOf(window)));

        // Text that none of the tools can read, to turn the good run's status into that of a
        // failed one.
        pane(window, inputs[tab])->setPlainText("x\n");
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!runCurrentTool(window));
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(statusOf(window), QString());
    }

    // The title names the file last opened in the current tab, by Open or by a drop.
    void titleNamesTheFileOpenedInTheCurrentTab()
    {
        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        QVERIFY(window.loadInputFile(QString::fromStdString(example_path("its2.bdb"))));
        QCOMPARE(window.windowTitle(), QStringLiteral("its2.bdb - helixor"));
        // Nothing was opened in this tab so far, so the title falls back to the program's name
        // alone. Returning to the other tab later brings its file name back.
        tabs(window)->setCurrentIndex(0);
        QCOMPARE(window.windowTitle(), QStringLiteral("helixor"));
        QVERIFY(window.loadInputFile(QString::fromStdString(example_path("hairpins.ct"))));
        QCOMPARE(window.windowTitle(), QStringLiteral("hairpins.ct - helixor"));
        QVERIFY(window.loadInputFile(QString::fromStdString(example_path("hairpins.bdb"))));
        QCOMPARE(window.windowTitle(), QStringLiteral("hairpins.bdb - helixor"));
        // A file that cannot be read names nothing.
        QVERIFY(!window.loadInputFile(dir.filePath("missing.ct")));
        QCOMPARE(window.windowTitle(), QStringLiteral("hairpins.bdb - helixor"));
        tabs(window)->setCurrentIndex(1);
        QCOMPARE(window.windowTitle(), QStringLiteral("its2.bdb - helixor"));
    }

    // foldConv's Open offers every format that its run reads.
    void foldConvOpenOffersEveryFormatItReads()
    {
        MainWindow window;
        QString filter;
        SeenBox seen;
        // Copies the filters while the file dialog is open. It does not close it, so the handler
        // rejects it afterwards and no file is opened.
        onNextModal(&seen, QMessageBox::Ok, [&filter](QDialog* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog))
                filter = files->nameFilters().join(";;");
        });
        window.open();
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(filter, QStringLiteral("CT Files (*.ct);;Bracket dot bracket (*.bdb *.xfasta "
                                        "*.fasta *.fa *.dot *.bracket);;Stockholm (*.sto *.stk "
                                        "*.sth *.stockholm);;All files (*)"));
    }

    // CBC Tree builds the tree helixor-cli cbctree builds with the row's replicates, definition
    // and columns, maps the CBCs onto it as cbcmap --tree-out does, and draws it: the drawn tree
    // is that annotated tree, and its branches show their counts.
    void cbcTreeDrawsTheTreeWithItsMappedCbcs()
    {
        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        const std::string example = example_path("its2.bdb");
        QVERIFY(window.loadInputFile(QString::fromStdString(example)));
        pane(window, "pairSensOutput")->setPlainText("old output");
        // "report" is chosen to show that the kind of output plays no part: the tree follows the
        // definition and the columns, and the output pane keeps its text.
        choose(window, "symmetric", "report", "1-22");
        replicates(window)->setValue(5);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionCbcTree")->trigger();
        flushEvents();
        QVERIFY2(!seen.shown, qPrintable(seen.text));
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), QStringLiteral("old output"));
        TreeWindow* shown = window.findChild<TreeWindow*>();
        QVERIFY(shown != nullptr && shown->isVisible());
        QCOMPARE(shown->windowTitle(), QStringLiteral("CBC tree"));

        // The run draws its own seed and names it in the status bar. It is needed to have the
        // command line repeat the very same replicates.
        const QRegularExpressionMatch status =
            QRegularExpression("^CBC Tree: 4 records read, .*, seed ([0-9]+)$")
                .match(statusOf(window));
        QVERIFY2(status.hasMatch(), qPrintable(statusOf(window)));
        const std::vector<std::string> options{"--definition", "symmetric", "--columns", "1-22"};
        // First the tree is built with cbctree, then cbcmap writes the same tree with its counts
        // into `annotated`. Definition and columns go to both steps, as the window uses them for
        // both.
        std::vector<std::string> tree_args{"cbctree", "--replicates", "5", "--seed",
                                           status.captured(1).toStdString()};
        tree_args.insert(tree_args.end(), options.begin(), options.end());
        tree_args.push_back(example);
        const cli_result tree = run_cli(tree_args);
        QCOMPARE(tree.status, 0);
        const temp_file tree_file(tree.out);
        const temp_file annotated("");
        std::vector<std::string> map_args{"cbcmap", "--tree-out", annotated.path()};
        map_args.insert(map_args.end(), options.begin(), options.end());
        map_args.push_back(tree_file.path());
        map_args.push_back(example);
        QCOMPARE(run_cli(map_args).status, 0);
        std::ostringstream drawn;
        // The tree as the window was given it, written back as Newick, has to match the annotated
        // file character for character.
        phylokit::write_newick(drawn, shown->givenTree());
        QCOMPARE(QString::fromStdString(drawn.str()),
                 QString::fromStdString(contents(annotated.path())));

        const newick_tree& given = shown->drawing().tree();
        unsigned long total = 0;
        for (std::size_t v = 0; v < given.nodes.size(); ++v) {
            // The counts sit in the comment of a node and belong to the branch above it. Nodes
            // without such a comment are passed over.
            const std::optional<branch_cbcs> counts = read_cbc_annotation(given.nodes[v].comment);
            if (!counts)
                continue;
            total += counts->cbcs;
            // The layout marks a branch exactly when it has at least one count; an annotation of 0
            // does not mark it.
            QCOMPARE(shown->drawing().layout().places[v].cbc_branch, counts->cbcs > 0);
            if (given.nodes[v].label == "Chlamydomonas_incerta")
                QCOMPARE(counts->cbcs, 2ul);
        }
        // Two of the three lie on the branch of Chlamydomonas_incerta, checked above, which leaves
        // one for the rest of the tree.
        QCOMPARE(total, 3ul);
    }

    // CBC Tree refuses what cbctree refuses, in the run's box, and draws nothing.
    void cbcTreeRefusesTooFewRecords()
    {
        MainWindow window;
        tabs(window)->setCurrentIndex(1);
        pane(window, "pairSensInput")
            ->setPlainText("> s1\nGGGAAACCC\n(((...)))\n"
                           "> s2\nCCCAAAGGG\n(((...)))\n");
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionCbcTree")->trigger();
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.title, QStringLiteral("Failure"));
        QCOMPARE(seen.text,
                 QStringLiteral("A CBC tree needs at least 3 records; the alignment has 2."));
        // The refusal comes before any window is made, so there is no empty one to close.
        QCOMPARE(window.findChildren<TreeWindow*>().size(), 0);
        QCOMPARE(statusOf(window), QString());
    }

    void treeWindowZoomsWithTheWheelAndFits()
    {
        MainWindow window;
        // With 201 leaves the tree is too tall for its window at full size, which gives fitting
        // something to do. The lengths run from 0 to 6 in turn.
        QString tree = "(";
        for (int i = 0; i < 200; ++i)
            tree += QStringLiteral("taxon%1:%2,").arg(i).arg(i % 7);
        tree += "last:1);";
        pane(window, "pairGroveOutput")->setPlainText(tree);
        window.findChild<QAction*>("actionDrawTree")->trigger();
        TreeWindow* shown = window.findChild<TreeWindow*>();
        QVERIFY(shown != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        auto* area = shown->findChild<QScrollArea*>();
        QWidget* viewport = area->viewport();

        const double before = shown->zoom();
        const QPointF at = viewport->rect().center();
        // An angle of 120 is one notch of a usual wheel. The turn back below is two notches, -240,
        // and so has to end below the zoom at the start.
        QWheelEvent in(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &in);
        QVERIFY(shown->zoom() > before);
        QWheelEvent out(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &out);
        QVERIFY(shown->zoom() < before);

        shown->findChild<QAction*>("actionFitToWindow")->trigger();
        QVERIFY(area->widget()->width() <= viewport->width());
        QVERIFY(area->widget()->height() <= viewport->height());
        // Fitting must also use the room: at least one side comes within 2 pixels of the viewport,
        // the rest being lost to rounding.
        QVERIFY(area->widget()->width() >= viewport->width() - 2 ||
                area->widget()->height() >= viewport->height() - 2);
        shown->findChild<QAction*>("actionActualSize")->trigger();
        QCOMPARE(shown->zoom(), 1.0);
    }

    void drawTreeSaysWhyItCannotDraw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty pane")
            << ""
            << "Not a Newick tree at line 1, column 1: there is no tree in the text.";
        // The "3" of the first line passes as the name of a tree of one node. What is missing then
        // is the semicolon, and the "s" of "s1" at the start of the second line stands in its
        // place.
        QTest::newRow("a matrix")
            << threeHairpinsMatrix
            << "Not a Newick tree at line 2, column 1: expected \";\" at the end of the tree but "
               "found \"s\".";
    }

    void drawTreeSaysWhyItCannotDraw()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        MainWindow window;
        pane(window, "pairGroveOutput")->setPlainText(text);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionDrawTree")->trigger();
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, QStringLiteral("Draw Tree"));
        QCOMPARE(seen.text, "The pairGrove output holds no tree to draw.\n" + reason);
        QCOMPARE(window.findChildren<TreeWindow*>().size(), 0);
    }

    void exportRefusesUnknownTypesAndKeepsOldFiles()
    {
        MainWindow window;
        pane(window, "pairGroveOutput")->setPlainText("(a:1,b:2,c:3);");
        window.findChild<QAction*>("actionDrawTree")->trigger();
        TreeWindow* shown = window.findChild<TreeWindow*>();
        // A type that is not offered, on a file that exists, to show that the name is judged
        // before the file is touched.
        const QString path = dir.filePath("tree.gif");
        QVERIFY(writeBytes(path, "old"));
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!shown->exportTo(path));
        flushEvents();
        QCOMPARE(seen.title, QStringLiteral("Export"));
        QCOMPARE(seen.text, "Could not export " + path +
                                ":\nUnknown file type: the name must end in .png, .svg or .pdf");
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }

    void exportKeepsTheOldFileWhenAWriteFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("SVG") << "tree.svg";
        QTest::newRow("PDF") << "tree.pdf";
        QTest::newRow("PNG") << "tree.png";
    }

    // A disk that fills up while the drawing is written: the old file stays as it was, no
    // temporary file is left, and the box gives the system's reason.
    void exportKeepsTheOldFileWhenAWriteFails()
    {
        QFETCH(QString, name);
        MainWindow window;
        pane(window, "pairGroveOutput")->setPlainText("((a:1,b:2):1,c:3,d:0.5);");
        window.findChild<QAction*>("actionDrawTree")->trigger();
        TreeWindow* shown = window.findChild<TreeWindow*>();
        QVERIFY(shown != nullptr);
        // A fresh folder for each row, so the listing at the end holds the exported file and any
        // leftover, and nothing else.
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        // Small drawings are written in one piece when the file is closed, where a failed write
        // is easiest to miss.
        QVERIFY(shown->exportTo(path));
        // The size of a whole export is measured first. Half of it is then a limit that this very
        // drawing must run into.
        const qint64 whole = QFileInfo(path).size();
        QVERIFY(writeBytes(path, "old"));
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        {
            // In force during the export alone; the box was closed and the limit is lifted before
            // the files are compared.
            const FileSizeLimit full(static_cast<rlim_t>(whole / 2));
            QVERIFY(!shown->exportTo(path));
        }
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, QStringLiteral("Export"));
        // EFBIG is the error that a write beyond the size limit returns. The box has to give this
        // reason and not a general one.
        QCOMPARE(seen.text,
                 "Could not export " + path + ":\n" + QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(fileBytes(path), QByteArray("old"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{name});
    }

    void drawTreeRefusesTreesItCannotDraw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The leaf c lies at 1e308 + 1e308 from the root, which is more than the largest double,
        // about 1.8e308. Each length by itself is a valid number.
        QTest::newRow("lengths adding up beyond a double")
            << "(a:1e308,(b:1e308,c:1e308):1e308);"
            << "Its branch lengths add up to more than a number can hold.";
        // 1e-320 is still above zero as a double, but stretching it to a single pixel would take a
        // factor of 1e320, which no double holds.
        QTest::newRow("lengths too short to scale")
            << "(a:1e-320,b:0,c:0);"
            << "Its branch lengths are too short to draw to scale.";
    }

    void drawTreeRefusesTreesItCannotDraw()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        MainWindow window;
        pane(window, "pairGroveOutput")->setPlainText(text);
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionDrawTree")->trigger();
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, QStringLiteral("Draw Tree"));
        QCOMPARE(seen.text, "The tree in the pairGrove output cannot be drawn.\n" + reason);
        QCOMPARE(window.findChildren<TreeWindow*>().size(), 0);
    }

    // A tree of many thousand leaves draws, zooms no larger than a widget can be, and refuses a
    // PNG export that would take more memory than is sensible, saying so; SVG works.
    void hugeTreesDrawButRefuseAPngSayingWhy()
    {
        MainWindow window;
        // 40001 leaves, all of length 1, directly under the root: a drawing that is narrow but
        // extremely tall.
        QString tree = "(";
        for (int i = 0; i < 40000; ++i)
            tree += QStringLiteral("t%1:1,").arg(i);
        tree += "last:1);";
        pane(window, "pairGroveOutput")->setPlainText(tree);
        window.findChild<QAction*>("actionDrawTree")->trigger();
        TreeWindow* shown = window.findChild<TreeWindow*>();
        QVERIFY(shown != nullptr);
        const QSizeF natural = shown->drawing().size();
        // Asks for ten times the size. The zoom is held where the height reaches the largest
        // extent, which still has to be more than 1.
        shown->zoomAt(10, QPoint(0, 0));
        QVERIFY(shown->zoom() * natural.height() <= PhylogramDrawing::maximumExtent);
        QVERIFY(shown->zoom() > 1);

        const QString path = dir.filePath("huge.png");
        QVERIFY(writeBytes(path, "old"));
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        QVERIFY(!shown->exportTo(path));
        flushEvents();
        // The size the PNG would have, computed like that of a real export, because the message
        // quotes both numbers.
        const QSize pixels(int(std::ceil(natural.width())) * 2,
                           int(std::ceil(natural.height())) * 2);
        QCOMPARE(seen.text, QStringLiteral("Could not export %1:\nThe tree is too large for a PNG "
                                           "image (%2 by %3 pixels, at most 134217728 pixels in "
                                           "all); export it as SVG or PDF")
                                .arg(path)
                                .arg(pixels.width())
                                .arg(pixels.height()));
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }

    void shortWriteOfRunFileIsNeverRead_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // foldConv words this failure differently from the other two tools and shows it as a
        // warning, so each row has its own box.
        QTest::newRow("foldConv") << 0 << int(QMessageBox::Warning) << "Error"
                                  << "Could not save data to temporary file";
        QTest::newRow("pairSens") << 1 << int(QMessageBox::Critical) << "Failure"
                                  << "Could not write contents to temporary file";
        QTest::newRow("pairGrove") << 2 << int(QMessageBox::Critical) << "Failure"
                                   << "Could not write contents to temporary file";
    }

    void shortWriteOfRunFileIsNeverRead()
    {
        QFETCH(int, tab);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, text);

        MainWindow window;
        RunSpy spy;
        watchTools(window, &spy);
        tabs(window)->setCurrentIndex(tab);
        pane(window, outputs[tab])->setPlainText("old output");
        // More than the buffer of the file object, so some of it reaches the disk.
        pane(window, inputs[tab])->setPlainText(threeHairpins.repeated(2000));
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        bool replaced = true;
        {
            // The input is 2000 times 75 bytes, far beyond the 4096 allowed. The file's beginning
            // can be written and its rest cannot, which would give a tool a shortened text that
            // may still look valid.
            FileSizeLimit fullDisk(4096);
            replaced = runCurrentTool(window);
        }
        flushEvents();

        QVERIFY(!replaced);
        // The tool must not be called at all on the incomplete file.
        QCOMPARE(spy.calls, 0);
        QVERIFY(seen.shown);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(pane(window, outputs[tab])->toPlainText(), QStringLiteral("old output"));
        QVERIFY(!hasNewPairSensOutput(window));
    }

    // The whole road through the three tabs, ending in a viewer started on the tree.
    void wholePathFromCtToTreeViewer()
    {
        const QString record = dir.filePath("whole-path-record.txt");
        QFile::remove(record);
        // Tells the recording viewer where to write. The window's processes inherit the test's
        // environment, so it has to be set before the viewer starts.
        qputenv("HELIXOR_VIEWER_RECORD", QFile::encodeName(record));
        // Selects the first of the two viewers, the recorder; the second path stays empty.
        storeViewerSettings(1, TREE_VIEWER_RECORDER, "");

        MainWindow window;
        QTabWidget* tabWidget = tabs(window);
        pane(window, "foldConvInput")
            ->setPlainText(hairpinCt("s1", "GGGAAACCC") + hairpinCt("s2", "CCCAAAGGG") +
                           hairpinCt("s3", "GGGAAACCU"));
        auto* run = window.findChild<QAction*>("actionRun");
        run->trigger();
        const QString brackets = pane(window, "foldConvOutput")->toPlainText();
        QCOMPARE(brackets, "> s1\nGGGAAACCC\n(((...)))\n\n> s2\nCCCAAAGGG\n(((...)))\n\n"
                           "> s3\nGGGAAACCU\n(((...)))\n\n");

        tabWidget->setCurrentIndex(1);
        // The way from the first tab to the second has no copy question, so the brackets are
        // carried over by hand.
        pane(window, "pairSensInput")->setPlainText(brackets);
        run->trigger();
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), threeHairpinsMatrix);
        QVERIFY(hasNewPairSensOutput(window));

        // A failed run keeps both the matrix and the offer to copy it.
        pane(window, "pairSensInput")->setPlainText("junk\n");
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        run->trigger();
        flushEvents();
        QCOMPARE(seen.title, QStringLiteral("Failure"));
        QCOMPARE(pane(window, "pairSensOutput")->toPlainText(), threeHairpinsMatrix);
        QVERIFY(hasNewPairSensOutput(window));

        seen = {};
        // Between pairSens and pairGrove the window offers the copy itself. The matrix it copies
        // is the one from before the failed run.
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QCOMPARE(seen.title, QStringLiteral("pairGrove"));
        QCOMPARE(pane(window, "pairGroveInput")->toPlainText(), threeHairpinsMatrix);
        run->trigger();
        QCOMPARE(pane(window, "pairGroveOutput")->toPlainText(), threeHairpinsTree);

        window.findChild<QAction*>("actionShowTree")->trigger();
        // Waits until the viewer has ended, as its record is complete only then.
        QCOMPARE(waitForViewers(window), 1);
        QCOMPARE(QString::fromUtf8(fileBytes(record)),
                 recordOfViewer(treeFileName(window), threeHairpinsTree));
        qunsetenv("HELIXOR_VIEWER_RECORD");
    }

    void showTreeStartsTheViewerOnTheTreeFile()
    {
        // Blanks and quotes in both paths reach the viewer as they are: no shell is involved.
        const QString viewer = dir.filePath("tree 'viewer'");
        QFile::remove(viewer);
        // QFile::copy() does not overwrite, hence the removal before. The copy is the recorder
        // under a name with a blank and quotes.
        QVERIFY(QFile::copy(TREE_VIEWER_RECORDER, viewer));
        const QString treeDir = dir.filePath("tmp with \"blanks\"");
        QVERIFY(QDir().mkpath(treeDir));
        const QString record = dir.filePath("viewer-record.txt");
        QFile::remove(record);
        qputenv("HELIXOR_VIEWER_RECORD", QFile::encodeName(record));
        // The first viewer does not exist and the second is selected. If the window took the wrong
        // one, no record would be written.
        storeViewerSettings(2, dir.filePath("missing viewer"), viewer);

        QString treePath;
        {
            // Declared before the window, so the window is gone when the temporary directory
            // changes back. The tree file has to appear below this directory.
            const TempPathOverride treeTemp(treeDir);
            MainWindow window;
            pane(window, "pairGroveOutput")->setPlainText("(a:1,b:2,c:3);\n");
            pane(window, "foldConvOutput")->setPlainText("not a tree");
            window.findChild<QAction*>("actionShowTree")->trigger();
            QCOMPARE(waitForViewers(window), 1);
            treePath = treeFileName(window);
            QCOMPARE(QFileInfo(treePath).absolutePath(), QDir(treeDir).canonicalPath());
            QCOMPARE(QString::fromUtf8(fileBytes(record)),
                     recordOfViewer(treePath, "(a:1,b:2,c:3);\n"));

            // A second tree goes into the same file, for a second viewer.
            pane(window, "pairGroveOutput")->setPlainText("((a:1,b:2):1,c:3,d:4);\n");
            window.findChild<QAction*>("actionShowTree")->trigger();
            // Counts the ended first viewer too, which is still a child of the window.
            QCOMPARE(waitForViewers(window), 2);
            QCOMPARE(treeFileName(window), treePath);
            // The recorder adds to its file, so both starts can be seen, with the same path and
            // each with the tree of its time.
            QCOMPARE(QString::fromUtf8(fileBytes(record)),
                     recordOfViewer(treePath, "(a:1,b:2,c:3);\n") +
                         recordOfViewer(treePath, "((a:1,b:2):1,c:3,d:4);\n"));
        }
        qunsetenv("HELIXOR_VIEWER_RECORD");
        QVERIFY2(!QFile::exists(treePath), "the window removes its tree file");
        // rmdir() removes empty directories alone, so its success shows that nothing else was left
        // there.
        QVERIFY(QDir().rmdir(treeDir));
    }

    void showTreeWithoutViewer_data()
    {
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QString>("program");
        // True where no viewer is selected and the window explains that in a box. False where one
        // is selected but cannot be started.
        QTest::addColumn<bool>("noViewerBox");
        QTest::newRow("nothing stored") << QVariant() << QString() << true;
        // The stored paths point to a working recorder, so the selection alone decides that
        // nothing starts.
        QTest::newRow("none") << QVariant(0) << QString(TREE_VIEWER_RECORDER) << true;
        QTest::newRow("above 2") << QVariant(3) << QString(TREE_VIEWER_RECORDER) << true;
        QTest::newRow("negative") << QVariant(-1) << QString(TREE_VIEWER_RECORDER) << true;
        QTest::newRow("not a number") << QVariant("first") << QString(TREE_VIEWER_RECORDER) << true;
        QTest::newRow("missing program") << QVariant(1) << dir.filePath("no such viewer") << false;
        QTest::newRow("empty path") << QVariant(1) << QString() << false;
    }

    void showTreeWithoutViewer()
    {
        QFETCH(QVariant, selected);
        QFETCH(QString, program);
        QFETCH(bool, noViewerBox);
        storeViewerSettings(selected, program, program);

        MainWindow window;
        pane(window, "pairGroveOutput")->setPlainText("(a:1,b:2,c:3);\n");
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        window.findChild<QAction*>("actionShowTree")->trigger();
        flushEvents();

        // A viewer that does not start brings up no box. It shows in the process object, whose
        // error is checked below.
        QCOMPARE(seen.shown, noViewerBox);
        if (noViewerBox) {
            QCOMPARE(seen.icon, QMessageBox::Information);
            QCOMPARE(seen.title, QStringLiteral("No TreeViewer specified"));
            QCOMPARE(seen.text, QStringLiteral("There was no tree viewer specified in the "
                                               "settings.\nPlease open the preferences dialog "
                                               "and select a tree\nviewer of your choice."));
        }
        const QList<QProcess*> viewers = window.findChildren<QProcess*>();
        QCOMPARE(viewers.size(), noViewerBox ? 0 : 1);
        // The process object exists for the failed start as well; there is none when no viewer was
        // selected.
        for (const QProcess* viewer : viewers)
            QCOMPARE(viewer->error(), QProcess::FailedToStart);
        // The tree is written before the viewer is looked up.
        QCOMPARE(fileBytes(treeFileName(window)), QByteArray("(a:1,b:2,c:3);\n"));
    }

    void showTreeOnFullDiskStartsNoViewer()
    {
        storeViewerSettings(1, TREE_VIEWER_RECORDER, "");
        MainWindow window;
        // 2000 times 25 bytes, well over the limit set below, so writing the tree file has to
        // fail.
        pane(window, "pairGroveOutput")->setPlainText(threeHairpinsTree.repeated(2000));
        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok);
        {
            FileSizeLimit fullDisk(4096);
            window.findChild<QAction*>("actionShowTree")->trigger();
        }
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("Could not write contents to temporary file"));
        // A viewer started now would open a tree cut off in the middle.
        QCOMPARE(window.findChildren<QProcess*>().size(), 0);
    }

    void preferencesShowStoredSettings_data()
    {
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QString>("checked");
        QTest::newRow("nothing stored") << QVariant() << "radioButton_0";
        QTest::newRow("first viewer") << QVariant(1) << "radioButton_1";
        QTest::newRow("second viewer") << QVariant(2) << "radioButton_2";
        // A number without a button of its own selects the first button, as if nothing had been
        // stored.
        QTest::newRow("above 2") << QVariant(3) << "radioButton_0";
        QTest::newRow("negative") << QVariant(-2) << "radioButton_0";
    }

    void preferencesShowStoredSettings()
    {
        QFETCH(QVariant, selected);
        QFETCH(QString, checked);
        // The row without a selection stores no paths either, so the dialog must come up with
        // empty fields.
        if (selected.isValid())
            storeViewerSettings(selected, "/usr/bin/first viewer", "second");

        PreferencesDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
        QStringList checkedButtons;
        // Gathers all checked buttons, which also catches two of them being checked or none.
        for (const QRadioButton* button : dialog.findChildren<QRadioButton*>())
            if (button->isChecked())
                checkedButtons << button->objectName();
        QCOMPARE(checkedButtons, QStringList(checked));
        QCOMPARE(dialog.findChild<QLineEdit*>("lineEditTreeViewer1")->text(),
                 selected.isValid() ? "/usr/bin/first viewer" : "");
        QCOMPARE(dialog.findChild<QLineEdit*>("lineEditTreeViewer2")->text(),
                 selected.isValid() ? "second" : "");
    }

    void preferencesOkStoresCancelDoesNot()
    {
        MainWindow window;
        QAction* preferences = window.findChild<QAction*>("actionPreferences");
        // Fills in the whole dialog and leaves it by the given button. It serves the visit that
        // ends in OK and the one that ends in Cancel.
        const auto edit = [](QDialog* dialog, const QString& first, const QString& second,
                             const char* radio, QDialogButtonBox::StandardButton button) {
            dialog->findChild<QLineEdit*>("lineEditTreeViewer1")->setText(first);
            dialog->findChild<QLineEdit*>("lineEditTreeViewer2")->setText(second);
            dialog->findChild<QRadioButton*>(radio)->click();
            dialog->findChild<QDialogButtonBox*>("buttonBox")->button(button)->click();
        };

        SeenBox seen;
        onNextModal(&seen, QMessageBox::Ok, [&](QDialog* dialog) {
            edit(dialog, "/opt/viewer one", "njplot", "radioButton_2", QDialogButtonBox::Ok);
        });
        preferences->trigger();
        flushEvents();
        QCOMPARE(seen.title, QStringLiteral("Preferences"));
        // Opens the store anew at each call, so it reports what was saved and not what a dialog
        // holds.
        const auto stored = [] {
            const QSettings settings;
            return QStringList{settings.value("selected_tree_viewer").toString(),
                               settings.value("tree_viewer_1").toString(),
                               settings.value("tree_viewer_2").toString()};
        };
        const QStringList afterOk{"2", "/opt/viewer one", "njplot"};
        QCOMPARE(stored(), afterOk);

        // A new dialog shows what OK stored; Cancel after edits stores nothing.
        bool secondChecked = false;
        QString first;
        seen = {};
        onNextModal(&seen, QMessageBox::Ok, [&](QDialog* dialog) {
            secondChecked = dialog->findChild<QRadioButton*>("radioButton_2")->isChecked();
            first = dialog->findChild<QLineEdit*>("lineEditTreeViewer1")->text();
            // Changes each field and the selection before Cancel; the stored values are then
            // compared with those of the first visit.
            edit(dialog, "changed", "changed too", "radioButton_1", QDialogButtonBox::Cancel);
        });
        preferences->trigger();
        flushEvents();
        QVERIFY(seen.shown);
        QVERIFY(secondChecked);
        QCOMPARE(first, QStringLiteral("/opt/viewer one"));
        QCOMPARE(stored(), afterOk);
    }

    void preferencesBrowseForViewer()
    {
        const QString chosen = dir.filePath("chosen viewer");
        QVERIFY(writeBytes(chosen, "#!/bin/sh\n"));
        PreferencesDialog dialog;
        auto* first = dialog.findChild<QLineEdit*>("lineEditTreeViewer1");
        auto* second = dialog.findChild<QLineEdit*>("lineEditTreeViewer2");
        first->setText("typed");
        second->setText("kept");

        SeenBox chooser;
        // The preferences dialog is not shown here, so the modal dialog that turns up is the file
        // chooser.
        onNextModal(&chooser, QMessageBox::Ok, [&](QDialog* shown) {
            if (auto* files = qobject_cast<QFileDialog*>(shown)) {
                files->selectFile(chosen);
                shown->accept(); // QFileDialog::accept, reached through the public base
            }
        });
        dialog.findChild<QToolButton*>("openFile1")->click();
        flushEvents();
        QCOMPARE(chooser.title, QStringLiteral("Select tree viewer executable"));
        QCOMPARE(first->text(), chosen);

        chooser = {};
        // Without an inspecting function the handler rejects the dialog, and the path typed before
        // has to stay.
        onNextModal(&chooser, QMessageBox::Ok); // cancels the file dialog
        dialog.findChild<QToolButton*>("openFile2")->click();
        flushEvents();
        QVERIFY(chooser.shown);
        QCOMPARE(second->text(), QStringLiteral("kept"));
    }

    void aboutDialogShowsTitleHeadingAndPicture()
    {
        MainWindow window;
        SeenBox seen;
        QString heading;
        bool pictureShown = false;
        // The texts are copied while the dialog is open, because its labels may be gone once the
        // action has returned.
        onNextModal(&seen, QMessageBox::Ok, [&](QDialog* dialog) {
            auto* text = dialog->findChild<QLabel*>("labelText");
            auto* picture = dialog->findChild<QLabel*>("label");
            // The part before the first closing tag, which still includes the opening one. The
            // rest of the label is not compared.
            heading = text != nullptr ? text->text().section("</h1>", 0, 0) : QString();
            pictureShown = picture != nullptr && !picture->pixmap().isNull();
        });
        window.findChild<QAction*>("actionAbout")->trigger();
        flushEvents();
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Helixor 2.0.0"));
        QCOMPARE(heading, QStringLiteral("<h1>Helixor 2.0.0"));
        QVERIFY(pictureShown);
    }

    void linksGoToTheDesktopUrlHandler()
    {
        // Sends https addresses to recordUrl() below instead of a browser, for as long as the
        // handler is set.
        QDesktopServices::setUrlHandler("https", this, "recordUrl");
        MainWindow window;
        auto* marna = window.findChild<QLabel*>("linkMarna");
        QVERIFY(marna != nullptr);
        // The text between the first and second double quote, which is the address inside the
        // label's link.
        const QString target = marna->text().section('"', 1, 1);
        QVERIFY2(target.startsWith("https://"), qPrintable(marna->text()));
        // Stands in for a click on the link. What the label is connected to has to pass the
        // address on unchanged.
        emit marna->linkActivated(target);
        window.findChild<QAction*>("actionHelp")->trigger();
        QDesktopServices::unsetUrlHandler("https");
        // One address from the label and one from the Help action, in that order.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], QUrl(target));
        QVERIFY(opened[1].isValid() && opened[1].scheme() == "https");
    }

  public slots:
    // A slot, because the URL handler is called by its name. It is public since Qt Test would run
    // a private slot as a test.
    void recordUrl(const QUrl& url) { opened << url; }

  private:
    QList<QUrl> opened;
};

// Creates the QApplication and runs the private slots in the order they are declared.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
