#include "main_window.hpp"

#include "background_runner.hpp"
#include "cbcmap_run.hpp"
#include "heat_map_view.hpp"
#include "newick_reader.hpp"
#include "pairgrove_run.hpp"
#include "pairsens_choices.hpp"
#include "pairsens_run.hpp"
#include "parse_distance_matrix.hpp"
#include "read_bionj_tables.hpp"
#include "preferences_dialog.hpp"
#include "run_text.hpp"
#include "text_error.hpp"
#include "tree_window.hpp"
#include "ui_about_dialog.h"
#include "ui_main_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextEdit>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <random>
#include <sstream>

namespace {

const QString homePage = QStringLiteral("https://helixor.example.org/");
const QString maintainerMail = QStringLiteral("mailto:helixor@example.org");

// The readers count "\r\n" and "\n\r" as one line break each, and a lone "\r" (classic Mac
// files) as one too; the pane gets each of them as a single "\n", paired left to right the
// same way.
QString normalizeLineBreaks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            result.append(c);
            continue;
        }
        const QChar partner = c == u'\r' ? u'\n' : u'\r';
        if (i + 1 < text.size() && text[i + 1] == partner)
            ++i;
        result.append(u'\n');
    }
    return result;
}

// UTF-8 when the bytes are valid UTF-8, else Latin-1, which maps every byte to a character so
// nothing of the file is lost. A byte-order mark is kept: the pane shows what the file holds.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// Writes the whole of `bytes` into the open `file`, then closes it. False when any of it did
// not reach the file (a full disk): a reader must never take a cut text for the whole input,
// nor a viewer a cut tree.
bool writeAndClose(QFileDevice& file, const QByteArray& bytes)
{
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // close() clears an error of an earlier write when its own flush succeeds.
    return written && file.error() == QFileDevice::NoError;
}

// The readers take a path, so a run hands them the input pane's text through a new file in
// the platform's temporary directory; `file` removes it when it goes, on every path out of the
// run. The text goes as UTF-8, so a pane filled from a UTF-8 file gives the readers that
// file's bytes.
bool writeRunFile(QTemporaryFile& file, const QString& text)
{
    file.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("helixor-run-XXXXXX")));
    return file.open() && writeAndClose(file, text.toUtf8());
}

std::string nativePath(const QFile& file)
{
    return QFile::encodeName(file.fileName()).toStdString();
}

// Run results and messages are bytes of the UTF-8 run file or about it, and may hold NUL bytes.
QString fromBytes(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Whether every character of `font` is as wide as any other, as far as the panes' text goes.
// QFontInfo::fixedPitch() is not asked: it trusts fontconfig's spacing property, which some
// monospace fonts (Noto Sans Mono) lack.
bool hasFixedPitch(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(QLatin1Char('M'));
    return width > 0 && metrics.horizontalAdvance(QLatin1Char('i')) == width &&
           metrics.horizontalAdvance(QLatin1Char('.')) == width;
}

// The platform's fixed-pitch font for the panes, so that matrices and structures line up as
// the desktop shows code; Courier (or whatever the font system matches to a typewriter font)
// where the platform's font is not fixed-pitch after all.
QFont paneFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (hasFixedPitch(system))
        return system;
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    return courier;
}

// Strict CT reading refuses what lenient reading takes, which the boxes of strict CT failures
// point out in a last line. helixor-cli says nothing of the kind: it has --lenient.
const char* const lenientHint = QT_TRANSLATE_NOOP(
    "MainWindow", "Lenient CT reading (Edit menu) reads headers without an energy and the forms "
                  "other programs write.");

// Hands a run's reports on to `to`, with the lenient hint after the question of a partial read.
class LenientHintContext : public run_context {
  public:
    explicit LenientHintContext(run_context& to) : to_(to) {}
    void records_read(unsigned long records) override { to_.records_read(records); }
    void begin(unsigned long total) override { to_.begin(total); }
    bool update(unsigned long step, const std::string& message) override
    {
        return to_.update(step, message);
    }
    bool ask(const std::string& question) override
    {
        return to_.ask(question +
                       QCoreApplication::translate("MainWindow", lenientHint).toStdString());
    }
    void tell(const std::string& notice) override { to_.tell(notice); }

