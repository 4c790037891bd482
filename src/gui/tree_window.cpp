#include "tree_window.hpp"

#include "cbc_reshaping.hpp"
#include "newick_reader.hpp"
#include "picture_export.hpp"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {

constexpr double minimumZoom = 0.01;
constexpr double maximumZoom = 10;
// One notch of a mouse wheel zooms by this factor.
constexpr double notchZoom = 1.15;

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The names that exactly one leaf has, in the order of the tree: the leaves a tree can be
// rooted on.
QStringList uniqueLeafNames(const newick_tree& tree)
{
    std::map<std::string, int> leaves;
    for (const newick_node& node : tree.nodes)
        if (node.children.empty() && !node.label.empty())
            ++leaves[node.label];
    QStringList names;
    for (const newick_node& node : tree.nodes)
        if (node.children.empty() && !node.label.empty() && leaves[node.label] == 1)
            names.append(fromUtf8(node.label));
    return names;
}

// `tree` reshaped by `shape` and drawn, its CBC counts kept with their branches; throws
// std::runtime_error when it cannot be shaped so.
PhylogramDrawing shapedDrawing(const newick_tree& tree, const phylokit::tree_shape& shape)
{
    reshaped_tree shaped = shape_keeping_cbcs(tree, shape);
    return PhylogramDrawing(std::move(shaped.tree), QApplication::font(), shaped.hidden);
}

} // namespace

PhylogramCanvas::PhylogramCanvas(const PhylogramDrawing& shown, QWidget* parent)
    : QWidget(parent), drawing(shown)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setZoom(1);
}

void PhylogramCanvas::setZoom(double zoom)
{
    zoom_ = zoom;
    const QSizeF size = drawing.size() * zoom;
    setFixedSize(std::max(1, static_cast<int>(std::ceil(size.width()))),
                 std::max(1, static_cast<int>(std::ceil(size.height()))));
    update();
}

void PhylogramCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.scale(zoom_, zoom_);
    const QRectF shown = QRectF(event->rect());
    drawing.paint(painter, QRectF(shown.topLeft() / zoom_, shown.size() / zoom_));
}

TreeWindow::TreeWindow(newick_tree tree, QWidget* parent)
    : QMainWindow(parent), given(std::move(tree)), drawing_(given, QApplication::font()),
      scrollArea(new QScrollArea(this)), canvas(new PhylogramCanvas(drawing_, scrollArea))
{
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("pairGrove tree"));
    scrollArea->setWidget(canvas);
    scrollArea->setAlignment(Qt::AlignCenter);
    scrollArea->setBackgroundRole(QPalette::Dark);
    setCentralWidget(scrollArea);
    scrollArea->viewport()->installEventFilter(this);
    canvas->installEventFilter(this);

    QToolBar* toolBar = addToolBar(tr("Tree"));
    toolBar->setObjectName(QStringLiteral("treeToolBar"));
    toolBar->setMovable(false);
    QAction* fit = toolBar->addAction(tr("Fit to Window"), this, &TreeWindow::fitToWindow);
    fit->setObjectName(QStringLiteral("actionFitToWindow"));
    QAction* actual = toolBar->addAction(tr("Actual Size"), this, &TreeWindow::actualSize);
    actual->setObjectName(QStringLiteral("actionActualSize"));
    toolBar->addSeparator();
    QAction* exporting = toolBar->addAction(tr("Export..."), this, &TreeWindow::exportDrawing);
    exporting->setObjectName(QStringLiteral("actionExport"));
    createMenus();

    // Large enough for a small tree at its natural size, and never larger than 900 by 700.
    const QSize wanted = drawing_.size().toSize() + QSize(40, 80);
    resize(std::clamp(wanted.width(), 400, 900), std::clamp(wanted.height(), 240, 700));
}

void TreeWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* open = file->addAction(tr("&Open Tree..."), this, &TreeWindow::openTree);
    open->setObjectName(QStringLiteral("actionOpenTree"));
    open->setShortcut(QKeySequence::Open);
    file->addAction(findChild<QAction*>(QStringLiteral("actionExport")));
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("actionCloseTree"));
    close->setShortcut(QKeySequence::Close);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(findChild<QAction*>(QStringLiteral("actionFitToWindow")));
    view->addAction(findChild<QAction*>(QStringLiteral("actionActualSize")));
    view->addSeparator();
    const auto choice = [](QMenu* menu, QActionGroup* group, const QString& text,
                           const char* name) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        if (group)
            group->addAction(action);
        return action;
    };

    QMenu* negative = view->addMenu(tr("&Negative Lengths"));
    auto* negatives = new QActionGroup(this);
    negativeKeep = choice(negative, negatives, tr("&Keep as Computed"), "actionNegativeKeep");
    negativeZero = choice(negative, negatives, tr("Set to &Zero"), "actionNegativeZero");
    collapseZero = choice(view, nullptr, tr("&Collapse Zero-Length Edges"), "actionCollapseZero");
    QMenu* root = view->addMenu(tr("&Root"));
    auto* roots = new QActionGroup(this);
    rootAsGiven = choice(root, roots, tr("&As Given"), "actionRootAsGiven");
    rootMidpoint = choice(root, roots, tr("At &Midpoint"), "actionRootMidpoint");
    rootOnLeaf = choice(root, roots, tr("On &Leaf..."), "actionRootOnLeaf");

    const auto reshaped = [this](auto change) {
        return [this, change] {
            phylokit::tree_shape shape = shape_;
            change(shape);
            setShape(shape);
        };
    };
    connect(negativeKeep, &QAction::triggered, this, reshaped([](phylokit::tree_shape& s) {
                s.negative = phylokit::negative_lengths::keep;
            }));
    connect(negativeZero, &QAction::triggered, this, reshaped([](phylokit::tree_shape& s) {
                s.negative = phylokit::negative_lengths::zero;
            }));
    connect(collapseZero, &QAction::triggered, this,
            reshaped([](phylokit::tree_shape& s) { s.collapse_zero = !s.collapse_zero; }));
    connect(rootAsGiven, &QAction::triggered, this,
            reshaped([](phylokit::tree_shape& s) { s.root = phylokit::tree_root::as_given; }));
    connect(rootMidpoint, &QAction::triggered, this,
            reshaped([](phylokit::tree_shape& s) { s.root = phylokit::tree_root::midpoint; }));
    connect(rootOnLeaf, &QAction::triggered, this, &TreeWindow::chooseRootLeaf);
    showShapeChoices();
}

void TreeWindow::showShapeChoices()
{
    (shape_.negative == phylokit::negative_lengths::zero ? negativeZero : negativeKeep)
        ->setChecked(true);
    collapseZero->setChecked(shape_.collapse_zero);
    switch (shape_.root) {
    case phylokit::tree_root::as_given:
        rootAsGiven->setChecked(true);
        break;
    case phylokit::tree_root::midpoint:
        rootMidpoint->setChecked(true);
        break;
    case phylokit::tree_root::leaf:
        rootOnLeaf->setChecked(true);
        break;
    }
    rootOnLeaf->setText(
        shape_.root == phylokit::tree_root::leaf
            ? tr("On &Leaf %1...")
                  .arg(fromUtf8(shape_.root_leaf).replace(QLatin1Char('&'), QLatin1String("&&")))
            : tr("On &Leaf..."));
}

bool TreeWindow::setShape(const phylokit::tree_shape& shape)
{
    try {
        drawing_ = shapedDrawing(given, shape);
    }
    catch (const std::runtime_error& e) {
        showShapeChoices();
        QMessageBox::warning(this, tr("Draw Tree"), fromUtf8(e.what()));
        return false;
    }
    shape_ = shape;
    showShapeChoices();
    canvas->setZoom(canvas->zoom());
    return true;
}

void TreeWindow::chooseRootLeaf()
{
    const QStringList names = uniqueLeafNames(given);
    if (names.isEmpty()) {
        showShapeChoices();
        QMessageBox::warning(this, tr("Draw Tree"),
                             tr("No leaf of the tree has a name of its own to root on."));
        return;
    }
    const int current =
        shape_.root == phylokit::tree_root::leaf
            ? std::max<int>(0, static_cast<int>(names.indexOf(fromUtf8(shape_.root_leaf))))
            : 0;
    bool chosen = false;
    const QString name = QInputDialog::getItem(this, tr("Root on Leaf"),
                                               tr("Root the tree on (or double-click a leaf):"),
                                               names, current, false, &chosen);
    if (!chosen) {
        showShapeChoices();
        return;
    }
    phylokit::tree_shape shape = shape_;
    shape.root = phylokit::tree_root::leaf;
    shape.root_leaf = name.toStdString();
    setShape(shape);
}

bool TreeWindow::rootOnLeafAt(const QPointF& point)
{
    const std::optional<std::size_t> leaf = drawing_.leafAt(point);
    if (!leaf)
        return false;
    phylokit::tree_shape shape = shape_;
    shape.root = phylokit::tree_root::leaf;
    shape.root_leaf = drawing_.tree().nodes[*leaf].label;
    return setShape(shape);
}

