#pragma once

#include "heat_map_model.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

// A heat map drawn at its natural size, in pixels: one square cell per pair of records, one row
// and one column of text height per record, the names left of the rows and above the columns
// (read upwards), each cell filled with the colour of its value (heat_map_colour) and, where
// the value fits in the cell, labelled with it; below, a legend of the colour scale with its
// ticks, saying in which order the records stand. The same drawing goes to the screen and to
// every export.
class HeatMapDrawing {
  public:
    HeatMapDrawing(heat_map_model model, const QFont& font);

    QSizeF size() const { return QSizeF(width, height); }
    const heat_map_model& model() const { return model_; }

    // The cell of the records at places `row` and `column`.
    QRectF cellRect(std::size_t row, std::size_t column) const;
    // The places (row, column) of the cell under `point`, in the drawing's coordinates.
    std::optional<std::pair<std::size_t, std::size_t>> cellAt(const QPointF& point) const;
    QColor cellColour(std::size_t row, std::size_t column) const;
    // The value as the cells, the legend and the tooltips write it.
    static QString valueText(double value);

    // Paints the drawing with its top left corner at the painter's origin. Only what lies in
    // `visible` (in the drawing's own coordinates) needs to be painted; a null rectangle paints
    // everything. Where the painter makes cells too small to tell apart (a map of thousands of
    // records shown whole), the cells are painted from an overview image, one pixel per cell
    // or per group of cells, and the names and values are left out: they could not be read.
    void paint(QPainter& painter, const QRectF& visible = QRectF()) const;

  private:
    void paintLegend(QPainter& painter) const;
    // The overview image, made when first needed.
    const QImage& overview() const;
    QString legendCaption() const;

    heat_map_model model_;
    std::vector<QString> names;
    std::vector<double> ticks;
    QFont font;
    QFont cellFont;
    mutable QImage overview_;
    double pitch = 0;
    double gridLeft = 0;
    double gridTop = 0;
    double legendTop = 0;
    double width = 0;
    double height = 0;
};
