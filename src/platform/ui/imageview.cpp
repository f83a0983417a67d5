#include "imageview.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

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

namespace {

// Whether Qt counts `w` as painting every pixel of its rectangle.
bool coversItself(const QWidget* w) {
    if (w->testAttribute(Qt::WA_OpaquePaintEvent)) return true;
    if (!w->autoFillBackground()) return false;
    const QBrush& b = w->palette().brush(w->backgroundRole());
    return b.style() != Qt::NoBrush && b.isOpaque();
}

// What of `w` (in its own coordinates) it and the views in it that cover their
// own pixels cover, as far as they are painted at all.
QRegion coveredWithin(const QWidget* w) {
    if (w->isHidden() || w->isWindow() || !w->updatesEnabled() || w->graphicsEffect() ||
        !w->mask().isEmpty())
        return {};
    if (coversItself(w)) return QRegion(w->rect());
    QRegion r;
    for (const QObject* o : w->children())
        if (o->isWidgetType()) {
            const auto* c = static_cast<const QWidget*>(o);
            r += coveredWithin(c).translated(c->pos());
        }
    return r & w->rect();
}

// What of `view` the views painted after it in its parent cover with their pixels.
QRegion coveredFromAbove(const QWidget* view) {
    const QWidget* parent = view->parentWidget();
    if (!parent) return {};
    const QObjectList& siblings = parent->children();
    QRegion r;
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(view)) + 1; i < siblings.size(); ++i) {
        if (!siblings[i]->isWidgetType()) continue;
        const auto* s = static_cast<const QWidget*>(siblings[i]);
        if (!s->geometry().intersects(view->geometry())) continue;
        r += coveredWithin(s).translated(s->pos() - view->pos());
    }
    return r & view->rect();
}

}  // namespace

void ImageView::setImage(const QPixmap& image) {
    image_ = image;
    name_.clear();
    pending_.reset();
    updateOpaque();
    update();
}

void ImageView::setImageNamed(const QString& name) {
    // A view with a frame draws the drawing at the frame's size: rendering it at
    // its own size as well would only be thrown away.
    name_ = name;
    image_ = QPixmap();
    pending_ = DrawingToTake{size(), devicePixelRatioF()};
    if (isVisible()) takeNamed();
    updateOpaque();
    update();
}

void ImageView::takeNamed() const {
    if (!pending_) return;
    image_ = pending_->size.isEmpty() ? imageNamed(name_, QSize(), pending_->ratio)
                                      : imageNamed(name_, pending_->size, pending_->ratio);
    pending_.reset();
}

QPixmap ImageView::image() const {
    takeNamed();
    return image_;
}

QPixmap ImageView::shown() const {
    // Named drawings render at the view's size rather than being stretched.
    return name_.isEmpty() || image().isNull() ? image_
                                               : imageNamed(name_, size(), devicePixelRatioF());
}

void ImageView::updateOpaque() {
    // Only while shown: a hidden view is measured again when it is shown.
    if (!isVisible()) return;
    const QPixmap pixmap = shown();
    const bool opaque = !pixmap.isNull() && !pixmap.hasAlphaChannel() &&
                        pixmap.deviceIndependentSize() == QSizeF(size());
    if (opaque != testAttribute(Qt::WA_OpaquePaintEvent))
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void ImageView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    updateOpaque();
}

void ImageView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    updateOpaque();
}

void ImageView::paintEvent(QPaintEvent* e) {
    if (image().isNull()) return;
    const QPixmap pixmap = shown();
    QPainter p(this);
    // Each rectangle of what is painted is drawn on its own, clipped to it: with a
    // clip of several rectangles (the paint region of a view that others overlap)
    // Qt takes its span filler even for a plain copy or blend, and hands the rows
    // of larger areas to a pool of threads it starts and then waits for; clipped
    // to one rectangle, it copies or blends the rows itself. The rectangles do not
    // overlap: each pixel is drawn once, as with the region as the clip.
    const QRegion region = e->region();
    // Copied pixels only (an opaque image at its own size, at a whole pixel ratio):
    // what views above this one cover with their own pixels is left out.
    const qreal dpr = pixmap.devicePixelRatio();
    if (testAttribute(Qt::WA_OpaquePaintEvent) && dpr == std::floor(dpr)) {
        const QRegion covered = coveredFromAbove(this);
        if (!covered.isEmpty()) {
            for (const QRect& r : region - covered) {
                p.setClipRect(r);
                p.drawPixmap(r, pixmap, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
            }
            return;
        }
    }
    if (region.rectCount() <= 1) {
        drawPixmapAt(p, rect(), pixmap);
        return;
    }
    for (const QRect& r : region) {
        p.setClipRect(r);
        drawPixmapAt(p, rect(), pixmap);
    }
}

}  // namespace jl::ui
