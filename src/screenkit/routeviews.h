#pragma once
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

#include "core/answerparsers.h"
#include "core/flightpathobject.h"
#include "core/routegeometry.h"
#include "platform/mapview/graphicscontext.h"
#include "platform/mapview/maplayer.h"
#include "platform/mapview/mapview.h"
#include "screenkit/markers.h"

namespace jl {

// The pre-4.0 maps' route views: painter layers of the map that stroke the
// flights' curves themselves on every repaint, with the airport dots and the
// aircraft, and collect the aircraft annotations once (while the screens'
// isAsded is clear). They read the query and the selection from the application
// delegate (StatusQuery, isFlightSelected) and the map state from the screens'
// shared state (timeStamp, showSource, flightPosition, airLineName,
// deparatureType, allFlightPositions) as the screens left them before drawing.
//
// Use: make the route view with its points and frame, add it to the map with
// addLayer, show its region(), and call mapRegionChanged from the map delegate's
// regionDidChange. The layer always lines up with the map, so the points it
// draws are points of the map view.
class RouteView : public map::MapLayer {
public:
    ~RouteView() override = default;

    // The region fitted at creation (TripsMapRoute: by setRegion).
    const map::CoordinateRegion& region() const { return region_; }
    map::Coordinate coordinate() const { return region_.center; }
    QRectF frame() const { return frame_; }

    // Hides or shows the drawing only.
    void setHidden(bool hidden);
    bool isHidden() const { return hidden_; }
    // More than one finger hides the drawing (while the map is pinched).
    void checkTouches(int touchCount) { setHidden(touchCount > 1); }
    // Re-frames the drawing over the map and asks for a repaint.
    virtual void mapRegionChanged(map::MapView& map);
    // The part of the map the drawing covers (map coordinates).
    QRectF lineFrame() const { return lineFrame_; }

    // The orange of the paths, white on a satellite or hybrid map.
    static QColor getLineColor();

    // One repaint of the drawing into a context (what the layer paints).
    virtual void drawRect(map::GraphicsContext& ctx, map::MapView& map) = 0;

    void paint(QPainter& painter, map::MapView& map) override;

protected:
    explicit RouteView(const QRectF& frame) : frame_(frame) {}
    map::CoordinateRegion region_;
    QRectF frame_;
    QRectF lineFrame_;
    bool hidden_ = false;
};

// A route view whose taps reach a target with the point in the map's coordinates.
class TappableRouteView : public RouteView {
public:
    std::function<void(const QPointF&)> target;
    void setTarget(std::function<void(const QPointF&)> t) { target = std::move(t); }
    bool tapped(map::MapView& map, const QPointF& point) override;

protected:
    using RouteView::RouteView;
};

// One flight between two airports (shadow, flown part solid, the rest dashed,
// the aircraft), or, for an airport query with no flight selected, every flight
// of the airport from its own dot.
class FMapRoute : public TappableRouteView {
public:
    // One flight: departure and arrival. `answer`: the flights of the status
    // answer shown (an airport query's map is centred on its airport).
    FMapRoute(const GeoLocation& departure, const GeoLocation& arrival, const QRectF& frame,
              const FlightList& answer);
    // The flights of an airport query.
    FMapRoute(const QList<std::shared_ptr<FlightPathObject>>& flights, const QRectF& frame,
              const FlightList& answer);

    const QList<GeoLocation>& points() const { return points_; }
    const QList<std::shared_ptr<FlightPathObject>>& flights() const { return flights_; }
    // Told the one flight's aircraft annotation when the drawing collects it
    // (while the screens' isAsded is clear), during the map's paint: a host that
    // puts it on the map does so after the paint.
    std::function<void(const std::shared_ptr<FlightAnotation>&)> onAircraft;

