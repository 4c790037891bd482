#pragma once

#include "phylogram_drawing.hpp"
#include "picture_export.hpp"
#include "tree_shape.hpp"

#include <QMainWindow>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

class QAction;
class QScrollArea;

// Shows a PhylogramDrawing at a zoom factor; the drawing's natural size times the zoom is the
// widget's size.
class PhylogramCanvas : public QWidget {
    Q_OBJECT

  public:
    PhylogramCanvas(const PhylogramDrawing& drawing, QWidget* parent);

    double zoom() const { return zoom_; }
    void setZoom(double zoom);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const PhylogramDrawing& drawing;
    double zoom_ = 1;
};

// A window of its own that draws one tree as a rectangular phylogram (see PhylogramDrawing).
// The mouse wheel zooms about the pointer, dragging moves the drawing, and the tool bar fits the
// tree to the window, shows it at its natural size and exports it as PNG, SVG or PDF. The view
// menu reshapes the drawing (negative lengths kept or zeroed, zero-length edges collapsed,
// rooting as given, at the midpoint or on a leaf, chosen from a list or by a double click on
// it) and never the text the tree came from; the file menu opens a Newick file in the window in
// place of the tree shown.
class TreeWindow : public QMainWindow {
    Q_OBJECT

  public:
    // The tree's drawing must be drawable (PhylogramDrawing::whyNotDrawable).
    TreeWindow(newick_tree tree, QWidget* parent);

    const PhylogramDrawing& drawing() const { return drawing_; }
    // The tree as given or as last opened, before the view's choices reshape it.
    const newick_tree& givenTree() const { return given; }
    const phylokit::tree_shape& shape() const { return shape_; }
    double zoom() const;

    // Sets the zoom, keeping the drawing's point under `anchor` (viewport coordinates) in
    // place. Zooms are kept between 1/100 and 10, and where the drawing would be larger than
    // PhylogramDrawing::maximumExtent at 10, at most the zoom that makes it that large.
    void zoomAt(double zoom, const QPoint& anchor);
    // The largest zoom at which the whole drawing fits into the window.
    void fitToWindow();
    void actualSize();

    // Draws the given tree reshaped by `shape`, and checks the view menu's choices to match.
    // When the tree cannot be so shaped (midpoint rooting without lengths, no leaf of the
    // name), a warning box says why and the drawing and choices stay as they were. Returns
    // true when the shape was taken.
    bool setShape(const phylokit::tree_shape& shape);
    // Asks for the leaf to root on, among the names that one leaf only has, and roots there.
    void chooseRootLeaf();
    // Roots the tree on the leaf whose name or tip is at `point` of the drawing (in its own
    // coordinates), as a double click does; a name that more leaves have gives a warning box as
    // setShape does. Returns true when the tree was rooted there.
    bool rootOnLeafAt(const QPointF& point);

    // Reads the Newick file at `path` and draws its tree in this window, shaped by the view's
    // choices (rooting falls back to as given, with a warning box, when the new tree cannot be
    // rooted so). When the file cannot be read or holds no tree, a warning box names the file
    // and the reason and the window keeps its tree. Returns true when the file was read.
    bool openFile(const QString& path);
    // Asks for a Newick file and opens it.
    void openTree();

    // Writes the whole drawing at its natural size to `path` as PNG (at twice the pixels), SVG or
    // PDF, chosen by the suffix ".png", ".svg" or ".pdf". The file is replaced only once the
    // whole drawing is written and on the disk; on failure (a full disk, a PNG of more than 2^27
    // pixels), and for any other suffix, the old file stays and a warning box names the path and
    // the reason. Returns true when the file was written.
    bool exportTo(const QString& path);
    // Asks for a file and exports to it; a name without one of the suffixes gets the one of the
    // chosen file type.
    void exportDrawing();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createMenus();
    // The drawing as the exports write it.
    ExportedPicture picture() const;
    // Checks the view menu's actions to match shape_.
    void showShapeChoices();

    newick_tree given;
    phylokit::tree_shape shape_;
    PhylogramDrawing drawing_;
    QScrollArea* scrollArea;
    PhylogramCanvas* canvas;
    QAction* negativeKeep = nullptr;
    QAction* negativeZero = nullptr;
    QAction* collapseZero = nullptr;
    QAction* rootAsGiven = nullptr;
    QAction* rootMidpoint = nullptr;
    QAction* rootOnLeaf = nullptr;
    // Where a drag started, in global coordinates, while one goes on.
    QPoint dragFrom;
    bool dragging = false;
};
