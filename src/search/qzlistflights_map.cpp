// The map side of the phone result lists: the route views of the lists before
// 4.0 and the overlay builders of QZListFlights_4.
#include <QPointer>

#include "core/flightends.h"
#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "core/olderflight.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "screenkit/bannerview.h"
#include "screenkit/markers.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "screenkit/searchmapdrawing.h"
#include "search/qzlistflights.h"
#include "services/services.h"

namespace jl {
namespace {

using namespace searchmap;

// The area is the same 320 by 416 that makeMap gives the map, so a route view built on this frame
// covers the whole map.
const QRectF kRouteFrame(0, 0, 320, 416);
const QString kBannerId = QStringLiteral("eventview1");

}  // namespace

// ---- both generations ----------------------------------------------------------------------

bool QZListFlights::isOlderFlight(FlightObject& flight) { return jl::isOlderFlight(flight); }

// Returns true only when it has just built the map. The callers draw on true alone, so asking for
// the map side again leaves the existing map and its drawing as they are.
bool QZListFlights::makeMap() {
    if (mapView_ || FMap_) return false;
    mapView_ = new ui::View(QRect(0, 0, 320, 416), view());
    mapView_->show();
    FMap_ = new map::MapView(QRect(0, 0, 320, 416), mapView_);
    // Pins (standing above their airport) and banners stay whole at the edges.
    FMap_->setFitMargins(QMargins(24, 40, 24, 12));
    const int style = selectMapStyle();
    // A stored style of 4 is written back as 1 and shown as the standard map, so later reads of
    // the setting find 1. A value outside 1 to 4 leaves the map type untouched.
    if (style == 4) {
        UserDefaults::standard().setInteger(kSelectMapStyleKey, 1);
        FMap_->setMapType(map::MapType::Standard);
    } else if (style >= 1 && style <= 3) {
        FMap_->setMapType(mapTypeForStyle(style));
    }
    FMap_->setDelegate(this);
    // The kind is fixed when the map is made. The delegate methods read this copy, so a later
    // search that changes StatusQuery cannot make them treat this map as another kind.
    mapKind_ = appDelegate().StatusQuery;
    FMap_->show();
    return true;
}

// Without a navigation controller nothing would take over the new screen, so it is deleted instead
// of leaking.
void QZListFlights::openFlight(const std::shared_ptr<FlightObject>& flight) {
    ui::ViewController* detail = screens::makeFlightStatus(services_, flight, isFromTrips_);
    if (navigationController())
        navigationController()->pushViewController(detail, true);
    else
        detail->deleteLater();
}

void QZListFlights::StatusScreen(const std::shared_ptr<FlightAnotation>& annotation) {
    if (annotation) openFlight(annotation->flightObj);
}

// The old item goes through deleteLater, which keeps it alive until control is back in the event
// loop, in case the call came from that item's own action.
void QZListFlights::showRightSpinner() {
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    navigationItem().rightItem = ui::BarButtonItem::spinner(this);
    navigationItemChanged();
}

// Pins can have callouts too. The cast fails for them, so only an aircraft's accessory opens a
// flight.
void QZListFlights::calloutAccessoryControlTapped(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    if (auto a = std::dynamic_pointer_cast<FlightAnotation>(view->annotation()))
        openFlight(a->flightObj);
}

// ---- before 4.0: route views -------------------------------------------------------------------

RouteView* QZListFlights::routeView() const {
    // The pointer is null until the matching showFlightPath method has made its route view, so
    // callers must check it. Any kind other than 0 and 1 counts as an airport map.
    switch (mapKind_) {
        case 0:
            return _routeByFlight.get();
        case 1:
            return _routeByroute.get();
        default:
            return _route.get();
    }
}

void QZListFlights::getMapSide() {
    switch (appDelegate().StatusQuery) {
        case 0:
            getMapViewByFlight();
            break;
        case 1:
            getMapViewByRoute();
            break;
        default:
            getMapViewByAirpport();
            break;
    }
}

void QZListFlights::getMapViewByFlight() {
    if (makeMap()) showFlightPathByFlight();
}
void QZListFlights::getMapViewByRoute() {
    if (makeMap()) showFlightPathByRoute();
}
void QZListFlights::getMapViewByAirpport() {
    if (makeMap()) showFlightPathByAirport();
}

// Rebuilds the lines and markers from the flights unless isMapSelected_ is set; then the last
// _points and annotations_ are reused. An empty list clears both, so nothing from an earlier
// result is drawn.
void QZListFlights::showFlightPathByAirport() {
    if (!FMap_) return;
    auto& app = appDelegate();
    ScreenState& screens = screenState();
    app.isFlightSelected = false;
    if (!isMapSelected_ && !flightObjects_.isEmpty()) {
        screens.allFlightAnnotations.clear();
        // Only flights still to reach their other end mark it.
        const bool departures = screens.deparatureType == 0;
        // The accepted statuses depend on the board's direction: "Scheduled" passes for departures
        // only, "Arrived" for arrivals only, and "En Route" for both.
        Drawing d = airportBoard(flightObjects_, departures, [departures](FlightObject& f) {
            if (departures)
                return statusIs(f, "Scheduled") || statusIs(f, "En Route") ||
                       statusIs(f, "Cancelled") || statusIs(f, "Unknown") ||
                       statusIs(f, "Redirected");
            return statusIs(f, "Arrived") || statusIs(f, "En Route");
        });
        _points = d.paths;
        annotations_ = d.markers;
    }
    if (flightObjects_.isEmpty()) {
        _points.clear();
        annotations_.clear();
    }
    // The old layer must come off before _route is replaced, because afterwards there is no
    // pointer left here to remove it by and it would stay under the new one.
    if (_route) FMap_->removeLayer(_route);
    _route = std::make_shared<FMapRoute>(_points, kRouteFrame, answerFlights_);
    // The route view keeps this callback and is shared with the map, so the guarded pointer turns
    // a tap into nothing once the list has been destroyed.
    QPointer<QZListFlights> self(this);
    _route->setTarget([self](const QPointF& p) {
        if (self) self->returnToRootView(p);
    });
    FMap_->addLayer(_route);
    FMap_->setRegion(_route->region());
    FMap_->addAnnotations(annotations_);
    // redrawAirportMapAfterFilter switches the indicator on just before it calls this method; here
    // it goes off again.
    app.networkActivityIndicatorVisible = false;
}

void QZListFlights::showFlightPathByFlight() {
    if (!FMap_) return;
    ScreenState& screens = screenState();
    screens.isAsded = false;
    Drawing d = flightLegs(flightObjects_);
    _points = d.paths;
    annotations_ = d.markers;
    if (_routeByFlight) FMap_->removeLayer(_routeByFlight);
    _routeByFlight = std::make_shared<ByFlightMapRoute>(_points, kRouteFrame);
    FMap_->addLayer(_routeByFlight);
    // With no points there is no path to frame, so the map keeps the region it has.
    if (!_points.isEmpty()) FMap_->setRegion(_routeByFlight->region());
    FMap_->addAnnotations(annotations_);
}

// The earlier points, markers and positions are emptied before the flights are examined. If
// routeFlights finds no route, the method stops with those lists empty and adds no layer.
void QZListFlights::showFlightPathByRoute() {
    if (!FMap_) return;
    ScreenState& screens = screenState();
    screens.isAsded = false;
    _points.clear();
    annotations_.clear();
    screens.allFlightPositions.clear();
    RouteDrawing d = routeFlights(flightObjects_);
    if (!d.route) return;
    screens.timeStamp = d.timeStamp;
    // The paths go to the shared screen state and _points stays empty: this route view is built
    // from the two end airports alone.
    screens.allFlightPositions = d.paths;
    annotations_ = d.markers;
    const FlightEnds ends = *d.route;
    if (_routeByroute) FMap_->removeLayer(_routeByroute);
    _routeByroute = std::make_shared<FlightMapRoute>(ends.departure, ends.arrival, kRouteFrame);
    FMap_->addLayer(_routeByroute);
    FMap_->setRegion(_routeByroute->region());
    FMap_->addAnnotations(annotations_);
}

// Clearing isMapSelected_ is what makes showFlightPathByAirport rebuild from the filtered flights
// instead of reusing the old drawing. The annotations are removed here because that method only
// adds its own.
void QZListFlights::redrawAirportMapAfterFilter() {
    if (!FMap_) return;
    auto& app = appDelegate();
    ScreenState& screens = screenState();
    isMapSelected_ = false;
    FMap_->removeAnnotations(FMap_->annotations());
    screens.allFlightAnnotations.clear();
    app.networkActivityIndicatorVisible = true;
    showFlightPathByAirport();
}

// Receives the taps of the airport route view. It looks for an aircraft near the point among the
// shared allFlightAnnotations and opens its flight; a tap with no aircraft near does nothing.
void QZListFlights::returnToRootView(const QPointF& point) {
    if (!FMap_) return;
    const auto& planes = screenState().allFlightAnnotations;
    if (planes.isEmpty()) return;
    if (auto hit = flightAnnotationNear(*FMap_, planes, point)) StatusScreen(hit);
}

// The spinner stands in the bar for 0.75 seconds, until updateMapStyle puts a button in its place.
// The guarded pointer covers a list that is closed during the wait.
void QZListFlights::backToRoot() {
    showRightSpinner();
    QPointer<QZListFlights> self(this);
    performAfterDelay(this, 0.75, [self] {
        if (self) self->updateMapStyle();
    });
}

// Applies the stored style to a map already drawn, without working out the flights again. Setting
// isMapSelected_ lets a later showFlightPathByAirport reuse the lines and markers it has.
void QZListFlights::updateMapStyle() {
    ScreenState& screens = screenState();
    isMapSelected_ = true;
    if (FMap_) {
        // The route view makes its aircraft again in the new style: the ones it
        // made before go first, so none is doubled.
        QList<std::shared_ptr<map::Annotation>> aircraft;
        for (const auto& a : FMap_->annotations())
            if (std::dynamic_pointer_cast<FlightAnotation>(a)) aircraft.append(a);
        // Only aircraft are taken off. The airport pins are not made again here, so they have to
        // stay.
        FMap_->removeAnnotations(aircraft);
        screens.allFlightAnnotations.clear();
    }
    screens.isAsded = false;
    const int style = selectMapStyle();
    if (FMap_ && style >= 1 && style <= 3) FMap_->setMapType(mapTypeForStyle(style));
    if (FMap_) {
        // Makes the same two calls as regionDidChange, so the route is redrawn at once and does
        // not wait for the user to move the map.
        if (RouteView* route = routeView()) {
            route->mapRegionChanged(*FMap_);
            route->setHidden(false);
        }
    }
    // The comparison is strict: a device on 3.0 gets "Done", one on 3.1 gets "Map Style".
    if (DeviceProfile::current().systemVersion > 3.0)
        setRightButton(tr_(QStringLiteral("Map Style")), &QZListFlights::mapSelectionAction);
    else
        setRightButton(QStringLiteral("Done"), &QZListFlights::doneButAction);
}

// The route may still be null here, since the map has its delegate from makeMap on, before the
// first route view exists.
void QZListFlights::regionDidChange(map::MapView& map, bool) {
    if (RouteView* route = routeView()) {
        route->mapRegionChanged(map);
        route->setHidden(false);
    }
    appDelegate().networkActivityIndicatorVisible = true;
}

// The view depends on both the annotation's type and the map's kind. On airport maps the source
// and destination pins become 10 by 10 tap targets; on the other two they are green and red pins.
// An unknown type gets nullptr.
map::AnnotationView* QZListFlights::viewForAnnotation(map::MapView& map,
                                                      const std::shared_ptr<map::Annotation>& a) {
    using Color = map::PinAnnotationView::PinColor;
    const bool airportMap = mapKind_ != 0 && mapKind_ != 1;
    // An invisible tap target over a dot the route view paints gives the dot its
    // callout.
    if (std::dynamic_pointer_cast<SourcePin>(a))
        return airportMap ? tapTarget(map, a, kSourcePinId, QSizeF(10, 10), true)
                          : pinView(map, a, kSourcePinId, Color::Green, true);
    if (std::dynamic_pointer_cast<MiddlePin>(a))
        return pinView(map, a, kMiddlePinId, Color::Purple, true);
    if (std::dynamic_pointer_cast<DestPin>(a))
        return airportMap ? tapTarget(map, a, kDestDotId, QSizeF(10, 10), true)
                          : pinView(map, a, kDestPinId, Color::Red, true);
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(a)) {
        // A by-flight banner opens its flight when selected, through didSelectAnnotationView. On
        // the other kinds the aircraft shows a callout, and its accessory opens the flight.
        if (mapKind_ == 0) return bannerView(map, plane, kAircraftId, false);
        // The route view paints the aircraft; this view is its tap target.
        auto* v = tapTarget(map, a, kAircraftId, QSizeF(40, 40), true);
        v->setRightCalloutAccessory(true);
        return v;
    }
    return nullptr;
}

