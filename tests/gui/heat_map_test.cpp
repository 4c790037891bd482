/*
 * Drives the heat map from the text of two panes to pixels, tooltips and exported files. A
 * HeatMapView reads the matrix from one QTextEdit and a tree from the other and builds a
 * HeatMapDrawing, which the tests question directly, paint into an image of their own or export. A
 * view that is not shown needs refresh() before it has a drawing; a shown one follows its panes by
 * itself. The last test finds the same view inside the main window, fed by the output panes of two
 * tabs.
 */
#include "heat_map_view.hpp"
#include "main_window.hpp"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// As helixor-cli pairsens prints a CBC matrix.
const char* const matrix = "4\n"
                           "t1  0  5  9  1\n"
                           "t2  5  0 10  4\n"
                           "t3  9 10  0  8\n"
                           "t4  1  4  8  0\n";

// Goes through heat_map_colour itself, so the tests using it check which value and which scale a
// cell was given, not the shades of the scale.
QColor expectedColour(double value, double lowest, double highest)
{
    const heat_map_rgb rgb = heat_map_colour(value, lowest, highest);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QImage rendered(const HeatMapDrawing& drawing)
{
    // One pixel more each way keeps the last row and column of pixels inside when the size is
    // rounded. A new QImage has undefined contents, hence the white fill.
    QImage image(drawing.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.paint(painter);
    // The painter has to let go of the image before the image is handed out.
    painter.end();
    return image;
}

QStringList namesInOrder(const HeatMapDrawing& drawing)
{
    QStringList names;
    for (std::size_t i = 0; i < drawing.model().size(); ++i)
        names.append(QString::fromStdString(drawing.model().name(i)));
    return names;
}

} // namespace

class HeatMapTest : public QObject {
    Q_OBJECT

  private slots:
    // Every pair of records has a cell of its own, filled with the colour of its value.
    void oneCellPerPairInTheColourOfItsValue()
    {
        // The panes are declared before the view and so are destroyed after it; the view works on
        // pointers to them.
        QTextEdit matrixPane;
        QTextEdit treePane;
        matrixPane.setPlainText(matrix);
        HeatMapView view(&matrixPane, &treePane, nullptr);
        // The view is never shown in this test, so the drawing has to be asked for.
        view.refresh();
        const HeatMapDrawing* drawing = view.drawing();
        // A failed QVERIFY leaves the test function, which guards the uses of the pointer below.
        QVERIFY(drawing != nullptr);
        QCOMPARE(drawing->model().size(), std::size_t(4));
        QCOMPARE(namesInOrder(*drawing), QStringList({"t1", "t2", "t3", "t4"}));
        QCOMPARE(view.status(), QStringLiteral("4 records, in the order of the matrix"));

        // The numbers of the matrix text once more, as the view should have understood them. Their
        // smallest and largest, 0 and 10, are the ends of the colour scale used below.
        const double values[4][4] = {{0, 5, 9, 1}, {5, 0, 10, 4}, {9, 10, 0, 8}, {1, 4, 8, 0}};
        const QImage image = rendered(*drawing);
        for (std::size_t row = 0; row < 4; ++row)
            for (std::size_t column = 0; column < 4; ++column) {
                const QRectF cell = drawing->cellRect(row, column);
                // The way back from a point to its cell: the centre of each rectangle has to give
                // the row and column that the rectangle was asked for.
                QCOMPARE(drawing->cellAt(cell.center()), std::optional(std::pair(row, column)));
                // A corner of the cell, clear of the value written in its middle.
                const QPoint corner = (cell.topLeft() + QPointF(1.5, 1.5)).toPoint();
                QCOMPARE(image.pixelColor(corner), expectedColour(values[row][column], 0, 10));
                QCOMPARE(drawing->cellColour(row, column),
                         expectedColour(values[row][column], 0, 10));
            }
        // The cells touch: the grid is 4 cells wide and high, and nothing lies outside it.
        const QRectF grid = drawing->cellRect(0, 0).united(drawing->cellRect(3, 3));
        QCOMPARE(grid.width(), 4 * drawing->cellRect(0, 0).width());
        QVERIFY(!drawing->cellAt(grid.topLeft() - QPointF(1, 1)));
        QVERIFY(!drawing->cellAt(grid.bottomRight() + QPointF(1, 1)));
    }

    // The records stand in the order of the pairGrove tree when its leaves are the records, and
    // the view follows both panes.
    void takesTheOrderOfATreeOfTheSameRecords()
    {
        QTextEdit matrixPane;
        QTextEdit treePane;
        matrixPane.setPlainText(matrix);
        treePane.setPlainText("((t3:4,t2:5):1,t4:1,t1:0.5);\n");
        HeatMapView view(&matrixPane, &treePane, nullptr);
        // Showing the view is enough to draw it; refresh() is not called here, and the changes of
        // the tree pane below are followed at once too.
        view.show();
        QVERIFY(view.drawing() != nullptr);
        QCOMPARE(namesInOrder(*view.drawing()), QStringList({"t3", "t2", "t4", "t1"}));
        QVERIFY(view.drawing()->model().in_tree_order);
        QCOMPARE(view.status(), QStringLiteral("4 records, in the order of the pairGrove tree"));
        // t3 and t2 in the first row and column.
        QCOMPARE(view.drawing()->model().at(0, 1), 10.0);

        // A readable tree, but of other leaves than t1 to t4, so the map falls back to the order
        // of the matrix. Text that is no tree does the same.
        treePane.setPlainText("((a:1,b:1):1,c:1,d:1);\n");
        QCOMPARE(namesInOrder(*view.drawing()), QStringList({"t1", "t2", "t3", "t4"}));
        QCOMPARE(view.status(), QStringLiteral("4 records, in the order of the matrix"));
        treePane.setPlainText("no tree");
        QCOMPARE(namesInOrder(*view.drawing()), QStringList({"t1", "t2", "t3", "t4"}));
    }

    void hoverNamesThePairAndItsValue()
    {
        QTextEdit matrixPane;
        QTextEdit treePane;
        matrixPane.setPlainText(matrix);
        HeatMapView view(&matrixPane, &treePane, nullptr);
        // Too small for the map: it is shown whole, smaller.
        view.resize(120, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.fitToView();
        const HeatMapDrawing* drawing = view.drawing();
        const double zoom = view.canvas()->zoom();
        QVERIFY(zoom < 1);
        // The room the scroll area has when no scroll bar takes any of it, which is what a fitted
        // map must stay within.
        const QSize room = view.findChild<QScrollArea*>()->maximumViewportSize();
        QVERIFY(view.canvas()->width() <= room.width() && view.canvas()->height() <= room.height());
        // cellRect() speaks in the drawing's own units and toolTipAt() in pixels of the canvas, so
        // the point is multiplied by the zoom. At actual size the factor is 1 and falls away
        // below.
        QCOMPARE(view.canvas()->toolTipAt((drawing->cellRect(1, 2).center() * zoom).toPoint()),
                 QStringLiteral("t2 and t3: 10"));

        view.actualSize();
        QCOMPARE(view.canvas()->zoom(), 1.0);
        const QPoint onCell = drawing->cellRect(1, 2).center().toPoint();
        QCOMPARE(view.canvas()->toolTipAt(onCell), QStringLiteral("t2 and t3: 10"));
        QCOMPARE(view.canvas()->toolTipAt(drawing->cellRect(3, 0).center().toPoint()),
                 QStringLiteral("t4 and t1: 1"));
        // The canvas's top left corner belongs to no cell, and the tip there is empty.
        QCOMPARE(view.canvas()->toolTipAt(QPoint(0, 0)), QString());

        // As the pointer rests on the cell.
        auto* canvas = view.findChild<HeatMapCanvas*>();
        // The event Qt sends after the pointer has rested is sent by hand, so the test needs no
        // real pointer and no waiting.
        QHelpEvent help(QEvent::ToolTip, onCell, canvas->mapToGlobal(onCell));
        QApplication::sendEvent(canvas, &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("t2 and t3: 10"));
        QHelpEvent off(QEvent::ToolTip, QPoint(0, 0), canvas->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(canvas, &off);
        // Off the cells the event is left unaccepted, so no tip is claimed for that place.
        QVERIFY(!off.isAccepted());
    }

    // A map too small on the screen to tell its cells apart is painted from an overview image,
    // still in the colours of the cells.
    void aMapShownTinyKeepsTheColoursOfItsCells()
    {
        // Cell (row, column) holds row + column, which makes the matrix symmetric and its values
        // run from 0 to 2 * 39 = 78, the scale of the colours expected below.
        constexpr int n = 40;
        QString text = QString::number(n) + "\n";
        for (int row = 0; row < n; ++row) {
            text += QStringLiteral("r%1").arg(row);
            for (int column = 0; column < n; ++column)
                text += QStringLiteral(" %1").arg(row + column);
            text += "\n";
        }
        QTextEdit matrixPane;
        QTextEdit treePane;
        matrixPane.setPlainText(text);
        HeatMapView view(&matrixPane, &treePane, nullptr);
        view.refresh();
        const HeatMapDrawing* drawing = view.drawing();
        QVERIFY(drawing != nullptr);
        // Two pixels a cell.
        const double scale = 2 / drawing->cellRect(0, 0).width();
        QImage image((drawing->size() * scale).toSize() + QSize(1, 1), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, scale);
        drawing->paint(painter);
        painter.end();
        // The first cell, the last one and one off the diagonal, (3, 17) with the value 20. A
        // wrong scale or a shifted overview image would show in one of them.
        for (const auto& [row, column] : {std::pair(0, 0), std::pair(3, 17), std::pair(39, 39)}) {
            const QPointF centre =
                drawing->cellRect(std::size_t(row), std::size_t(column)).center();
            QCOMPARE(image.pixelColor((centre * scale).toPoint()),
                     expectedColour(row + column, 0, 2 * (n - 1)));
        }
    }

    void exportsAsPngSvgAndPdf()
    {
        QTextEdit matrixPane;
        QTextEdit treePane;
        matrixPane.setPlainText(matrix);
        HeatMapView view(&matrixPane, &treePane, nullptr);
        view.refresh();
        const QSizeF size = view.drawing()->size();
        QTemporaryDir dir;

        const QString png = dir.filePath("map.png");
        QVERIFY(view.exportTo(png));
        const QImage image(png);
        // The PNG has two pixels per unit of the drawing. The size is rounded up before it is
        // doubled, so 100.2 units would give 202 pixels and not 201.
        QCOMPARE(image.size(),
                 QSize(int(std::ceil(size.width())) * 2, int(std::ceil(size.height())) * 2));
        // The point lies just inside the cell of t1 and t3, whose value is 9, and is doubled below
        // to match the image.
        const QPointF corner = view.drawing()->cellRect(0, 2).topLeft() + QPointF(1.5, 1.5);
        QCOMPARE(image.pixelColor((corner * 2).toPoint()), expectedColour(9, 0, 10));

        const QString svg = dir.filePath("map.svg");
        QVERIFY(view.exportTo(svg));
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        // The SVG keeps the drawing's units, rounded up to whole ones, without the doubling of the
        // PNG.
        QCOMPARE(renderer.viewBoxF().size(),
                 QSizeF(std::ceil(size.width()), std::ceil(size.height())));

        const QString pdf = dir.filePath("map.pdf");
        QVERIFY(view.exportTo(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The opening mark and the closing one together show that the PDF was written to its end.
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    }

    void saysWhyWhenThePaneHoldsNoMatrix()
    {
        QTextEdit matrixPane;
        QTextEdit treePane;
        HeatMapView view(&matrixPane, &treePane, nullptr);
        view.show();
        auto* message = view.findChild<QLabel*>("heatMapMessage");
        QVERIFY(message != nullptr);
        QCOMPARE(message->text(), QStringLiteral("Run pairSens to see its matrix here."));
        QVERIFY(!view.findChild<QToolButton*>("heatMapExport")->isEnabled());

        // The kind of text that a list of groups puts in the pane: output, but no matrix. The old
        // drawing has to go, and the message carries the reader's reason after its own sentence.
        matrixPane.setPlainText("Group 1: t1 t2\n");
        QVERIFY(view.drawing() == nullptr);
        QVERIFY(message->text().startsWith(
            "The output holds no matrix to show as a heat map (a CBC, hemi-CBC or "
            "compared-pairs matrix).\nCould not read the matrix file '"));
        QVERIFY(message->isVisible());
        QVERIFY(!view.findChild<QToolButton*>("heatMapExport")->isEnabled());
        // Without a drawing the export reports failure instead of writing an empty picture.
        QVERIFY(!view.exportTo(QDir::temp().filePath("never.png")));

        // A matrix arriving later brings the drawing and the export button back and hides the
        // message.
        matrixPane.setPlainText(matrix);
        QVERIFY(view.drawing() != nullptr);
        QVERIFY(!message->isVisible());
        QVERIFY(view.findChild<QToolButton*>("heatMapExport")->isEnabled());
    }

    // In the window, the pairSens output pane has a second view: the heat map of its text, in
    // the order of the pairGrove output's tree. The pane keeps its text.
    void thePairSensOutputHasAHeatMapView()
    {
        MainWindow window;
        window.show();
        auto* views = window.findChild<QTabWidget*>("pairSensOutputViews");
        QVERIFY(views != nullptr);
        QCOMPARE(views->count(), 2);
        QCOMPARE(views->tabText(0), QStringLiteral("Text"));
        QCOMPARE(views->tabText(1), QStringLiteral("Heat Map"));
        auto* output = window.findChild<QTextEdit*>("pairSensOutput");
        QCOMPARE(views->widget(0), output);
        auto* map = window.findChild<HeatMapView*>("pairSensOutputHeatMap");
        QCOMPARE(views->widget(1), map);

        // Tab 1 of the window is pairSens, so the heat map becomes visible once its own view is
        // chosen too.
        window.findChild<QTabWidget*>("tabWidget")->setCurrentIndex(1);
        output->setPlainText(matrix);
        window.findChild<QTextEdit*>("pairGroveOutput")
            ->setPlainText("(t4:1,(t1:1,t3:2):1,t2:1);\n");
        // Both panes were filled while the text view was in front. The switch to the map has to
        // show their present contents, with the records in the order of the tree's leaves.
        views->setCurrentIndex(1);
        QVERIFY(map->isVisible());
        QVERIFY(map->drawing() != nullptr);
        QCOMPARE(namesInOrder(*map->drawing()), QStringList({"t4", "t1", "t3", "t2"}));
        QCOMPARE(output->toPlainText(), QString(matrix));

        // A new output while the map is shown is drawn at once.
        output->setPlainText("3\na 0 1 2\nb 1 0 3\nc 2 3 0\n");
        // The tree in the pairGrove pane still has the leaves t1 to t4, which are not these
        // records, so the order is that of the new matrix.
        QCOMPARE(namesInOrder(*map->drawing()), QStringList({"a", "b", "c"}));
        views->setCurrentIndex(0);
        QVERIFY(output->isVisible());
    }
};

// Provides main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(HeatMapTest)
#include "heat_map_test.moc"
