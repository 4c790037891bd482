// Renders the program's windows, exactly as the program builds them, into PNG files:
//     helixor-screenshot OUTPUT.png [INPUT_FILE]
//         the main window; INPUT_FILE, if given, is opened into the first tab's input pane and
//         converted by Run, so both panes show text;
//     helixor-screenshot --tree OUTPUT.png ALIGNMENT_FILE
//         the tree window of Draw Tree, after pairSens and pairGrove have run on ALIGNMENT_FILE;
//     helixor-screenshot --pairsens OUTPUT.png ALIGNMENT_FILE
//         the main window on the pairSens tab with its row of choices, after Run has counted the
//         CBCs of ALIGNMENT_FILE with the default choices.
// Run it with QT_QPA_PLATFORM=offscreen to need no display.
#include "main_window.hpp"
#include "tree_window.hpp"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <cstdio>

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

// Runs pairSens on the file, hands its matrix to pairGrove, runs it and draws the tree.
int treeWindow(const QString& output, const QString& alignment)
{
    MainWindow window;
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    tabs->setCurrentIndex(1);
    if (!window.loadInputFile(alignment)) {
        std::fprintf(stderr, "helixor-screenshot: cannot read %s\n", qPrintable(alignment));
        return 1;
    }
    trigger(window, "actionRun");
    const QString matrix =
        window.findChild<QTextEdit*>(QStringLiteral("pairSensOutput"))->toPlainText();
    // The copy prompt is not wanted here: the matrix is put in place directly.
    tabs->blockSignals(true);
    tabs->setCurrentIndex(2);
    tabs->blockSignals(false);
    window.findChild<QTextEdit*>(QStringLiteral("pairGroveInput"))->setPlainText(matrix);
    trigger(window, "actionRun");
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
        return treeWindow(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--pairsens"))
        return pairSensTab(args[2], args[3]);
    if (args.size() < 2 || args.size() > 3 || args[1].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: helixor-screenshot OUTPUT.png [INPUT_FILE]\n"
                             "       helixor-screenshot --tree OUTPUT.png ALIGNMENT_FILE\n"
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
