#include "overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "mapview.h"

namespace jl::map {

namespace {

// Where a dash pattern stands: its entry, what is left of it, whether it draws.
struct DashState {
    qsizetype k = 0;
    double left = 0;
    bool on = true;
};

void nextDash(DashState& s, const QList<double>& pattern) {
    s.k = (s.k + 1) % pattern.size();
    s.left = std::max(pattern[s.k], 0.01);
    s.on = (s.k % 2) == 0;
}

// Moves the pattern on by `d` points without drawing (a part of the line that
// lies off the map), in whole periods at once.
void skipDashes(DashState& s, const QList<double>& pattern, double period, double d) {
    if (d < s.left) {
        s.left -= d;
        return;
    }
    d -= s.left;
    nextDash(s, pattern);
    d = std::fmod(d, period);
    while (d >= s.left) {
        d -= s.left;
        nextDash(s, pattern);
    }
    s.left -= d;
}

// The part [t0, t1] of the segment a-b inside `r` (Liang-Barsky), if any.
bool clipSegment(const QPointF& a, const QPointF& b, const QRectF& r, double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// The line as separate segments, cut into dashes when a pattern is given. Drawn
// as segments the stroke needs no joins, which keeps hundreds of lines cheap.
// Only what lies in `clip` is made: close up, a long dashed path would otherwise
// be cut into dashes along its whole length off the map; the pattern still moves
// on over the parts left out, so the dashes stay where they were.
void appendSegments(const QPolygonF& poly, const QList<double>& pattern, const QRectF& clip,
                    std::vector<QLineF>& out) {
    double period = 0;
    for (double d : pattern) period += std::max(d, 0.01);
    DashState s;
    if (!pattern.isEmpty()) s.left = std::max(pattern[0], 0.01);
    for (qsizetype i = 1; i < poly.size(); ++i) {
        const QPointF a0 = poly[i - 1], b = poly[i];
        const double whole = std::hypot(b.x() - a0.x(), b.y() - a0.y());
        if (whole <= 0) continue;
        double t0 = 0, t1 = 1;
        if (!clipSegment(a0, b, clip, t0, t1)) {
            if (!pattern.isEmpty()) skipDashes(s, pattern, period, whole);
            continue;
        }
        const QPointF from = a0 + (b - a0) * t0, to = a0 + (b - a0) * t1;
        if (pattern.isEmpty()) {
            out.emplace_back(from, to);
            continue;
        }
        if (t0 > 0) skipDashes(s, pattern, period, whole * t0);
        QPointF a = from;
        double len = whole * (t1 - t0);
        while (len > 0) {
            const double step = std::min(len, s.left);
            const QPointF c = a + (to - a) * (step / len);
            if (s.on) out.emplace_back(a, c);
            a = c;
            len -= step;
            s.left -= step;
            if (s.left <= 1e-9) nextDash(s, pattern);
        }
        if (t1 < 1) skipDashes(s, pattern, period, whole * (1 - t1));
    }
}

}  // namespace

std::vector<QLineF> lineSegments(const QPolygonF& line, const QList<double>& pattern,
                                 const QRectF& clip) {
    std::vector<QLineF> out;
    out.reserve(size_t(line.size()) * 2);
    appendSegments(line, pattern, clip, out);
    return out;
}

namespace {

// The points to keep of those that lie within `tolerance` points of the line
// through their neighbours (Douglas-Peucker): a smooth curve keeps a handful.
std::vector<int> thinned(const QPolygonF& poly, double tolerance) {
    const qsizetype n = poly.size();
    std::vector<int> out;
    if (n < 3) {
        for (qsizetype i = 0; i < n; ++i) out.push_back(int(i));
        return out;
    }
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
    for (qsizetype i = 0; i < n; ++i)
        if (keep[size_t(i)]) out.push_back(int(i));
    return out;
}

}  // namespace

const QPolygonF& PolylineView::shape(const MapView& map) {
    const QPointF origin = map.pointForMapPoint(MapPoint{0, 0});
    if (origin == shapeOrigin_ && map.worldWidth() == shapeScale_) return shape_;
    const auto& pts = line_->points();
    if (map.worldWidth() != thinnedScale_) {
        QPolygonF poly;
        poly.reserve(qsizetype(pts.size()));
        for (const MapPoint& m : pts) poly.append(map.pointForMapPoint(m));
        thinned_ = thinned(poly, 0.25);
        thinnedScale_ = map.worldWidth();
    }
    shape_.resize(qsizetype(thinned_.size()));
    for (size_t i = 0; i < thinned_.size(); ++i)
        shape_[qsizetype(i)] = map.pointForMapPoint(pts[size_t(thinned_[i])]);
    shapeBounds_ = shape_.boundingRect();
    shapeOrigin_ = origin;
    shapeScale_ = map.worldWidth();
    return shape_;
}

// Beyond its segments a line paints half its width, and antialiased one more
// point; two more keep clear of rounding.
QRectF PolylineView::reachOf(const QPointF& a, const QPointF& b) const {
    const double reach = lineWidth / 2 + 3;
    return QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach);
}

// A segment's reach in pieces of at most 16 points, so that a long slanted one
// covers a strip along it rather than its whole rectangle.
QRegion PolylineView::stripsOf(const QPointF& a, const QPointF& b, const QRect& shown) const {
    QRegion strips;
    const int pieces = std::max(1, int(std::ceil(QLineF(a, b).length() / 16)));
    for (int k = 0; k < pieces; ++k)
        strips +=
            reachOf(a + (b - a) * (double(k) / pieces), a + (b - a) * (double(k + 1) / pieces))
                .toAlignedRect() &
            shown;
    return strips;
}

std::optional<QRegion> PolylineView::drawnArea(const MapView& map) {
    QRegion area;
    if (line_->points().size() < 2 || lineWidth <= 0) return area;
    const QPolygonF& s = shape(map);
    const QRect shown = map.rect();
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QPointF a = s[i - 1], b = s[i];
        area += stripsOf(a, b, shown);
    }
    return area;
}

