#include "overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "mapview.h"

namespace jl::map {

namespace {

// The line as separate segments, cut into dashes when a pattern is given. Drawn
// as segments the stroke needs no joins, which keeps hundreds of lines cheap.
void appendSegments(const QPolygonF& poly, const QList<double>& pattern, std::vector<QLineF>& out) {
    if (pattern.isEmpty()) {
        for (qsizetype i = 1; i < poly.size(); ++i) out.emplace_back(poly[i - 1], poly[i]);
        return;
    }
    qsizetype k = 0;
    double left = std::max(pattern[0], 0.01);  // what is left of the current dash or gap
    bool on = true;
    for (qsizetype i = 1; i < poly.size(); ++i) {
        QPointF a = poly[i - 1];
        const QPointF b = poly[i];
        double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        while (len > 0) {
            const double step = std::min(len, left);
            const QPointF c = a + (b - a) * (step / len);
            if (on) out.emplace_back(a, c);
            a = c;
            len -= step;
            left -= step;
            if (left <= 1e-9) {
                k = (k + 1) % pattern.size();
                left = std::max(pattern[k], 0.01);
                on = (k % 2) == 0;
            }
        }
    }
}

// Drops points that lie within `tolerance` points of the line through their
// neighbours (Douglas-Peucker): a smooth curve keeps a handful of its points.
QPolygonF simplified(const QPolygonF& poly, double tolerance) {
    const qsizetype n = poly.size();
    if (n < 3) return poly;
    std::vector<char> keep(size_t(n), 0);
    keep[0] = keep[size_t(n - 1)] = 1;
    std::vector<std::pair<qsizetype, qsizetype>> stack{{0, n - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        const QPointF pa = poly[a], pb = poly[b];
        const double dx = pb.x() - pa.x(), dy = pb.y() - pa.y();
        const double len = std::hypot(dx, dy);
        double worst = -1;
        qsizetype at = -1;
        for (qsizetype i = a + 1; i < b; ++i) {
            const QPointF q = poly[i];
            const double d = len > 0 ? std::abs(dy * (q.x() - pa.x()) - dx * (q.y() - pa.y())) / len
                                     : std::hypot(q.x() - pa.x(), q.y() - pa.y());
            if (d > worst) worst = d, at = i;
        }
        if (at >= 0 && worst > tolerance) {
            keep[size_t(at)] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    QPolygonF out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        if (keep[size_t(i)]) out.append(poly[i]);
    return out;
}

}  // namespace

void PolylineView::draw(QPainter& painter, const MapView& map) {
    const auto& pts = line_->points();
    if (pts.size() < 2 || lineWidth <= 0) return;
    QPolygonF poly;
    poly.reserve(qsizetype(pts.size()));
    for (const MapPoint& m : pts) poly.append(map.pointForMapPoint(m));
    QList<double> pattern = lineDashPattern;
    if (pattern.size() % 2) pattern.append(pattern.last());
    std::vector<QLineF> segments;
    segments.reserve(pts.size() * 2);
    appendSegments(simplified(poly, 0.25), pattern, segments);
    // Each segment a quad of the line's width, all filled at once: cheaper than
    // stroking, and a translucent line does not darken where segments meet.
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    const double half = lineWidth / 2;
    QPolygonF quad(4);
    for (const QLineF& l : segments) {
        const double len = l.length();
        if (len <= 0) continue;
        const QPointF n(-(l.dy() / len) * half, (l.dx() / len) * half);
        // Consistent winding so that overlaps add up instead of cancelling.
        quad[0] = l.p1() + n;
        quad[1] = l.p2() + n;
        quad[2] = l.p2() - n;
        quad[3] = l.p1() - n;
        area.addPolygon(quad);
        area.closeSubpath();
    }
    painter.setPen(Qt::NoPen);
    painter.fillPath(area, strokeColor);
}

}  // namespace jl::map
