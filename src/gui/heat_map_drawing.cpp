/*
 * Lays out and paints a square grid of coloured cells, with the names to its left and above it and
 * a legend below. The constructor derives the whole geometry from the font and the names;
 * cellRect, cellAt and paint then work from the same `gridLeft`, `gridTop` and `pitch`, so what is
 * hit is what was drawn. Painting goes cell by cell within the visible part, or, when zoomed far
 * out, draws a scaled image that is made once and kept.
 */
#include "heat_map_drawing.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double margin = 12;
constexpr double gap = 5;
constexpr double legendBarWidth = 256;
constexpr double tickLength = 3;
// Cells that the painter makes smaller than this, in pixels of its device, come from the
// overview image, which has at most overviewSide pixels on a side.
constexpr double smallestPaintedCell = 3;
constexpr std::size_t overviewSide = 1024;

QColor toColor(const heat_map_rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Black or white, whichever reads better on `background`.
QColor textColourOn(const QColor& background)
{
    // Lies between 0 and 255. Pure green gives about 150 and gets black text, pure blue about 29
    // and gets white.
    const double luminance =
        0.299 * background.red() + 0.587 * background.green() + 0.114 * background.blue();
    return luminance > 140 ? Qt::black : Qt::white;
}

} // namespace

// `ticks` is computed from `model_`, so `model_` must be declared before it: members are
// initialised in the order of their declaration.
HeatMapDrawing::HeatMapDrawing(heat_map_model model, const QFont& textFont)
    : model_(std::move(model)), ticks(heat_map_ticks(model_.lowest, model_.highest)),
      font(textFont), cellFont(textFont)
{
    // The point size is -1 for a font sized in pixels; the cells then use the same size as the
    // names.
    if (cellFont.pointSizeF() > 0)
        cellFont.setPointSizeF(cellFont.pointSizeF() * 0.85);
    const QFontMetricsF metrics(font);
    // At least 1, since cellAt and paint divide by it.
    pitch = std::max(1.0, metrics.height() * 1.25);

    double widest = 0;
    names.reserve(model_.size());
    for (std::size_t place = 0; place < model_.size(); ++place) {
        const std::string& name = model_.name(place);
        names.push_back(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        widest = std::max(widest, metrics.horizontalAdvance(names.back()));
    }
    // The names above the grid are the same ones turned upright, so the widest sets both offsets:
    // a width of 80 puts the grid at 12 + 80 + 5 = 97.
    gridLeft = margin + widest + gap;
    gridTop = margin + widest + gap;
    const double grid = static_cast<double>(model_.size()) * pitch;
    legendTop = gridTop + grid + margin;
    // A label is centred on its tick, so half of the last one can reach past the end of the bar.
    // There must be at least one tick.
    const double tickWidth = metrics.horizontalAdvance(valueText(ticks.back())) / 2 + margin;
    width = std::max({gridLeft + grid, margin + legendBarWidth + tickWidth,
                      margin + metrics.horizontalAdvance(legendCaption())}) +
            margin;
    // The caption, the bar and the tick labels.
    height = legendTop + 3 * pitch + margin;
}

// Six significant digits: 0.1234567 becomes 0.123457, and 1234567 becomes 1.23457e+06.
QString HeatMapDrawing::valueText(double value)
{
    return QString::number(value, 'g', 6);
}

QString HeatMapDrawing::legendCaption() const
{
    return model_.in_tree_order
               ? QCoreApplication::translate("HeatMapDrawing",
                                             "Value of each pair of records, in the order of "
                                             "the pairGrove tree")
               : QCoreApplication::translate("HeatMapDrawing",
                                             "Value of each pair of records, in the order of "
                                             "the matrix");
}

QRectF HeatMapDrawing::cellRect(std::size_t row, std::size_t column) const
{
    return QRectF(gridLeft + static_cast<double>(column) * pitch,
                  gridTop + static_cast<double>(row) * pitch, pitch, pitch);
}

std::optional<std::pair<std::size_t, std::size_t>>
HeatMapDrawing::cellAt(const QPointF& point) const
{
    // Rounding down, not towards zero, keeps a point just left of the grid out: -0.3 becomes -1,
    // not column 0. With `gridLeft` 97 and `pitch` 20, x = 140 gives 2.15 and so column 2.
    const double column = std::floor((point.x() - gridLeft) / pitch);
    const double row = std::floor((point.y() - gridTop) / pitch);
    const double n = static_cast<double>(model_.size());
    // Tested before the conversion, which is undefined for negative values. Written as a negation
    // so that NaN is refused too.
    if (!(column >= 0 && column < n && row >= 0 && row < n))
        return std::nullopt;
    return std::pair(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
}

QColor HeatMapDrawing::cellColour(std::size_t row, std::size_t column) const
{
    return toColor(heat_map_colour(model_.at(row, column), model_.lowest, model_.highest));
}

// A null `visible` paints everything. Leaves the painter's state as it was, so each way out must
// restore it.
void HeatMapDrawing::paint(QPainter& painter, const QRectF& visible) const
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font);
    const QFontMetricsF cellMetrics(cellFont);
    const double n = static_cast<double>(model_.size());
    const QRectF shown = visible.isNull() ? QRectF(QPointF(0, 0), size()) : visible;
    // The places whose rows and columns reach into what is shown, names included.
    const auto first = [&](double from, double origin) {
        // Clamped while still a double, so that a part outside the grid gives an empty range and
        // not a bad index. With `gridTop` 97 and `pitch` 20, showing y from 150 to 210 gives
        // `rowFrom` 2 and `rowTo` 6, the end being exclusive: rows 2 to 5.
        return static_cast<std::size_t>(std::clamp(std::floor((from - origin) / pitch), 0.0, n));
    };
    const auto last = [&](double to, double origin) {
        return static_cast<std::size_t>(std::clamp(std::ceil((to - origin) / pitch), 0.0, n));
    };
    const std::size_t rowFrom = first(shown.top(), gridTop);
    const std::size_t rowTo = last(shown.bottom(), gridTop);
    const std::size_t columnFrom = first(shown.left(), gridLeft);
    const std::size_t columnTo = last(shown.right(), gridLeft);
    // How far below the middle of a row the baseline must lie for the text to look centred: 4 for
    // an ascent of 12 and a descent of 4.
    const double baseline = (metrics.ascent() - metrics.descent()) / 2;
    const double cellBaseline = (cellMetrics.ascent() - cellMetrics.descent()) / 2;

    // m11 is the horizontal scale of an unrotated painter. A pitch of 20 at scale 0.1 makes cells
    // of 2 pixels, so the image is used; the names are left out then.
    if (pitch * painter.deviceTransform().m11() < smallestPaintedCell) {
        painter.drawImage(QRectF(gridLeft, gridTop, n * pitch, n * pitch), overview());
        if (shown.bottom() >= legendTop)
            paintLegend(painter);
        painter.restore();
        return;
    }

    // Cells edge to edge, without antialiasing, so that no seam shows between them.
    painter.setFont(cellFont);
    for (std::size_t row = rowFrom; row < rowTo; ++row) {
        for (std::size_t column = columnFrom; column < columnTo; ++column) {
            const QRectF cell = cellRect(row, column);
            const QColor colour = cellColour(row, column);
            painter.fillRect(cell, colour);
            const QString value = valueText(model_.at(row, column));
            const double advance = cellMetrics.horizontalAdvance(value);
            // A value that would not fit with a unit to spare on each side is left out, and the
            // cell shows its colour alone.
            if (advance + 2 > pitch)
                continue;
            painter.setPen(textColourOn(colour));
            painter.drawText(
                QPointF(cell.center().x() - advance / 2, cell.center().y() + cellBaseline), value);
        }
    }

    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    if (shown.left() < gridLeft) {
        for (std::size_t row = rowFrom; row < rowTo; ++row) {
            // Right-aligned, so that each name ends `gap` before the grid.
            const double advance = metrics.horizontalAdvance(names[row]);
            painter.drawText(
                QPointF(gridLeft - gap - advance, cellRect(row, 0).center().y() + baseline),
                names[row]);
        }
    }
    if (shown.top() < gridTop) {
        // Read upwards, ending just above the grid.
        for (std::size_t column = columnFrom; column < columnTo; ++column) {
            painter.save();
            // Moved first and turned afterwards, so the offsets are still in page directions. Once
            // turned, the tops of the letters point left, so the baseline goes right of the
            // column's centre.
            painter.translate(cellRect(0, column).center().x() + baseline, gridTop - gap);
            painter.rotate(-90);
            painter.drawText(QPointF(0, 0), names[column]);
            painter.restore();
        }
    }
    if (shown.bottom() >= legendTop)
        paintLegend(painter);
    painter.restore();
}