bool TreeWindow::openFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, tr("Open Tree"),
                             tr("Could not open %1:\n%2").arg(shown, file.errorString()));
        return false;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        QMessageBox::warning(this, tr("Open Tree"),
                             tr("Could not read %1:\n%2").arg(shown, file.errorString()));
        return false;
    }
    newick_tree tree;
    try {
        tree =
            read_newick(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    catch (const std::runtime_error& e) {
        QMessageBox::warning(this, tr("Open Tree"),
                             tr("%1 holds no tree to draw.\n%2").arg(shown, fromUtf8(e.what())));
        return false;
    }
    given = std::move(tree);
    setWindowTitle(QFileInfo(path).fileName());
    QString unrooted;
    try {
        drawing_ = shapedDrawing(given, shape_);
    }
    catch (const std::runtime_error& e) {
        unrooted = fromUtf8(e.what());
        shape_.root = phylokit::tree_root::as_given;
        drawing_ = shapedDrawing(given, shape_);
    }
    showShapeChoices();
    canvas->setZoom(canvas->zoom());
    if (!unrooted.isEmpty())
        QMessageBox::warning(this, tr("Draw Tree"),
                             tr("%1\nThe tree is drawn rooted as given.").arg(unrooted));
    return true;
}

void TreeWindow::openTree()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open tree"), QString(),
        tr("Newick trees (*.nwk *.newick *.tre *.tree *.treefile *.txt);;All files (*)"));
    if (!path.isEmpty())
        openFile(path);
}

double TreeWindow::zoom() const
{
    return canvas->zoom();
}

void TreeWindow::zoomAt(double zoom, const QPoint& anchor)
{
    const QSizeF size = drawing_.size();
    const double largest = std::max({size.width(), size.height(), 1.0});
    zoom = std::clamp(
        zoom, minimumZoom,
        std::max(minimumZoom, std::min(maximumZoom, PhylogramDrawing::maximumExtent / largest)));
    QScrollBar* horizontal = scrollArea->horizontalScrollBar();
    QScrollBar* vertical = scrollArea->verticalScrollBar();
    // The point of the drawing under the anchor, in the drawing's own coordinates.
    const QPointF onCanvas = canvas->mapFrom(scrollArea->viewport(), anchor);
    const QPointF inDrawing = onCanvas / canvas->zoom();
    canvas->setZoom(zoom);
    const QPointF moved = inDrawing * zoom - QPointF(anchor);
    horizontal->setValue(static_cast<int>(std::lround(moved.x())));
    vertical->setValue(static_cast<int>(std::lround(moved.y())));
}

void TreeWindow::fitToWindow()
{
    const QSize room = scrollArea->maximumViewportSize();
    const QSizeF size = drawing_.size();
    const double zoom = std::min(room.width() / size.width(), room.height() / size.height());
    zoomAt(zoom, QPoint(0, 0));
}

void TreeWindow::actualSize()
{
    zoomAt(1, scrollArea->viewport()->rect().center());
}

bool TreeWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (watched == scrollArea->viewport()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const double notches = wheel->angleDelta().y() / 120.0;
            if (notches != 0)
                zoomAt(zoom() * std::pow(notchZoom, notches), wheel->position().toPoint());
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == canvas && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dragging = true;
            dragFrom = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            canvas->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (watched == canvas && dragging) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const QPoint moved = at - dragFrom;
            dragFrom = at;
            scrollArea->horizontalScrollBar()->setValue(scrollArea->horizontalScrollBar()->value() -
                                                        moved.x());
            scrollArea->verticalScrollBar()->setValue(scrollArea->verticalScrollBar()->value() -
                                                      moved.y());
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == canvas && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            rootOnLeafAt(static_cast<QMouseEvent*>(event)->position() / canvas->zoom());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == canvas && dragging) {
            dragging = false;
            canvas->setCursor(Qt::OpenHandCursor);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

ExportedPicture TreeWindow::picture() const
{
    return {drawing_.size(), [this](QPainter& painter) { drawing_.paint(painter); }, tr("The tree"),
            QStringLiteral("helixor tree")};
}

bool TreeWindow::exportTo(const QString& path)
{
    return exportPicture(this, path, picture());
}

void TreeWindow::exportDrawing()
{
    askAndExportPicture(this, tr("Export tree"), picture());
}
