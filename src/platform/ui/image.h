#pragma once
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace jl::ui {

// The application's images by name ("fbg.png"): the drawing (SVG) or picture of
// the same base name, at `size` points (its own size when none is given) for a
// screen of device pixel ratio `dpr` (a widget's devicePixelRatioF()). The pixmap
// has size * dpr pixels and carries that ratio, so it draws at `size` points and
// sharp on a scaled screen. A missing image is a null pixmap.
//
// The drawings at the sizes the screens show them (resources/images/sizes.txt)
// were rendered by the build at 1x and 2x into PNGs under :/drawings; any other
// size or ratio is rendered here when first asked for. Either is then kept as
// pixels in the caches folder, which later starts read instead of decoding or
// rendering it again, and what this answers is kept for the run.
QPixmap imageNamed(const QString& name, const QSize& size = QSize(), qreal dpr = 1);
bool hasImage(const QString& name);
// The drawing `name` as imageNamed() draws it (through the caches folder), not
// kept for the run; null when there is no such drawing.
QImage drawingAt(const QString& name, const QSize& size = QSize(), qreal dpr = 1);
// Whether the build rendered the drawing `name` at `size` (none: its own size)
// for ratio `dpr`.
bool isPrerendered(const QString& name, const QSize& size = QSize(), qreal dpr = 1);
// The pixels of the drawing at resource path `drawing`, at `size` points (none:
// its own size) and ratio `dpr`, kept in `file` of the caches folder; null when
// the file is no such copy (another header or length, not a regular file).
QImage readCachedDrawing(const QString& file, const QString& drawing, const QSize& size, qreal dpr);

}  // namespace jl::ui
