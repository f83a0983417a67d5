/*
 * Holds a marker's size, image and look and paints it, while the map decides where it goes. The
 * setters here request repaints through setNeedsDisplay, which does nothing until the map has set
 * map_, so a view can be configured before it is added. The map refreshes placedCenter_ before it
 * paints or hit-tests, and frame() is worked out from that.
 */
#include "annotationview.h"

#include <QPainter>
#include <QPainterPath>

#include "mapview.h"

namespace jl::map {

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation,
                               const QString& reuseIdentifier)
    : reuseIdentifier_(reuseIdentifier), annotation_(std::move(annotation)) {}

AnnotationView::~AnnotationView() = default;

QRectF AnnotationView::frame() const {
    return QRectF(placedCenter_.x() - size_.width() / 2, placedCenter_.y() - size_.height() / 2,
                  size_.width(), size_.height());
}

void AnnotationView::setFrame(const QRectF& frame) {
    size_ = frame.size();
    setNeedsDisplay();
}

void AnnotationView::setCenterOffset(const QPointF& o) {
    centerOffset_ = o;
    setNeedsDisplay();
}

void AnnotationView::setImage(const QPixmap& image) {
    image_ = image;
    // Points, not pixels: a 64-pixel-wide image at ratio 2 gives a width of 32. A null image
    // leaves the size as it was.
    if (!image.isNull()) size_ = image.deviceIndependentSize();
    setNeedsDisplay();
}

void AnnotationView::setHidden(bool on) {
    hidden_ = on;
    setNeedsDisplay();
}

void AnnotationView::setZPosition(double z) {
    // An unchanged value returns early because a repaint makes the map discard its kept drawing.
    if (z == z_) return;
    z_ = z;
    setNeedsDisplay();
}

void AnnotationView::setNeedsDisplay() {
    if (map_) map_->viewNeedsDisplay(this);
}

void AnnotationView::drawRect(QPainter& painter, const QRectF& rect) {
    if (background_.alpha() > 0) painter.fillRect(rect, background_);
    if (!image_.isNull()) painter.drawPixmap(rect, image_, QRectF(image_.rect()));
}

// ---- pins

PinAnnotationView::PinAnnotationView(std::shared_ptr<Annotation> annotation,
                                     const QString& reuseIdentifier)
    : AnnotationView(std::move(annotation), reuseIdentifier) {
    // With this size drawRect puts the tip at (8, 35.5). The centre (16, 19.5) less the offset (8,
    // -16) is the same point, so size, offset and tip must change together.
    setFrame(QRectF(0, 0, 32, 39));
    // The needle's tip, not the view's centre, marks the coordinate.
    setCenterOffset(QPointF(8, -16));
}

void PinAnnotationView::setPinColor(PinColor c) {
    color_ = c;
    setNeedsDisplay();
}

QColor PinAnnotationView::colorOf(PinColor c) {
    switch (c) {
        case PinColor::Green:
            return QColor(40, 170, 40);
        case PinColor::Purple:
            return QColor(140, 60, 190);
        case PinColor::Red:
            break;
    }
    return QColor(215, 30, 30);
}

void PinAnnotationView::drawRect(QPainter& p, const QRectF& r) {
    p.setRenderHint(QPainter::Antialiasing, true);
    // Tip at the lower left, where the centre offset puts the coordinate.
    const QPointF tip(r.left() + r.width() / 2 - 8, r.bottom() - 3.5);
    const QPointF head(tip.x() + 6, r.top() + 8);
    p.setPen(QPen(QColor(0, 0, 0, 60), 2));
    p.drawLine(tip + QPointF(1, 1), QPointF(tip.x() + 12, tip.y() - 4));  // shadow on the ground
    p.setPen(QPen(QColor(150, 150, 150), 1.6));
    // Drawn before the head, which then covers the needle's upper end.
    p.drawLine(tip, head);
    QRadialGradient g(head - QPointF(2, 2), 7);
    const QColor c = colorOf(color_);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c);
    p.setPen(QPen(c.darker(160), 0.8));
    p.setBrush(g);
    p.drawEllipse(head, 6, 6);
}

}  // namespace jl::map