  private:
    run_context& to_;
};

// The foldConv run, whose failures and question gain the lenient hint when it reads CT text
// strictly.
std::string foldConvText(const std::string& path, ct_reading reading, run_context& context)
{
    if (reading == ct_reading::lenient)
        return run_text(run_foldconv, path, foldconv_options{reading}, context);
    LenientHintContext hinting(context);
    try {
        return run_text(run_foldconv, path, foldconv_options{reading}, hinting);
    }
    catch (const run_failure& failure) {
        // The run's only failure of its own: no reader took the text, the CT reader first.
        throw run_failure(failure.title(),
                          failure.message() +
                              QCoreApplication::translate("MainWindow", lenientHint).toStdString());
    }
}

// The CBC tree of the alignment at `path`, every branch annotated with its CBCs and hemi-CBCs
// as "cbcmap --tree-out" writes them, on the definition and columns of the tree.
std::string mappedCbcTree(const std::string& path, const cbctree_options& options,
                          run_context& context)
{
    const std::string tree = run_text(run_cbctree, path, options, context);
    // cbcmap reads its tree from a file; this one goes when the run ends, also on a worker
    // whose run was cancelled.
    QTemporaryFile treeFile(
        QDir(QDir::tempPath()).filePath(QStringLiteral("helixor-cbctree-XXXXXX.nwk")));
    if (!treeFile.open() || !writeAndClose(treeFile, QByteArray::fromStdString(tree)))
        throw run_failure("Failure", "Could not write contents to temporary file");
    std::ostringstream annotated;
    cbcmap_options mapping;
    mapping.tree = nativePath(treeFile);
    mapping.definition = options.definition;
    mapping.columns = options.columns;
    mapping.tree_out = &annotated;
    // Only the annotated tree is drawn; the table of the branches is not needed.
    run_text(run_cbcmap, path, mapping, context);
    return annotated.str();
}

