#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace jl {

// Pictures that come from outside (a service's image, an author's picture),
// decoded within bounds: the size the picture declares is read first, and one
// that declares none, or more than `maxSize` in either direction, is refused
// before a pixel is decoded. Only GIF, PNG, JPEG and BMP are read, and only the
// first frame. A null image when refused or unreadable; safe on any thread.
QImage decodeBoundedPicture(const QByteArray& bytes, QSize maxSize);

}  // namespace jl
