#pragma once
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;

namespace jl::files {
struct MappedFile;
}

namespace jl::ui {

// The application's images by name ("fbg.png"): the drawing (SVG) or picture of
// the same base name, at `size` points (its own size when none is given) for a
// screen of device pixel ratio `dpr` (a widget's devicePixelRatioF()). The pixmap
// has size * dpr pixels and carries that ratio, so it draws at `size` points and
// sharp on a scaled screen. A missing image is a null pixmap.
//
// A drawing is rendered when first asked for at a size and ratio and then kept
// as pixels in the caches folder, which later starts read instead of rendering
// it again; what this answers is kept for the run.
QPixmap imageNamed(const QString& name, const QSize& size = QSize(), qreal dpr = 1);
bool hasImage(const QString& name);
// Draws `pixmap` over `target` (in the painter's points), smoothing only where its
// pixels are scaled: with smoothing on, Qt blends even an unscaled pixmap with
// transparency through its general span filler, which hands the rows of larger
// ones to a pool of threads it starts and then waits for.
void drawPixmapAt(QPainter& painter, const QRect& target, const QPixmap& pixmap);
// The drawing `name` as imageNamed() draws it (through the caches folder), not
// kept for the run; null when there is no such drawing.
QImage drawingAt(const QString& name, const QSize& size = QSize(), qreal dpr = 1);
// The pixels of the drawing at resource path `drawing`, at `size` points (none:
// its own size) and ratio `dpr`, kept in `file` of the caches folder; null when
// the file is no such copy (another header or length, not a regular file).
QImage readCachedDrawing(const QString& file, const QString& drawing, const QSize& size, qreal dpr);
// An image whose rows (32 bits a pixel, no padding) start `offset` bytes into a
// mapped file, which it keeps mapped while any copy of it lives; the caller has
// checked that they lie within the file. Null when QImage refuses them.
QImage imageInMapping(const std::shared_ptr<const files::MappedFile>& file, size_t offset,
                      int width, int height, QImage::Format format);
// Makes the pages of `image`'s pixels present at once, in one call to the system,
// where a first fill would fault a new image's pages in one at a time. Pages
// already present stay as they are; the pixels do not change.
void faultInPixels(const QImage& image);
// The same for the pages a fill of `pixels` (a rectangle of the image's pixels)
// touches: from its first row's first pixel to its last row's last pixel.
void faultInPixels(const QImage& image, const QRect& pixels);
// Whether every pixel of `image` (32-bit ARGB, straight or premultiplied) is
// opaque.
bool isOpaque(const QImage& image);

}  // namespace jl::ui