// A segment inside `inner` is drawn whole, at its own points; one that reaches
// beyond it may be cut at the map's edge, where its quad's corners move.
std::optional<QRegion> PolylineView::areaBeyond(const MapView& map, const QRect& inner) {
    QRegion area;
    if (line_->points().size() < 2 || lineWidth <= 0) return area;
    const QPolygonF& s = shape(map);
    const QRectF within(inner);
    if (s.size() < 2 ||
        within.contains(reachOf(shapeBounds_.topLeft(), shapeBounds_.bottomRight())))
        return area;
    const QRect shown = map.rect();
    for (qsizetype i = 1; i < s.size(); ++i) {
        const QPointF a = s[i - 1], b = s[i];
        if (within.contains(reachOf(a, b))) continue;
        area += stripsOf(a, b, shown);
    }
    return area;
}

bool PolylineView::drawsInto(const MapView& map, const QRegion& area) {
    if (line_->points().size() < 2 || lineWidth <= 0) return false;
    const QPolygonF& s = shape(map);
    if (s.size() < 2 ||
        !area.intersects(
            reachOf(shapeBounds_.topLeft(), shapeBounds_.bottomRight()).toAlignedRect()))
        return false;
    const double reach = lineWidth / 2 + 3;
    for (const QRect& r : area) {
        const QRectF near = QRectF(r).adjusted(-reach, -reach, reach, reach);
        for (qsizetype i = 1; i < s.size(); ++i) {
            double t0, t1;
            if (clipSegment(s[i - 1], s[i], near, t0, t1)) return true;
        }
    }
    return false;
}

void PolylineView::draw(QPainter& painter, const MapView& map) {
    const auto& pts = line_->points();
    if (pts.size() < 2 || lineWidth <= 0) return;
    QList<double> pattern = lineDashPattern;
    if (pattern.size() % 2) pattern.append(pattern.last());
    std::vector<QLineF> segments;
    segments.reserve(pts.size() * 2);
    const double reach = lineWidth + 2;
    const QRectF clip =
        QRectF(0, 0, map.width(), map.height()).adjusted(-reach, -reach, reach, reach);
    appendSegments(shape(map), pattern, clip, segments);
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
