/*
 * Turns a parsed tree into a drawing that can be measured, painted and hit-tested in one pixel
 * coordinate system. The constructor does all the measuring once: it lays out the tree, derives
 * the row pitch and horizontal scale, converts the labels, and reserves room for the footer.
 * Painting and the leaf lookup are const and read those stored numbers, both placing nodes through
 * the same point function, so clicks and pixels agree. The footer is measured in the constructor
 * and painted elsewhere, under conditions that have to stay the same in both places.
 */
#include "phylogram_drawing.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double margin = 12;
// The width of the whole depth of the tree.
constexpr double treeWidth = 560;
constexpr double gap = 5;
constexpr double markerRadius = 3.5;
const QColor markerColor(200, 30, 30);
const QColor innerLabelColor(40, 80, 160);
const QColor cbcColor(0, 130, 70);
constexpr double cbcBranchWidth = 3;
// The sample of a CBC branch in the legend.
constexpr double cbcSampleLength = 18;

// The legend texts come from functions because the constructor measures them and paintFooter draws
// them; both must see the same string for the reserved width to fit.
QString negativeLegend()
{
    return QCoreApplication::translate("PhylogramDrawing",
                                       "Negative branch length, drawn as length 0");
}

QString unitLegend()
{
    return QCoreApplication::translate("PhylogramDrawing",
                                       "No branch lengths given: every branch drawn as length 1");
}

QString cbcLegend()
{
    return QCoreApplication::translate(
        "PhylogramDrawing", "Branch with at least one CBC (CBCs and hemi-CBCs counted above)");
}

QString hiddenLegend(const branch_cbcs& hidden)
{
    return QCoreApplication::translate("PhylogramDrawing",
                                       "Collapsed branches carried %1 CBC and %2 hemi, not shown")
        .arg(hidden.cbcs)
        .arg(hidden.hemi_cbcs);
}

bool any(const branch_cbcs& counts)
{
    return counts.cbcs > 0 || counts.hemi_cbcs > 0;
}

// Saves and restores the painter, so the caller's pen and brush survive the marker.
void paintMarker(QPainter& painter, const QPointF& at)
{
    painter.save();
    painter.setPen(QPen(markerColor.darker(150), 1));
    painter.setBrush(markerColor);
    painter.drawEllipse(at, markerRadius, markerRadius);
    painter.restore();
}

} // namespace

// The layout is computed from tree_, not from the moved-from parameter, which relies on tree_
// being declared before layout_ in the class.
PhylogramDrawing::PhylogramDrawing(newick_tree tree, const QFont& textFont,
                                   const branch_cbcs& hiddenCounts)
    : tree_(std::move(tree)), layout_(lay_out_phylogram(tree_)), hidden(hiddenCounts),
      leafOfRow(layout_.leaves), font(textFont), innerFont(textFont)
{
    // A font sized in pixels reports a point size of -1; inner labels then keep the full size.
    if (innerFont.pointSizeF() > 0)
        innerFont.setPointSizeF(innerFont.pointSizeF() * 0.85);
    const QFontMetricsF metrics(font);
    const QFontMetricsF innerMetrics(innerFont);
    pitch = std::max(1.0, metrics.height() * 1.25);
    // A depth of 0 gets scale 0, which puts every node at the root's x. A tiny depth can make the
    // quotient infinite, which whyNotDrawable reports.
    xScale = layout_.depth > 0 ? treeWidth / layout_.depth : 0;

    labels.reserve(tree_.nodes.size());
    double leafLabels = 0;
    for (const newick_node& node : tree_.nodes) {
        // One label is stored per node, even an empty one, so that labels and tree_.nodes share
        // their indices.
        labels.push_back(
            QString::fromUtf8(node.label.data(), static_cast<qsizetype>(node.label.size())));
        if (node.children.empty()) {
            leafLabels = std::max(leafLabels, metrics.horizontalAdvance(labels.back()));
            // A leaf's y is its row number, and the label just pushed has this node's index.
            // leafAt uses this table to get from a row back to a node.
            leafOfRow[static_cast<std::size_t>(layout_.places[labels.size() - 1].y)] =
                labels.size() - 1;
        }
    }
    // The root's label stands left of the root.
    rootOffset = margin;
    // Only a root with children needs this room: a root that is itself a leaf has its name drawn
    // to the right like other leaves.
    if (!tree_.nodes.empty() && !tree_.nodes[0].children.empty() && !labels[0].isEmpty())
        rootOffset += innerMetrics.horizontalAdvance(labels[0]) + gap;

    treeTop = margin;
    // At least one row is kept, so a tree without leaves still puts its footer below the top
    // margin.
    footerTop =
        treeTop + static_cast<double>(std::max<std::size_t>(layout_.leaves, 1)) * pitch + margin;
    // Each block below reserves one row under the same condition by which paintFooter draws it. A
    // new legend entry needs a change in both, or the height and the painted rows no longer match.
    double footerWidth = 0;
    int footerRows = 0;
    if (!layout_.unit_branches && scale_bar_length(layout_.depth) > 0) {
        ++footerRows;
        footerWidth =
            scale_bar_length(layout_.depth) * xScale + gap +
            metrics.horizontalAdvance(QString::number(scale_bar_length(layout_.depth), 'g', 6));
    }
    if (layout_.unit_branches) {
        ++footerRows;
        footerWidth = std::max(footerWidth, metrics.horizontalAdvance(unitLegend()));
    }
    if (layout_.negative_branches) {
        ++footerRows;
        footerWidth = std::max(footerWidth, 2 * markerRadius + gap +
                                                metrics.horizontalAdvance(negativeLegend()));
    }
    if (layout_.cbc_branches) {
        ++footerRows;
        footerWidth =
            std::max(footerWidth, cbcSampleLength + gap + metrics.horizontalAdvance(cbcLegend()));
    }
    if (any(hidden)) {
        ++footerRows;
        footerWidth = std::max(footerWidth, metrics.horizontalAdvance(hiddenLegend(hidden)));
    }
    // Adds the longest leaf name to the deepest tip, even if they belong to different leaves, so
    // no name is cut. With rootOffset 12, a positive depth, names up to 80 wide and a footer 300
    // wide: max(12 + 560 + 5 + 80, 312) + 12 = 669.
    width =
        std::max(rootOffset + layout_.depth * xScale + gap + leafLabels, rootOffset + footerWidth) +
        margin;
    height = footerTop + footerRows * pitch + margin;
}

