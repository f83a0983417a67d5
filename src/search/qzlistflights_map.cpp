// The map side of the phone result lists: the route views of the lists before
// 4.0 and the overlay builders of QZListFlights_4.
#include <QPointer>

#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "flightmaps/bannerview.h"
#include "flightmaps/flightends.h"
#include "flightmaps/markers.h"
#include "flightmaps/overlaybuilders.h"
#include "flightmaps/routeviews.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "search/qzlistflights.h"
#include "services/services.h"

namespace jl {
namespace {

const QRectF kRouteFrame(0, 0, 320, 416);

const QString kSourcePinId = QStringLiteral("sourceAirportIdentifier");
const QString kMiddlePinId = QStringLiteral("MiddleAirportIdentifier");
const QString kDestDotId = QStringLiteral("destAirportIdentifier");
const QString kDestPinId = QStringLiteral("destAirport");
const QString kAircraftId = QStringLiteral("FlightAnnotationIdentifier");
const QString kBannerId = QStringLiteral("eventview1");

// Views behind the others (airport dots) and in front of them (pins, aircraft).
constexpr double kBehind = -1, kInFront = 1;

map::Coordinate coordinateOf(const GeoLocation& g) { return {g.latitude, g.longitude}; }

// The flight's status message against the text of a status key. An airborne
// flight's message is the text of "EnRoute", whatever "En Route" reads as.
bool statusIs(FlightObject& f, const char* key) {
    const QString message = f.getStatusMessage();
    const QString k = QString::fromLatin1(key);
    if (message == tr_(k)) return true;
    return k == QLatin1String("En Route") && message == tr_(QStringLiteral("EnRoute"));
}

// Position and en-route flag of a flight on an airport's board.
void placeOnBoard(FlightPathObject& rec, FlightObject& f, bool departures) {
    rec.flightPosition = 0;
    rec.isEnRoute = false;
    if (departures) {
        if (statusIs(f, "Arrived") || statusIs(f, "En Route")) {
            rec.flightPosition = flightPositionOf(f);
            rec.isEnRoute = true;
        }
    } else if (statusIs(f, "En Route")) {
        rec.flightPosition = flightPositionOf(f);
        rec.isEnRoute = true;
    } else if (statusIs(f, "Scheduled")) {
        rec.isEnRoute = true;
    } else if (f.StatusCode == QLatin1String("L")) {
        // Beyond the end: drawn wholly as flown, no aircraft.
        rec.flightPosition = 100;
    }
}

std::shared_ptr<FlightPathObject> recordFor(const std::shared_ptr<FlightObject>& f,
                                            const FlightEnds& ends) {
    auto rec = std::make_shared<FlightPathObject>();
    rec->sLocation = ends.departure;
    rec->eLocation = ends.arrival;
    rec->qzObj = f;
    rec->airlineName = f->AirlineName;
    rec->isTimeStamp = getTimeStamp(*f);
    return rec;
}

template <typename Pin>
std::shared_ptr<Pin> pinAt(const GeoLocation& at, const QString& name) {
    auto pin = std::make_shared<Pin>(coordinateOf(at));
    pin->airportName = name;
    return pin;
}

std::shared_ptr<Circle> circleAt(const GeoLocation& at, const QString& name, bool source,
                                 bool drawn, bool middle = false) {
    auto c = std::make_shared<Circle>(coordinateOf(at));
    c->airportName = name;
    c->isSource = source;
    c->isToDraw = drawn;
    c->isMiddle = middle;
    return c;
}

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
                                bool drops) {
    auto* v = reuse<map::PinAnnotationView>(map, id);
    if (!v) v = new map::PinAnnotationView(a, id);
    v->setPinColor(color);
    v->setAnimatesDrop(drops);
    v->setCanShowCallout(true);
    v->setZPosition(kInFront);
    v->setAnnotation(a);
    return v;
}

void fillBanner(FlightBannerView& v, const FlightAnotation& a) {
    v.setTexts(a.sAirportCode, a.airLineNmae, a.dAirportCode);
}

}  // namespace

// ---- both generations ----------------------------------------------------------------------

bool QZListFlights::isOlderFlight(FlightObject& flight) {
    flight.updateData();
    const QDateTime dep = flight.depDate();
    if (!dep.isValid()) return false;
    return dep.date() < Clock::now().date().addDays(-1);
}

