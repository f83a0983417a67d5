#pragma once
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace jl::ui {

// The application's images by name ("fbg.png"). A drawing of the same base name
// (PNG or SVG) from the compiled-in images is used; SVGs render at `size`, or at
// their own size when none is given. A missing image is a null pixmap.
QPixmap imageNamed(const QString& name, const QSize& size = QSize());
bool hasImage(const QString& name);
// A drawing (SVG) of the compiled-in images at `size` (its own size when none is
// given), from the caches folder when it was rendered there before; null when
// there is no such drawing. imageNamed() keeps what this answers for the run.
QImage drawingAt(const QString& name, const QSize& size = QSize());
// The pixels of `drawing` (a resource path) at `size` kept in `file` of the
// caches folder; null when the file is no such copy (another header or length,
// not a regular file).
QImage readCachedDrawing(const QString& file, const QString& drawing, const QSize& size);

}  // namespace jl::ui
