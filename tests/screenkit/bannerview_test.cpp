// The label bubble of the leg and trips maps: its texts are laid out once and
// kept for every bubble that shows them. Drawn, a bubble gives the pixels of
// each text drawn by QPainter::drawText in the largest bold size from 10 down to
// 7 points that fits its box (clipped to the box when none does), and a bubble
// given other texts draws those.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ui/image.h"
#include "platform/ui/view.h"
#include "screenkit/bannerview.h"

namespace {

struct Texts {
    const char* departure;
    const char* flight;
    const char* arrival;
};

QImage canvas(qreal dpr) {
    QImage image(QSize(140, 60) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(70, 120, 170));
    return image;
}

// The bubble as drawn directly: its image, then each text through drawText.
QImage expected(const Texts& t, const QPointF& at, qreal dpr) {
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.translate(at);
    const QPixmap bubble = jl::ui::imageNamed(QStringLiteral("img.png"), QSize(100, 30), dpr);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawPixmap(QRectF(0, -10, 100, 30), bubble, QRectF(bubble.rect()));
    const auto text = [&p](const QRectF& box, const char* s, const QColor& c) {
        const QString t = QString::fromUtf8(s);
        if (t.isEmpty()) return;
        int size = 7;
        for (int n = 10; n > 7; --n) {
            if (QFontMetricsF(jl::ui::systemFont(n, true)).horizontalAdvance(t) <= box.width()) {
                size = n;
                break;
            }
        }
        p.setFont(jl::ui::systemFont(size, true));
        p.setPen(c);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, t);
    };
    text(QRectF(0, 0, 30, 20), t.departure, Qt::white);
    text(QRectF(30, 0, 40, 20), t.flight, Qt::black);
    text(QRectF(68, 0, 30, 20), t.arrival, Qt::white);
    return image;
}

QImage drawn(jl::FlightBannerView& view, const QPointF& at, qreal dpr) {
    QImage image = canvas(dpr);
    QPainter p(&image);
    p.translate(at);
    view.drawRect(p, QRectF(0, 0, 100, 30));
    return image;
}

const Texts kCases[] = {
    {"JFK", "AA 1", "LAX"},
    {"JFK", "AA 2", "LAX"},  // one letter apart from the last
    {"LHR", "AF 1081", "CDG"},
    {"SEA", "DL 1804", "ORD"},
    {"WXYZW", "AIRLINE 1234567", "QQQQQ"},  // no size fits: clipped to the box
    {"", "UA 5 ", "SFO"},
    {"ÅRH", "", "ØSL"},
};

}  // namespace

// One view given each case's texts in turn, as a map hands its reused views
// the texts of other flights; each case twice, the second time from what was kept.
TEST(BannerView, DrawsItsTextsAsDrawTextDoes) {
    jl::FlightBannerView view(nullptr, QStringLiteral("bubble"));
    for (int pass = 0; pass < 2; ++pass) {
        for (const Texts& t : kCases) {
            view.setTexts(QString::fromUtf8(t.departure), QString::fromUtf8(t.flight),
                          QString::fromUtf8(t.arrival));
            for (qreal dpr : {1.0, 2.0}) {
                for (const QPointF at : {QPointF(20, 15), QPointF(20.37, 15.61)}) {
                    SCOPED_TRACE(std::string(t.flight) + " pass " + std::to_string(pass) +
                                 " ratio " + std::to_string(dpr) + " x " + std::to_string(at.x()));
                    EXPECT_TRUE(drawn(view, at, dpr) == expected(t, at, dpr));
                }
            }
        }
    }
}

// A second view with other texts beside one that keeps its own: each draws
// its own texts, whatever the other one drew last.
TEST(BannerView, ANewTextIsDrawnAndNotTheOneBefore) {
    jl::FlightBannerView first(nullptr, QStringLiteral("bubble"));
    jl::FlightBannerView second(nullptr, QStringLiteral("bubble"));
    const Texts before{"JFK", "AA 1", "LAX"}, after{"JFK", "AA 7", "SFO"};
    first.setTexts(QStringLiteral("JFK"), QStringLiteral("AA 1"), QStringLiteral("LAX"));
    second.setTexts(QStringLiteral("JFK"), QStringLiteral("AA 1"), QStringLiteral("LAX"));
    const QPointF at(20, 15);
    ASSERT_TRUE(drawn(first, at, 1) == expected(before, at, 1));
    ASSERT_TRUE(drawn(second, at, 1) == expected(before, at, 1));
    second.setTexts(QStringLiteral("JFK"), QStringLiteral("AA 7"), QStringLiteral("SFO"));
    const QImage now = drawn(second, at, 1);
    EXPECT_TRUE(now == expected(after, at, 1));
    EXPECT_FALSE(now == expected(before, at, 1)) << "the texts differ on the screen";
    EXPECT_TRUE(drawn(first, at, 1) == expected(before, at, 1));
}
