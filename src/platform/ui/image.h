#pragma once
#include <QPixmap>
#include <QSize>
#include <QString>

namespace jl::ui {

// The application's images by name ("fbg.png"). A drawing of the same base name
// (PNG or SVG) from the compiled-in images is used; SVGs render at `size`, or at
// their own size when none is given. A missing image is a null pixmap.
QPixmap imageNamed(const QString& name, const QSize& size = QSize());
bool hasImage(const QString& name);

}  // namespace jl::ui