QString PhylogramDrawing::whyNotDrawable() const
{
    // Tested before the scale, since an infinite depth gives a finite xScale of 0 and would pass
    // the next test.
    if (!std::isfinite(layout_.depth))
        return QCoreApplication::translate(
            "PhylogramDrawing", "Its branch lengths add up to more than a number can hold.");
    if (!std::isfinite(xScale))
        return QCoreApplication::translate("PhylogramDrawing",
                                           "Its branch lengths are too short to draw to scale.");
    // Written as a negated comparison so that NaN is refused too. The sizes are rounded up in the
    // message, so 16777215.2 shows as 16777216 and not as the limit itself.
    if (!(width <= maximumExtent && height <= maximumExtent))
        return QCoreApplication::translate("PhylogramDrawing",
                                           "It is too large to draw: %1 by %2 pixels, where "
                                           "neither may be more than %3.")
            .arg(std::ceil(width), 0, 'f', 0)
            .arg(std::ceil(height), 0, 'f', 0)
            .arg(maximumExtent, 0, 'f', 0);
    return QString();
}

std::optional<std::size_t> PhylogramDrawing::leafAt(const QPointF& at) const
{
    // With treeTop 12 and pitch 20, y = 55 gives floor(43 / 20) = row 2. The range is checked
    // while the value is still a double, before the cast to an unsigned index.
    const double row = std::floor((at.y() - treeTop) / pitch);
    if (!(row >= 0 && row < static_cast<double>(leafOfRow.size())))
        return std::nullopt;
    const std::size_t leaf = leafOfRow[static_cast<std::size_t>(row)];
    const double tip = point(leaf).x();
    // The sensitive area runs from one gap left of the tip to the end of the name, over the full
    // height of the row.
    const double end = tip + gap + QFontMetricsF(font).horizontalAdvance(labels[leaf]);
    if (at.x() < tip - gap || at.x() > end)
        return std::nullopt;
    return leaf;
}

QPointF PhylogramDrawing::point(std::size_t node) const
{
    const phylogram_layout::place& place = layout_.places[node];
    // The added 0.5 centres a node in its row: with treeTop 12 and pitch 20, row 2 lies at y = 62.
    return QPointF(rootOffset + place.x * xScale, treeTop + (place.y + 0.5) * pitch);
}

