#include "image.h"

#include <unistd.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSysInfo>
#include <cstdio>
#include <mutex>

#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"

namespace jl::ui {

namespace {

QString resourcePath(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    for (const char* ext : {".png", ".svg"}) {
        const QString path = QStringLiteral(":/images/") + base + QLatin1String(ext);
        if (QFile::exists(path)) return path;
    }
    return {};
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
// height, the pixel ratio, the image format and this machine's byte order), then
// the rows of premultiplied ARGB32 pixels. A file whose header or length does not
// match is drawn anew and written again.
constexpr quint32 kTag = 0x4a4c4457;  // "JLDW"
constexpr quint16 kVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr int kMaxSide = 16384;

struct CacheKey {
    QByteArray drawing;  // SHA-1 of the drawing's bytes
    QSize pixels;        // invalid: the drawing's own size, as the file says
    qreal dpr = 1;
};

CacheKey keyFor(const QString& path, const QSize& size, qreal dpr) {
    QFile f(path);
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return {QCryptographicHash::hash(bytes, QCryptographicHash::Sha1),
            size.isValid() ? pixelsFor(size, dpr) : QSize(), dpr};
}

QString cacheFile(const QString& name, const QSize& size, qreal dpr) {
    QString file =
        Paths::caches() + QStringLiteral("/images/") + QFileInfo(name).completeBaseName();
    if (size.isValid()) file += QLatin1Char('-') + sizeText(size);
    return file + QLatin1Char('@') + QString::number(dpr) + QStringLiteral("x.pixels");
}

QByteArray headerFor(const CacheKey& key, const QSize& pixels) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kTag << kVersion << key.drawing << qint32(pixels.width()) << qint32(pixels.height())
        << double(key.dpr) << qint32(QImage::Format_ARGB32_Premultiplied)
        << qint32(QSysInfo::ByteOrder);
    return bytes;
}

QImage readCached(const QString& file, const CacheKey& key) {
    // Only a regular file, never through a link: a FIFO put there must not hold
    // the start up.
    const int fd = files::openRegularFile(file);
    if (fd < 0) return {};
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QDataStream in(&f);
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
        format != QImage::Format_ARGB32_Premultiplied || byteOrder != QSysInfo::ByteOrder ||
        width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return {};
    const QSize pixels(width, height);
    if (key.pixels.isValid() && pixels != key.pixels) return {};
    const qint64 bytes = qint64(width) * height * 4;
    if (f.size() - f.pos() != bytes) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.sizeInBytes() != bytes ||
        in.readRawData(reinterpret_cast<char*>(image.bits()), int(bytes)) != bytes)
        return {};
    return image;
}

void writeCached(const QString& file, const CacheKey& key, const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied ||
        image.bytesPerLine() != image.width() * 4)
        return;
    if (!files::ensurePrivateFolder(QFileInfo(file).path())) return;
    // Written to a new file beside it and renamed over: a reader never sees half
    // a file, and nothing lying at the name (a link) is written through.
    files::AtomicFile out(file);
    if (!out.open()) return;
    if (out.write(headerFor(key, image.size())) &&
        out.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()))
        out.commit();
}

}  // namespace

QImage readCachedDrawing(const QString& file, const QString& drawing, const QSize& size,
                         qreal dpr) {
    return readCached(file, keyFor(drawing, size, dpr));
}

bool hasImage(const QString& name) { return !resourcePath(name).isEmpty(); }

QImage drawingAt(const QString& name, const QSize& size, qreal dpr) {
    const QString path = resourcePath(name);
    if (!path.endsWith(QLatin1String(".svg")) || !(dpr > 0)) return {};
    const QString file = cacheFile(name, size, dpr);
    const CacheKey key = keyFor(path, size, dpr);
    QImage image = readCached(file, key);
    if (image.isNull()) {
        image = renderDrawing(path, size, dpr);
        if (image.isNull()) return {};
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        writeCached(file, key, image);
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

QPixmap imageNamed(const QString& name, const QSize& size, qreal dpr) {
    if (!(dpr > 0)) dpr = 1;
    static QHash<QString, QPixmap> kept;
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('*') + QString::number(dpr);
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    const QString path = resourcePath(name);
    QPixmap pixmap;
    if (path.endsWith(QLatin1String(".svg"))) {
        pixmap = QPixmap::fromImage(drawingAt(name, size, dpr));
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

}  // namespace jl::ui
