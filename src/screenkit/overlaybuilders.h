#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/flightpathobject.h"
#include "core/routegeometry.h"
#include "platform/mapview/mapview.h"
#include "screenkit/mapgeometry.h"
#include "screenkit/markers.h"

namespace jl {

// The 4.0 maps' path builders: each flight of _points becomes polyline overlays
// of its curve (flown part solid, remaining part dashed, and for the route and
// trips maps a shadow curve under it) added to the map, and an aircraft
// annotation collected in EnrouteFlights for the screen to add.
//
// Use: set_map and setView (the view the screen points are expressed in: the
// map, the view that holds it, or the screen's own), fill _points, then
// drawPolyLines; afterwards add EnrouteFlights to the map. A flight whose
// airports are not both known stays off the map.
class MapOverlayBuilder {
public:
    virtual ~MapOverlayBuilder() = default;

    QList<std::shared_ptr<FlightPathObject>> _points;
    QList<std::shared_ptr<FlightAnotation>> EnrouteFlights;
    std::shared_ptr<CustomLineView> polyLine;        // the last path line made
    std::shared_ptr<CustomLineView> shadowpolyLine;  // the last shadow line made
    // The by-route query's draw-once gate.
    bool isDrawn = false;

    void set_map(map::MapView* m) { map_ = m; }
    map::MapView* _map() const { return map_; }
    void setView(const QWidget* v) { view_ = v; }
    const QWidget* view() const { return view_; }

    // Fits the region, then draws every flight in order (a date-line flight as its
    // "left" and "right" halves).
    void drawPolyLines();
    // Fits the map to the flights' airports; nothing when there are none.
    void setRegion();
    // The region setRegion fits the map to, none when no flight has its airports.
    std::optional<map::CoordinateRegion> fittedRegion() const;
    // One flight's overlays (a date-line flight's two halves), added before the
    // insertion point; the overlays added go to `added` when one is given.
    void drawFlight(const FlightPathObject& flight);
    void setInsertionPoint(const map::Overlay* before) { before_ = before; }
    // The label an aircraft annotation of the flight carries.
    static QString aircraftLabel(const FlightPathObject& flight);
    void setAdded(QList<std::shared_ptr<map::Overlay>>* added) { added_ = added; }
    void drawPath(const FlightPathObject& flight);
    // side "left" moves the end point, "right" the start point.
    void drawPath(const FlightPathObject& flight, const QString& side);

    float getSlopeFromStartLocation(const GeoLocation& s, const GeoLocation& e) const;
    float getShadowSlopeFromStartLocation(const GeoLocation& s, const GeoLocation& e) const;
    float getFlightPositionInMap(const routes::ScreenPoint& start,
                                 const routes::ScreenPoint& end) const {
        return routes::headingDegrees(start, end);
    }

    routes::Variant variant() const { return variant_; }

protected:
    explicit MapOverlayBuilder(routes::Variant v) : variant_(v) {}
    // Whether the by-route gate applies to this builder.
    virtual bool gated() const { return false; }
    virtual bool animatesRegion() const { return true; }

private:
    void draw(const FlightPathObject& flight, routes::Half half);
    void add(const std::shared_ptr<CustomLineView>& line);

    routes::Variant variant_;
    map::MapView* map_ = nullptr;
    const map::Overlay* before_ = nullptr;
    QList<std::shared_ptr<map::Overlay>>* added_ = nullptr;
    const QWidget* view_ = nullptr;
    bool gateClosing_ = false;
};

// One curve per flight, no shadow: the airport maps and the list's map.
class ByAirportMapOverlay : public MapOverlayBuilder {
public:
    ByAirportMapOverlay() : MapOverlayBuilder(routes::Variant::ByAirportMapOverlay) {}
};

// Path and shadow per flight: the flight, route and one-flight maps. In a
// by-route query (all flights on one route) the first flight that has not
// departed closes the gate, after all of its overlays, so the shared route is
// drawn once.
class ByRouteMapOverlay : public MapOverlayBuilder {
public:
    ByRouteMapOverlay() : MapOverlayBuilder(routes::Variant::ByRouteMapOverlay) {}

protected:
    bool gated() const override;
};

// The same for the trips map, which fits its region without animation and
// draws every trip flight whatever the last query was.
class ByTripsMapOverlay : public MapOverlayBuilder {
public:
    ByTripsMapOverlay() : MapOverlayBuilder(routes::Variant::ByTripsMapOverlay) {}

protected:
    bool animatesRegion() const override { return false; }
};

// "%@ %@" of two texts, an absent one left out.
QString joinLabel(const QString& a, const QString& b);

}  // namespace jl
