#include "main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

// What a modal box showed before a handler answered it.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Arms a handler for the next modal dialog: it runs inside the dialog's own event loop, so it
// records what the dialog shows and then closes it (a message box with `answer`). If the action
// under test opens no dialog, the handler finds none and records nothing; flushEvents() after
// the action makes sure it has run either way.
void onNextModal(SeenBox* seen, QMessageBox::StandardButton answer,
                 std::function<void(QDialog*)> inspect = {})
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        seen->shown = true;
        seen->title = dialog->windowTitle();
        if (inspect)
            inspect(dialog);
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen->text = box->text();
            seen->icon = box->icon();
            seen->defaultButton = box->standardButton(box->defaultButton());
            box->button(answer)->click();
        }
        else {
            dialog->reject();
        }
    });
}

void flushEvents()
{
    QCoreApplication::processEvents();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "Title: entry, entry, |, entry", with | for a separator.
QString describe(const QString& title, const QList<QAction*>& actions)
{
    QStringList entries;
    for (const QAction* action : actions)
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return title + ": " + entries.join(", ");
}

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

    QTemporaryDir dir;

  private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void windowPlacementTitleAndTabs()
    {
        MainWindow window;
        QCOMPARE(window.geometry(), QRect(100, 100, 600, 700));
        QCOMPARE(window.windowTitle(), QStringLiteral("helixor"));
        QVERIFY(!window.windowIcon().isNull());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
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
        QStringList menus;
        for (const QAction* entry : window.menuBar()->actions())
            menus << describe(entry->text(), entry->menu()->actions());
        QCOMPARE(menus, QStringList({"File: Open, Save as, |, Quit",
                                     "Edit: Input Editable, |, Preferences",
                                     "Functions: Run, Show Tree", "Help: |, About, |, Help"}));
        auto* toolBar = window.findChild<QToolBar*>("toolBar");
        QVERIFY(toolBar != nullptr);
        QCOMPARE(describe("toolBar", toolBar->actions()),
                 QStringLiteral("toolBar: Open, Save as, |, Run, |, Show Tree"));

        for (const char* name : panes) {
            QTextEdit* edit = pane(window, name);
            QCOMPARE(edit->font().family(), QStringLiteral("Courier"));
            QCOMPARE(edit->lineWrapMode(), QTextEdit::NoWrap);
            QCOMPARE(edit->acceptRichText(), !QByteArray(name).startsWith("foldConv"));
        }
    }

    void inputPanesFollowInputEditable()
    {
        MainWindow window;
        auto* editable = window.findChild<QAction*>("actionInputEditable");
        QVERIFY(editable != nullptr && editable->isCheckable() && !editable->isChecked());
        for (const char* name : inputs) {
            QTest::keyClicks(pane(window, name), "AUGC");
            QVERIFY2(pane(window, name)->toPlainText().isEmpty(), name);
        }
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

    void openFillsCurrentInputPane_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("foldConv, line feeds") << 0 << QByteArray("a\nb\n") << "a\nb\n";
        QTest::newRow("pairSens, crlf") << 1 << QByteArray("a\r\nb\r\n") << "a\nb\n";
        QTest::newRow("pairGrove, lfcr") << 2 << QByteArray("a\n\rb\n\r") << "a\nb\n";
        QTest::newRow("lone cr of Mac files") << 0 << QByteArray("a\rb\r") << "a\nb\n";
        QTest::newRow("breaks pair left to right")
            << 0 << QByteArray("a\n\r\nb\r\r\nc") << "a\n\nb\n\nc";
        QTest::newRow("utf-8") << 1 << QByteArray("\xc3\xa9t\xc3\xa9 \xce\xb1") << "été α";
        QTest::newRow("invalid utf-8 is latin-1") << 1 << QByteArray("\xe9t\xe9 \xff") << "été ÿ";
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
        for (int i = 0; i < 3; ++i) {
            QTextEdit* edit = pane(window, inputs[i]);
            QVERIFY(edit->isReadOnly());
            QCOMPARE(edit->toPlainText(), i == tab ? expected : QString());
            QCOMPARE(pane(window, outputs[i])->toPlainText(), QString());
        }
        QCOMPARE(fileBytes(path), bytes);
    }

    void openLeavesPaneForUnreadablePaths_data()
    {
        QTest::addColumn<QString>("path");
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
        QVERIFY(writeBytes(path, "old content that is longer than any new one\n"));

        MainWindow window;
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
        QVERIFY(writeBytes(longName, QByteArrayLiteral("old tree\r\n\x00\xff")));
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
        const bool regular = QFileInfo(path).isFile();
        const QByteArray before = regular ? fileBytes(path) : QByteArray();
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

        SeenBox seen;
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY2(!seen.shown, "no pairSens run yet");
        tabWidget->setCurrentIndex(1);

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
        source->append("edited");
        seen = {};
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY(seen.shown);
        QVERIFY(target->isReadOnly());
        QCOMPARE(target->toPlainText(), QStringLiteral("3\na 0 1 2\nb 1 0 3\nc 2 3 0\n\nedited"));
        QVERIFY(!hasNewPairSensOutput(window));

        tabWidget->setCurrentIndex(1);
        seen = {};
        onNextModal(&seen, QMessageBox::Yes);
        tabWidget->setCurrentIndex(2);
        flushEvents();
        QVERIFY2(!seen.shown, "the output was copied already");
    }

    void aboutDialogShowsTitleHeadingAndPicture()
    {
        MainWindow window;
        SeenBox seen;
        QString heading;
        bool pictureShown = false;
        onNextModal(&seen, QMessageBox::Ok, [&](QDialog* dialog) {
            auto* text = dialog->findChild<QLabel*>("labelText");
            auto* picture = dialog->findChild<QLabel*>("label");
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
        QDesktopServices::setUrlHandler("https", this, "recordUrl");
        MainWindow window;
        auto* marna = window.findChild<QLabel*>("linkMarna");
        QVERIFY(marna != nullptr);
        const QString target = marna->text().section('"', 1, 1);
        QVERIFY2(target.startsWith("https://"), qPrintable(marna->text()));
        emit marna->linkActivated(target);
        window.findChild<QAction*>("actionHelp")->trigger();
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], QUrl(target));
        QVERIFY(opened[1].isValid() && opened[1].scheme() == "https");
    }

  public slots:
    void recordUrl(const QUrl& url) { opened << url; }

  private:
    QList<QUrl> opened;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
