// Renders the program's windows, exactly as the program builds them, into PNG files:
//     helixor-screenshot OUTPUT.png [INPUT_FILE]
//         the main window; INPUT_FILE, if given, is opened into the first tab's input pane and
//         converted by Run, so both panes show text;
//     helixor-screenshot --tree OUTPUT.png ALIGNMENT_FILE
//         the tree window of Draw Tree, after pairSens and pairGrove have run on ALIGNMENT_FILE;
//     helixor-screenshot --pairsens OUTPUT.png ALIGNMENT_FILE
//         the main window on the pairSens tab with its row of choices, after Run has counted the
//         CBCs of ALIGNMENT_FILE with the default choices;
//     helixor-screenshot --cbc-tree OUTPUT.png ALIGNMENT_FILE
//         the same tree with the CBCs and hemi-CBCs of ALIGNMENT_FILE mapped onto its branches;
//     helixor-screenshot --heat-map OUTPUT.png MATRIX_FILE
//         the main window with MATRIX_FILE in the pairSens output pane, shown as a heat map in the
//         order of the tree pairGrove builds from it.
// Run it with QT_QPA_PLATFORM=offscreen to need no display.
#include "cbcmap_run.hpp"
#include "main_window.hpp"
#include "newick_reader.hpp"
#include "run_context.hpp"
#include "tree_window.hpp"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

bool save(QWidget& window, const QString& path)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "helixor-screenshot: the window was never shown\n");
        return false;
    }
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "helixor-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void trigger(MainWindow& window, const char* action)
{
    window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
}

// Puts `matrix` into the pairGrove tab's input, not through the copy prompt, which is not
// wanted here, runs pairGrove and goes back to the pairSens tab.
void runPairGrove(MainWindow& window, const QString& matrix)
{
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->blockSignals(true);
    tabs->setCurrentIndex(2);
    window.findChild<QTextEdit*>(QStringLiteral("pairGroveInput"))->setPlainText(matrix);
    trigger(window, "actionRun");
    tabs->setCurrentIndex(1);
    tabs->blockSignals(false);
}

// The tree of the pairGrove output pane with the CBCs of `alignment` mapped onto it, as
// `helixor-cli cbcmap --tree-out` writes it.
newick_tree mappedTree(MainWindow& window, const QString& alignment)
{
    QTemporaryFile treeFile;
    const QByteArray tree =
        window.findChild<QTextEdit*>(QStringLiteral("pairGroveOutput"))->toPlainText().toUtf8();
    if (!treeFile.open() || treeFile.write(tree) != tree.size() || !treeFile.flush())
        throw std::runtime_error("cannot write the tree to a temporary file");
    cbcmap_options options;
    options.tree = QFile::encodeName(treeFile.fileName()).toStdString();
    std::ostringstream annotated;
    options.tree_out = &annotated;
    std::ostringstream table;
    run_context context;
    run_cbcmap(QFile::encodeName(alignment).toStdString(), options, table, context);
    return read_newick(annotated.str());
}

// Runs pairSens on the file, hands its matrix to pairGrove, runs it and draws the tree, with
// the CBCs mapped when `mapped`.
int treeWindow(const QString& output, const QString& alignment, bool mapped)
{
    MainWindow window;
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(1);
    if (!window.loadInputFile(alignment)) {
        std::fprintf(stderr, "helixor-screenshot: cannot read %s\n", qPrintable(alignment));
        return 1;
    }
    trigger(window, "actionRun");
    runPairGrove(window,
                 window.findChild<QTextEdit*>(QStringLiteral("pairSensOutput"))->toPlainText());
    if (mapped) {
        try {
            TreeWindow tree(mappedTree(window, alignment), nullptr);
            return save(tree, output) ? 0 : 1;
        }
        catch (const std::exception& e) {
            std::fprintf(stderr, "helixor-screenshot: cannot map the CBCs of %s: %s\n",
                         qPrintable(alignment), e.what());
            return 1;
        }
    }
    trigger(window, "actionDrawTree");
    auto* tree = window.findChild<TreeWindow*>();
    if (tree == nullptr) {
        std::fprintf(stderr, "helixor-screenshot: no tree was drawn from %s\n",
                     qPrintable(alignment));
        return 1;
    }
    return save(*tree, output) ? 0 : 1;
}

// Runs pairSens on the file with the choices as a new user finds them.
int pairSensTab(const QString& output, const QString& alignment)
{
    MainWindow window;
    window.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
    if (!window.loadInputFile(alignment)) {
        std::fprintf(stderr, "helixor-screenshot: cannot read %s\n", qPrintable(alignment));
        return 1;
    }
    trigger(window, "actionRun");
    return save(window, output) ? 0 : 1;
}

// Shows the matrix file in the pairSens output pane as a heat map, in the order of its tree.
int heatMap(const QString& output, const QString& matrixFile)
{
    QFile file(matrixFile);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "helixor-screenshot: cannot read %s\n", qPrintable(matrixFile));
        return 1;
    }
    const QString matrix = QString::fromUtf8(file.readAll());
    MainWindow window;
    runPairGrove(window, matrix);
    window.findChild<QTextEdit*>(QStringLiteral("pairSensOutput"))->setPlainText(matrix);
    window.findChild<QTabWidget*>(QStringLiteral("pairSensOutputViews"))->setCurrentIndex(1);
    return save(window, output) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("helixor"));
    QApplication app(argc, argv);
    // A settings store of its own, so that the pictures show the defaults, whatever a user of
    // this machine chose, and nothing of a user's is touched.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    const QStringList args = QApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--tree"))
        return treeWindow(args[2], args[3], false);
    if (args.size() == 4 && args[1] == QLatin1String("--cbc-tree"))
        return treeWindow(args[2], args[3], true);
    if (args.size() == 4 && args[1] == QLatin1String("--heat-map"))
        return heatMap(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--pairsens"))
        return pairSensTab(args[2], args[3]);
    if (args.size() < 2 || args.size() > 3 || args[1].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: helixor-screenshot OUTPUT.png [INPUT_FILE]\n"
                             "       helixor-screenshot --tree OUTPUT.png ALIGNMENT_FILE\n"
                             "       helixor-screenshot --cbc-tree OUTPUT.png ALIGNMENT_FILE\n"
                             "       helixor-screenshot --heat-map OUTPUT.png MATRIX_FILE\n"
                             "       helixor-screenshot --pairsens OUTPUT.png ALIGNMENT_FILE\n");
        return 2;
    }

    MainWindow window;
    if (args.size() == 3 && !window.loadInputFile(args[2])) {
        std::fprintf(stderr, "helixor-screenshot: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    if (args.size() == 3)
        trigger(window, "actionRun");
    return save(window, args[1]) ? 0 : 1;
}
