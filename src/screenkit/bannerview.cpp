#include "bannerview.h"

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace jl {

FlightBannerView::FlightBannerView(std::shared_ptr<map::Annotation> annotation,
                                   const QString& reuseIdentifier)
    : map::AnnotationView(std::move(annotation), reuseIdentifier) {
    setFrame(QRectF(0, 0, 100, 30));
}

void FlightBannerView::setTexts(const QString& departure, const QString& flight,
                                const QString& arrival) {
    departureText = departure;
    flightText = flight;
    arrivalText = arrival;
    setNeedsDisplay();
}

void FlightBannerView::drawRect(QPainter& p, const QRectF&) {
    const QPixmap bubble = ui::imageNamed(QStringLiteral("img.png"), QSize(100, 30),
                                          p.device() ? p.device()->devicePixelRatioF() : 1.0);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawPixmap(QRectF(0, -10, 100, 30), bubble, QRectF(bubble.rect()));
    // Each text shrinks to its box's width, down to 7 points, as the labels do. The
    // size found is kept with its text: measuring it is most of a bubble's drawing,
    // and a map of many flights draws every bubble again at each repaint.
    auto text = [&p](const QRectF& box, const QString& t, FittedSize& fitted, const QColor& c) {
        if (t.isEmpty()) return;
        if (fitted.size == 0 || fitted.text != t) {
            fitted.text = t;
            fitted.size = 7;
            for (int size = 10; size > 7; --size) {
                if (QFontMetricsF(ui::systemFont(size, true)).horizontalAdvance(t) <= box.width()) {
                    fitted.size = size;
                    break;
                }
            }
        }
        p.setFont(ui::systemFont(fitted.size, true));
        p.setPen(c);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, t);
    };
    text(QRectF(0, 0, 30, 20), departureText, fitted_[0], Qt::white);
    text(QRectF(30, 0, 40, 20), flightText, fitted_[1], Qt::black);
    text(QRectF(68, 0, 30, 20), arrivalText, fitted_[2], Qt::white);
}

}  // namespace jl