bool QZListFlights::makeMap() {
    if (mapView_ || FMap_) return false;
    mapView_ = new ui::View(QRect(0, 0, 320, 416), view());
    mapView_->show();
    FMap_ = new map::MapView(QRect(0, 0, 320, 416), mapView_);
    // Pins (standing above their airport) and banners stay whole at the edges.
    FMap_->setFitMargins(QMargins(24, 40, 24, 12));
    const int style = selectMapStyle();
    if (style == 4) {
        UserDefaults::standard().setInteger(kSelectMapStyleKey, 1);
        FMap_->setMapType(map::MapType::Standard);
    } else if (style >= 1 && style <= 3) {
        FMap_->setMapType(mapTypeForStyle(style));
    }
    FMap_->setDelegate(this);
    mapKind_ = appDelegate().StatusQuery;
    FMap_->show();
    return true;
}

void QZListFlights::openFlight(const std::shared_ptr<FlightObject>& flight) {
    auto* detail = new QZDetailStatusViewController(services_);
    detail->setIsFromTripIt(isFromTrips_);
    if (flight) detail->setQzObj(flight);
    if (navigationController())
        navigationController()->pushViewController(detail, true);
    else
        detail->deleteLater();
}

void QZListFlights::StatusScreen(const std::shared_ptr<FlightAnotation>& annotation) {
    if (annotation) openFlight(annotation->flightObj);
}

void QZListFlights::showRightSpinner() {
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    navigationItem().rightItem = ui::BarButtonItem::spinner(this);
    navigationItemChanged();
}

void QZListFlights::calloutAccessoryControlTapped(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    if (auto a = std::dynamic_pointer_cast<FlightAnotation>(view->annotation()))
        openFlight(a->flightObj);
}

// ---- before 4.0: route views -------------------------------------------------------------------

