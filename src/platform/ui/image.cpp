#include "image.h"

#include <sys/mman.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QResource>
#include <QSysInfo>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/ui/drawingpack.h"

namespace jl::ui {

namespace {

QString resourcePath(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    for (const char* ext : {".png", ".svg"}) {
        const QString path = QStringLiteral(":/images/") + base + QLatin1String(ext);
        // Looked up in the resources directly: no file engine made for a name.
        if (QResource(path).isValid()) return path;
    }
    return {};
}

// A pixel ratio as it stands in a kept drawing's name: "2", "1.5".
QString ratioText(qreal dpr) {
    return dpr == std::floor(dpr) && dpr < 1e6 ? QString::number(qint64(dpr))
                                               : QString::number(dpr);
}

QString sizeText(const QSize& size) {
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
}

QSize pixelsFor(const QSize& size, qreal dpr) { return (QSizeF(size) * dpr).toSize(); }

QImage renderDrawing(const QString& path, const QSize& size, qreal dpr) {
    // The reader loads the SVG plugin (and with it Qt's SVG library) only once it
    // is asked something: a start whose drawings are all kept loads neither.
    QImageReader reader(path, "svg");
    const QSize pixels = pixelsFor(size.isValid() ? size : reader.size(), dpr);
    if (pixels.isEmpty()) return {};
    reader.setScaledSize(pixels);
    QImage image = reader.read();
    if (image.isNull()) {
        // Qt draws SVG through its image plugin: without it no drawing shows. Said once.
        static std::once_flag told;
        std::call_once(told, [&reader] {
            std::fprintf(stderr, "jetlore: cannot draw the application's SVG images: %s\n",
                         qPrintable(reader.errorString()));
        });
        return {};
    }
    return image;
}

// Decoding a PNG costs a start several times what reading the same pixels does
// (the tablet's first window: about 9 ms against 1.4 ms at 1x, 35 against 7 at
// 2x; bench_drawings), so a drawing once drawn is kept in the caches folder as
// its pixels: images/<name>-<w>x<h>@<ratio>x.pixels ("<name>@<ratio>x.pixels"
// at its own size). The file, written with QDataStream: a header (the tag, the
// form's version, the SHA-1 of the drawing it was made from, the pixel width and
// height, the pixel ratio, the image format and this machine's byte order),
// padded to kRowsOffset bytes, then the rows: premultiplied ARGB32, or RGB32 for
// a drawing without a transparent pixel. A file whose header or length does not
// match is drawn anew and written again.
//
// A kept file is mapped, not read: the image's rows are the file's pages, which
// the first paint copies once into the window (no buffer to fill and copy again,
// no scan for transparency; bench_drawings). Files are only ever replaced by a
// rename, never written in place, so a mapping stays whole while in use.
constexpr quint32 kTag = 0x4a4c4457;  // "JLDW"
constexpr quint16 kVersion = 2;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr int kMaxSide = 16384;
constexpr qint64 kRowsOffset = 64;

struct CacheKey {
    QByteArray drawing;  // SHA-1 of the drawing's bytes
    QSize pixels;        // invalid: the drawing's own size, as the file says
    qreal dpr = 1;
};

CacheKey keyFor(const QString& path, const QSize& size, qreal dpr) {
    QByteArray bytes;
    if (path.startsWith(QLatin1Char(':'))) {
        // The resource's own bytes where they are stored as they are: no copy.
        const QResource r(path);
        bytes = r.compressionAlgorithm() == QResource::NoCompression
                    ? QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), r.size())
                    : r.uncompressedData();
    } else {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    }
    return {QCryptographicHash::hash(bytes, QCryptographicHash::Sha1),
            size.isValid() ? pixelsFor(size, dpr) : QSize(), dpr};
}

// The drawing's name in the caches folder: <name>-<w>x<h>@<ratio>x, or
// <name>@<ratio>x at its own size.
QString cacheName(const QString& name, const QSize& size, qreal dpr) {
    QString key = QFileInfo(name).completeBaseName();
    if (size.isValid()) key += QLatin1Char('-') + sizeText(size);
    return key + QLatin1Char('@') + ratioText(dpr) + QLatin1Char('x');
}

