// The flight-map drawing layer on its own: a handful of flights across the
// Atlantic, the Pacific (over the date line) and within Europe, in both drawing
// generations and the three map types.
#include <QObject>

#include "core/appstate.h"
#include "core/routegeometry.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "screenkit/markers.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenstate.h"
#include "shots.h"

namespace {

using jl::GeoLocation;

// One row of the demo table, filled by position, so the order of the fields matters. Locations are
// latitude, then longitude, in degrees.
struct DemoFlight {
    GeoLocation from, to;
    // Hours from UTC at each end, for example 1 for London and -4 for New York.
    int depOffset, arrOffset;
    // Fraction of the route already flown: 0 is not yet departed, 1 is arrived.
    double position;
    const char* airline;
    const char* number;
};

// The order counts: generation4 drops the first four rows for its Europe shot, so ocean flights
// belong before the European ones, and a new ocean row means changing that number too.
const DemoFlight kFlights[] = {
    {{51.47, -0.45}, {40.64, -73.78}, 1, -4, 0.45, "Skyway", "100"},       // London - New York
    {{50.03, 8.56}, {41.98, -87.90}, 2, -5, 0.70, "Skyway", "431"},        // Frankfurt - Chicago
    {{35.76, 140.39}, {37.62, -122.38}, 9, -7, 0.30, "Pacifica", "8"},     // Tokyo - San Francisco
    {{-33.95, 151.18}, {33.94, -118.41}, 10, -7, 0.62, "Pacifica", "12"},  // Sydney - Los Angeles
    {{49.01, 2.55}, {41.80, 12.25}, 2, 2, 0.50, "Eurojet", "2210"},        // Paris - Rome
    {{40.47, -3.56}, {59.65, 17.92}, 2, 2, 0.20, "Eurojet", "57"},         // Madrid - Stockholm
    {{51.47, -0.45}, {37.94, 23.94}, 1, 3, 0.00, "Eurojet", "390"},  // London - Athens, not yet
                                                                     // departed
};

// Turns the table into fresh objects on each call, so one shot can't alter the flights of another.
QList<std::shared_ptr<jl::FlightPathObject>> demoFlights() {
    QList<std::shared_ptr<jl::FlightPathObject>> list;
    for (const auto& d : kFlights) {
        auto f = std::make_shared<jl::FlightPathObject>();
        f->sLocation = d.from;
        f->eLocation = d.to;
        f->flightPosition = d.position;
        // Decided from the two UTC offsets alone, 9 and -7 for Tokyo to San Francisco, not from
        // the longitudes.
        f->isTimeStamp = jl::routes::crossesDateLine(d.depOffset, d.arrOffset);
        // Both ends are excluded: 0.45 is en route, while London to Athens at 0.00 is not.
        f->isEnRoute = d.position > 0 && d.position < 1;
        f->airlineName = QString::fromLatin1(d.airline);
        // Only the airline name and the number are filled in; the other fields of the flight keep
        // their defaults.
        f->qzObj = std::make_shared<jl::FlightObject>();
        f->qzObj->AirlineName = f->airlineName;
        f->qzObj->FlightNumber = QString::fromLatin1(d.number);
        list.append(f);
    }
    return list;
}

// What a 4.0 map screen answers for its overlays and annotations.
class Demo4Delegate : public QObject, public jl::map::MapViewDelegate {
public:
    // The parent owns the delegate; both callers pass the map, so it is deleted along with the map
    // it serves.
    explicit Demo4Delegate(QObject* parent) : QObject(parent) {}
    jl::map::OverlayView* viewForOverlay(jl::map::MapView& map,
                                         const std::shared_ptr<jl::map::Overlay>& o) override {
        auto line = std::dynamic_pointer_cast<jl::CustomLineView>(o);
        if (!line) return nullptr;
        auto* v = new jl::map::PolylineView(line);
        // Satellite and hybrid count as dark, so lines there are white instead of orange. The
        // shadow test comes first below, which keeps shadows translucent black on every map type.
        const bool dark = map.mapType() != jl::map::MapType::Standard;
        v->strokeColor = line->isShadow ? QColor(0, 0, 0, 110)
                         : dark         ? QColor(Qt::white)
                                        : QColor(255, 128, 0);
        // The shadow is one unit wider than its line, so its edge shows beside it.
        v->lineWidth = line->isShadow ? 4 : 3;
        if (line->isDashPattern) v->lineDashPattern = {6, 5};
        return v;
    }
    jl::map::AnnotationView* viewForAnnotation(
        jl::map::MapView& map, const std::shared_ptr<jl::map::Annotation>& a) override {
        // Marker sizes come from the region at the moment the view is made, so callers set the
        // region before they add annotations; this delegate doesn't resize them later.
        const jl::map::CoordinateRegion r = map.region();
        if (std::dynamic_pointer_cast<jl::FlightAnotation>(a)) {
            auto* v = new jl::FlightAnotationView(a, jl::kFlightViewIdentifier);
            const float size =
                jl::routes::lineSizes(float(r.span.latitudeDelta), float(r.span.longitudeDelta))
                    .aircraft;
            v->setFrame(QRectF(0, 0, size, size));
            v->setCanShowCallout(true);
            v->setRightCalloutAccessory(true);
            return v;
        }
        if (std::dynamic_pointer_cast<jl::Circle>(a)) {
            auto* v = new jl::CircleAnotationView(a, jl::kCircleViewIdentifier);
            v->set_map(&map);
            // circleSize may give no value for a span; the circle is then 8 across.
            const float size =
                jl::routes::circleSize(float(r.span.latitudeDelta), float(r.span.longitudeDelta))
                    .value_or(8);
            v->setFrame(QRectF(0, 0, size, size));
            return v;
        }
        if (std::dynamic_pointer_cast<jl::SourcePin>(a)) {
            auto* v = new jl::map::PinAnnotationView(a, jl::kPinViewIdentifier);
            v->setPinColor(jl::map::PinAnnotationView::PinColor::Green);
            v->setCanShowCallout(true);
            return v;
        }
        return nullptr;
    }
};

// Stores the style, then builds a map of the matching type as a child of the window. Animations
// are still off on return, and the caller has to turn them on again after its last settle.
jl::map::MapView* demoMap(jl::shots::Env& env, int style) {
    jl::UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), style);
    jl::map::MapView::setAnimationsEnabled(false);
    QWidget* w = env.window();
    // The top 20 units of the window stay free, and the height is cut by the same 20 so that the
    // map ends at the window's bottom edge.
    auto* map = new jl::map::MapView(QRect(0, 20, w->width(), w->height() - 20), w);
    map->setMapType(jl::mapTypeForStyle(style));
    map->show();
    return map;
}

