#include "imageview.h"

#include <QPainter>

#include "platform/foundation/paths.h"

namespace jl::ui {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const QRect& frame, const QString& imageName, QWidget* parent)
    : ImageView(parent) {
    setGeometry(frame);
    setImageNamed(imageName);
}

void ImageView::setImage(const QPixmap& image) {
    image_ = image;
    name_.clear();
    update();
}

void ImageView::setImageNamed(const QString& name) {
    // A view with a frame draws the drawing at the frame's size: rendering it at
    // its own size as well would only be thrown away.
    image_ = size().isEmpty() ? imageNamed(name, QSize(), devicePixelRatioF())
                              : imageNamed(name, size(), devicePixelRatioF());
    name_ = name;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    // Named drawings render at the view's size rather than being stretched.
    const QPixmap pixmap =
        name_.isEmpty() ? image_ : imageNamed(name_, size(), devicePixelRatioF());
    QPainter p(this);
    drawPixmapAt(p, rect(), pixmap);
}

}  // namespace jl::ui
