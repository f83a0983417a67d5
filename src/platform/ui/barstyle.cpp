/*
 * Paints the bar buttons by hand and fills the glossy bar background. QPushButton supplies the
 * pressed, enabled and focus state, which paintEvent reads without calling the base painting. The
 * focus handlers note how the focus arrived, and the ring is drawn from that note.
 */
#include "barstyle.h"

#include <QFocusEvent>
#include <QLinearGradient>

#include "view.h"

namespace jl::ui {

namespace {
constexpr int kPadX = 8, kPadY = 4;
}  // namespace

BarButton::BarButton(const QString& title, Look look, const QColor& tint, QWidget* parent)
    : QPushButton(title, parent), look_(look), tint_(tint) {
    setFont(systemFont(look == Look::Plain ? 14 : 12, true));
    setAttribute(Qt::WA_TranslucentBackground);
}

void BarButton::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

QSize BarButton::sizeHint() const {
    // The border adds to the padding on both sides: letters of 40 by 15 give 58 by 25 with a
    // border and 56 by 23 for Plain.
    const int border = look_ == Look::Plain ? 0 : 1;
    const QSize letters = fontMetrics().size(Qt::TextShowMnemonic, text());
    return letters + QSize(2 * (kPadX + border), 2 * (kPadY + border));
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    int alpha = 255;
    if (!isEnabled())
        alpha = 110;
    else if (down && look_ == Look::Plain)
        alpha = 160;
    if (look_ != Look::Plain) {
        const QColor base = look_ == Look::Done ? QColor(38, 108, 230) : tint_.darker(115);
        const QColor edge = base.darker(140);
        p.setPen(QPen(edge, 1));
        p.setBrush(down ? edge : base);
        // The half-pixel inset puts the one-pixel outline on whole pixels, so antialiasing does
        // not blur it.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    p.setPen(QColor(255, 255, 255, alpha));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (showsFocusMark()) {
        // A white ring inside the edge, so that Tab can be followed along a bar.
        p.setPen(QPen(QColor(255, 255, 255, 230), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    }
}

void BarButton::focusInEvent(QFocusEvent* e) {
    const Qt::FocusReason r = e->reason();
    // Focus set by a click or by code with another reason leaves the mark off.
    keyboardFocus_ =
        r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(e);
    update();
}

void BarButton::focusOutEvent(QFocusEvent* e) {
    keyboardFocus_ = false;
    QPushButton::focusOutEvent(e);
    update();
}

void paintBarBackground(QPainter& p, const QRect& rect, const QColor& tint, bool edgeAtTop) {
    // QRect's bottom() is the last row inside, so one is added to span the full height.
    QLinearGradient g(0, rect.top(), 0, rect.bottom() + 1);
    g.setColorAt(0, tint.lighter(135));
    g.setColorAt(0.5, tint.lighter(110));
    // Two stops this close make the hard line of the gloss instead of a smooth blend.
    g.setColorAt(0.51, tint);
    g.setColorAt(1, tint.darker(110));
    p.fillRect(rect, g);
    p.setPen(tint.darker(150));
    const int y = edgeAtTop ? rect.top() : rect.bottom();
    p.drawLine(rect.left(), y, rect.right() + 1, y);
}

}  // namespace jl::ui
