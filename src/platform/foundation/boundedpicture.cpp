#include "boundedpicture.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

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
    // A frame that turns out larger than the size declared stops at the bound's
    // memory (four bytes a pixel), whatever the reader makes of it.
    const double megabytes = 4.0 * maxSize.width() * maxSize.height() / (1024.0 * 1024.0);
    reader.setAllocationLimit(int(std::ceil(megabytes)) + 1);
    QImage image = reader.read();
    if (image.width() > maxSize.width() || image.height() > maxSize.height()) return {};
    return image;
}

}  // namespace jl
