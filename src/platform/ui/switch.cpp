/*
 * Draws a two-sided switch and flips it on a left click, Space or Return. Mouse and keys meet in
 * toggleByUser, which changes the value, asks for a repaint, emits the signal and then runs the
 * added actions; setOn changes the value and repaints only.
 */
#include "switch.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "view.h"

namespace jl::ui {

Switch::Switch(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kWidth, kHeight);
}

Switch::Switch(const QPoint& origin, QWidget* parent) : Switch(parent) { move(origin); }

void Switch::setOn(bool on, bool) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void Switch::addTarget(std::function<void()> action) { actions_.push_back(std::move(action)); }

void Switch::toggleByUser() {
    // The value changes before anyone is told, so isOn() read in a slot or an action gives the new
    // state.
    on_ = !on_;
    update();
    QPointer<Switch> self(this);
    emit valueChanged(on_);
    // An action may take the switch away (a table reload): stop when it went.
    const auto actions = actions_;
    for (const auto& a : actions) {
        if (!self) return;
        if (a) a();
    }
}

void Switch::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void Switch::mouseReleaseEvent(QMouseEvent* e) {
    // Any release spends the press, so it cannot pair with a later one. Letting go outside the
    // switch cancels the click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        toggleByUser();
}

void Switch::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) {
        toggleByUser();
        return;
    }
    // The base class ignores other keys, which lets the parent widget act on them.
    QWidget::keyPressEvent(e);
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point in, the 1-point outline fills whole pixels instead of straddling two.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = 5;
    QPainterPath shape;
    shape.addRoundedRect(outer, r, r);

    // The track: blue with "ON" or light grey with "OFF".
    QLinearGradient track(0, 0, 0, height());
    if (on_) {
        track.setColorAt(0, QColor(0, 90, 200));
        track.setColorAt(1, QColor(64, 146, 244));
    } else {
        track.setColorAt(0, QColor(222, 222, 222));
        track.setColorAt(1, QColor(250, 250, 250));
    }
    p.fillPath(shape, track);

    const double knobW = 40;
    // The outer shape spans 0.5 to 93.5. When on, the knob covers 53.5 to 93.5 and the label
    // centres in the 53 points left of it; when off, the label starts at 40.5.
    const QRectF knob = on_ ? QRectF(outer.right() - knobW, outer.top(), knobW, outer.height())
                            : QRectF(outer.left(), outer.top(), knobW, outer.height());
    const QRectF label =
        on_ ? QRectF(outer.left(), outer.top(), outer.width() - knobW, outer.height())
            : QRectF(knob.right(), outer.top(), outer.width() - knobW, outer.height());
    p.setFont(systemFont(15, true));
    p.setPen(on_ ? Qt::white : QColor(120, 120, 120));
    p.drawText(label, Qt::AlignCenter, on_ ? QStringLiteral("ON") : QStringLiteral("OFF"));

    QPainterPath knobShape;
    knobShape.addRoundedRect(knob, r, r);
    QLinearGradient kg(0, 0, 0, height());
    kg.setColorAt(0, pressed_ ? QColor(205, 205, 205) : QColor(252, 252, 252));
    kg.setColorAt(1, QColor(214, 214, 214));
    p.fillPath(knobShape, kg);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawPath(knobShape);
    p.setPen(QPen(QColor(130, 130, 130), 1));
    p.drawPath(shape);
}

}  // namespace jl::ui
