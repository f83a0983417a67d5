/*
 * Turns path, dash and shape calls into QPainter calls. Colours, width and dash are held here and
 * put on the painter just before each drawing, so the painter's own pen, brush and font are
 * overwritten and a caller who needs them must save them. Lines gather in path_ until strokePath,
 * while ellipses, images and text are drawn at once and leave the path alone.
 */
#include "graphicscontext.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace jl::map {

qreal devicePixelRatioOf(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device ? device->devicePixelRatioF() : 1;
}

namespace {

// Whether a box is one the painter can take: numbers, and far less than its
// integers reach. A box beyond is not drawn: it would show on no screen.
bool drawable(const QRectF& r) {
    constexpr double kReach = 1e9;
    // NaN needs the isfinite test, since comparing it with kReach is false.
    for (const double v : {r.x(), r.y(), r.width(), r.height()})
        if (!std::isfinite(v) || std::abs(v) > kReach) return false;
    return true;
}

}  // namespace

PainterContext::PainterContext(QPainter& painter) : p_(painter) {}

QPen PainterContext::pen() const {
    QPen pen(stroke_, width_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (!dash_.isEmpty() && width_ > 0) {
        QList<qreal> d;
        // Qt counts dashes in pen widths: lengths 6 and 3 at width 2 become 3 and 1.5. The
        // division is why width 0 stays solid.
        for (double v : dash_) d.append(qMax(v, 0.01) / width_);
        // Qt wants on/off pairs, so 4, 2, 1 at width 1 becomes 4, 2, 1, 1.
        if (d.size() % 2) d.append(d.last());
        pen.setDashPattern(d);
        pen.setDashOffset(phase_ / width_);
    }
    return pen;
}

void PainterContext::setLineDash(double phase, const QList<double>& lengths) {
    phase_ = phase;
    dash_ = lengths;
}

void PainterContext::moveTo(const QPointF& p) { path_.moveTo(p); }

void PainterContext::addLineTo(const QPointF& p) {
    // On an empty path Qt's lineTo would start from (0, 0).
    if (path_.elementCount() == 0)
        path_.moveTo(p);
    else
        path_.lineTo(p);
}

void PainterContext::strokePath() {
    p_.setPen(pen());
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(path_);
    // Without this the next stroke would draw these lines again.
    path_.clear();
}

void PainterContext::fillEllipse(const QRectF& r) {
    if (!drawable(r)) return;
    p_.setPen(Qt::NoPen);
    p_.setBrush(fill_);
    p_.drawEllipse(r);
}

void PainterContext::strokeEllipse(const QRectF& r) {
    if (!drawable(r)) return;
    // Built without pen(), so the dash does not apply to ellipses.
    QPen pen(stroke_, width_);
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawEllipse(r);
}

void PainterContext::drawImage(const QRectF& r, const QImage& image) {
    if (!image.isNull() && drawable(r)) p_.drawImage(r, image);
}

qreal PainterContext::devicePixelRatio() const { return devicePixelRatioOf(p_); }

void PainterContext::drawText(const QRectF& box, const QString& text, const QFont& font,
                              const QColor& color, TextAlign align) {
    if (!drawable(box)) return;
    QTextOption opt(align == TextAlign::Center  ? Qt::AlignHCenter
                    : align == TextAlign::Right ? Qt::AlignRight
                                                : Qt::AlignLeft);
    opt.setWrapMode(QTextOption::WordWrap);
    p_.setFont(font);
    p_.setPen(color);
    // Plain text: no markup is interpreted.
    p_.drawText(box, text, opt);
}

}  // namespace jl::map