// "1.3 s", or "42 ms" under a second.
QString durationText(qint64 milliseconds)
{
    if (milliseconds < 1000)
        return QCoreApplication::translate("MainWindow", "%1 ms").arg(milliseconds);
    return QCoreApplication::translate("MainWindow", "%1 s")
        .arg(static_cast<double>(milliseconds) / 1000, 0, 'f', 1);
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()),
      tools{[](const std::string& path, const RunSettings& settings, run_context& context) {
                return foldConvText(path, settings.ctReading, context);
            },
            // The very run of helixor-cli pairsens, so the pane shows what it prints.
            [](const std::string& path, const RunSettings& settings, run_context& context) {
                return run_text(run_pairsens, path, settings.pairSens, context);
            },
            [](const std::string& path, const RunSettings&, run_context& context) {
                pairgrove_options options(parse_distance_matrix);
                options.read_tables = read_bionj_tables;
                return run_text(run_pairgrove, path, options, context);
            },
            [](const std::string& path, const RunSettings& settings, run_context& context) {
                return mappedCbcTree(path, settings.cbcTree, context);
            }},
      treeFile(QDir(QDir::tempPath()).filePath(QStringLiteral("helixor-tree-XXXXXX.nwk")))
{
    ui->setupUi(this);
    // By index in the tab widget.
    tabs = {
        {ui->foldConvInput,
         ui->foldConvOutput,
         tr("CT Files (*.ct);;Bracket dot bracket (*.bdb *.xfasta *.fasta *.fa *.dot "
            "*.bracket);;Stockholm (*.sto *.stk *.sth *.stockholm);;All files (*)"),
         &ToolLogic::foldConv,
         {tr("foldConv"), tr("Converting the structures..."), QString()},
         QMessageBox::Warning,
         tr("Error"),
         tr("Could not save data to temporary file"),
         tr("Continue transform?"),
         QString()},
        {ui->pairSensInput,
         ui->pairSensOutput,
         tr("Marna/RnaForester files (*.txt);;Fasta with structure information "
            "(*.xfasta);;Bracket dot bracket (*.bdb);;All files (*)"),
         &ToolLogic::pairSens,
         {tr("pairSens"), tr("Reading the alignment..."),
          tr("Counting the CBCs of every pair of sequences...")},
         QMessageBox::Critical,
         tr("Failure"),
         tr("Could not write contents to temporary file"),
         QString(),
         QString()},
        {ui->pairGroveInput,
         ui->pairGroveOutput,
         tr("Text Files (*.txt);; All files (*)"),
         &ToolLogic::pairGrove,
         {tr("pairGrove"), tr("Reading the matrix..."), tr("Joining the taxa with BIONJ...")},
         QMessageBox::Critical,
         tr("Failure"),
         tr("Could not write contents to temporary file"),
         QString(),
         QString()},
    };
    setWindowIcon(QIcon(QStringLiteral(":/images/starlight.xpm")));
    setInputsEditable(false);
    runner = std::make_unique<BackgroundRunner>(this);
    setAcceptDrops(true);
    const QFont fixedPitch = paneFont();
    for (QTextEdit* pane : {ui->foldConvInput, ui->foldConvOutput, ui->pairSensInput,
                            ui->pairSensOutput, ui->pairGroveInput, ui->pairGroveOutput}) {
        pane->setFont(fixedPitch);
        pane->viewport()->installEventFilter(this);
    }
    // A matrix in the pairSens output can be seen as a heat map, in the order of the pairGrove
    // tree when there is one of its records.
    addHeatMapView(ui->pairSensOutput, ui->pairGroveOutput);

    connect(ui->actionOpen, &QAction::triggered, this, &MainWindow::open);
    connect(ui->actionSaveAs, &QAction::triggered, this, &MainWindow::saveAs);
    connect(ui->actionInputEditable, &QAction::toggled, this, &MainWindow::setInputsEditable);
    connect(ui->actionPreferences, &QAction::triggered, this, &MainWindow::preferences);
    connect(ui->actionRun, &QAction::triggered, this, &MainWindow::run);
    connect(ui->actionShowTree, &QAction::triggered, this, &MainWindow::showTree);
    connect(ui->actionDrawTree, &QAction::triggered, this, &MainWindow::drawTree);
    connect(ui->pairSensChoices->cbcTreeAction(), &QAction::triggered, this, &MainWindow::cbcTree);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::tabChanged);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &MainWindow::showOpenedFileInTitle);
    for (QLabel* link : {ui->linkAlignora, ui->linkMarna, ui->linkRnaForester})
        connect(link, &QLabel::linkActivated, this, &MainWindow::openLink);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::about);
    connect(ui->actionHelp, &QAction::triggered, this, &MainWindow::help);

    setGeometry(100, 100, 600, 700);
}

MainWindow::~MainWindow() = default;

bool MainWindow::isRunning() const
{
    return runner->isRunning();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    runner->cancel();
    QMainWindow::closeEvent(event);
}

QString MainWindow::droppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return QString();
    return urls.front().toLocalFile();
}

bool MainWindow::takeFileDrop(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty() || currentInputPane() == nullptr)
        return false;
    event->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        loadInputFile(path);
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takeFileDrop(event))
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takeFileDrop(event))
        QMainWindow::dragMoveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!takeFileDrop(event))
        QMainWindow::dropEvent(event);
}

// A pane would insert a dropped file's name as text, or refuse it while read-only; a file goes
// to the current input pane instead, whichever pane it is dropped on.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (takeFileDrop(static_cast<QDropEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

const MainWindow::ToolTab* MainWindow::currentTab() const
{
    const int index = ui->tabWidget->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= tabs.size())
        return nullptr;
    return &tabs[static_cast<std::size_t>(index)];
}

QTextEdit* MainWindow::currentInputPane() const
{
    const ToolTab* tab = currentTab();
    return tab != nullptr ? tab->input : nullptr;
}

QTextEdit* MainWindow::currentOutputPane() const
{
    const ToolTab* tab = currentTab();
    return tab != nullptr ? tab->output : nullptr;
}

void MainWindow::open()
{
    const ToolTab* tab = currentTab();
    if (tab == nullptr)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open file"), QString(), tab->openFilter);
    if (path.isEmpty())
        return;
    loadInputFile(path);
}