// Selection opens a flight on the by-flight map only. On the other kinds it must not, or the
// callout could never be used.
void QZListFlights::didSelectAnnotationView(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    auto plane = std::dynamic_pointer_cast<FlightAnotation>(view->annotation());
    if (plane && mapKind_ == 0) {
        view->setZPosition(kInFront);
        if (plane->flightObj) openFlight(plane->flightObj);
    }
}

// ---- 4.0: overlay builders
// ------------------------------------------------------------------------

QZListFlights_4::QZListFlights_4(Services& services, QObject* parent)
    : QZListFlights(services, parent) {}

// Unhooks the map before this class's builders are destroyed, so no late callback can reach a list
// that is partly gone.
QZListFlights_4::~QZListFlights_4() {
    if (FMap_) FMap_->setDelegate(nullptr);
}

// Kinds 0 and 1 share one builder and every other kind uses the second. The result is null until
// getMapView has made the builder for the current kind.
MapOverlayBuilder* QZListFlights_4::builder() const {
    if (mapKind_ == 0 || mapKind_ == 1) return mapoverlay_route_.get();
    return overlay_map_.get();
}

void QZListFlights_4::getMapSide() { getMapView(); }

void QZListFlights_4::getMapView() {
    // This must come first: makeMap sets mapKind_, which decides the builder to make and the one
    // that builder() returns.
    if (!makeMap()) return;
    if (mapKind_ == 0 || mapKind_ == 1) {
        if (!mapoverlay_route_) mapoverlay_route_ = std::make_unique<ByRouteMapOverlay>();
    } else if (!overlay_map_) {
        overlay_map_ = std::make_unique<ByAirportMapOverlay>();
    }
    // The builder needs its map and view before the switch below, because each branch ends by
    // drawing through it.
    builder()->set_map(FMap_);
    builder()->setView(mapView_);
    switch (mapKind_) {
        case 0:
            showFlightPathByFlight();
            break;
        case 1:
            showFlightPathByRoute();
            break;
        default:
            showFlightPathByAirport();
            break;
    }
}

