#include "newick_reader.hpp"
#include "newick_writer.hpp"
#include "temp_file.hpp"
#include "tree_window.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

QString written(const newick_tree& tree)
{
    std::ostringstream out;
    phylokit::write_newick(out, tree);
    return QString::fromStdString(out.str());
}

// What the next modal dialog showed: its title and, for a message box, its text.
struct SeenDialog {
    bool shown = false;
    QString title;
    QString text;
};

// Closes the next modal dialog once it runs: `answer` sees it first (and may accept it),
// otherwise a message box is confirmed and any other dialog rejected.
void onNextModal(SeenDialog* seen, std::function<void(QDialog*)> answer = {})
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        timer->stop();
        timer->deleteLater();
        seen->shown = true;
        seen->title = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            seen->text = box->text();
        if (answer)
            answer(dialog);
        if (!dialog->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            box->button(QMessageBox::Ok)->click();
        else
            dialog->reject();
    });
    timer->start(0);
}

void trigger(TreeWindow& window, const char* action)
{
    QAction* found = window.findChild<QAction*>(QLatin1String(action));
    QVERIFY2(found != nullptr, action);
    found->trigger();
}

bool checked(TreeWindow& window, const char* action)
{
    return window.findChild<QAction*>(QLatin1String(action))->isChecked();
}

const char* const tree = "(((a:1,b:1)90:0,c:2)80:-0.5,d:3,e:0);";

} // namespace

class TreeWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Each choice of the view menu reshapes the drawing; the tree the window was given stays.
    void viewChoicesReshapeTheDrawingOnly()
    {
        TreeWindow window(read_newick(tree), nullptr);
        QVERIFY(checked(window, "actionNegativeKeep"));
        QVERIFY(!checked(window, "actionCollapseZero"));
        QVERIFY(checked(window, "actionRootAsGiven"));
        QCOMPARE(written(window.drawing().tree()), QString(tree) + "\n");

        trigger(window, "actionNegativeZero");
        QCOMPARE(written(window.drawing().tree()), "(((a:1,b:1)90:0,c:2)80:0,d:3,e:0);\n");
        trigger(window, "actionCollapseZero");
        QVERIFY(checked(window, "actionCollapseZero"));
        QCOMPARE(written(window.drawing().tree()), "(a:1,b:1,c:2,d:3,e:0);\n");
        trigger(window, "actionNegativeKeep");
        QCOMPARE(written(window.drawing().tree()), "((a:1,b:1,c:2)80:-0.5,d:3,e:0);\n");
        trigger(window, "actionRootMidpoint");
        QVERIFY(checked(window, "actionRootMidpoint"));
        // d to c is longest (3 - 0.5 + 2 = 4.5 after collapsing); its midpoint is 2.25 up d.
        QCOMPARE(written(window.drawing().tree()), "(d:2.25,((a:1,b:1,c:2)80:-0.5,e:0):0.75);\n");
        trigger(window, "actionCollapseZero");
        trigger(window, "actionRootAsGiven");
        QCOMPARE(written(window.drawing().tree()), QString(tree) + "\n");
        QCOMPARE(written(window.givenTree()), QString(tree) + "\n");
    }

    // What each choice does to the drawing's layout, beyond the tree's text.
    void viewChoicesMoveTheNodesAsTheySay()
    {
        TreeWindow window(read_newick(tree), nullptr);
        // Nodes in text order: root, ((a,b)90,c)80, (a,b)90, a, b, c, d, e.
        const phylogram_layout* layout = &window.drawing().layout();
        QCOMPARE(layout->places.size(), std::size_t(8));
        QVERIFY(layout->negative_branches);
        QVERIFY(layout->places[1].negative_branch);
        // Drawn with length 0, so the clade starts at the root.
        QCOMPARE(layout->places[1].x, 0.0);
        QCOMPARE(layout->places[5].x, 2.0);

        trigger(window, "actionNegativeZero");
        layout = &window.drawing().layout();
        QVERIFY(!layout->negative_branches);
        QCOMPARE(layout->places[5].x, 2.0);

        trigger(window, "actionCollapseZero");
        layout = &window.drawing().layout();
        // (a,b)90 and ((a,b)90,c)80 both had length 0 now: a, b and c hang from the root.
        QCOMPARE(layout->places.size(), std::size_t(6));
        QCOMPARE(layout->leaves, std::size_t(5));
        QCOMPARE(layout->places[0].y, 2.0);

        trigger(window, "actionRootMidpoint");
        layout = &window.drawing().layout();
        // The longest path, d to c (5 long), is halved by the new root.
        QCOMPARE(layout->depth, 2.5);
        QCOMPARE(window.drawing().tree().nodes[0].children.size(), std::size_t(2));
    }

    // The counts of cbcmap --tree-out are noted above their branches and CBC branches marked,
    // with a legend row; a tree without them draws as it always did. Rerooting keeps them with
    // their branches.
    void notesTheCbcsOfEachBranch()
    {
        const char* plain = "((A:1,C:1)ac:1,B:2,D:1);";
        const char* mapped = "((A:1[&&NHX:CBC=0:HCBC=0],C:1[&&NHX:CBC=0:HCBC=1])ac:1[&&NHX:CBC=2:"
                             "HCBC=1],B:2[&&NHX:CBC=0:HCBC=0],D:1[&&NHX:CBC=0:HCBC=0]);";
        TreeWindow window(read_newick(mapped), nullptr);
        const phylogram_layout& layout = window.drawing().layout();
        QVERIFY(layout.cbc_branches);
        QCOMPARE(layout.places[1].cbc_note, std::string("2 CBC, 1 hemi"));
        QVERIFY(layout.places[1].cbc_branch);
        QCOMPARE(layout.places[3].cbc_note, std::string("0 CBC, 1 hemi"));
        QVERIFY(!layout.places[3].cbc_branch);

        const PhylogramDrawing unmapped(read_newick(plain), QApplication::font());
        QVERIFY(!unmapped.layout().cbc_branches);
        for (const phylogram_layout::place& place : unmapped.layout().places)
            QVERIFY(place.cbc_note.empty() && !place.cbc_branch);
        // One legend row more, and nothing else moved.
        const QFontMetricsF metrics(QApplication::font());
        QCOMPARE(window.drawing().size().height(),
                 unmapped.size().height() + std::max(1.0, metrics.height() * 1.25));
        QVERIFY(window.drawing().size().width() >= unmapped.size().width());

        phylokit::tree_shape onA;
        onA.root = phylokit::tree_root::leaf;
        onA.root_leaf = "A";
        QVERIFY(window.setShape(onA));
        // The branch between A and C and the rest now leads to B and D.
        QCOMPARE(written(window.drawing().tree()),
                 "(A:1[&&NHX:CBC=0:HCBC=0],(C:1[&&NHX:CBC=0:HCBC=1],(B:2[&&NHX:CBC=0:HCBC=0],"
                 "D:1[&&NHX:CBC=0:HCBC=0])ac:1[&&NHX:CBC=2:HCBC=1]):0);\n");
        QVERIFY(window.drawing().layout().cbc_branches);
        QCOMPARE(window.drawing().layout().places[4].cbc_note, std::string("2 CBC, 1 hemi"));
        trigger(window, "actionRootAsGiven");
        QCOMPARE(written(window.drawing().tree()), written(read_newick(mapped)));
    }

    // A collapsed branch cannot show its counts; the legend says what they were.
    void collapsingSaysWhatTheCollapsedBranchesCarried()
    {
        const char* mapped = "((A:1,C:1)ac:0[&&NHX:CBC=2:HCBC=1],B:2[&&NHX:CBC=1:HCBC=0],D:1);";
        TreeWindow window(read_newick(mapped), nullptr);
        const double height = window.drawing().size().height();
        trigger(window, "actionCollapseZero");
        QCOMPARE(written(window.drawing().tree()), "(A:1,C:1,B:2[&&NHX:CBC=1:HCBC=0],D:1);\n");
        QCOMPARE(window.drawing().hiddenCbcs().cbcs, 2ul);
        QCOMPARE(window.drawing().hiddenCbcs().hemi_cbcs, 1ul);
        // One legend row more.
        const QFontMetricsF metrics(QApplication::font());
        QCOMPARE(window.drawing().size().height(), height + std::max(1.0, metrics.height() * 1.25));
        trigger(window, "actionCollapseZero");
        QCOMPARE(window.drawing().hiddenCbcs().cbcs, 0ul);
        QCOMPARE(window.drawing().size().height(), height);
    }

    // A double click on a leaf's name roots the tree there; elsewhere it does nothing.
    void rootsOnTheLeafDoubleClicked()
    {
        TreeWindow window(read_newick("((a:1,b:2)90:1,c:4,d:1);"), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* canvas = window.findChild<PhylogramCanvas*>();
        QVERIFY(canvas != nullptr);
        const PhylogramDrawing& drawing = window.drawing();
        // Nodes in text order: root, (a,b), a, b, c, d; leaf c is the third row.
        QCOMPARE(drawing.layout().places[4].y, 2.0);
        QVERIFY(!drawing.leafAt(QPointF(1, 1)));
        QPointF onC;
        for (double x = 0; x < drawing.size().width() && !onC.x(); x += 1)
            for (double y = 0; y < drawing.size().height(); y += 1)
                if (drawing.leafAt(QPointF(x, y)) == std::optional<std::size_t>(4)) {
                    onC = QPointF(x + 2, y + 2);
                    break;
                }
        QVERIFY(onC.x() > 0);
        QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, onC.toPoint());
        QVERIFY(checked(window, "actionRootOnLeaf"));
        QCOMPARE(QString::fromStdString(window.shape().root_leaf), QStringLiteral("c"));
        QCOMPARE(written(window.drawing().tree()), "(c:4,((a:1,b:2)90:1,d:1):0);\n");
        // c now stands at the top, 4 from the root; the rest of the tree at the root.
        QCOMPARE(window.drawing().layout().places[1].x, 4.0);
        QCOMPARE(window.drawing().layout().places[2].x, 0.0);

        QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(QString::fromStdString(window.shape().root_leaf), QStringLiteral("c"));
    }

    // A tree file that cbcmap --tree-out wrote shows its counts when opened.
    void opensACbcMapAndShowsItsCounts()
    {
        TreeWindow window(read_newick(tree), nullptr);
        const temp_file file("((A:1[&&NHX:CBC=0:HCBC=0],B:1[&&NHX:CBC=0:HCBC=0]):1[&&NHX:CBC=3:"
                             "HCBC=2],C:2[&&NHX:CBC=0:HCBC=1],D:1[&&NHX:CBC=0:HCBC=0]);\n");
        QVERIFY(window.openFile(QString::fromStdString(file.path())));
        const phylogram_layout& layout = window.drawing().layout();
        QVERIFY(layout.cbc_branches);
        QCOMPARE(layout.places[1].cbc_note, std::string("3 CBC, 2 hemi"));
        QVERIFY(layout.places[1].cbc_branch);
        QCOMPARE(layout.places[4].cbc_note, std::string("0 CBC, 1 hemi"));
    }

    void rootsOnTheLeafChosenFromTheNamesOfOneLeaf()
    {
        TreeWindow window(read_newick("(('x y':1,b:2)90:1,c:4,d:1,c:1);"), nullptr);
        SeenDialog seen;
        QStringList offered;
        onNextModal(&seen, [&](QDialog* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            QVERIFY(input != nullptr);
            offered = input->comboBoxItems();
            input->setTextValue(QStringLiteral("x y"));
            input->accept();
        });
        trigger(window, "actionRootOnLeaf");
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Root on Leaf"));
        // "c" names two leaves and cannot root the tree.
        QCOMPARE(offered, QStringList({"x y", "b", "d"}));
        QVERIFY(checked(window, "actionRootOnLeaf"));
        QCOMPARE(QString::fromStdString(window.shape().root_leaf), QStringLiteral("x y"));
        QCOMPARE(written(window.drawing().tree()), "('x y':1,(b:2,(c:4,d:1,c:1)90:1):0);\n");

        // Cancelling the choice keeps the rooting that was.
        SeenDialog cancelled;
        onNextModal(&cancelled);
        trigger(window, "actionRootOnLeaf");
        QVERIFY(cancelled.shown);
        QVERIFY(checked(window, "actionRootOnLeaf"));
        QCOMPARE(QString::fromStdString(window.shape().root_leaf), QStringLiteral("x y"));
    }

    void saysWhyATreeCannotBeRootedAtItsMidpoint()
    {
        TreeWindow window(read_newick("((a,b),c,d);"), nullptr);
        SeenDialog seen;
        onNextModal(&seen);
        trigger(window, "actionRootMidpoint");
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Draw Tree"));
        QCOMPARE(seen.text,
                 QStringLiteral("Midpoint rooting needs branch lengths; the tree has none."));
        QVERIFY(checked(window, "actionRootAsGiven"));
        QCOMPARE(written(window.drawing().tree()), "((a,b),c,d);\n");
    }

    void opensANewickFileInItsWindow()
    {
        TreeWindow window(read_newick(tree), nullptr);
        trigger(window, "actionNegativeZero");
        const temp_file file("[a tree]\n('it''s':1,'seq[1]':-2,(c:1,d:1)75:1);\n");
        const QString path = QString::fromStdString(file.path());
        QVERIFY(window.openFile(path));
        QCOMPARE(window.windowTitle(), QFileInfo(path).fileName());
        QCOMPARE(written(window.givenTree()), "('it''s':1,'seq[1]':-2,(c:1,d:1)75:1);\n");
        // The view's choices hold for the new tree.
        QCOMPARE(written(window.drawing().tree()), "('it''s':1,'seq[1]':0,(c:1,d:1)75:1);\n");
    }

    void keepsItsTreeWhenAFileHoldsNone()
    {
        TreeWindow window(read_newick(tree), nullptr);
        const temp_file file("(a,b\n");
        const QString path = QString::fromStdString(file.path());
        SeenDialog seen;
        onNextModal(&seen);
        QVERIFY(!window.openFile(path));
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Open Tree"));
        QCOMPARE(seen.text, path +
                                " holds no tree to draw.\nNot a Newick tree at line 2, column 1: "
                                "expected \",\" or \")\" but found the end of the text: the "
                                "\"(\" at line 1, column 1 is not closed.");
        QCOMPARE(written(window.givenTree()), QString(tree) + "\n");

        SeenDialog missing;
        onNextModal(&missing);
        QVERIFY(!window.openFile(path + ".missing"));
        QVERIFY(missing.text.startsWith("Could not open " + path + ".missing:\n"));
    }

    // A rooting on a leaf that the opened tree lacks falls back to the tree as given.
    void aRootLeafMissingFromTheNewTreeFallsBack()
    {
        TreeWindow window(read_newick("(a:1,b:1,c:1);"), nullptr);
        phylokit::tree_shape shape;
        shape.root = phylokit::tree_root::leaf;
        shape.root_leaf = "a";
        QVERIFY(window.setShape(shape));
        const temp_file file("(x:1,y:1,z:1);");
        SeenDialog seen;
        onNextModal(&seen);
        QVERIFY(window.openFile(QString::fromStdString(file.path())));
        QVERIFY(seen.shown);
        QCOMPARE(
            seen.text,
            QStringLiteral("The tree has no leaf named 'a'.\nThe tree is drawn rooted as given."));
        QVERIFY(checked(window, "actionRootAsGiven"));
        QCOMPARE(written(window.drawing().tree()), "(x:1,y:1,z:1);\n");
    }
};

QTEST_MAIN(TreeWindowTest)
#include "tree_window_test.moc"