// `europe`: only the flights within Europe, on the region the builder fits to them.
QWidget* generation4(jl::shots::Env& env, int style, bool europe = false) {
    // The delegate is set before the builder draws, so the map can ask it for the view of each
    // line.
    jl::map::MapView* map = demoMap(env, style);
    auto* delegate = new Demo4Delegate(map);
    map->setDelegate(delegate);
    jl::ByRouteMapOverlay builder;
    builder.set_map(map);
    builder.setView(map);
    builder._points = demoFlights();
    // mid(4) leaves rows 4 to 6: Paris to Rome, Madrid to Stockholm and London to Athens.
    // Otherwise the region is centred on 25 north, 20 west and spans 120 by 360 degrees, which is
    // latitude -35 to 85 and every longitude.
    if (europe)
        builder._points = builder._points.mid(4);
    else
        map->setRegion({{25, -20}, {120, 360}});
    builder.drawPolyLines();
    // Drawing fits the map to the flights, so the wide region has to be set again, and before the
    // markers below are sized by it.
    if (!europe) map->setRegion({{25, -20}, {120, 360}});
    // Each flight adds a circle at both ends with no check for duplicates: seven flights give 14
    // circles, two of them on London. Both locations are dereferenced unchecked, which holds
    // because demoFlights sets them on every flight.
    for (const auto& f : builder._points)
        for (const auto& g : {*f->sLocation, *f->eLocation}) {
            auto c = std::make_shared<jl::Circle>(jl::map::Coordinate{g.latitude, g.longitude});
            c->isToDraw = true;
            map->addAnnotation(c);
        }
    for (const auto& a : builder.EnrouteFlights) map->addAnnotation(a);
    // The flight is selected after it was added to the map, and the test is needed because first()
    // must not be called on an empty list.
    if (!builder.EnrouteFlights.isEmpty()) map->selectAnnotation(builder.EnrouteFlights.first());
    env.settle();
    jl::map::MapView::setAnimationsEnabled(true);
    return env.window();
}

// Draws the same flights as one route layer instead of separate overlays. The shared application
// and screen state is given fixed values before the layer is built, so the picture doesn't depend
// on what they held earlier.
QWidget* generation3(jl::shots::Env& env, int style) {
    jl::map::MapView* map = demoMap(env, style);
    map->setRegion({{25, -20}, {120, 360}});
    auto& app = env.state();
    jl::ScreenState& screens = jl::screenState();
    app.StatusQuery = 2;
    app.isFlightSelected = false;
    screens.deparatureType = 0;
    screens.isAsded = false;
    screens.FirsttimeLoaded = false;
    // The frame is the size demoMap gives the map in a 1024 by 768 window: 768 less the 20 at the
    // top is 748.
    auto route =
        std::make_shared<jl::FMapRoute>(demoFlights(), QRectF(0, 0, 1024, 748), jl::FlightList{});
    map->addLayer(route);
    // The region was set before the layer was added, so the layer missed that change and is told
    // of it by hand.
    route->mapRegionChanged(*map);
    // The same coordinates as London in the flight table, so the pin stands on the end of a drawn
    // route.
    auto pin = std::make_shared<jl::SourcePin>(jl::map::Coordinate{51.47, -0.45});
    pin->airportName = QStringLiteral("London Heathrow");
    // Set before the pin is added, so that the delegate can supply its green view with a callout,
    // which the selection then opens.
    auto* delegate = new Demo4Delegate(map);
    map->setDelegate(delegate);
    map->addAnnotation(pin);
    map->selectAnnotation(pin);
    env.settle();
    jl::map::MapView::setAnimationsEnabled(true);
    return env.window();
}

}  // namespace

// Styles 1, 2 and 3 select the standard, satellite and hybrid map through mapTypeForStyle.
JL_SHOT("tablet-FlightMapDemo-4.0-standard", 4.2) { return generation4(env, 1); }
JL_SHOT("tablet-FlightMapDemo-4.0-satellite", 4.2) { return generation4(env, 2); }
JL_SHOT("tablet-FlightMapDemo-4.0-hybrid", 4.2) { return generation4(env, 3); }
// Closer in: the flights within Europe over the finer outlines.
JL_SHOT("tablet-FlightMapDemo-4.0-europe", 4.2) { return generation4(env, 1, true); }
// The 3.1 shots repeat the three styles with the route layer; the helper and the version have to
// be changed together.
JL_SHOT("tablet-FlightMapDemo-3.1-standard", 3.1) { return generation3(env, 1); }
JL_SHOT("tablet-FlightMapDemo-3.1-satellite", 3.1) { return generation3(env, 2); }
JL_SHOT("tablet-FlightMapDemo-3.1-hybrid", 3.1) { return generation3(env, 3); }
