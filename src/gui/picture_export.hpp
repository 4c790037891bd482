#pragma once

#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

// A picture that the windows export as PNG, SVG or PDF: what Draw Tree and the heat map show,
// at its natural size in pixels.
struct ExportedPicture {
    QSizeF size;
    // Paints the whole picture with its top left corner at the painter's origin.
    std::function<void(QPainter&)> paint;
    // What the picture shows, as the subject of a sentence ("The tree"), for the messages.
    QString subject;
    // The title written into an SVG file.
    QString svgTitle;
};

// Writes `picture` to `path` as PNG (at twice the pixels), SVG or PDF (one point per pixel),
// chosen by the suffix ".png", ".svg" or ".pdf". The file is replaced only once the whole
// picture is written and on the disk; on failure (a full disk, a PNG of more than 2^27 pixels),
// and for any other suffix, the old file stays and a warning box (parent `parent`, title
// "Export") names the path and the reason. Returns true when the file was written.
bool exportPicture(QWidget* parent, const QString& path, const ExportedPicture& picture);

// Asks for a file with a save dialog titled `caption` and exports `picture` to it; a name
// without one of the suffixes gets the one of the chosen file type.
void askAndExportPicture(QWidget* parent, const QString& caption, const ExportedPicture& picture);
