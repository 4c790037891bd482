// Renders the main window, exactly as the program builds it, into a PNG file:
//     helixor-screenshot OUTPUT.png [INPUT_FILE]
// INPUT_FILE, if given, is opened into the first tab's input pane and converted by Run, so
// both panes show text. Run it with QT_QPA_PLATFORM=offscreen to need no display.
#include "main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication::setApplicationName(QStringLiteral("helixor"));
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: helixor-screenshot OUTPUT.png [INPUT_FILE]\n");
        return 2;
    }

    MainWindow window;
    if (args.size() == 3 && !window.loadInputFile(args[2])) {
        std::fprintf(stderr, "helixor-screenshot: cannot read %s\n", qPrintable(args[2]));
        return 1;
    }
    if (args.size() == 3)
        window.findChild<QAction*>(QStringLiteral("actionRun"))->trigger();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "helixor-screenshot: the window was never shown\n");
        return 1;
    }
    if (!window.grab().save(args[1], "PNG")) {
        std::fprintf(stderr, "helixor-screenshot: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
