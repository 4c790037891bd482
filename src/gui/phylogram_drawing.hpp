#pragma once

#include "newick_reader.hpp"
#include "phylogram_layout.hpp"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

class QPainter;

// A tree drawn as a rectangular phylogram at its natural size, in pixels at zoom 1: one row of
// text height per leaf, branch lengths to scale, leaf names at the tips, inner labels above the
// branch that leads to their node, the CBC counts of `cbcmap --tree-out` above their branches
// (branches with a CBC drawn thick and green), a scale bar, and a legend for what needs one
// (negative branches, which are drawn with length 0 and marked, trees without lengths, CBC
// branches, and the counts of collapsed branches). The same drawing goes to the screen and to
// every export.
class PhylogramDrawing {
  public:
    // `hidden`: what the branches carried that were collapsed before the tree came here, which
    // the legend gives when it is not nothing.
    PhylogramDrawing(newick_tree tree, const QFont& font, const branch_cbcs& hidden = {});

    // The largest width or height a drawing may have at any zoom: the most a widget can be.
    static constexpr double maximumExtent = 16777215;

    QSizeF size() const { return QSizeF(width, height); }
    // Why the tree cannot be drawn (lengths that add up to no finite drawing, or a drawing wider
    // or higher than maximumExtent), or an empty string when it can.
    QString whyNotDrawable() const;
    const newick_tree& tree() const { return tree_; }
    const phylogram_layout& layout() const { return layout_; }
    const branch_cbcs& hiddenCbcs() const { return hidden; }

    // The leaf whose name or tip is at `point` (in the drawing's coordinates), by its node index.
    std::optional<std::size_t> leafAt(const QPointF& point) const;

    // Paints the drawing with its top left corner at the painter's origin. Only what lies in
    // `visible` (in the drawing's own coordinates) needs to be painted; a null rectangle paints
    // everything.
    void paint(QPainter& painter, const QRectF& visible = QRectF()) const;

  private:
    QPointF point(std::size_t node) const;
    void paintFooter(QPainter& painter) const;

    newick_tree tree_;
    phylogram_layout layout_;
    branch_cbcs hidden;
    // The leaves by their row.
    std::vector<std::size_t> leafOfRow;
    std::vector<QString> labels;
    QFont font;
    QFont innerFont;
    double pitch = 0;
    double xScale = 0;
    // Where the root stands: right of the margin and of the root's own label.
    double rootOffset = 0;
    double treeTop = 0;
    double footerTop = 0;
    double width = 0;
    double height = 0;
};
