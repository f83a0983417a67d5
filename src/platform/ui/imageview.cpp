#include "imageview.h"

#include <QChildEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "activityindicator.h"
#include "platform/foundation/paths.h"
#include "view.h"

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

namespace {

// A view that only holds others: what lies inside it may take clicks.
bool holdsOnly(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &View::staticMetaObject;
}

// Views that show something and take no click themselves: a label, unless its
// text is selected with the mouse or its links open, and a spinner.
bool showsOnly(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !(label->textInteractionFlags() & Qt::TextSelectableByMouse) &&
               !label->openExternalLinks();
    return qobject_cast<const ActivityIndicator*>(w) != nullptr;
}

}  // namespace

bool ImageView::takesClicksIn(QWidget* child) {
    // A view being made is a plain view until its own constructor has run: it is
    // looked at again once it is polished, before it first shows.
    const bool plain = holdsOnly(child);
    if (plain)
        child->installEventFilter(this);
    else
        child->removeEventFilter(this);
    if (child->isWindow() || child->testAttribute(Qt::WA_TransparentForMouseEvents)) return false;
    // An image view that takes clicks holds a view that does.
    if (!plain && !showsOnly(child)) return true;
    return holdsControl(child);
}

bool ImageView::holdsControl(const QWidget* view) {
    for (QObject* o : view->children())
        if (o->isWidgetType() && takesClicksIn(static_cast<QWidget*>(o))) return true;
    return false;
}

void ImageView::setTakesClicks(bool takes) {
    if (takes != testAttribute(Qt::WA_TransparentForMouseEvents)) return;
    setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
    // An image view around this one decides again.
    for (QWidget* p = parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* outer = qobject_cast<ImageView*>(p)) {
            outer->setTakesClicks(outer->holdsControl(outer));
            break;
        }
}

void ImageView::childChanged(const QChildEvent* e) {
    const bool takes = !testAttribute(Qt::WA_TransparentForMouseEvents);
    if (e->removed()) {
        if (takes) setTakesClicks(holdsControl(this));
    } else if (!takes && e->child()->isWidgetType() &&
               takesClicksIn(static_cast<QWidget*>(e->child()))) {
        setTakesClicks(true);
    }
}

bool ImageView::event(QEvent* e) {
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished ||
        e->type() == QEvent::ChildRemoved)
        childChanged(static_cast<QChildEvent*>(e));
    return QWidget::event(e);
}

bool ImageView::eventFilter(QObject* watched, QEvent* e) {
    // A plain view inside this one.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished ||
        e->type() == QEvent::ChildRemoved)
        childChanged(static_cast<QChildEvent*>(e));
    return QWidget::eventFilter(watched, e);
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
