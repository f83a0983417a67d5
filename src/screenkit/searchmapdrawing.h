#pragma once
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/flightends.h"
#include "core/flightobject.h"
#include "core/flightpathobject.h"
#include "core/olderflight.h"
#include "platform/mapview/mapview.h"
#include "screenkit/bannerview.h"
#include "screenkit/mapgeometry.h"
#include "screenkit/markers.h"
#include "services/status/statusservice.h"

// The drawing of a result list's flights on a map, shared by the phone list's
// map side and the tablet's search maps: which path records and airport markers
// a by-airport, by-flight and by-route answer gives in each drawing generation,
// and the annotation views those maps show. The screens add what they make to
// their map and decide what a tap does.
//
// A flight whose two airports are not both known stays off the map.
namespace jl::searchmap {

// Views behind the others (airport dots) and in front of them (pins, aircraft).
constexpr double kBehind = -1, kInFront = 1;

inline const QString kSourcePinId = QStringLiteral("sourceAirportIdentifier");
inline const QString kMiddlePinId = QStringLiteral("MiddleAirportIdentifier");
inline const QString kDestDotId = QStringLiteral("destAirportIdentifier");
inline const QString kDestPinId = QStringLiteral("destAirport");
inline const QString kAircraftId = QStringLiteral("FlightAnnotationIdentifier");

// The flight's status message against the text of a status key. An airborne
// flight's message is the text of "EnRoute", whatever "En Route" reads as.
bool statusIs(FlightObject& f, const char* key);

// Position and en-route flag of a flight on an airport's board.
void placeOnBoard(FlightPathObject& rec, FlightObject& f, bool departures);

// A flight's path record between `ends` (date-line flag included).
std::shared_ptr<FlightPathObject> recordFor(const std::shared_ptr<FlightObject>& f,
                                            const FlightEnds& ends);

template <typename Pin>
std::shared_ptr<Pin> pinAt(const GeoLocation& at, const QString& name) {
    auto pin = std::make_shared<Pin>(coordinateOf(at));
    pin->airportName = name;
    return pin;
}

std::shared_ptr<Circle> circleAt(const GeoLocation& at, const QString& name, bool source,
                                 bool drawn, bool middle = false);

// What one drawing puts on the map: the path records (for the route view or the
// path builder) and the airport markers.
struct Drawing {
    QList<std::shared_ptr<FlightPathObject>> paths;
    QList<std::shared_ptr<map::Annotation>> markers;
};

// Which flights are drawn as older ones (the rule of core/olderflight.h).
using OlderTest = std::function<bool(FlightObject&)>;

// ---- before 4.0 (route views and pins)

// An airport's board: a SourcePin at the queried airport (the first drawn
// flight's), and a DestPin at the other end of each flight `pinsOtherEnd` accepts.
Drawing airportBoard(const FlightList& flights, bool departures,
                     const std::function<bool(FlightObject&)>& pinsOtherEnd);
// The legs of one journey: green, purple and red pins.
Drawing flightLegs(const FlightList& flights);
// The flights of one route: `paths` are the airborne flights' positions (what the
// route view reads from allFlightPositions), `route` the first flight's two
// airports, with a SourcePin and a DestPin there. No route without both airports.
struct RouteDrawing : Drawing {
    std::optional<FlightEnds> route;
    bool timeStamp = false;
};
RouteDrawing routeFlights(const FlightList& flights);

// ---- 4.0 (path builders and circles)

// The queried airport's place is taken once, from the first drawn flight.
Drawing airportBoard_4(const FlightList& flights, bool departures, const OlderTest& older);
Drawing flightLegs_4(const FlightList& flights, const OlderTest& older);
Drawing routeFlights_4(const FlightList& flights, const OlderTest& older);

// ---- annotation views

// A view released by the map for `identifier` when it is of the wanted class.
template <typename View>
View* reuse(map::MapView& map, const QString& identifier) {
    map::AnnotationView* v = map.dequeueReusableAnnotationView(identifier);
    if (!v) return nullptr;
    if (auto* typed = dynamic_cast<View*>(v)) return typed;
    delete v;
    return nullptr;
}

map::PinAnnotationView* pinView(map::MapView& map, const std::shared_ptr<map::Annotation>& a,
                                const QString& id, map::PinAnnotationView::PinColor color,
                                bool drops);
// An invisible tap target of `size` over something the route view paints (an
// airport dot, an aircraft), in front of the others.
map::AnnotationView* tapTarget(map::MapView& map, const std::shared_ptr<map::Annotation>& a,
                               const QString& id, const QSizeF& size, bool callout);
// The label box of a leg. Before 4.0 it shows the annotation's own codes and
// name; from 4.0 on those of its flight record.
FlightBannerView* bannerView(map::MapView& map, const std::shared_ptr<FlightAnotation>& a,
                             const QString& id, bool fromFlightRecord);
// 4.0 airport markers: a drawn circle (15 points at the source, 10 elsewhere) or
// a pin (green source, purple middle, red otherwise).
map::AnnotationView* circleView(map::MapView& map, const std::shared_ptr<Circle>& c);
// 4.0 aircraft: the turned icon, 30 x 30.
FlightAnotationView* aircraftView(map::MapView& map, const std::shared_ptr<FlightAnotation>& a);

// Drawn circles behind, circle pins in front.
void stack(map::AnnotationView* view);
// The 4.0 zoom sizes: every aircraft (unless `aircraft` is off) and drawn circle
// takes its size for the map's span.
void fitToZoom(map::MapView& map, bool aircraft);
// After a map style change: the 4.0 paths take the style's colour, and the
// circles (and with `aircraft` the aircraft) are drawn again.
void redisplayForStyle(map::MapView& map, bool aircraft);

}  // namespace jl::searchmap
