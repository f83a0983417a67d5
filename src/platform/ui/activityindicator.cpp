#include "activityindicator.h"

#include <QPainter>

namespace jl::ui {

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
    setAttribute(Qt::WA_TranslucentBackground);
}

void ActivityIndicator::startAnimating() {
    timer_.start();
    // One made without a parent shows once it is placed in a view (a bar shows
    // its items' views): shown now, it would open as a window of its own, taking
    // the activation from the application's window.
    if (parentWidget()) show();
}

void ActivityIndicator::stopAnimating() {
    timer_.stop();
    if (hidesWhenStopped_) hide();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double r = std::min(width(), height()) / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor c = color_;
        c.setAlphaF(0.15 + 0.85 * (((i - step_ + 12) % 12) / 11.0));
        p.setPen(QPen(c, std::max(1.5, r / 5), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -r * 0.5), QPointF(0, -r * 0.95));
        p.rotate(30);
    }
}

}  // namespace jl::ui