RouteView* QZListFlights::routeView() const {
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

void QZListFlights::showFlightPathByAirport() {
    if (!FMap_) return;
    auto& app = appDelegate();
    app.isFlightSelected = false;
    if (!isMapSelected_ && !flightObjects_.isEmpty()) {
        _points.clear();
        annotations_.clear();
        app.allFlightAnnotations.clear();
        const bool departures = app.deparatureType == 0;
        bool first = true;
        for (const auto& f : flightObjects_) {
            if (!f) continue;
            // A flight whose airports are not both known stays off the map.
            const auto ends = flightEnds(*f);
            if (!ends) continue;
            auto rec = recordFor(f, *ends);
            placeOnBoard(*rec, *f, departures);
            _points.append(rec);
            if (first) {
                annotations_.append(departures ? pinAt<SourcePin>(ends->departure, f->AirportName)
                                               : pinAt<SourcePin>(ends->arrival, f->DAirportName));
                first = false;
            }
            if (departures) {
                if (statusIs(*f, "Scheduled") || statusIs(*f, "En Route") ||
                    statusIs(*f, "Cancelled") || statusIs(*f, "Unknown") ||
                    statusIs(*f, "Redirected"))
                    annotations_.append(pinAt<DestPin>(ends->arrival, f->DAirportName));
            } else if (statusIs(*f, "Arrived") || statusIs(*f, "En Route")) {
                annotations_.append(pinAt<DestPin>(ends->departure, f->AirportName));
            }
        }
    }
    if (flightObjects_.isEmpty()) {
        _points.clear();
        annotations_.clear();
    }
    if (_route) FMap_->removeLayer(_route);
    _route = std::make_shared<FMapRoute>(_points, kRouteFrame);
    QPointer<QZListFlights> self(this);
    _route->setTarget([self](const QPointF& p) {
        if (self) self->returnToRootView(p);
    });
    FMap_->addLayer(_route);
    FMap_->setRegion(_route->region());
    FMap_->addAnnotations(annotations_);
    app.networkActivityIndicatorVisible = false;
}

void QZListFlights::showFlightPathByFlight() {
    if (!FMap_) return;
    auto& app = appDelegate();
    app.isAsded = false;
    _points.clear();
    annotations_.clear();
    for (int i = 0; i < flightObjects_.size(); ++i) {
        const auto& f = flightObjects_.at(i);
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        if (statusIs(*f, "En Route")) {
            rec->flightPosition = flightPositionOf(*f);
            rec->isEnRoute = true;
        }
        _points.append(rec);
        if (i == 0) annotations_.append(pinAt<SourcePin>(ends->departure, f->AirportName));
        if (i == flightObjects_.size() - 1)
            annotations_.append(pinAt<DestPin>(ends->arrival, f->DAirportName));
        else
            annotations_.append(pinAt<MiddlePin>(ends->arrival, f->DAirportName));
    }
    if (_routeByFlight) FMap_->removeLayer(_routeByFlight);
    _routeByFlight = std::make_shared<ByFlightMapRoute>(_points, kRouteFrame);
    FMap_->addLayer(_routeByFlight);
    if (!_points.isEmpty()) FMap_->setRegion(_routeByFlight->region());
    FMap_->addAnnotations(annotations_);
}

void QZListFlights::showFlightPathByRoute() {
    if (!FMap_) return;
    auto& app = appDelegate();
    app.isAsded = false;
    _points.clear();
    annotations_.clear();
    app.allFlightPositions.clear();
    if (flightObjects_.isEmpty() || !flightObjects_.first()) return;
    const auto& first = flightObjects_.first();
    const auto ends = flightEnds(*first);
    // Without both ends of the route there is nothing to draw along.
    if (!ends) return;
    app.timeStamp = getTimeStamp(*first);
    for (const auto& f : flightObjects_) {
        if (!f || !statusIs(*f, "En Route")) continue;
        auto rec = std::make_shared<FlightPathObject>();
        rec->flightPosition = flightPositionOf(*f);
        rec->qzObj = f;
        rec->airlineName = f->AirlineName;
        app.allFlightPositions.append(rec);
    }
    annotations_.append(pinAt<SourcePin>(ends->departure, first->AirportName));
    annotations_.append(pinAt<DestPin>(ends->arrival, first->DAirportName));
    if (_routeByroute) FMap_->removeLayer(_routeByroute);
    _routeByroute = std::make_shared<FlightMapRoute>(ends->departure, ends->arrival, kRouteFrame);
    FMap_->addLayer(_routeByroute);
    FMap_->setRegion(_routeByroute->region());
    FMap_->addAnnotations(annotations_);
}

void QZListFlights::redrawAirportMapAfterFilter() {
    if (!FMap_) return;
    auto& app = appDelegate();
    isMapSelected_ = false;
    FMap_->removeAnnotations(FMap_->annotations());
    app.allFlightAnnotations.clear();
    app.networkActivityIndicatorVisible = true;
    showFlightPathByAirport();
}

void QZListFlights::returnToRootView(const QPointF& point) {
    if (!FMap_) return;
    const auto& app = appDelegate();
    if (app.allFlightAnnotations.isEmpty()) return;
    if (auto hit = flightAnnotationNear(*FMap_, app.allFlightAnnotations, point)) StatusScreen(hit);
}

void QZListFlights::backToRoot() {
    showRightSpinner();
    QPointer<QZListFlights> self(this);
    performAfterDelay(this, 0.75, [self] {
        if (self) self->updateMapStyle();
    });
}

void QZListFlights::updateMapStyle() {
    auto& app = appDelegate();
    isMapSelected_ = true;
    if (FMap_) {
        // The route view makes its aircraft again in the new style: the ones it
        // made before go first, so none is doubled.
        QList<std::shared_ptr<map::Annotation>> aircraft;
        for (const auto& a : FMap_->annotations())
            if (std::dynamic_pointer_cast<FlightAnotation>(a)) aircraft.append(a);
        FMap_->removeAnnotations(aircraft);
        app.allFlightAnnotations.clear();
    }
    app.isAsded = false;
    const int style = selectMapStyle();
    if (FMap_ && style >= 1 && style <= 3) FMap_->setMapType(mapTypeForStyle(style));
    if (FMap_) {
        if (RouteView* route = routeView()) {
            route->mapRegionChanged(*FMap_);
            route->setHidden(false);
        }
    }
    if (DeviceProfile::current().systemVersion > 3.0)
        setRightButton(tr_(QStringLiteral("Map Style")), &QZListFlights::mapSelectionAction);
    else
        setRightButton(QStringLiteral("Done"), &QZListFlights::doneButAction);
}

void QZListFlights::regionDidChange(map::MapView& map, bool) {
    if (RouteView* route = routeView()) {
        route->mapRegionChanged(map);
        route->setHidden(false);
    }
    appDelegate().networkActivityIndicatorVisible = true;
}

map::AnnotationView* QZListFlights::viewForAnnotation(map::MapView& map,
                                                      const std::shared_ptr<map::Annotation>& a) {
    using Color = map::PinAnnotationView::PinColor;
    const bool airportMap = mapKind_ != 0 && mapKind_ != 1;
    // An invisible tap target over a dot the route view paints: it gives the dot
    // its callout.
    auto dotView = [&](const QString& id) {
        auto* v = reuse<map::AnnotationView>(map, id);
        if (!v) v = new map::AnnotationView(a, id);
        v->setFrame(QRectF(0, 0, 10, 10));
        v->setCanShowCallout(true);
        v->setZPosition(kInFront);
        v->setAnnotation(a);
        return v;
    };
    if (std::dynamic_pointer_cast<SourcePin>(a))
        return airportMap ? dotView(kSourcePinId)
                          : pinView(map, a, kSourcePinId, Color::Green, true);
    if (std::dynamic_pointer_cast<MiddlePin>(a))
        return pinView(map, a, kMiddlePinId, Color::Purple, true);
    if (std::dynamic_pointer_cast<DestPin>(a))
        return airportMap ? dotView(kDestDotId) : pinView(map, a, kDestPinId, Color::Red, true);
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(a)) {
        if (mapKind_ == 0) {
            auto* v = reuse<FlightBannerView>(map, kAircraftId);
            if (!v) v = new FlightBannerView(a, kAircraftId);
            v->setAnnotation(a);
            fillBanner(*v, *plane);
            v->setZPosition(kInFront);
            return v;
        }
        // The route view paints the aircraft; this view is its tap target.
        auto* v = reuse<map::AnnotationView>(map, kAircraftId);
        if (!v) v = new map::AnnotationView(a, kAircraftId);
        v->setFrame(QRectF(0, 0, 40, 40));
        v->setCanShowCallout(true);
        v->setRightCalloutAccessory(true);
        v->setZPosition(kInFront);
        v->setAnnotation(a);
        return v;
    }
    return nullptr;
}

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