bool MainWindow::loadInputFile(const QString& path)
{
    QTextEdit* pane = currentInputPane();
    if (pane == nullptr)
        return false;
    // Opening a FIFO blocks until a writer appears and a device may never end, so only
    // regular files (or links to them) are read.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    // Binary mode: text mode would drop the lone "\r" line breaks of classic Mac files.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // Always plain text: a file that starts with a tag must not be rendered as HTML.
    pane->setPlainText(normalizeLineBreaks(decodeText(bytes)));
    tabs[static_cast<std::size_t>(ui->tabWidget->currentIndex())].openedFile =
        QFileInfo(path).fileName();
    showOpenedFileInTitle();
    return true;
}

void MainWindow::showOpenedFileInTitle()
{
    const ToolTab* tab = currentTab();
    const QString application = QStringLiteral("helixor");
    if (tab == nullptr || tab->openedFile.isEmpty())
        setWindowTitle(application);
    else
        setWindowTitle(tr("%1 - %2").arg(tab->openedFile, application));
}

void MainWindow::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save as"));
    if (path.isEmpty())
        return;
    saveOutputFile(path);
}

bool MainWindow::saveOutputFile(const QString& path)
{
    QTextEdit* pane = currentOutputPane();
    if (pane == nullptr)
        return false;
    QString reason;
    const QFileInfo target(path);
    // Saving renames a new file over the old one, which must not happen to a device or a
    // FIFO (and writing into one could block forever).
    if (target.exists() && !target.isFile()) {
        reason = tr("Not a regular file");
    }
    else {
        QSaveFile file(path);
        errno = 0;
        if (file.open(QIODevice::WriteOnly)) {
            file.write(pane->toPlainText().toUtf8());
            errno = 0;
            if (file.commit())
                return true;
        }
        // For a failed rename Qt only says "Unknown error"; the system's reason for the call
        // that failed says what went wrong.
        reason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    }
    QMessageBox::warning(this, tr("Save as"),
                         tr("Could not save %1:\n%2").arg(QDir::toNativeSeparators(path), reason));
    return false;
}

void MainWindow::preferences()
{
    PreferencesDialog dialog;
    dialog.exec();
}

void MainWindow::showTree()
{
    // The first opening creates the file; later ones reuse its name, so viewers started on an
    // earlier tree find the new one there.
    if (!treeFile.open() || !treeFile.resize(0) ||
        !writeAndClose(treeFile, ui->pairGroveOutput->toPlainText().toUtf8())) {
        treeFile.close();
        showBox(QMessageBox::Warning, tr("Error"),
                tr("Could not write contents to temporary file"));
        return;
    }
    startTreeViewer(treeFile.fileName());
}

