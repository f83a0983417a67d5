/*
 * Paints a phone-style status strip: signal bars, Wi-Fi fan, time and battery, with fixed shapes
 * and only the time changing. A timer asks for a repaint, and each paint reads the clock afresh
 * through timeText, so no time is stored that could go stale.
 */
#include "statusbar.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "platform/foundation/clock.h"
#include "view.h"

namespace jl::ui {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The minute changes at most this late on screen.
    tick_.setInterval(15000);
    // QWidget has several update functions; qOverload picks the one without arguments, which
    // matches the timer's signal.
    connect(&tick_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    tick_.start();
}

QString StatusBar::timeText() const {
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(Clock::now().time(), QStringLiteral("h:mm AP"));
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = width(), h = height();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(232, 232, 232));
    g.setColorAt(0.5, QColor(200, 200, 200));
    g.setColorAt(1, QColor(168, 168, 168));
    p.fillRect(rect(), g);
    p.setPen(QColor(110, 110, 110));
    p.drawLine(0, h - 1, w, h - 1);

    const QColor ink(40, 40, 40);
    // Signal strength: five bars rising to the right.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < 5; ++i) {
        // Heights run 4, 6, 8, 10 and 12, and taking each from 15 sets the bars on one baseline.
        const int bh = 4 + 2 * i;
        p.drawRect(QRectF(5 + i * 4, 15 - bh, 3, bh));
    }
    // The Wi-Fi fan beside it.
    QPen fan(ink, 1.6);
    fan.setCapStyle(Qt::RoundCap);
    p.setPen(fan);
    p.setBrush(Qt::NoBrush);
    const QPointF apex(34, 15);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock: 50 to 130
    // degrees, centred on straight up.
    for (int r : {4, 8, 12})
        p.drawArc(QRectF(apex.x() - r, apex.y() - r, 2 * r, 2 * r), 50 * 16, 80 * 16);

    // The time.
    p.setPen(ink);
    p.setFont(systemFont(12, true));
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, timeText());

    // The battery: an outlined body with its tip, nearly full.
    const QRectF body(w - 31, 5, 22, 10);
    p.setPen(QPen(ink, 1));
    p.drawRoundedRect(body, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(body.right() + 1, 8, 2, 4));
    p.drawRect(QRectF(body.left() + 2, body.top() + 2, body.width() - 5, body.height() - 4));
}

}  // namespace jl::ui
