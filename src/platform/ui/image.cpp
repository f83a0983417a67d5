#include "image.h"

#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QResource>
#include <cstdio>
#include <cstring>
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

// A drawing rendered at a size is kept in the caches folder as its pixels, so
// that a later start shows it without reading the drawing again (or loading
// Qt's SVG support, which the image reader brings in only for a drawing it has
// to render). The file: a header (the tag, the drawing's size and a hash of its
// bytes (resources carry no file times), the pixel size, the number of bytes that follow), then the
// rows of premultiplied ARGB pixels. A file whose header does not match is rendered anew and
// written again.
constexpr char kTag[8] = {'J', 'L', 'I', 'C', 'O', 'N', '1', '\n'};
struct Header {
    char tag[8];
    qint64 drawingBytes;
    qint64 drawingHash;
    qint32 width;
    qint32 height;
    qint64 pixelBytes;
};

Header headerFor(const QString& path, const QSize& size) {
    const QResource drawing(path);
    Header h{};
    std::memcpy(h.tag, kTag, sizeof kTag);
    h.drawingBytes = drawing.size();
    h.drawingHash = qint64(qHash(QByteArrayView(drawing.uncompressedData())));
    h.width = size.width();
    h.height = size.height();
    h.pixelBytes = qint64(size.width()) * size.height() * 4;
    return h;
}

QString cacheFile(const QString& path, const QSize& size) {
    return Paths::caches() + QStringLiteral("/images/") + QFileInfo(path).completeBaseName() +
           QLatin1Char('-') + QString::number(size.width()) + QLatin1Char('x') +
           QString::number(size.height()) + QStringLiteral(".argb");
}

QImage readCached(const QString& file, const Header& want);

}  // namespace

QImage readCachedDrawing(const QString& file, const QString& drawing, const QSize& size) {
    return readCached(file, headerFor(drawing, size));
}

namespace {

QImage readCached(const QString& file, const Header& want) {
    // Only a regular file, never through a link: a FIFO put there must not hold
    // the start up.
    const int fd = files::openRegularFile(file);
    if (fd < 0) return {};
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    if (f.size() != qint64(sizeof(Header)) + want.pixelBytes) return {};
    Header have{};
    if (f.read(reinterpret_cast<char*>(&have), sizeof have) != qint64(sizeof have) ||
        std::memcmp(&have, &want, sizeof have) != 0)
        return {};
    QImage image(want.width, want.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.sizeInBytes() != want.pixelBytes ||
        f.read(reinterpret_cast<char*>(image.bits()), want.pixelBytes) != want.pixelBytes)
        return {};
    return image;
}

void writeCached(const QString& file, const Header& header, const QImage& image) {
    if (image.sizeInBytes() != header.pixelBytes) return;
    if (!files::ensurePrivateFolder(QFileInfo(file).path())) return;
    // Written to a new file beside it and renamed over: a reader never sees half
    // a file, and nothing lying at the name (a link) is written through.
    files::AtomicFile out(file);
    if (!out.open()) return;
    if (out.write(reinterpret_cast<const char*>(&header), sizeof header) &&
        out.write(reinterpret_cast<const char*>(image.constBits()), header.pixelBytes))
        out.commit();
}

QImage renderDrawing(const QString& path, const QSize& size) {
    // The reader loads the SVG plugin only once it is asked something.
    QImageReader reader(path, "svg");
    const QSize target = size.isValid() ? size : reader.size();  // or its own size
    if (target.isEmpty()) return {};
    const QString file = cacheFile(path, target);
    const Header header = headerFor(path, target);
    if (QImage cached = readCached(file, header); !cached.isNull()) return cached;
    reader.setScaledSize(target);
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
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    writeCached(file, header, image);
    return image;
}

}  // namespace

bool hasImage(const QString& name) { return !resourcePath(name).isEmpty(); }

QImage drawingAt(const QString& name, const QSize& size) {
    const QString path = resourcePath(name);
    return path.endsWith(QLatin1String(".svg")) ? renderDrawing(path, size) : QImage();
}

QPixmap imageNamed(const QString& name, const QSize& size) {
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const QString path = resourcePath(name);
    QPixmap pixmap;
    if (path.endsWith(QLatin1String(".svg"))) {
        pixmap = QPixmap::fromImage(renderDrawing(path, size));
    } else if (!path.isEmpty()) {
        pixmap.load(path);
        if (size.isValid())
            pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

}  // namespace jl::ui
