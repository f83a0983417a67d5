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
    // Each text shrinks to its box's width, down to 7 points, as the labels do.
    auto text = [&p](const QRectF& box, const QString& t, const QColor& c) {
        if (t.isEmpty()) return;
        QFont font = ui::systemFont(10, true);
        for (int size = 10; size >= 7; --size) {
            font = ui::systemFont(size, true);
            if (QFontMetricsF(font).horizontalAdvance(t) <= box.width()) break;
        }
        p.setFont(font);
        p.setPen(c);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, t);
    };
    text(QRectF(0, 0, 30, 20), departureText, Qt::white);
    text(QRectF(30, 0, 40, 20), flightText, Qt::black);
    text(QRectF(68, 0, 30, 20), arrivalText, Qt::white);
}

}  // namespace jl