QString cacheFile(const QString& name, const QSize& size, qreal dpr) {
    return Paths::caches() + QStringLiteral("/images/") + cacheName(name, size, dpr) +
           QStringLiteral(".pixels");
}

QByteArray headerFor(const CacheKey& key, const QImage& image) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kTag << kVersion << key.drawing << qint32(image.width()) << qint32(image.height())
        << double(key.dpr) << qint32(image.format()) << qint32(QSysInfo::ByteOrder);
    if (bytes.size() > kRowsOffset) return {};
    bytes.resize(kRowsOffset, '\0');
    return bytes;
}

QImage readCached(const QString& file, const CacheKey& key) {
    // Only a regular file, never through a link: a FIFO put there must not hold
    // the start up.
    const std::shared_ptr<const files::MappedFile> mapped =
        files::mapRegularFile(file, kRowsOffset + 1, std::numeric_limits<qint64>::max());
    if (!mapped) return {};
    const size_t length = mapped->size;

    QDataStream in(
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapped->data), kRowsOffset));
    in.setVersion(kStreamVersion);
    quint32 tag = 0;
    quint16 version = 0;
    in >> tag >> version;
    if (in.status() != QDataStream::Ok || tag != kTag || version != kVersion) return {};
    QByteArray drawing;
    qint32 width = 0, height = 0, format = 0, byteOrder = 0;
    double dpr = 0;
    in >> drawing >> width >> height >> dpr >> format >> byteOrder;
    if (in.status() != QDataStream::Ok || drawing != key.drawing || dpr != key.dpr ||
        (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) ||
        byteOrder != QSysInfo::ByteOrder || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide)
        return {};
    const QSize pixels(width, height);
    if (key.pixels.isValid() && pixels != key.pixels) return {};
    if (qint64(length) - kRowsOffset != qint64(width) * height * 4) return {};
    // The image unmaps its rows when its last copy goes.
    return imageInMapping(mapped, kRowsOffset, width, height, QImage::Format(format));
}

void writeCached(const QString& file, const CacheKey& key, const QImage& image) {
    if ((image.format() != QImage::Format_ARGB32_Premultiplied &&
         image.format() != QImage::Format_RGB32) ||
        image.bytesPerLine() != image.width() * 4)
        return;
    const QByteArray header = headerFor(key, image);
    if (header.isEmpty() || !files::ensurePrivateFolder(QFileInfo(file).path())) return;
    // Written to a new file beside it and renamed over: a reader never sees half
    // a file, a mapping of the old one keeps its pages, and nothing lying at the
    // name (a link) is written through.
    files::AtomicFile out(file);
    if (!out.open()) return;
    // In one piece: the page cache keeps a file in the pieces it was written in,
    // and the mapped rows of a file whose header went out on its own came in far
    // slower (the 3 MB background drew in 0.83 ms against 0.34; bench_drawings).
    if (out.write({QByteArrayView(header),
                   QByteArrayView(reinterpret_cast<const char*>(image.constBits()),
                                  image.sizeInBytes())}))
        out.commit();
}

}  // namespace

QImage readCachedDrawing(const QString& file, const QString& drawing, const QSize& size,
                         qreal dpr) {
    return readCached(file, keyFor(drawing, size, dpr));
}

void drawPixmapAt(QPainter& painter, const QRect& target, const QPixmap& pixmap) {
    const bool scaled = pixmap.deviceIndependentSize() != QSizeF(target.size());
    const bool was = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    painter.drawPixmap(target, pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, was);
}

namespace {
void releaseMapping(void* info) {
    delete static_cast<std::shared_ptr<const files::MappedFile>*>(info);
}
}  // namespace

QImage imageInMapping(const std::shared_ptr<const files::MappedFile>& file, size_t offset,
                      int width, int height, QImage::Format format) {
    auto* keep = new std::shared_ptr<const files::MappedFile>(file);
    QImage image(file->data + offset, width, height, width * 4, format, releaseMapping, keep);
    if (image.isNull()) delete keep;
    return image;
}

bool hasImage(const QString& name) { return !resourcePath(name).isEmpty(); }

