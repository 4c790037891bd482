#pragma once

#include "heat_map_drawing.hpp"
#include "picture_export.hpp"

#include <QString>
#include <QWidget>
#include <memory>

class QEvent;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QToolButton;

// Shows a HeatMapDrawing at a zoom factor; hovering a cell shows the pair and its value.
class HeatMapCanvas : public QWidget {
    Q_OBJECT

  public:
    explicit HeatMapCanvas(QWidget* parent);

    // Null shows nothing.
    void setDrawing(const HeatMapDrawing* drawing);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // What the tooltip of the cell under `point` (widget coordinates) says, or an empty string
    // off the cells.
    QString toolTipAt(const QPoint& point) const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void fitSize();

    const HeatMapDrawing* drawing = nullptr;
    double zoom_ = 1;
};

// The second view of a matrix pane: the matrix the pane holds as a heat map, in the order of
// the tree in a second pane when its leaves are the matrix's records, else in the order of the
// matrix; it says so above the map, and says why when the pane holds no matrix. It follows both
// panes, reading them again when it is shown after a change. Export writes the map as PNG,
// SVG or PDF. A new map is shown whole, at most at its natural size, however the view's size
// changes, until Actual Size or the wheel with Ctrl held zoom it; Fit shows it whole again.
class HeatMapView : public QWidget {
    Q_OBJECT

  public:
    HeatMapView(const QTextEdit* matrixPane, const QTextEdit* treePane, QWidget* parent);

    // The map of the matrix pane's text as last read, or null when it holds no matrix.
    const HeatMapDrawing* drawing() const { return drawing_.get(); }
    const HeatMapCanvas* canvas() const { return canvas_; }
    // What the line above the map says.
    QString status() const;

    // Reads both panes again and shows what they hold.
    void refresh();
    // As Draw Tree's export: returns true when the file was written; a box says why not.
    bool exportTo(const QString& path);
    void exportMap();
    // The largest zoom, up to the natural size, at which the whole map fits into the view; it
    // is kept as the view's size changes until the map is zoomed otherwise.
    void fitToView();
    void actualSize();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Reads the panes when they changed since they were last read.
    void refreshWhenChanged();
    ExportedPicture picture() const;

    const QTextEdit* matrixPane;
    const QTextEdit* treePane;
    std::unique_ptr<HeatMapDrawing> drawing_;
    bool changed = true;
    // The map is fitted to the view whenever the view's size changes.
    bool fitting = true;
    QLabel* statusLine;
    QToolButton* fitButton;
    QToolButton* actualButton;
    QToolButton* exportButton;
    QStackedWidget* pages;
    QScrollArea* scrollArea;
    HeatMapCanvas* canvas_;
    QLabel* message;
};

// Gives `pane` a second view: puts a tab widget with the tabs "Text" (the pane) and "Heat Map"
// (a HeatMapView of the pane, ordered by the tree in `treePane`) where the pane stood in its
// layout. Returns the tab widget, named after the pane ("Views" appended).
QTabWidget* addHeatMapView(QTextEdit* pane, const QTextEdit* treePane);