// The jl:: prefix is needed; a plain getTimeStamp here would find this method itself and recurse.
bool QZListFlights_4::getTimeStamp(const FlightObject& flight) { return jl::getTimeStamp(flight); }

QRectF QZListFlights_4::getCircleAnotationFrame(const QRectF& rect) const {
    return FMap_ ? jl::getCircleAnotationFrame(*FMap_, rect) : rect;
}

QSizeF QZListFlights_4::getFlightAnotationFrame() const {
    return FMap_ ? jl::getFlightAnotationFrame(*FMap_) : QSizeF(26, 26);
}

// Clears the map before it looks at the flights, so an empty result leaves a blank map and returns
// false. True promises a map, a builder, a non-empty list and empty annotations_, and endDrawing
// relies on the first two without checking.
bool QZListFlights_4::startDrawing() {
    if (!FMap_ || !builder()) return false;
    FMap_->removeAnnotations(FMap_->annotations());
    FMap_->removeOverlays(FMap_->overlays());
    if (flightObjects().isEmpty()) return false;
    for (const auto& f : flightObjects())
        if (f) updateAirportData(*f);
    annotations_.clear();
    return true;
}

// Markers go on first, then the lines, then the aircraft. isDrawn is reset before drawPolyLines,
// and EnrouteFlights is read only after it.
void QZListFlights_4::endDrawing() {
    MapOverlayBuilder* b = builder();
    FMap_->addAnnotations(annotations_);
    b->isDrawn = false;
    b->drawPolyLines();
    QList<std::shared_ptr<map::Annotation>> aircraft;
    aircraft.reserve(b->EnrouteFlights.size());
    for (const auto& a : b->EnrouteFlights) aircraft.append(a);
    FMap_->addAnnotations(aircraft);
}