namespace {
// Makes the whole pages between two addresses present: one shared with other
// data is present already or faults in as before. A system without the request
// (before Linux 5.14) faults them in as before.
void faultInBytes(const uchar* begin, const uchar* end) {
#ifdef MADV_POPULATE_WRITE
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = uintptr_t(end) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(end);
#endif
}
}  // namespace

void faultInPixels(const QImage& image) {
    if (image.isNull()) return;
    faultInBytes(image.constBits(), image.constBits() + image.sizeInBytes());
}

void faultInPixels(const QImage& image, const QRect& pixels) {
    const QRect r = pixels & image.rect();
    if (r.isEmpty()) return;
    const int bytes = image.depth() / 8;
    const uchar* begin = image.constScanLine(r.top()) + qsizetype(r.left()) * bytes;
    const uchar* end = image.constScanLine(r.bottom()) + qsizetype(r.right() + 1) * bytes;
    faultInBytes(begin, end);
}

namespace {

// The drawing at resource `path` (an SVG: the callers look), through the caches
// folder; `key` is keyFor(path, size, dpr).
QImage drawingFrom(const QString& path, const QString& name, const QSize& size, qreal dpr,
                   const CacheKey& key) {
    if (!(dpr > 0)) return {};
    const QString file = cacheFile(name, size, dpr);
    QImage image = readCached(file, key);
    if (image.isNull()) {
        image = renderDrawing(path, size, dpr);
        if (image.isNull()) return {};
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Opaque rows are the same bytes as RGB32, which draws without blending.
        if (isOpaque(image)) image.reinterpretAsFormat(QImage::Format_RGB32);
        writeCached(file, key, image);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

// What imageNamed() has answered in this run, by name, size and ratio.
struct KeptKey {
    QString name;
    QSize size;
    qreal dpr;
    bool operator==(const KeptKey& o) const {
        return dpr == o.dpr && size == o.size && name == o.name;
    }
};
size_t qHash(const KeptKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.name, k.size.width(), k.size.height(), k.dpr);
}

// The drawing at resource `path` (an SVG) for imageNamed(): a small one from the
// pack of small drawings where it is there, else through its own file, and then
// noted for the pack.
QImage keptDrawing(const QString& path, const QString& name, const QSize& size, qreal dpr) {
    const CacheKey key = keyFor(path, size, dpr);
    const QString packed = cacheName(name, size, dpr);
    QImage image = drawingpack::find(packed, key.drawing, key.pixels, dpr);
    if (!image.isNull()) {
        image.setDevicePixelRatio(dpr);
        return image;
    }
    image = drawingFrom(path, name, size, dpr, key);
    if (!image.isNull() && image.sizeInBytes() <= drawingpack::kLargestPacked)
        drawingpack::add(packed, key.drawing, dpr, image);
    return image;
}

}  // namespace

QImage drawingAt(const QString& name, const QSize& size, qreal dpr) {
    const QString path = resourcePath(name);
    if (!path.endsWith(QLatin1String(".svg"))) return {};
    return drawingFrom(path, name, size, dpr, keyFor(path, size, dpr));
}

QPixmap imageNamed(const QString& name, const QSize& size, qreal dpr) {
    if (!(dpr > 0)) dpr = 1;
    static QHash<KeptKey, QPixmap> kept;
    const KeptKey key{name, size, dpr};
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    const QString path = resourcePath(name);
    QPixmap pixmap;
    if (path.endsWith(QLatin1String(".svg"))) {
        // The format already says whether the drawing is transparent: no scan.
        pixmap = QPixmap::fromImage(keptDrawing(path, name, size, dpr), Qt::NoOpaqueDetection);
    } else if (!path.isEmpty()) {
        // Read by Qt's own PNG reader: a reader left to find the format itself would
        // first load every image plugin (Qt's SVG library among them) to ask each.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        pixmap = QPixmap::fromImage(reader.read());
        if (!pixmap.isNull()) {
            const QSize pixels = pixelsFor(size.isValid() ? size : pixmap.size(), dpr);
            if (pixels != pixmap.size())
                pixmap = pixmap.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            pixmap.setDevicePixelRatio(dpr);
        }
    }
    kept.insert(key, pixmap);
    return pixmap;
}

bool isOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

}  // namespace jl::ui