void MainWindow::drawTree()
{
    const QByteArray text = ui->pairGroveOutput->toPlainText().toUtf8();
    newick_tree tree;
    try {
        tree =
            read_newick(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    catch (const std::runtime_error& e) {
        showBox(QMessageBox::Warning, tr("Draw Tree"),
                tr("The pairGrove output holds no tree to draw.\n") + QString::fromUtf8(e.what()));
        return;
    }
    drawInTreeWindow(std::move(tree), QString(), tr("Draw Tree"),
                     tr("The tree in the pairGrove output cannot be drawn.\n"));
}

void MainWindow::cbcTree()
{
    if (isRunning())
        return;
    const std::optional<FinishedRun> finished =
        runInBackground(tabs[pairSensTab], &ToolLogic::cbcTree,
                        {tr("CBC Tree"), tr("Reading the alignment..."),
                         tr("Building the trees of the replicates...")});
    if (!finished)
        return;
    newick_tree tree;
    try {
        tree = read_newick(finished->outcome.text);
    }
    catch (const std::runtime_error& e) {
        showBox(QMessageBox::Critical, tr("CBC Tree"),
                tr("The CBC tree cannot be read.\n") + QString::fromUtf8(e.what()));
        return;
    }
    drawInTreeWindow(std::move(tree), tr("CBC tree"), tr("CBC Tree"),
                     tr("The CBC tree cannot be drawn.\n"));
}

void MainWindow::drawInTreeWindow(newick_tree tree, const QString& title, const QString& boxTitle,
                                  const QString& cannotDraw)
{
    const QString problem = PhylogramDrawing(tree, QApplication::font()).whyNotDrawable();
    if (!problem.isEmpty()) {
        showBox(QMessageBox::Warning, boxTitle, cannotDraw + problem);
        return;
    }
    auto* window = new TreeWindow(std::move(tree), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!title.isEmpty())
        window->setWindowTitle(title);
    window->show();
}

void MainWindow::startTreeViewer(QString fileName)
{
    const QSettings settings;
    const int selected = settings.value(tree_viewer_keys::selected).toInt();
    if (selected != 1 && selected != 2) {
        showBox(QMessageBox::Information, tr("No TreeViewer specified"),
                tr("There was no tree viewer specified in the settings.\nPlease open the "
                   "preferences dialog and select a tree\nviewer of your choice."));
        return;
    }
    const QString program =
        settings.value(selected == 1 ? tree_viewer_keys::first : tree_viewer_keys::second)
            .toString();
    // The program itself with the file as its only argument, never a shell command line: the
    // path is used as typed, blanks and all. The window owns the process object, so viewers
    // still running end with the program; a failed start is ignored.
    auto* viewer = new QProcess(this);
    viewer->start(program, {fileName}, QIODevice::ReadWrite);
    viewer->waitForStarted(30000);
}

void MainWindow::run()
{
    // One run at a time: a Run pressed while one goes on is dropped.
    if (isRunning())
        return;
    runTool(ui->tabWidget->currentIndex());
}

QMessageBox::StandardButton MainWindow::showBox(QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, this);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MainWindow::showRunFailure(const run_failure& failure)
{
    showBox(QMessageBox::Critical, tr(failure.title().c_str()), fromBytes(failure.message()));
}

bool MainWindow::runTransform()
{
    return runTool(foldConvTab);
}

bool MainWindow::runDetect()
{
    return runTool(pairSensTab);
}

bool MainWindow::runTree()
{
    return runTool(pairGroveTab);
}

bool MainWindow::runTool(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= tabs.size())
        return false;
    const ToolTab& tab = tabs[static_cast<std::size_t>(index)];
    const std::optional<FinishedRun> finished = runInBackground(tab, tab.tool, tab.texts);
    if (!finished)
        return false;
    tab.output->setPlainText(fromBytes(finished->outcome.text));
    // Only a matrix is offered to the pairGrove input; any other pairSens output in the pane
    // takes back the offer of an earlier matrix.
    if (index == pairSensTab)
        newPairSensOutput = PairSensChoices::isMatrix(finished->settings.pairSens.output);
    return true;
}

std::optional<MainWindow::RunSettings> MainWindow::runSettings(Tool ToolLogic::*tool)
{
    // The reading mode lasts as long as the window; the pairSens choices are stored.
    RunSettings settings;
    settings.ctReading =
        ui->actionLenientCtReading->isChecked() ? ct_reading::lenient : ct_reading::strict;
    const PairSensChoices& choices = *ui->pairSensChoices;
    try {
        if (tool == &ToolLogic::pairSens)
            settings.pairSens = choices.options();
        if (tool == &ToolLogic::cbcTree) {
            settings.cbcTree.definition = choices.definition();
            settings.cbcTree.columns = choices.columns();
            settings.cbcTree.replicates = choices.replicates();
            // A fresh seed for every tree, told in the status bar so that helixor-cli cbctree
            // --seed can draw the same replicates again.
            std::random_device device;
            settings.cbcTree.seed = (static_cast<std::uint64_t>(device()) << 32) | device();
        }
    }
    catch (const text_error& e) {
        showBox(QMessageBox::Warning, tr("pairSens"), fromBytes(e.message()));
        return std::nullopt;
    }
    return settings;
}

std::optional<MainWindow::FinishedRun>
MainWindow::runInBackground(const ToolTab& tab, Tool ToolLogic::*tool, const RunTexts& texts)
{
    const QString text = tab.input->toPlainText();
    if (text.isEmpty())
        return std::nullopt;
    // No word of an earlier run stays once this one has started, whatever becomes of it.
    statusBar()->clearMessage();
    const std::optional<RunSettings> chosen = runSettings(tool);
    if (!chosen)
        return std::nullopt;
    const RunSettings& settings = *chosen;
    QElapsedTimer clock;
    clock.start();
    RunOutcome outcome;
    try {
        QTemporaryFile file;
        if (!writeRunFile(file, text)) {
            showBox(tab.fileFailureIcon, tab.fileFailureTitle, tab.fileFailureText);
            return std::nullopt;
        }
        BackgroundRunner::Question ask;
        if (!tab.questionTitle.isEmpty())
            ask = [this, title = tab.questionTitle](const std::string& question) {
                return showBox(QMessageBox::Question, title, fromBytes(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
            };
        // The worker gets its own copies: a cancelled run may outlive this frame.
        outcome = runner->run(
            texts,
            [run = tools.*tool, settings, path = nativePath(file)](RunContext& context) {
                return run(path, settings, context);
            },
            ask);
    }
    catch (const run_cancelled&) {
        return std::nullopt;
    }
    catch (...) {
        showRunFailure(current_run_failure());
        return std::nullopt;
    }
    const qint64 took = clock.elapsed();

    QString status = texts.title + QStringLiteral(": ");
    if (outcome.records) {
        const unsigned long n = *outcome.records;
        if (tool == &ToolLogic::pairGrove)
            status += n == 1 ? tr("1 taxon read") : tr("%1 taxa read").arg(n);
        else
            status += n == 1 ? tr("1 record read") : tr("%1 records read").arg(n);
        status += QStringLiteral(", ");
    }
    status += durationText(took);
    if (tool == &ToolLogic::cbcTree)
        status += tr(", seed %1").arg(settings.cbcTree.seed);
    statusBar()->showMessage(status);

    // What the run told beside its text (the names a species map and the alignment do not
    // share) would go to standard error from helixor-cli.
    if (!outcome.notices.empty()) {
        QStringList notices;
        for (const std::string& notice : outcome.notices)
            notices << fromBytes(notice);
        showBox(QMessageBox::Information, texts.title, notices.join(u'\n'));
    }
    return FinishedRun{std::move(outcome), settings};
}

void MainWindow::about()
{
    QDialog dialog(this);
    Ui::AboutDialog form;
    form.setupUi(&dialog);
    form.labelText->setText(
        tr("<h1>Helixor 2.0.0</h1>"
           "<p>CBC = compensatory base change. Helixor brings three tools, one per tab. "
           "<b>foldConv</b> reads secondary structures in the CT variants ct, RNAviz ct and "
           "Mac ct and writes them as bracket-dot-bracket text, the input of structural "
           "alignment tools such as RNAforester, RNAmovie or MARNA. The multiple alignment "
           "such a tool makes is the input of <b>pairSens</b>, which counts the CBCs between "
           "all aligned sequences; CBCs are relevant for telling species apart by their "
           "sexual incompatibility. The resulting count (distance) matrix is the input of "
           "<b>pairGrove</b>, which reconstructs a phylogram with BIONJ.</p>"
           "<p>Please report errors and send suggestions to "
           "<a href=\"%1\">the Helixor maintainers</a>.</p>"
           "<p><a href=\"%2\">%2</a></p>")
            .arg(maintainerMail, homePage));
    connect(form.labelText, &QLabel::linkActivated, this, &MainWindow::openLink);
    dialog.exec();
}

void MainWindow::help()
{
    openLink(homePage);
}

void MainWindow::setInputsEditable(bool editable)
{
    for (QTextEdit* pane : {ui->foldConvInput, ui->pairSensInput, ui->pairGroveInput})
        pane->setReadOnly(!editable);
}

void MainWindow::tabChanged(int index)
{
    if (index != pairGroveTab || !newPairSensOutput)
        return;
    const auto answer = QMessageBox::question(
        this, tr("pairGrove"),
        tr("There is new pairSens output.\nDo you want to copy it to the\npairGrove input?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    ui->pairGroveInput->setPlainText(ui->pairSensOutput->toPlainText());
    newPairSensOutput = false;
}

void MainWindow::openLink(QString link)
{
    QDesktopServices::openUrl(QUrl(link));
}
