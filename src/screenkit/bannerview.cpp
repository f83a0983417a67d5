#include "bannerview.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace jl {

namespace {

// A bubble's text shrunk to its box's width, down to 7 points, as the labels do,
// and laid out in that size. Measuring and shaping a text is most of a bubble's
// drawing, and a trips map of many flights draws a thousand bubbles again at
// every repaint and after every reload, mostly with texts it has drawn before:
// the laid-out texts are kept for the process, by text and box. Drawn, a kept
// text gives the pixels QPainter::drawText(box, Qt::AlignCenter |
// Qt::TextSingleLine, text) gives: the same line at the same place, clipped to
// the box when it does not fit it.
struct FittedText {
    QTextLayout layout;
    qreal advance = 0, width = 0, height = 0;
};

struct FittedKey {
    QString text;
    qreal width, height;
    bool operator==(const FittedKey&) const = default;
};

size_t qHash(const FittedKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.width, k.height);
}

FittedText* fittedText(const QString& text, const QSizeF& box) {
    // A thousand flights' bubbles hold about two thousand different texts.
    static QCache<FittedKey, FittedText> kept(8192);
    const FittedKey key{text, box.width(), box.height()};
    if (FittedText* found = kept.object(key)) return found;
    int size = 7;
    for (int s = 10; s > 7; --s) {
        if (QFontMetricsF(ui::systemFont(s, true)).horizontalAdvance(text) <= box.width()) {
            size = s;
            break;
        }
    }
    auto* fitted = new FittedText;
    fitted->layout.setText(text);
    fitted->layout.setFont(ui::systemFont(size, true));
    fitted->layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    fitted->layout.setTextOption(option);
    fitted->layout.beginLayout();
    QTextLine line = fitted->layout.createLine();
    line.setLineWidth(0x01000000);  // one line however long, as drawText's single line
    line.setPosition(QPointF(0, 0));
    fitted->layout.endLayout();
    fitted->advance = line.horizontalAdvance();
    fitted->width = line.naturalTextWidth();
    fitted->height = line.ascent() + line.descent();
    kept.insert(key, fitted);
    return fitted;
}

}  // namespace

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
    auto text = [&p](const QRectF& box, const QString& t, const QColor& c) {
        if (t.isEmpty()) return;
        const FittedText* fitted = fittedText(t, box.size());
        const qreal top = box.y() + (box.height() - fitted->height) / 2;
        const QRectF bounds(box.x() + (box.width() - fitted->width) / 2, top, fitted->width,
                            fitted->height);
        const bool clip = !box.contains(bounds);
        if (clip) {
            p.save();
            p.setClipRect(box, Qt::IntersectClip);
        }
        p.setPen(c);
        fitted->layout.lineAt(0).draw(&p,
                                      QPointF(box.x() + (box.width() - fitted->advance) / 2, top));
        if (clip) p.restore();
    };
    text(QRectF(0, 0, 30, 20), departureText, Qt::white);
    text(QRectF(30, 0, 40, 20), flightText, Qt::black);
    text(QRectF(68, 0, 30, 20), arrivalText, Qt::white);
}

}  // namespace jl
