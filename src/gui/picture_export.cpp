#include "picture_export.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgGenerator>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PictureExport", text);
}

enum class ExportFormat { none, png, svg, pdf };

ExportFormat formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return ExportFormat::png;
    if (suffix == QLatin1String("svg"))
        return ExportFormat::svg;
    if (suffix == QLatin1String("pdf"))
        return ExportFormat::pdf;
    return ExportFormat::none;
}

// The most pixels a PNG export may have (4 bytes each), so that exporting a huge picture fails
// with a message instead of taking all the memory there is.
constexpr qint64 maximumPngPixels = qint64(1) << 27;

// The picture's natural size in whole pixels.
QSize pixelsOf(const ExportedPicture& picture)
{
    return QSize(static_cast<int>(std::ceil(picture.size.width())),
                 static_cast<int>(std::ceil(picture.size.height())));
}

// Paints `picture` into `device` (a buffer in memory) in `format`. Returns the reason when it
// could not, else an empty string.
QString paintTo(const ExportedPicture& picture, QIODevice& device, ExportFormat format)
{
    const QSize pixels = pixelsOf(picture);
    const QString failed = tr("The drawing could not be made");
    switch (format) {
    case ExportFormat::png: {
        const QSize scaled = pixels * 2;
        if (qint64(scaled.width()) * scaled.height() > maximumPngPixels)
            return tr("%1 is too large for a PNG image (%2 by %3 pixels, at most %4 pixels in "
                      "all); export it as SVG or PDF")
                .arg(picture.subject)
                .arg(scaled.width())
                .arg(scaled.height())
                .arg(maximumPngPixels);
        QImage image(scaled, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return tr("Not enough memory for an image of %1 by %2 pixels")
                .arg(scaled.width())
                .arg(scaled.height());
        image.setDevicePixelRatio(2);
        image.fill(Qt::white);
        QPainter painter(&image);
        picture.paint(painter);
        painter.end();
        QImageWriter writer(&device, "PNG");
        if (!writer.write(image))
            return writer.errorString();
        return QString();
    }
    case ExportFormat::svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&device);
        svg.setSize(pixels);
        svg.setViewBox(QRect(QPoint(0, 0), pixels));
        svg.setTitle(picture.svgTitle);
        QPainter painter;
        if (!painter.begin(&svg))
            return failed;
        picture.paint(painter);
        return painter.end() ? QString() : failed;
    }
    case ExportFormat::pdf: {
        // One point per pixel of the natural size, on a page of the picture's size.
        QPdfWriter pdf(&device);
        pdf.setResolution(72);
        pdf.setPageMargins(QMarginsF());
        pdf.setPageSize(
            QPageSize(picture.size, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setCreator(QStringLiteral("helixor"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return failed;
        picture.paint(painter);
        return painter.end() ? QString() : failed;
    }
    case ExportFormat::none:
        break;
    }
    return failed;
}

// Replaces the file at `path` with `bytes`, or leaves it as it was. The painters ignore failed
// writes to their device, and a buffered file reports a failed last write only to whoever
// checks its flush, so the picture is made in memory first and written here unbuffered, every
// write, the flush to the disk and the final rename checked. Returns the system's reason when
// it failed, else an empty string.
QString replaceFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 step = file.write(bytes.constData() + written, bytes.size() - written);
        if (step <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        written += step;
    }
    // Some file systems report a full disk only when the data reaches it.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace

bool exportPicture(QWidget* parent, const QString& path, const ExportedPicture& picture)
{
    const ExportFormat format = formatOf(path);
    QString reason;
    if (format == ExportFormat::none) {
        reason = tr("Unknown file type: the name must end in .png, .svg or .pdf");
    }
    else if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
        reason = tr("Not a regular file");
    }
    else {
        try {
            QBuffer drawn;
            drawn.open(QIODevice::WriteOnly);
            reason = paintTo(picture, drawn, format);
            if (reason.isEmpty()) {
                reason = replaceFile(path, drawn.buffer());
                if (reason.isEmpty())
                    return true;
            }
        }
        catch (const std::bad_alloc&) {
            reason = tr("Not enough memory for this drawing");
        }
    }
    QMessageBox::warning(
        parent, tr("Export"),
        tr("Could not export %1:\n%2").arg(QDir::toNativeSeparators(path), reason));
    return false;
}

void askAndExportPicture(QWidget* parent, const QString& caption, const ExportedPicture& picture)
{
    const QString png = tr("PNG image (*.png)");
    const QString svg = tr("SVG drawing (*.svg)");
    const QString pdf = tr("PDF document (*.pdf)");
    QString chosen = png;
    QString path = QFileDialog::getSaveFileName(parent, caption, QString(),
                                                QStringList{png, svg, pdf}.join(";;"), &chosen);
    if (path.isEmpty())
        return;
    if (formatOf(path) == ExportFormat::none)
        path += chosen == svg   ? QStringLiteral(".svg")
                : chosen == pdf ? QStringLiteral(".pdf")
                                : QStringLiteral(".png");
    exportPicture(parent, path, picture);
}
