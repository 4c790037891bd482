#pragma once

#include "background_runner.hpp"
#include "cbctree_run.hpp"
#include "foldconv_run.hpp"
#include "pairsens_run.hpp"
#include "run_context.hpp"
#include "run_failure.hpp"

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QTextEdit;
class TreeWindow;
struct newick_tree;

namespace Ui {
class MainWindow;
}

// The program's single window: three tool tabs (foldConv, pairSens, pairGrove), each with an
// input pane above an output pane. Open fills the current tab's input pane, Save as writes the
// current tab's output pane, Run starts the current tab's tool. The pairSens tab's row of
// choices says what its runs count and show; CBC Tree draws the CBC tree of its input. The
// status bar tells how many records the last run read and how long it took, the title which
// file was last opened in the current tab.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What open() does once the user has chosen a file: fill the current tab's input pane with
    // the file's text, read-only pane or not, and show the file's name in the title while the
    // tab is current. Paths that are not regular files (a FIFO would block, a device never ends)
    // and unreadable files leave the pane as it was, without a message. Returns true when the
    // pane was filled.
    bool loadInputFile(const QString& path);

    // What saveAs() does once the user has chosen a path: replace the file with the current
    // tab's output pane as UTF-8. The file is replaced only once the whole text is on disk; on
    // failure a warning box names the path and the reason and the old file stays as it was.
    // Returns true when the file was written.
    bool saveOutputFile(const QString& path);

    // Whether a tool run is going on; Run starts nothing then.
    bool isRunning() const;

  public slots:
    void open();
    void saveAs();
    void preferences();
    void showTree();
    // Draws the tree of the pairGrove output pane in a window of its own, or says why it cannot.
    void drawTree();
    // Builds the CBC tree of the pairSens input with the replicates of the tab's choices (as
    // helixor-cli cbctree does), maps the CBCs and hemi-CBCs onto its branches (cbcmap) and
    // draws it in a window of its own.
    void cbcTree();
    void run();
    void about();
    void help();
    void setInputsEditable(bool editable);
    void tabChanged(int index);
    void openLink(QString link);

  protected:
    // Closing the window cancels a run going on first.
    void closeEvent(QCloseEvent* event) override;
    // A file dropped anywhere on the window, the panes included, is loaded like Open.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // What the window's menus choose for the runs, taken when a run starts.
    struct RunSettings {
        ct_reading ctReading = ct_reading::strict;
        // The pairSens tab's choices, for its runs.
        pairsens_options pairSens;
        cbctree_options cbcTree;
    };
    // The run logic of a tool, shared with helixor-cli: it takes the path of a file holding the
    // input pane's text, the settings and the context of its run (progress, and the question
    // shown on the window's thread), and returns the output pane's text. The window adds the
    // temporary file, the worker thread, the boxes and the panes. Tests stand in for it to make
    // a run fail, or last, in ways no input can. It runs on a worker thread.
    using Tool = std::function<std::string(const std::string& path, const RunSettings& settings,
                                           run_context& context)>;
    struct ToolLogic {
        Tool foldConv;
        Tool pairSens;
        Tool pairGrove;
        // The CBC tree of the pairSens input, with its branches annotated by cbcmap.
        Tool cbcTree;
    };
    // One tab of the window: its panes, what Open offers, and how its tool runs.
    struct ToolTab {
        QTextEdit* input;
        QTextEdit* output;
        QString openFilter;
        Tool ToolLogic::*tool;
        RunTexts texts;
        // The box shown when the input cannot be handed to the tool through a file.
        QMessageBox::Icon fileFailureIcon;
        QString fileFailureTitle;
        QString fileFailureText;
        // The title of the box that asks the tool's question; empty when the tool asks none.
        QString questionTitle;
        // The name of the file last loaded into the input pane, for the window's title.
        QString openedFile;
    };
    // A run that ended well: its outcome and the settings it ran with.
    struct FinishedRun {
        RunOutcome outcome;
        RunSettings settings;
    };

    // The tabs' indices in the tab widget.
    static constexpr int foldConvTab = 0;
    static constexpr int pairSensTab = 1;
    static constexpr int pairGroveTab = 2;

    // Each runs its tab's tool and returns true when it replaced the tab's output pane.
    bool runTransform();
    bool runDetect();
    bool runTree();
    // The run path of every tab: writes the input pane's text into a fresh temporary file, which
    // goes when the run ends, hands its path to the tab's tool on a worker thread and puts the
    // text it returns into the output pane. Every failure leaves the panes, the new-output flag
    // and the temporary directory as they were: a rejection or any other error shows its box, a
    // cancelled run leaves them alone without a box.
    bool runTool(int index);
    // The part of the run path that every run shares, Run's and CBC Tree's: runs `tool` of
    // `tab` with the progress texts `texts` and says in the status bar what it read. Nothing
    // when the input pane is empty, after the box of a failure, and when the run was cancelled.
    std::optional<FinishedRun> runInBackground(const ToolTab& tab, Tool ToolLogic::*tool,
                                               const RunTexts& texts);
    // The menus' settings and, for the runs of the pairSens tab, its choices; nothing, after a
    // box that says why, when the choices give no options.
    std::optional<RunSettings> runSettings(Tool ToolLogic::*tool);
    // Draws `tree` in a window of its own titled `title`, or says in a box titled `boxTitle`
    // that it cannot (after `cannotDraw`, a line of the reason).
    void drawInTreeWindow(newick_tree tree, const QString& title, const QString& boxTitle,
                          const QString& cannotDraw);
    // "<file> - helixor" for the file last opened in the current tab, or "helixor".
    void showOpenedFileInTitle();
    // Starts the selected tree viewer on `fileName`, or says that none is selected.
    void startTreeViewer(QString fileName);

    // A standard box whose text is always shown as plain text: reader messages quote the
    // input, which may hold anything, markup included.
    QMessageBox::StandardButton
    showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // The box of a failed run: critical, with the failure's title and text.
    void showRunFailure(const run_failure& failure);

    // The current tab's entry in `tabs`, or nullptr.
    const ToolTab* currentTab() const;
    QTextEdit* currentInputPane() const;
    QTextEdit* currentOutputPane() const;
    // The one local file that `data` carries, or an empty string.
    static QString droppedFile(const QMimeData* data);
    // Accepts a drag of one local file, and loads it when it is dropped.
    bool takeFileDrop(QDropEvent* event);

    std::unique_ptr<Ui::MainWindow> ui;
    ToolLogic tools;
    // The tool tabs by their index in the tab widget.
    std::vector<ToolTab> tabs;
    // Destroyed before the panes: it waits for the workers of cancelled runs.
    std::unique_ptr<BackgroundRunner> runner;
    // Raised by every successful pairSens run; only a Yes to the copy prompt lowers it.
    bool newPairSensOutput = false;
    // One file for every tree shown, so a viewer started on it can still read it later.
    QTemporaryFile treeFile;

    friend class MainWindowTest;
};
