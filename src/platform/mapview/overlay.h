#pragma once
#include <QColor>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

#include "platform/geo/geo.h"

class QPainter;

namespace jl::map {

class MapView;

// A shape drawn on the map under the annotations. The map keeps overlays by
// shared pointer and paints them in the order they were added.
class Overlay {
public:
    virtual ~Overlay() = default;
};

// A line through map points.
class Polyline : public Overlay {
public:
    Polyline() = default;
    Polyline(const MapPoint* points, int count)
        : points_(points, points + (count > 0 ? count : 0)) {}
    static std::shared_ptr<Polyline> polylineWithPoints(const MapPoint* points, int count) {
        return std::make_shared<Polyline>(points, count);
    }
    const std::vector<MapPoint>& points() const { return points_; }
    int pointCount() const { return int(points_.size()); }

private:
    std::vector<MapPoint> points_;
};

// A line as the segments a polyline view fills: cut into dashes by `pattern`
// (lengths on and off in turn; none: whole), only the parts inside `clip`, the
// dashes where they would be if the whole line were cut.
std::vector<QLineF> lineSegments(const QPolygonF& line, const QList<double>& pattern,
                                 const QRectF& clip);

// How an overlay looks. The map asks its delegate for one view per overlay when
// the overlay is added and keeps it while the overlay stays.
class OverlayView {
public:
    explicit OverlayView(std::shared_ptr<Overlay> overlay) : overlay_(std::move(overlay)) {}
    virtual ~OverlayView() = default;
    const std::shared_ptr<Overlay>& overlay() const { return overlay_; }
    // Paints in the map view's coordinates.
    virtual void draw(QPainter& painter, const MapView& map) = 0;
    // Where draw paints, in whole points of the map view, or none when it may
    // paint anywhere; and whether it paints into `area`.
    virtual std::optional<QRegion> drawnArea(const MapView& map) { return std::nullopt; }
    virtual bool drawsInto(const MapView& map, const QRegion& area) { return true; }
    // Where the parts of the drawing that do not lie well inside `inner` (points
    // of the map view) paint, or none when it may paint anywhere: the rest of it
    // paints the same pixels wherever the map moves it by whole pixels.
    virtual std::optional<QRegion> areaBeyond(const MapView& map, const QRect& inner) {
        return std::nullopt;
    }

private:
    std::shared_ptr<Overlay> overlay_;
};

// A polyline stroked with a colour, a width and an optional dash pattern
// (lengths in points, on and off in turn).
class PolylineView : public OverlayView {
public:
    explicit PolylineView(std::shared_ptr<Polyline> line)
        : OverlayView(line), line_(std::move(line)) {}
    QColor strokeColor = QColor(0, 0, 255, 180);
    double lineWidth = 1.0;
    QList<double> lineDashPattern;

    const std::shared_ptr<Polyline>& polyline() const { return line_; }
    void draw(QPainter& painter, const MapView& map) override;
    std::optional<QRegion> drawnArea(const MapView& map) override;
    bool drawsInto(const MapView& map, const QRegion& area) override;
    std::optional<QRegion> areaBeyond(const MapView& map, const QRect& inner) override;

private:
    // The line in the map view's points, thinned, as the map stands now: kept
    // while the map's origin and zoom stay, with its bounds. Which points the
    // thinning keeps is kept while the zoom stays: a pan projects only those.
    const QPolygonF& shape(const MapView& map);
    // A segment's rectangle, widened by what its stroke reaches beyond it.
    QRectF reachOf(const QPointF& a, const QPointF& b) const;
    QRegion stripsOf(const QPointF& a, const QPointF& b, const QRect& shown) const;

    std::shared_ptr<Polyline> line_;
    QPolygonF shape_;
    QRectF shapeBounds_;
    QPointF shapeOrigin_;
    double shapeScale_ = -1;
    std::vector<int> thinned_;
    double thinnedScale_ = -1;
};

}  // namespace jl::map