    void drawRect(map::GraphicsContext& ctx, map::MapView& map) override;
    // One flight; withValue YES draws the date-line half whose end moves.
    void plotRoute(map::GraphicsContext& ctx, map::MapView& map, const QColor& color,
                   bool withValue);
    // Every flight of the airport.
    void plotRouteFlightPath(map::GraphicsContext& ctx, map::MapView& map, const QColor& color);
    // One flight of the airport; isStarting 1 and 2 the date-line halves, 3 a plain flight.
    void drawStartingPath(map::GraphicsContext& ctx, const GeoLocation& start,
                          const GeoLocation& end, int isStarting, map::MapView& map,
                          const QColor& color, bool enRoute, float position,
                          const QString& airlineName, const std::shared_ptr<FlightObject>& flight);

private:
    void fitRegion(const FlightList& answer);
    QList<GeoLocation> points_;
    QList<std::shared_ptr<FlightPathObject>> flights_;
};

// The legs of one flight: shadow and path, solid, a label annotation at each
// leg's mid-curve (added to the map); draws for a by-flight query only.
class ByFlightMapRoute : public RouteView {
public:
    ByFlightMapRoute(const QList<std::shared_ptr<FlightPathObject>>& legs, const QRectF& frame);
    const QList<std::shared_ptr<FlightPathObject>>& points() const { return legs_; }

    void drawRect(map::GraphicsContext& ctx, map::MapView& map) override;
    void plotRouteFlightPath(map::GraphicsContext& ctx, map::MapView& map, const QColor& color);
    void drawStartingPath(map::GraphicsContext& ctx, const GeoLocation& start,
                          const GeoLocation& end, int isStarting, map::MapView& map,
                          const QColor& color, const QString& airlineName,
                          const std::shared_ptr<FlightObject>& flight);

private:
    QList<std::shared_ptr<FlightPathObject>> legs_;
};

// The flights of one route on one curve, each aircraft at its own progress
// (the screens' allFlightPositions); draws for a by-route query only.
class FlightMapRoute : public RouteView {
public:
    FlightMapRoute(const GeoLocation& departure, const GeoLocation& arrival, const QRectF& frame);
    const QList<GeoLocation>& points() const { return points_; }

    void drawRect(map::GraphicsContext& ctx, map::MapView& map) override;
    void plotRoute(map::GraphicsContext& ctx, map::MapView& map, const QColor& color,
                   bool withValue);

private:
    QList<GeoLocation> points_;
};

// The user's trip flights: shadow and path, solid, older flights first, a label
// bubble halfway along each flight in the air; its annotations go to the
// screens' allFlightAnnotations (ScreenState) for tap matching.
class TripsMapRoute : public TappableRouteView {
public:
    TripsMapRoute(const QList<std::shared_ptr<FlightPathObject>>& flights, const QRectF& frame);
    const QList<std::shared_ptr<FlightPathObject>>& points() const { return flights_; }
    void setPoints(const QList<std::shared_ptr<FlightPathObject>>& flights) { flights_ = flights; }

    // Fits this view's region over `route`'s flights and shows it on the map
    // (not animated); nothing without flights.
    void setRegion(map::MapView& map, const TripsMapRoute& route);
    void mapRegionChanged(map::MapView& map) override;

    void drawRect(map::GraphicsContext& ctx, map::MapView& map) override;
    void plotRouteFlightPath(map::GraphicsContext& ctx, map::MapView& map, const QColor& color);
    void drawStartingPath(map::GraphicsContext& ctx, const GeoLocation& start,
                          const GeoLocation& end, int isStarting, map::MapView& map,
                          const QColor& color, bool enRoute, float position,
                          const QString& airlineName, const FlightPathObject& leg);

private:
    QList<std::shared_ptr<FlightPathObject>> flights_;
};

// The hosts' tap test: the first annotation of `annotations` whose point on the
// map lies within 20 points of `point` both across and down (inclusive).
std::shared_ptr<FlightAnotation> flightAnnotationNear(
    const map::MapView& map, const QList<std::shared_ptr<FlightAnotation>>& annotations,
    const QPointF& point);

}  // namespace jl
