#pragma once

#include "phylogram_drawing.hpp"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QWidget>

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
// tree to the window, shows it at its natural size and exports it as PNG, SVG or PDF.
class TreeWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `drawing` must be drawable (PhylogramDrawing::whyNotDrawable).
    TreeWindow(PhylogramDrawing drawing, QWidget* parent);

    const PhylogramDrawing& drawing() const { return drawing_; }
    double zoom() const;

    // Sets the zoom, keeping the drawing's point under `anchor` (viewport coordinates) in
    // place. Zooms are kept between 1/100 and 10, and where the drawing would be larger than
    // PhylogramDrawing::maximumExtent at 10, at most the zoom that makes it that large.
    void zoomAt(double zoom, const QPoint& anchor);
    // The largest zoom at which the whole drawing fits into the window.
    void fitToWindow();
    void actualSize();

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
    PhylogramDrawing drawing_;
    QScrollArea* scrollArea;
    PhylogramCanvas* canvas;
    // Where a drag started, in global coordinates, while one goes on.
    QPoint dragFrom;
    bool dragging = false;
};