void PhylogramDrawing::paint(QPainter& painter, const QRectF& visible) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The square cap extends lines by half the pen width, which fills the corners where vertical
    // and horizontal lines meet.
    const QPen branchPen(Qt::black, 1.2, Qt::SolidLine, Qt::SquareCap);
    const QPen cbcPen(cbcColor, cbcBranchWidth, Qt::SolidLine, Qt::FlatCap);
    const QFontMetricsF metrics(font);
    const QFontMetricsF innerMetrics(innerFont);
    // The visible band is widened by one row on both sides, because text and markers reach beyond
    // their node's centre line. A null rectangle gives infinite bounds, so nothing is skipped.
    const double top =
        visible.isNull() ? -std::numeric_limits<double>::infinity() : visible.top() - pitch;
    const double bottom =
        visible.isNull() ? std::numeric_limits<double>::infinity() : visible.bottom() + pitch;
    // Offset from a row's centre to the text baseline: ascent 12 and descent 4 give 4, so the text
    // spans 8 above to 8 below the centre.
    const double baseline = (metrics.ascent() - metrics.descent()) / 2;

    for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
        const newick_node& node = tree_.nodes[i];
        const QPointF at = point(i);
        painter.setPen(branchPen);
        // The vertical line joining the children is handled before the row test below, since it
        // can cross the visible band while its node lies outside. The first and last child are
        // taken as its upper and lower ends.
        if (!node.children.empty()) {
            const double first = point(node.children.front()).y();
            const double last = point(node.children.back()).y();
            if (last >= top && first <= bottom)
                painter.drawLine(QPointF(at.x(), first), QPointF(at.x(), last));
        }
        if (at.y() < top || at.y() > bottom)
            continue;
        const phylogram_layout::place& place = layout_.places[i];
        // The branch starts at the parent's x but on this node's row, where it meets the parent's
        // vertical line. The root has no parent and gets no branch.
        if (node.parent != newick_node::no_parent) {
            const QPointF from(point(node.parent).x(), at.y());
            painter.setPen(place.cbc_branch ? cbcPen : branchPen);
            painter.drawLine(from, at);
            painter.setPen(branchPen);
            if (!place.cbc_note.empty()) {
                // Above the branch, from its start, so that it stays clear of the inner label
                // at the branch's end.
                painter.setFont(innerFont);
                painter.setPen(cbcColor);
                painter.drawText(QPointF(from.x() + gap / 2, at.y() - innerMetrics.descent() - 2),
                                 QString::fromStdString(place.cbc_note));
                painter.setPen(branchPen);
            }
        }
        if (node.children.empty()) {
            painter.setFont(font);
            painter.drawText(QPointF(at.x() + gap, at.y() + baseline), labels[i]);
        }
        else if (!labels[i].isEmpty()) {
            painter.setFont(innerFont);
            painter.setPen(innerLabelColor);
            // The width is needed to right-align the label, so that it ends just left of the node.
            const double labelWidth = innerMetrics.horizontalAdvance(labels[i]);
            painter.drawText(
                QPointF(at.x() - gap / 2 - labelWidth, at.y() - innerMetrics.descent() - 2),
                labels[i]);
        }
        // Drawn after the node's own branch and labels, so that these don't cover the marker.
        if (place.negative_branch)
            paintMarker(painter, at);
    }
    if (visible.isNull() || visible.bottom() >= footerTop)
        paintFooter(painter);
    painter.restore();
}

void PhylogramDrawing::paintFooter(QPainter& painter) const
{
    const QFontMetricsF metrics(font);
    const double baseline = (metrics.ascent() - metrics.descent()) / 2;
    // Centre of the current footer row; each entry drawn moves it down by one pitch, so absent
    // entries leave no empty row.
    double row = footerTop + pitch / 2;
    painter.setFont(font);
    const double bar = scale_bar_length(layout_.depth);
    if (!layout_.unit_branches && bar > 0) {
        // The bar uses the same xScale as the branches: a length of 0.5 at 280 pixels per unit is
        // 140 pixels long.
        const double end = rootOffset + bar * xScale;
        painter.setPen(QPen(Qt::black, 1.2));
        painter.drawLine(QPointF(rootOffset, row), QPointF(end, row));
        painter.drawLine(QPointF(rootOffset, row - 3), QPointF(rootOffset, row + 3));
        painter.drawLine(QPointF(end, row - 3), QPointF(end, row + 3));
        painter.drawText(QPointF(end + gap, row + baseline), QString::number(bar, 'g', 6));
        row += pitch;
    }
    painter.setPen(Qt::black);
    if (layout_.unit_branches) {
        painter.drawText(QPointF(rootOffset, row + baseline), unitLegend());
        row += pitch;
    }
    if (layout_.negative_branches) {
        // The centre is shifted by the radius so that the marker's left edge lines up with the
        // other entries.
        paintMarker(painter, QPointF(rootOffset + markerRadius, row));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(rootOffset + 2 * markerRadius + gap, row + baseline),
                         negativeLegend());
        row += pitch;
    }
    if (layout_.cbc_branches) {
        painter.setPen(QPen(cbcColor, cbcBranchWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(rootOffset, row), QPointF(rootOffset + cbcSampleLength, row));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(rootOffset + cbcSampleLength + gap, row + baseline), cbcLegend());
        row += pitch;
    }
    if (any(hidden)) {
        painter.setPen(cbcColor);
        painter.drawText(QPointF(rootOffset, row + baseline), hiddenLegend(hidden));
    }
}
