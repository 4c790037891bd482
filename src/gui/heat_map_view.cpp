/*
 * Shows the matrix in a text pane as a heat map that can be zoomed, hovered and exported. An edit
 * of either pane sets a flag; refresh then reads both texts, builds the model and the drawing, and
 * hands the canvas a plain pointer to it, or shows a message instead when the matrix cannot be
 * read. HeatMapView owns the drawing, so the canvas must let go of it before it is replaced.
 * Zooming goes through the canvas, which resizes itself inside the scroll area, while the view
 * remembers whether the map is to be refitted when the viewport's size changes. The export uses
 * the same drawing at its natural size, whatever the zoom.
 */
#include "heat_map_view.hpp"

#include "newick_reader.hpp"
#include "parse_distance_matrix.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr double minimumZoom = 0.001;
constexpr double maximumZoom = 10;
// The largest width or height the canvas may have: the most a widget can be.
constexpr double maximumExtent = 16777215;
// One notch of a mouse wheel zooms by this factor.
constexpr double notchZoom = 1.15;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The matrix reader takes a path, so the pane's text goes through a file of its own in the
// platform's temporary directory, removed when the reading is done.
void readMatrix(const QString& text, tMatrix<double>& values, std::vector<std::string>& names)
{
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("helixor-map-XXXXXX")));
    const QByteArray bytes = text.toUtf8();
    // The flush brings a failed write to light here, before the parser could read a file cut
    // short. Closing the file afterwards leaves it on disk under its name; the destructor removes
    // it, also when the parser throws.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("Could not write the matrix to a temporary file");
    file.close();
    parse_distance_matrix(QFile::encodeName(file.fileName()).toStdString(), values, names);
}

// The tree of the pane, or nothing when it holds none.
std::optional<newick_tree> readTree(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    try {
        return read_newick(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    catch (const std::runtime_error&) {
        // A text that is no tree is not an error for the map: refresh then keeps the order of the
        // matrix. Other exceptions, such as a lack of memory, pass on to the caller.
        return std::nullopt;
    }
}

} // namespace

HeatMapCanvas::HeatMapCanvas(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background before painting, so paintEvent has to fill the exposed
    // area itself, even when there is no drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setDrawing(nullptr);
}

// The drawing is not owned: whoever destroys it must first pass null or another one here.
void HeatMapCanvas::setDrawing(const HeatMapDrawing* shown)
{
    drawing = shown;
    fitSize();
}

void HeatMapCanvas::setZoom(double zoom)
{
    zoom_ = zoom;
    fitSize();
}

void HeatMapCanvas::fitSize()
{
    // Rounded up so that the last partial pixel is not cut off: 1001 wide at zoom 0.5 becomes 501.
    // Without a drawing the canvas is one pixel.
    const QSizeF size = drawing ? drawing->size() * zoom_ : QSizeF(1, 1);
    setFixedSize(std::max(1, static_cast<int>(std::ceil(size.width()))),
                 std::max(1, static_cast<int>(std::ceil(size.height()))));
    // A new drawing may have the same size as the old one, and then the resize alone would cause
    // no repaint.
    update();
}

QString HeatMapCanvas::toolTipAt(const QPoint& point) const
{
    if (!drawing)
        return QString();
    // Takes the middle of the pixel and undoes the zoom: at zoom 0.5, pixel 10 looks up 21 in the
    // drawing.
    const auto cell = drawing->cellAt((QPointF(point) + QPointF(0.5, 0.5)) / zoom_);
    if (!cell)
        return QString();
    const heat_map_model& model = drawing->model();
    return tr("%1 and %2: %3")
        .arg(fromUtf8(model.name(cell->first)), fromUtf8(model.name(cell->second)),
             HeatMapDrawing::valueText(model.at(cell->first, cell->second)));
}

bool HeatMapCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        }
        else {
            // The cell as the area, so that the tip follows the pointer from cell to cell.
            const auto cell = drawing->cellAt((QPointF(help->pos()) + QPointF(0.5, 0.5)) / zoom_);
            const QRectF area = drawing->cellRect(cell->first, cell->second);
            QToolTip::showText(help->globalPos(), text, this,
                               QRectF(area.topLeft() * zoom_, area.size() * zoom_).toAlignedRect());
        }
        return true;
    }
    return QWidget::event(event);
}

void HeatMapCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!drawing)
        return;
    // The painter is scaled, so the exposed area must be given in the drawing's own coordinates:
    // at zoom 0.5, pixels 100 to 300 are 200 to 600 there.
    painter.scale(zoom_, zoom_);
    const QRectF shown(event->rect());
    drawing->paint(painter, QRectF(shown.topLeft() / zoom_, shown.size() / zoom_));
}