void QZListFlights_4::showFlightPathByFlight() {
    if (!startDrawing()) return;
    Drawing d = flightLegs_4(flightObjects(),
                             [](FlightObject& f) { return QZListFlights::isOlderFlight(f); });
    // The paths are appended, so a redraw needs the builder's lists emptied beforehand, as
    // redrawAirportMapAfterFilter does.
    builder()->_points.append(d.paths);
    annotations_ = d.markers;
    endDrawing();
}

void QZListFlights_4::showFlightPathByRoute() {
    if (!startDrawing()) return;
    Drawing d = routeFlights_4(flightObjects(),
                               [](FlightObject& f) { return QZListFlights::isOlderFlight(f); });
    builder()->_points.append(d.paths);
    annotations_ = d.markers;
    endDrawing();
}

void QZListFlights_4::showFlightPathByAirport() {
    if (!startDrawing()) return;
    const auto& query = appDelegate().history;
    // DepartureType 0 means departures, and so does having no search history at all.
    const bool departures = !query || query->DepartureType == 0;
    Drawing d = airportBoard_4(flightObjects(), departures,
                               [](FlightObject& f) { return QZListFlights::isOlderFlight(f); });
    builder()->_points.append(d.paths);
    annotations_ = d.markers;
    endDrawing();
}

