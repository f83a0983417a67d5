#include "overlay.h"

#include <QPainter>

#include "mapview.h"

namespace jl::map {

void PolylineView::draw(QPainter& painter, const MapView& map) {
    const auto& pts = line_->points();
    if (pts.size() < 2 || lineWidth <= 0) return;
    QPolygonF poly;
    poly.reserve(qsizetype(pts.size()));
    for (const MapPoint& m : pts) poly.append(map.pointForMapPoint(m));
    QPen pen(strokeColor, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!lineDashPattern.isEmpty()) {
        // Qt measures dashes in line widths.
        QList<qreal> dashes;
        for (double d : lineDashPattern) dashes.append(qMax(d, 0.01) / lineWidth);
        if (dashes.size() % 2) dashes.append(dashes.last());
        pen.setDashPattern(dashes);
        pen.setCapStyle(Qt::FlatCap);
    }
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(poly);
}

}  // namespace jl::map