// Members are initialised in the order of their declaration, which must keep `pages` before
// `scrollArea` and `scrollArea` before `canvas_`, as each is the parent of the next.
HeatMapView::HeatMapView(const QTextEdit* matrix, const QTextEdit* tree, QWidget* parent)
    : QWidget(parent), matrixPane(matrix), treePane(tree), statusLine(new QLabel(this)),
      fitButton(new QToolButton(this)), actualButton(new QToolButton(this)),
      exportButton(new QToolButton(this)), pages(new QStackedWidget(this)),
      scrollArea(new QScrollArea(pages)), canvas_(new HeatMapCanvas(scrollArea)),
      message(new QLabel(pages))
{
    statusLine->setObjectName(QStringLiteral("heatMapStatus"));
    statusLine->setTextFormat(Qt::PlainText);
    exportButton->setObjectName(QStringLiteral("heatMapExport"));
    exportButton->setText(tr("Export..."));
    exportButton->setToolTip(tr("Write the heat map as PNG, SVG or PDF"));
    connect(exportButton, &QToolButton::clicked, this, &HeatMapView::exportMap);
    fitButton->setObjectName(QStringLiteral("heatMapFit"));
    fitButton->setText(tr("Fit"));
    fitButton->setToolTip(tr("Show the whole heat map"));
    connect(fitButton, &QToolButton::clicked, this, &HeatMapView::fitToView);
    actualButton->setObjectName(QStringLiteral("heatMapActualSize"));
    actualButton->setText(tr("Actual Size"));
    actualButton->setToolTip(tr("Show the heat map at its natural size"));
    connect(actualButton, &QToolButton::clicked, this, &HeatMapView::actualSize);

    scrollArea->setWidget(canvas_);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setBackgroundRole(QPalette::Dark);
    // The viewport is watched because its size is what the map is fitted to, and because wheel
    // events the canvas leaves unhandled reach it as the canvas's parent.
    scrollArea->viewport()->installEventFilter(this);
    message->setObjectName(QStringLiteral("heatMapMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pages->addWidget(scrollArea);
    pages->addWidget(message);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(statusLine, 1);
    bar->addWidget(fitButton);
    bar->addWidget(actualButton);
    bar->addWidget(exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(pages, 1);

    // A hidden view only notes the change, so a matrix is not parsed and drawn for a tab nobody
    // looks at; showEvent catches up.
    const auto noteChange = [this] {
        changed = true;
        if (isVisible())
            refresh();
    };
    connect(matrixPane, &QTextEdit::textChanged, this, noteChange);
    connect(treePane, &QTextEdit::textChanged, this, noteChange);
}

QString HeatMapView::status() const
{
    return statusLine->text();
}

void HeatMapView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshWhenChanged();
}

void HeatMapView::refreshWhenChanged()
{
    if (changed)
        refresh();
}

void HeatMapView::refresh()
{
    // Cleared before reading, so a text that fails is not read again at each showing, only after
    // the next edit.
    changed = false;
    // The canvas has to drop its pointer before the drawing it points to is destroyed.
    canvas_->setDrawing(nullptr);
    drawing_.reset();
    const QString text = matrixPane->toPlainText();
    QString why;
    if (text.isEmpty()) {
        why = tr("Run pairSens to see its matrix here.");
    }
    else {
        try {
            tMatrix<double> values;
            std::vector<std::string> names;
            readMatrix(text, values, names);
            // The model builder gets a pointer into this local, which therefore has to live until
            // the drawing is made.
            const std::optional<newick_tree> tree = readTree(treePane->toPlainText());
            drawing_ = std::make_unique<HeatMapDrawing>(
                make_heat_map_model(std::move(values), std::move(names), tree ? &*tree : nullptr),
                QApplication::font());
        }
        catch (const std::bad_alloc&) {
            // std::bad_alloc does not derive from std::runtime_error, so it needs a handler of its
            // own.
            why = tr("Not enough memory for a heat map of this matrix.");
        }
        catch (const std::runtime_error& e) {
            why = tr("The output holds no matrix to show as a heat map (a CBC, hemi-CBC or "
                     "compared-pairs matrix).\n") +
                  fromUtf8(e.what());
        }
    }
    for (QToolButton* button : {fitButton, actualButton, exportButton})
        button->setEnabled(drawing_ != nullptr);
    if (!drawing_) {
        statusLine->setText(QString());
        message->setText(why);
        pages->setCurrentWidget(message);
        return;
    }
    const heat_map_model& model = drawing_->model();
    const QString records = model.size() == 1
                                ? tr("1 record")
                                : tr("%1 records").arg(static_cast<qulonglong>(model.size()));
    statusLine->setText(model.in_tree_order
                            ? tr("%1, in the order of the pairGrove tree").arg(records)
                            : tr("%1, in the order of the matrix").arg(records));
    canvas_->setDrawing(drawing_.get());
    pages->setCurrentWidget(scrollArea);
    fitToView();
}

void HeatMapView::fitToView()
{
    // Set even without a map, so the wish to fit holds for later size changes.
    fitting = true;
    if (!drawing_)
        return;
    // The room is measured as if no scroll bars were shown, so bars that come and go do not alter
    // the fit. A map of 2000 by 1000 in a room of 800 by 600 gets the smallest of 1, 0.4 and 0.6,
    // that is 0.4.
    const QSize room = scrollArea->maximumViewportSize();
    const QSizeF size = drawing_->size();
    canvas_->setZoom(
        std::clamp(std::min({1.0, room.width() / size.width(), room.height() / size.height()}),
                   minimumZoom, 1.0));
    scrollArea->horizontalScrollBar()->setValue(0);
    scrollArea->verticalScrollBar()->setValue(0);
}

void HeatMapView::actualSize()
{
    // From here on a resize of the viewport leaves the zoom alone, until fitToView runs again.
    fitting = false;
    canvas_->setZoom(1);
}

bool HeatMapView::eventFilter(QObject* watched, QEvent* event)
{
    // Does not return here: the scroll area still needs the resize event for its own layout.
    if (watched == scrollArea->viewport() && event->type() == QEvent::Resize && fitting)
        fitToView();
    if (watched == scrollArea->viewport() && event->type() == QEvent::Wheel && drawing_) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A usual wheel reports 120 per notch. Finer devices send fractions, which work as
        // exponents too: two notches zoom by 1.3225, half a notch by about 1.07.
        const double notches = wheel->angleDelta().y() / 120.0;
        // Returning false lets the scroll area scroll as usual.
        if (!(wheel->modifiers() & Qt::ControlModifier) || notches == 0)
            return false;
        // About the pointer: the point of the map under it stays there.
        const QPointF anchor = wheel->position();
        // Has to be worked out before setZoom, as it depends on the old zoom and the canvas's old
        // position.
        const QPointF inMap =
            QPointF(canvas_->mapFrom(scrollArea->viewport(), anchor.toPoint())) / canvas_->zoom();
        const double largest = std::max(drawing_->size().width(), drawing_->size().height());
        // The upper limit keeps the canvas within a widget's largest size: a map 4000000 pixels
        // wide stops at a zoom of about 4.19. The outer max keeps that limit from falling below
        // minimumZoom, since std::clamp needs its bounds in order.
        const double zoom =
            std::clamp(canvas_->zoom() * std::pow(notchZoom, notches), minimumZoom,
                       std::max(minimumZoom, std::min(maximumZoom, maximumExtent / largest)));
        fitting = false;
        canvas_->setZoom(zoom);
        // With the pointer at 100 and the map scrolled by 300 at zoom 1, inMap is 400; at zoom
        // 1.15 that point lies at 460, so the bar goes to 360 and the point stays under the
        // pointer.
        const QPointF moved = inMap * zoom - anchor;
        scrollArea->horizontalScrollBar()->setValue(static_cast<int>(std::lround(moved.x())));
        scrollArea->verticalScrollBar()->setValue(static_cast<int>(std::lround(moved.y())));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Needs a drawing, which both callers check first. The function returned inside refers to this
// view and its current drawing, so it must be used before either goes away.
ExportedPicture HeatMapView::picture() const
{
    return {drawing_->size(), [this](QPainter& painter) { drawing_->paint(painter); },
            tr("The heat map"), QStringLiteral("helixor heat map")};
}

bool HeatMapView::exportTo(const QString& path)
{
    // The panes may have been edited while the view was hidden, so they are read again first if
    // needed; otherwise an old map would be written.
    refreshWhenChanged();
    if (!drawing_)
        return false;
    return exportPicture(this, path, picture());
}

void HeatMapView::exportMap()
{
    refreshWhenChanged();
    if (drawing_)
        askAndExportPicture(this, tr("Export heat map"), picture());
}

QTabWidget* addHeatMapView(QTextEdit* pane, const QTextEdit* treePane)
{
    // Read before addTab, which gives the pane a new parent. The holder must have a layout that
    // contains the pane.
    QWidget* holder = pane->parentWidget();
    auto* views = new QTabWidget(holder);
    views->setObjectName(pane->objectName() + QStringLiteral("Views"));
    views->setTabPosition(QTabWidget::South);
    views->setDocumentMode(true);
    // replaceWidget hands back the layout item that held the pane, and the caller has to delete
    // it; the pane itself lives on and becomes the first tab.
    delete holder->layout()->replaceWidget(pane, views);
    views->addTab(pane, HeatMapView::tr("Text"));
    auto* map = new HeatMapView(pane, treePane, views);
    map->setObjectName(pane->objectName() + QStringLiteral("HeatMap"));
    views->addTab(map, HeatMapView::tr("Heat Map"));
    return views;
}
