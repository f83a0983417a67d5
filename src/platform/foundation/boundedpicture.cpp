#include "boundedpicture.h"

#include <QBuffer>
#include <QImageReader>

namespace jl {

QImage decodeBoundedPicture(const QByteArray& bytes, QSize maxSize) {
    if (bytes.isEmpty() || maxSize.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "gif" && format != "png" && format != "jpeg" && format != "bmp") return {};
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxSize.width() ||
        size.height() > maxSize.height())
        return {};
    // The declared size is what the four readers allocate for the first frame (PNG,
    // JPEG and BMP their header's size, GIF its logical screen, into which it clips
    // its frames), so the check above bounds the decoding of this picture alone.
    // The reader's allocation limit is not touched: it is one for the whole process,
    // and lowering it here would refuse the application's own large drawings,
    // decoded meanwhile on other threads, for the rest of the run.
    QImage image = reader.read();
    if (image.width() > maxSize.width() || image.height() > maxSize.height()) return {};
    return image;
}

}  // namespace jl