QZListFlights_4::~QZListFlights_4() {
    if (FMap_) FMap_->setDelegate(nullptr);
}

MapOverlayBuilder* QZListFlights_4::builder() const {
    if (mapKind_ == 0 || mapKind_ == 1) return mapoverlay_route_.get();
    return overlay_map_.get();
}

void QZListFlights_4::getMapSide() { getMapView(); }

void QZListFlights_4::getMapView() {
    if (!makeMap()) return;
    if (mapKind_ == 0 || mapKind_ == 1) {
        if (!mapoverlay_route_) mapoverlay_route_ = std::make_unique<ByRouteMapOverlay>();
    } else if (!overlay_map_) {
        overlay_map_ = std::make_unique<ByAirportMapOverlay>();
    }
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

bool QZListFlights_4::getTimeStamp(const FlightObject& flight) { return jl::getTimeStamp(flight); }

QRectF QZListFlights_4::getCircleAnotationFrame(const QRectF& rect) const {
    return FMap_ ? jl::getCircleAnotationFrame(*FMap_, rect) : rect;
}

QSizeF QZListFlights_4::getFlightAnotationFrame() const {
    return FMap_ ? jl::getFlightAnotationFrame(*FMap_) : QSizeF(26, 26);
}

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
    MapOverlayBuilder* b = builder();
    const int last = int(flightObjects().size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const auto& f = flightObjects().at(i);
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        rec->flightPosition = 0.5;
        rec->isOlderFlight = isOlderFlight(*f);
        b->_points.append(rec);
        if (i == 0) {
            annotations_.append(circleAt(ends->departure, f->AirportName, true, false));
            annotations_.append(circleAt(ends->departure, QString(), false, true));
        }
        annotations_.append(circleAt(ends->arrival, f->DAirportName, false, false, i != last));
        annotations_.append(circleAt(ends->arrival, QString(), false, true));
    }
    endDrawing();
}

void QZListFlights_4::showFlightPathByRoute() {
    if (!startDrawing()) return;
    MapOverlayBuilder* b = builder();
    bool markers = false;
    for (const auto& f : flightObjects()) {
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        if (statusIs(*f, "En Route")) {
            rec->flightPosition = flightPositionOf(*f);
            rec->isEnRoute = true;
        }
        rec->isOlderFlight = isOlderFlight(*f);
        b->_points.append(rec);
        if (!markers && f == flightObjects().first()) {
            annotations_.append(circleAt(ends->departure, f->AirportName, true, false));
            annotations_.append(circleAt(ends->arrival, f->DAirportName, false, false));
            annotations_.append(circleAt(ends->departure, f->AirportName, true, true));
            annotations_.append(circleAt(ends->arrival, f->DAirportName, false, true));
            markers = true;
        }
    }
    endDrawing();
}