// Made on the first call and returned unchanged by later ones, so it fits only while `model_`
// stays as it is. An empty model gives a null image, which draws nothing.
const QImage& HeatMapDrawing::overview() const
{
    if (!overview_.isNull() || model_.size() == 0)
        return overview_;
    const std::size_t n = model_.size();
    const std::size_t side = std::min(n, overviewSide);
    QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_RGB32);
    for (std::size_t y = 0; y < side; ++y) {
        // Format_RGB32 stores each pixel as one QRgb, so a line can be written as an array.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        // Up to 1024 records, each cell has its own pixel. Beyond that cells are sampled, not
        // averaged: with 4096 records, pixel 10 shows row 40 and rows 41 to 43 are skipped.
        const std::size_t row = y * n / side;
        for (std::size_t x = 0; x < side; ++x)
            line[x] = cellColour(row, x * n / side).rgb();
    }
    overview_ = std::move(image);
    return overview_;
}

// Uses three rows of height `pitch` from `legendTop` on: the caption, the bar and the labels.
// Changes the painter's font and pen, which paint restores.
void HeatMapDrawing::paintLegend(QPainter& painter) const
{
    const QFontMetricsF metrics(font);
    const double baseline = (metrics.ascent() - metrics.descent()) / 2;
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(margin, legendTop + pitch / 2 + baseline), legendCaption());

    const QRectF bar(margin, legendTop + pitch + pitch * 0.15, legendBarWidth, pitch * 0.7);
    const double lowest = model_.lowest;
    const double highest = model_.highest;
    // When all values are equal there is no range to divide by: the bar gets one colour and the
    // ticks go to its left end.
    if (highest > lowest) {
        // The scale is linear between its stops, as the gradient is between these.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        constexpr int stops = 8;
        for (int i = 0; i <= stops; ++i) {
            const double at = double(i) / stops;
            gradient.setColorAt(
                at, toColor(heat_map_colour(lowest + at * (highest - lowest), lowest, highest)));
        }
        painter.fillRect(bar, gradient);
    }
    else {
        painter.fillRect(bar, toColor(heat_map_colour(lowest, lowest, highest)));
    }
    painter.setPen(QPen(Qt::black, 1));
    const double labelBaseline = legendTop + 2.5 * pitch + baseline;
    for (double tick : ticks) {
        // With values from 0 to 4, tick 1 lies a quarter along the bar: 12 + 0.25 * 256 = 76.
        const double x = highest > lowest
                             ? bar.left() + (tick - lowest) / (highest - lowest) * bar.width()
                             : bar.left();
        painter.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + tickLength));
        const QString label = valueText(tick);
        const double advance = metrics.horizontalAdvance(label);
        // Keeps the first label from running into the left margin: at x = 12, a label 10 wide
        // would start at 7 and is moved to 12.
        painter.drawText(QPointF(std::max(margin, x - advance / 2), labelBaseline), label);
    }
}
