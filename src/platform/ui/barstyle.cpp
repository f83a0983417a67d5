#include "barstyle.h"

#include <QLinearGradient>

namespace jl::ui {

QString borderedBarButtonStyle(const QColor& tint, bool done) {
    const QColor base = done ? QColor(38, 108, 230) : tint.darker(115);
    return QStringLiteral(
               "QPushButton { color: white; font-weight: bold; font-size: 12px;"
               " background: %1; border: 1px solid %2; border-radius: 5px; padding: 4px 8px; }"
               "QPushButton:pressed { background: %2; }"
               "QPushButton:disabled { color: rgba(255,255,255,110); }")
        .arg(base.name(), base.darker(140).name());
}

void paintBarBackground(QPainter& p, const QRect& rect, const QColor& tint, bool edgeAtTop) {
    QLinearGradient g(0, rect.top(), 0, rect.bottom() + 1);
    g.setColorAt(0, tint.lighter(135));
    g.setColorAt(0.5, tint.lighter(110));
    g.setColorAt(0.51, tint);
    g.setColorAt(1, tint.darker(110));
    p.fillRect(rect, g);
    p.setPen(tint.darker(150));
    const int y = edgeAtTop ? rect.top() : rect.bottom();
    p.drawLine(rect.left(), y, rect.right() + 1, y);
}

}  // namespace jl::ui