void QZListFlights_4::showFlightPathByAirport() {
    if (!startDrawing()) return;
    MapOverlayBuilder* b = builder();
    const auto& query = appDelegate().history;
    const bool departures = !query || query->DepartureType == 0;
    // The queried airport's place, once, from the first shown flight that has one.
    std::optional<GeoLocation> queried;
    for (const auto& f : flightObjects()) {
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        if (!queried) {
            queried = departures ? ends->departure : ends->arrival;
            annotations_.append(
                circleAt(*queried, departures ? f->AirportName : f->DAirportName, true, true));
        }
        FlightEnds drawn = *ends;
        (departures ? drawn.departure : drawn.arrival) = *queried;
        auto rec = recordFor(f, drawn);
        placeOnBoard(*rec, *f, departures);
        rec->isOlderFlight = isOlderFlight(*f);
        b->_points.append(rec);
        annotations_.append(departures ? circleAt(ends->arrival, f->DAirportName, false, true)
                                       : circleAt(ends->departure, f->AirportName, false, true));
    }
    endDrawing();
}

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

void QZListFlights_4::backToRoot() {
    if (FMap_) {
        FMap_->setMapType(mapTypeForStyle(selectMapStyle()));
        recolourRouteLines(*FMap_);
        for (const auto& a : FMap_->annotations()) {
            const bool plane = std::dynamic_pointer_cast<FlightAnotation>(a) && mapKind_ != 0;
            if (!plane && !std::dynamic_pointer_cast<Circle>(a)) continue;
            if (auto* v = FMap_->viewForAnnotation(a)) v->setNeedsDisplay();
        }
        FMap_->update();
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

void QZListFlights_4::stack(map::AnnotationView* view) {
    auto c = view ? std::dynamic_pointer_cast<Circle>(view->annotation()) : nullptr;
    if (c) view->setZPosition(c->isToDraw ? kBehind : kInFront);
}

map::AnnotationView* QZListFlights_4::viewForAnnotation(map::MapView& map,
                                                        const std::shared_ptr<map::Annotation>& a) {
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(a)) {
        if (mapKind_ == 0) {
            auto* v = reuse<FlightBannerView>(map, kBannerId);
            if (!v) v = new FlightBannerView(a, kBannerId);
            v->setAnnotation(a);
            const FlightObject* f = plane->flightObj.get();
            QString label;
            if (f && !f->AirlineCode.isEmpty() && !f->FlightNumber.isEmpty())
                label = f->AirlineCode + QLatin1Char(' ') + f->FlightNumber;
            v->setTexts(f ? f->AirportCode : QString(), label, f ? f->DAirportCode : QString());
            v->setCanShowCallout(false);
            return v;
        }
        auto* v = reuse<FlightAnotationView>(map, kFlightViewIdentifier);
        if (!v) v = new FlightAnotationView(a, kFlightViewIdentifier);
        v->setAnnotation(a);
        v->setFrame(QRectF(0, 0, 30, 30));
        v->setCanShowCallout(true);
        v->setRightCalloutAccessory(true);
        return v;
    }
    if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
        if (c->isToDraw) {
            auto* v = reuse<CircleAnotationView>(map, kCircleViewIdentifier);
            if (!v) v = new CircleAnotationView(a, kCircleViewIdentifier);
            v->set_map(&map);
            v->setAnnotation(a);
            v->setFrame(c->isSource ? QRectF(7.5, 7.5, 15, 15) : QRectF(5, 5, 10, 10));
            v->setCanShowCallout(true);
            stack(v);
            return v;
        }
        using Color = map::PinAnnotationView::PinColor;
        const Color color = c->isMiddle ? Color::Purple : c->isSource ? Color::Green : Color::Red;
        auto* v = pinView(map, a, kPinViewIdentifier, color, false);
        stack(v);
        return v;
    }
    return nullptr;
}

void QZListFlights_4::regionDidChange(map::MapView& map, bool) {
    for (const auto& a : map.annotations()) {
        map::AnnotationView* v = map.viewForAnnotation(a);
        if (!v) continue;
        if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
            if (mapKind_ == 0) continue;
            v->setFrame(QRectF(v->frame().topLeft(), getFlightAnotationFrame()));
            v->setNeedsDisplay();
        } else if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
            if (c->isToDraw) v->setFrame(getCircleAnotationFrame(v->frame()));
            stack(v);
            v->setNeedsDisplay();
        }
    }
}

void QZListFlights_4::didSelectAnnotationView(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    auto plane = std::dynamic_pointer_cast<FlightAnotation>(view->annotation());
    if (plane && mapKind_ == 0) openFlight(plane->flightObj);
}

void QZListFlights_4::didDeselectAnnotationView(map::MapView&, map::AnnotationView* view) {
    stack(view);
}

}  // namespace jl