// The builder's lists are emptied at once but the drawing follows 0.1 seconds later, and it uses
// the flights the list holds at that moment.
void QZListFlights_4::redrawAirportMapAfterFilter() {
    MapOverlayBuilder* b = builder();
    if (!FMap_ || !b) return;
    b->_points.clear();
    b->EnrouteFlights.clear();
    QPointer<QZListFlights_4> self(this);
    performAfterDelay(this, 0.1, [self] {
        if (self) self->showFlightPathByAirport();
    });
}

void QZListFlights_4::mapSelectionAction() { presentMapStylePicker(); }

// Applies the new style at once, where the older list waits behind a spinner, and works on the
// annotations and overlays already on the map.
void QZListFlights_4::backToRoot() {
    if (FMap_) {
        FMap_->setMapType(mapTypeForStyle(selectMapStyle()));
        redisplayForStyle(*FMap_, mapKind_ != 0);
    }
    setRightButtonTitle(tr_(QStringLiteral("Map Style")), &QZListFlights::mapSelectionAction);
}

map::OverlayView* QZListFlights_4::viewForOverlay(map::MapView& map,
                                                  const std::shared_ptr<map::Overlay>& overlay) {
    auto* v = makeRouteLineView(map, overlay);
    if (!v) return nullptr;
    if (mapKind_ == 2 && std::static_pointer_cast<CustomLineView>(overlay)->isDashPattern) {
        v->lineWidth = 2;
        v->lineDashPattern = {4, 4};
    }
    return v;
}

// The namespace prefix keeps this from calling itself.
void QZListFlights_4::stack(map::AnnotationView* view) { searchmap::stack(view); }

// By-flight aircraft are banners that open on selection. Other kinds give the aircraft a callout
// whose accessory leads to the inherited calloutAccessoryControlTapped. Circles are the only other
// annotations with a view.
map::AnnotationView* QZListFlights_4::viewForAnnotation(map::MapView& map,
                                                        const std::shared_ptr<map::Annotation>& a) {
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(a)) {
        if (mapKind_ == 0) return bannerView(map, plane, kBannerId, true);
        auto* v = aircraftView(map, plane);
        v->setCanShowCallout(true);
        v->setRightCalloutAccessory(true);
        return v;
    }
    if (auto c = std::dynamic_pointer_cast<Circle>(a)) return circleView(map, c);
    return nullptr;
}

void QZListFlights_4::regionDidChange(map::MapView& map, bool) { fitToZoom(map, mapKind_ != 0); }

void QZListFlights_4::didSelectAnnotationView(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    auto plane = std::dynamic_pointer_cast<FlightAnotation>(view->annotation());
    if (plane && mapKind_ == 0) openFlight(plane->flightObj);
}

void QZListFlights_4::didDeselectAnnotationView(map::MapView&, map::AnnotationView* view) {
    stack(view);
}

}  // namespace jl
