/*
 * Draws the trip flights whose two airports are known as routes on a map, and hands a tapped
 * flight to the screen's target. A shared base owns the map and turns the trips into path objects;
 * two variants draw them. The older one repaints a single route layer with airport pins. The 4.0
 * one remembers, flight by flight, what it put on the map, so a new list can keep the drawing,
 * patch it or replace it. It can also draw in timed parts over several event loop turns; a new
 * request cancels the turns still queued.
 */
#include "tripsmapview.h"

#include <QElapsedTimer>
#include <QHash>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/flightends.h"
#include "core/olderflight.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/runloop.h"
#include "screenkit/bannerview.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenstate.h"
#include "services/trips/tripsservice.h"

namespace jl {
namespace {

const QString kSourcePinId = QStringLiteral("sourceAirportIdentifier");
const QString kBubbleId = QStringLiteral("FlightAnnotationIdentifier");
const QRectF kRouteFrame(0, 0, 726, 918);
// Stacking levels: -1 for what lies behind, 1 for what lies in front, and kInFront + 1, that is 2,
// for label bubbles.
constexpr double kBehind = -1, kInFront = 1;

// Takes a recycled view of the wanted type, or null, in which case the caller makes a new one. A
// dequeued view belongs to the caller here, so one of another type is deleted rather than leaked.
template <typename View>
View* reuse(map::MapView& map, const QString& identifier) {
    map::AnnotationView* v = map.dequeueReusableAnnotationView(identifier);
    if (!v) return nullptr;
    if (auto* typed = dynamic_cast<View*>(v)) return typed;
    delete v;
    return nullptr;
}

bool hasText(const QString& s) { return !s.trimmed().isEmpty(); }

// The bubble's texts: both codes, the flight only when airline and number are there.
void fillBubble(FlightBannerView& v, const TripFlight* f) {
    // A recycled view may still hold another flight's texts, so they are emptied rather than left
    // alone.
    if (!f) {
        v.setTexts({}, {}, {});
        return;
    }
    // "BA" and "123" give "BA 123"; if either is blank, the flight text is empty and just the two
    // airport codes show.
    const QString flight = hasText(f->AirlineCode) && hasText(f->FlightNumber)
                               ? f->AirlineCode + QLatin1Char(' ') + f->FlightNumber
                               : QString();
    v.setTexts(f->AirportCode, flight, f->DAirportCode);
}

void setStackFor(map::AnnotationView* view) {
    auto c = view ? std::dynamic_pointer_cast<Circle>(view->annotation()) : nullptr;
    // A drawn circle goes to -1, beneath the bubbles at 2. Views of other annotations are left as
    // they are.
    if (c) view->setZPosition(c->isToDraw ? kBehind : kInFront);
}

// The circle a flight's path draws at one of its airports.
std::shared_ptr<Circle> airportCircle(const GeoLocation& at, const QString& airportName) {
    auto c = std::make_shared<Circle>(coordinateOf(at));
    c->airportName = airportName;
    // Without this flag viewForAnnotation gives the circle no view, and it would not appear.
    c->isToDraw = true;
    return c;
}

}  // namespace

// ---- common -------------------------------------------------------------------------------

TripsMapBase::TripsMapBase(const TripsService& trips, const QRect& frame, const QRect& mapFrame,
                           QWidget* parent)
    : ui::View(frame, parent), trips_(trips) {
    ui::setBackgroundColor(this, Qt::transparent);
    TripsMap_ = new map::MapView(mapFrame, this);
    // A leg's label bubble (100 x 30, above its middle) stays whole at the edges.
    TripsMap_->setFitMargins(kLabelRoom);
    ui::setTag(TripsMap_, kMapTag);
    TripsMap_->setMapType(mapTypeForStyle(selectMapStyle()));
    TripsMap_->setDelegate(this);
}

TripsMapBase::~TripsMapBase() {
    // The map is a child widget, deleted by the QWidget destructor after this class's part is
    // gone. Clearing the delegate keeps it from calling back into a half-destroyed object.
    if (TripsMap_) TripsMap_->setDelegate(nullptr);
}

const QList<std::shared_ptr<TripObject>>& TripsMapBase::flightObjects() const {
    // Read when asked: a map made while the start's list is made in parts leaves it
    // to its parts.
    return flightObjects_ ? *flightObjects_ : trips_.trips();
}

bool TripsMapBase::isOlderFlight(const TripFlight& flight) { return jl::isOlderFlight(flight); }

// Each airport looked up once (trips share their airports), through one lookup
// whose statement stays prepared: an unknown one leaves the flight off. The
// clock is read once for all the flights.
struct TripsMapBase::PathMaker {
    explicit PathMaker(bool enRoute) : enRoute(enRoute) {}
    std::shared_ptr<FlightPathObject> pathOf(const std::shared_ptr<TripFlight>& tf) {
        // Both codes must have text and both places must be found, so whoever gets a path may
        // dereference its two locations and its trip flight without checking.
        if (!tf || !hasText(tf->AirportCode) || !hasText(tf->DAirportCode)) return nullptr;
        const auto s = place(tf->AirportCode);
        const auto e = place(tf->DAirportCode);
        if (!s || !e) return nullptr;
        auto p = std::make_shared<FlightPathObject>();
        p->sLocation = *s;
        p->eLocation = *e;
        // The label position is halfway along the path.
        p->flightPosition = 0.5;
        p->airlineName = joinLabel(tf->AirlineCode, tf->FlightNumber);
        p->sAirportName = tf->AirportCode;
        p->dAirportName = tf->DAirportCode;
        p->isEnRoute = enRoute;
        p->tfObj = tf;
        p->isOlderFlight = jl::isOlderFlight(*tf, today);
        p->isTimeStamp = tf->isTimeStamp;
        return p;
    }
    std::optional<GeoLocation> place(const QString& code) {
        auto it = places.constFind(code);
        // The result is stored even when it is empty, so an unknown code is also looked up once. A
        // trip from A to B and back asks for four places but makes two lookups.
        if (it == places.constEnd()) it = places.insert(code, airportLocation(code, lookup));
        return *it;
    }
    bool enRoute;
    AirportCodes lookup;
    QHash<QString, std::optional<GeoLocation>> places;
    // Fixed when the maker is made. A drawing in parts keeps one maker across its turns, so its
    // flights are all judged against the same day even if midnight passes.
    const QDate today = Clock::now().date();
};

// Keeps the order of the trips and of their flights. Flights without a usable path are dropped, so
// an index into the result is not a row of the trips table.
QList<std::shared_ptr<FlightPathObject>> TripsMapBase::tripPaths(bool enRoute) const {
    QList<std::shared_ptr<FlightPathObject>> out;
    PathMaker maker(enRoute);
    for (const auto& trip : trips_.trips()) {
        if (!trip) continue;
        for (const auto& tf : trip->tripFlights)
            if (auto p = maker.pathOf(tf)) out.append(p);
    }
    return out;
}

void TripsMapBase::openTripFlight(const std::shared_ptr<TripFlight>& flight) {
    if (!flight) return;
    auto& app = appDelegate();
    app.selectedTripFlight = flight;
    // The flight's own trip, so that its answer is saved with it (a TripIt flight
    // never goes into a local trip).
    for (const auto& trip : trips_.trips()) {
        // The match is by pointer: it finds the trip that holds this very object, not one with an
        // equal flight.
        if (trip && trip->tripFlights.contains(flight)) {
            app.selTrip = trip;
            break;
        }
    }
    // Called last, because the target expects the selected flight and trip to be set already.
    if (target_) target_(flight);
}

// ---- before 4.0 -----------------------------------------------------------------------------

TripsMapView::TripsMapView(const TripsService& trips, const QRect& frame, const QRect& mapFrame,
                           QWidget* parent)
    : TripsMapBase(trips, frame, mapFrame, parent) {
    // In this constructor's body the object is already a TripsMapView, so the map's requests for
    // views reach this class's overrides.
    if (!trips_.isEmpty()) showFlightPath(false);
}

TripsMapView::~TripsMapView() = default;

// Has three outcomes: a first drawing that makes the route layer, a redraw that gives the existing
// layer new points, or, when a redraw finds no trips, an empty layer that stays for later. A
// redraw without a layer falls back to the first.
void TripsMapView::showFlightPath(bool redraw) {
    ScreenState& screens = screenState();
    map::MapView& map = *TripsMap_;
    _points.clear();
    // returnToRootView tests taps against this shared list, so flights of the former drawing must
    // not stay in it.
    screens.allFlightAnnotations.clear();
    if (redraw) {
        screens.isAsded = false;
        QList<std::shared_ptr<map::Annotation>> gone;
        // The flight bubbles are not in annotations_, which holds just the airport pins, so they
        // are found on the map by their type.
        for (const auto& a : map.annotations())
            if (std::dynamic_pointer_cast<FlightAnotation>(a)) gone.append(a);
        gone.append(annotations_);
        map.removeAnnotations(gone);
        annotations_.clear();
        if (!_Tripsroute) {
            redraw = false;
        } else if (trips_.isEmpty()) {
            // No trips left: the route stays, empty.
            screens.FirsttimeLoaded = true;
            // _points was cleared above, so this empties the route.
            _Tripsroute->setPoints(_points);
            _Tripsroute->setRegion(map, *_Tripsroute);
            _Tripsroute->mapRegionChanged(map);
            _Tripsroute->setHidden(false);
            return;
        }
    }
    if (trips_.isEmpty()) return;
    _points = tripPaths(true);
    // Two pins a flight, so three flights give six. Airports shared between flights are not
    // merged.
    for (const auto& p : _points) {
        auto from = std::make_shared<SourcePin>(coordinateOf(*p->sLocation));
        from->airportName = p->tfObj->AirportName;
        auto to = std::make_shared<SourcePin>(coordinateOf(*p->eLocation));
        to->airportName = p->tfObj->DAirportName;
        annotations_ << from << to;
    }
    if (redraw) {
        screens.FirsttimeLoaded = true;
        _Tripsroute->setPoints(_points);
        _Tripsroute->setRegion(map, *_Tripsroute);
        _Tripsroute->mapRegionChanged(map);
    } else {
        screens.FirsttimeLoaded = false;
        _Tripsroute = std::make_shared<TripsMapRoute>(_points, kRouteFrame);
        // The map shares ownership of the route, so the callback may outlive this view; the
        // QPointer turns such a late tap into nothing.
        QPointer<TripsMapView> self(this);
        _Tripsroute->setTarget([self](const QPointF& p) {
            if (self) self->returnToRootView(p);
        });
        map.addLayer(_Tripsroute);
        _Tripsroute->setRegion(map, *_Tripsroute);
    }
    _Tripsroute->setHidden(false);
    map.addAnnotations(annotations_);
}

void TripsMapView::returnToRootView(const QPointF& point) {
    const auto& planes = screenState().allFlightAnnotations;
    if (planes.isEmpty() || !TripsMap_) return;
    // Planes are painted by the route, so the tap point is matched to the nearest plane and that
    // plane's trip flight is opened.
    auto hit = flightAnnotationNear(*TripsMap_, planes, point);
    if (hit && hit->tfObj) openTripFlight(hit->tfObj);
}

map::AnnotationView* TripsMapView::viewForAnnotation(map::MapView& map,
                                                     const std::shared_ptr<map::Annotation>& a) {
    if (std::dynamic_pointer_cast<SourcePin>(a)) {
        // The route paints the airport's dot; this view is its tap target.
        auto* v = reuse<map::AnnotationView>(map, kSourcePinId);
        if (!v) v = new map::AnnotationView(a, kSourcePinId);
        v->setAnnotation(a);
        v->setFrame(QRectF(0, 0, 10, 10));
        v->setCanShowCallout(true);
        v->setZPosition(kInFront);
        return v;
    }
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(a)) {
        auto* v = reuse<FlightBannerView>(map, kBubbleId);
        if (!v) v = new FlightBannerView(a, kBubbleId);
        v->setAnnotation(a);
        v->setTexts(plane->sAirportCode, plane->airLineNmae, plane->dAirportCode);
        const bool older = plane->tfObj && isOlderFlight(*plane->tfObj);
        // An older flight's bubble lies at -1, beneath the airport pins at 1; the others lie at 2,
        // above them.
        v->setZPosition(older ? kBehind : kInFront + 1);
        return v;
    }
    return nullptr;
}

void TripsMapView::regionDidChange(map::MapView& map, bool) {
    // The map has its delegate from the base constructor on, so a region change can arrive before
    // there is a route.
    if (!_Tripsroute) return;
    _Tripsroute->mapRegionChanged(map);
    _Tripsroute->setHidden(false);
}

void TripsMapView::didSelectAnnotationView(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(view->annotation())) {
        // Lifts an older flight's bubble from -1 to 2 while it is selected.
        view->setZPosition(kInFront + 1);
        if (plane->tfObj) openTripFlight(plane->tfObj);
    } else if (std::dynamic_pointer_cast<SourcePin>(view->annotation())) {
        view->setZPosition(kInFront);
    }
}

// ---- from 4.0 -------------------------------------------------------------------------------

TripsMapView_4::TripsMapView_4(const TripsService& trips, const QRect& frame, const QRect& mapFrame,
                               QWidget* parent)
    : TripsMapBase(trips, frame, mapFrame, parent) {
    if (!overlay_map_) {
        overlay_map_ = std::make_unique<ByTripsMapOverlay>();
        overlay_map_->set_map(TripsMap_);
        overlay_map_->setView(this);
    }
    // The label bubbles lie above everything else: a flight that reads
    // differently paints its bubble again over the kept drawing beneath.
    TripsMap_->setKeepsDrawingBelow(kInFront + 1);
}

TripsMapView_4::~TripsMapView_4() = default;

// Copies the values a drawing depends on instead of keeping the path object. That object shares
// its TripFlight with the trips, so a flight edited in place would otherwise compare equal to
// itself and its change go unseen.
TripsMapView_4::DrawnPath TripsMapView_4::drawnPath(const FlightPathObject& p) {
    DrawnPath d;
    d.from = p.sLocation;
    d.to = p.eLocation;
    d.position = p.flightPosition;
    d.label = p.airlineName;
    d.fromCode = p.sAirportName;
    d.toCode = p.dAirportName;
    d.timeStamp = p.isTimeStamp;
    d.older = p.isOlderFlight;
    d.enRoute = p.isEnRoute;
    if (const TripFlight* f = p.tfObj.get()) {
        d.fromName = f->AirportName;
        d.toName = f->DAirportName;
        d.airline = f->AirlineCode;
        d.number = f->FlightNumber;
    }
    return d;
}

// Compares flight by flight in order, and also demands the frame and region of the last drawing,
// so a map the user has moved does not count. An empty drawn_ means no finished drawing and gives
// false.
bool TripsMapView_4::showsAlready(const QList<std::shared_ptr<FlightPathObject>>& paths) const {
    const map::MapView& map = *TripsMap_;
    if (drawn_.isEmpty() || paths.size() != drawn_.size() ||
        paths.size() != overlay_map_->_points.size() || map.geometry() != drawnFrame_ ||
        map.region() != drawnRegion_)
        return false;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (!(drawnPath(*paths[i]) == drawn_[i])) return false;
    return true;
}

// A new trip list whose flights draw what the map shows, where it shows it (the
// pane comes back from a flight's details, a sync changed no flight's places or
// names), keeps the drawing: its paths and markers stand for the new list's
// flights, which a tap then opens. A list in which a few flights changed, were
// added or went, the map staying where it is, draws those again in place.
// Otherwise everything is drawn again.
void TripsMapView_4::showFlightPath() {
    endParts();
    showFlightPath(trips_.isEmpty() ? QList<std::shared_ptr<FlightPathObject>>()
                                    : tripPaths(false));
}

void TripsMapView_4::showFlightPath(const QList<std::shared_ptr<FlightPathObject>>& paths) {
    map::MapView& map = *TripsMap_;
    if (showsAlready(paths)) {
        // Pairs each old trip flight with its successor before _points is replaced. The bubbles
        // are then repointed by flight and not by index, because a flight need not have a bubble.
        QHash<const TripFlight*, std::shared_ptr<TripFlight>> now;
        for (qsizetype i = 0; i < paths.size(); ++i)
            now.insert(overlay_map_->_points[i]->tfObj.get(), paths[i]->tfObj);
        for (const auto& a : overlay_map_->EnrouteFlights)
            if (a->tfObj) a->tfObj = now.value(a->tfObj.get());
        overlay_map_->_points = paths;
        // As a new drawing would, nothing stays selected.
        for (const auto& a : map.selectedAnnotations()) map.deselectAnnotation(a);
        return;
    }
    // Tried before clearing, since a refusal leaves the drawing and its records untouched.
    if (redrawInPlace(paths)) return;
    clearDrawing();
    if (trips_.isEmpty()) return;
    for (const auto& p : paths) {
        auto from = airportCircle(*p->sLocation, p->tfObj->AirportName);
        auto to = airportCircle(*p->eLocation, p->tfObj->DAirportName);
        map.addAnnotation(from);
        map.addAnnotation(to);
        overlay_map_->_points.append(p);
        // One entry a path, in path order: items_[i], paths[i] and, later, drawn_[i] must describe
        // the same flight.
        items_.append({from, to, nullptr, {}});
    }
    // The region is set from _points, so all paths must be in it first, and it is settled before
    // any line is drawn.
    overlay_map_->setRegion();
    for (qsizetype i = 0; i < paths.size(); ++i) drawFlight(*paths[i], items_[i]);
    QList<std::shared_ptr<map::Annotation>> bubbles;
    for (const auto& a : overlay_map_->EnrouteFlights) bubbles.append(a);
    map.addAnnotations(bubbles);
    // Filled last, so that a non-empty drawn_ stands for a complete drawing. showsAlready and
    // redrawInPlace both refuse while it is empty.
    for (const auto& p : paths) drawn_.append(drawnPath(*p));
    // Read back from the map instead of taken from the request, because the map may adjust a
    // region to fit its frame.
    drawnRegion_ = map.region();
    drawnFrame_ = map.geometry();
}

void TripsMapView_4::clearDrawing() {
    map::MapView& map = *TripsMap_;
    drawn_.clear();
    items_.clear();
    // Takes off whatever the map holds, not just what items_ lists.
    if (!map.annotations().isEmpty()) map.removeAnnotations(map.annotations());
    if (!map.overlays().isEmpty()) map.removeOverlays(map.overlays());
    overlay_map_->_points.clear();
    overlay_map_->EnrouteFlights.clear();
}

void TripsMapView_4::showFlightPathInParts(std::chrono::nanoseconds part) {
    // A turn that checks for the list is already queued, so just the time allowed for a part is
    // updated; queuing another would start a second chain.
    if (parts_ && parts_->waitingForList && trips_.isListWaiting()) {
        parts_->part = part;
        return;  // the list, when made, is read then
    }
    // Parts under way begin again with the list as it is now.
    if (parts_ && !parts_->waitingForList) {
        // The half-made drawing is on the map but not in drawn_, so it can be neither kept nor
        // patched and has to go.
        endParts();
        clearDrawing();
    }
    endParts();
    // The list is not read yet. Each turn looks again and starts the parts once the list is there.
    if (trips_.isListWaiting()) {
        parts_ = Parts();
        parts_->part = part;
        parts_->waitingForList = true;
        nextPartLater();
        return;
    }
    startParts(part);
}

void TripsMapView_4::startParts(std::chrono::nanoseconds part) {
    map::MapView& map = *TripsMap_;
    // Parts are for an empty map. With something on it already, the whole drawing is asked for,
    // which may keep or patch what is there.
    if (trips_.isEmpty() || !drawn_.isEmpty() || !map.annotations().isEmpty() ||
        !map.overlays().isEmpty()) {
        parts_.reset();
        showFlightPath(trips_.isEmpty() ? QList<std::shared_ptr<FlightPathObject>>()
                                        : tripPaths(false));
        return;
    }
    drawn_.clear();
    items_.clear();
    overlay_map_->_points.clear();
    overlay_map_->EnrouteFlights.clear();
    parts_ = Parts();
    // A copy, so the later turns walk the same list by index even if the service's list changes
    // meanwhile.
    parts_->trips = trips_.trips();
    parts_->maker = std::make_shared<PathMaker>(false);
    parts_->part = part;
    // The first part is drawn at once. A short list may be finished here, and then no turn is
    // queued.
    if (drawPart()) {
        parts_.reset();
        return;
    }
    map.holdDrawing();
    nextPartLater();
}

void TripsMapView_4::nextPartLater() {
    callNextTurn(this, [this, run = partsRun_] {
        // The run number was taken when this turn was queued. If endParts has raised it since, say
        // from 3 to 4, the turn is stale and must not touch parts_, which may already belong to a
        // newer run.
        if (run != partsRun_ || !parts_) return;
        if (parts_->waitingForList) {
            if (trips_.isListWaiting())
                nextPartLater();
            else
                startParts(parts_->part);
            return;
        }
        if (drawPart())
            parts_.reset();
        else
            nextPartLater();
    });
}

// Cancels the queued turn by raising the run number, and releases the map's held drawing. Circles
// and lines already added stay on the map, so the caller has to clear or replace them.
void TripsMapView_4::endParts() {
    ++partsRun_;
    if (!parts_) return;
    parts_.reset();
    if (TripsMap_) TripsMap_->releaseDrawing();
}

// The flights' paths first, then the map fitted to them all, the circles of
// every flight (every bubble lies above them all), then the flights' paths and
// bubbles in their order: the map holds what a whole drawing puts on it, in the
// same order.
bool TripsMapView_4::drawPart() {
    Parts& w = *parts_;
    map::MapView& map = *TripsMap_;
    QElapsedTimer clock;
    clock.start();
    // Can be negative, as a step is never cut short. Each loop does one step before looking at the
    // time, so even a part of zero length moves the drawing forward.
    const auto left = [&] { return w.part - std::chrono::nanoseconds(clock.nsecsElapsed()); };
    // The maker also marks the phase: while it exists, paths are still being made.
    if (w.maker) {
        while (w.trip < w.trips.size()) {
            const TripObject* trip = w.trips[w.trip].get();
            if (!trip || w.flight >= trip->tripFlights.size()) {
                ++w.trip;
                w.flight = 0;
                continue;
            }
            // The index moves on even when the flight has no path, so the next turn does not try
            // it again.
            if (auto p = w.maker->pathOf(trip->tripFlights[w.flight++])) w.paths.append(p);
            if (left().count() <= 0) return false;
        }
        w.maker.reset();
        w.trips.clear();
        // The region must fit all the flights, so it waits until the last path is made.
        overlay_map_->_points = w.paths;
        overlay_map_->setRegion();
    }
    while (w.circles < w.paths.size()) {
        const FlightPathObject& p = *w.paths[w.circles++];
        auto from = airportCircle(*p.sLocation, p.tfObj->AirportName);
        auto to = airportCircle(*p.eLocation, p.tfObj->DAirportName);
        map.addAnnotation(from);
        map.addAnnotation(to);
        // The region was set before these circles existed, so regionDidChange could not size them;
        // it is done here.
        fitCircle(map, from);
        fitCircle(map, to);
        items_.append({from, to, nullptr, {}});
        if (left().count() <= 0) return false;
    }
    if (w.flights < w.paths.size()) {
        QList<std::shared_ptr<map::Annotation>> bubbles;
        while (w.flights < w.paths.size()) {
            const qsizetype i = w.flights++;
            drawFlight(*w.paths[i], items_[i]);
            if (items_[i].bubble) bubbles.append(items_[i].bubble);
            if (left().count() <= 0) break;
        }
        // The bubbles made so far go on the map even when time has run out, since the next turn
        // starts a new list.
        map.addAnnotations(bubbles);
        if (w.flights < w.paths.size()) return false;
        for (const auto& p : w.paths) drawn_.append(drawnPath(*p));
        drawnRegion_ = map.region();
        drawnFrame_ = map.geometry();
        // Everything is on the map, but while it still holds its drawing another turn is needed.
        // That turn finds all the counters at their ends and goes straight to drawAheadPart.
        if (left().count() <= 0) return !map.holdsDrawing();
    }
    return map.drawAheadPart(std::max(left(), std::chrono::nanoseconds(0)));
}

void TripsMapView_4::drawFlight(const FlightPathObject& path, DrawnItems& items) {
    // The builder appends a bubble for some flights and not for others, so growth of its list
    // shows whether this flight got one.
    const qsizetype bubbles = overlay_map_->EnrouteFlights.size();
    overlay_map_->setAdded(&items.lines);
    overlay_map_->drawFlight(path);
    // The builder must not keep a pointer into an items entry, which may move when its list grows.
    overlay_map_->setAdded(nullptr);
    if (overlay_map_->EnrouteFlights.size() > bubbles)
        items.bubble = overlay_map_->EnrouteFlights.last();
}

// Replaces just the stretch of flights that differs, k being the flights kept at the start and s
// those kept at the end. With 10 drawn and one new flight inserted after the fourth, k is 4 and s
// is 6: none goes, one is added. A changed flight counts twice, as one gone and one new, so of 10
// flights 4 may change (4 + 4 = 8) but not 5. Until the checks are passed nothing is altered, so
// false leaves a whole drawing possible.
bool TripsMapView_4::redrawInPlace(const QList<std::shared_ptr<FlightPathObject>>& paths) {
    map::MapView& map = *TripsMap_;
    const qsizetype n = drawn_.size(), m = paths.size();
    if (n == 0 || m == 0 || items_.size() != n || overlay_map_->_points.size() != n ||
        map.geometry() != drawnFrame_ || map.region() != drawnRegion_)
        return false;
    QList<DrawnPath> now;
    now.reserve(m);
    for (const auto& p : paths) now.append(drawnPath(*p));
    // The flights alike at the start and at the end stay; those between change.
    qsizetype k = 0, s = 0;
    while (k < n && k < m && now[k] == drawn_[k]) ++k;
    while (s < n - k && s < m - k && now[m - 1 - s] == drawn_[n - 1 - s]) ++s;
    // Many changed: drawing everything again costs no more.
    if ((n - k - s) + (m - k - s) > std::max<qsizetype>(8, n / 4)) return false;
    // A whole drawing would fit the map to the new flights: it must stay where it is.
    const QList<std::shared_ptr<FlightPathObject>> drawnPoints = overlay_map_->_points;
    // fittedRegion works from _points, so the new paths are lent to it and the old ones put back
    // before any return.
    overlay_map_->_points = paths;
    const std::optional<map::CoordinateRegion> fitted = overlay_map_->fittedRegion();
    overlay_map_->_points = drawnPoints;
    if (!fitted || map.regionThatFits(*fitted) != drawnRegion_) return false;
    // Everything on the map is the drawing's.
    qsizetype marks = 0, lines = 0;
    for (const DrawnItems& d : items_) {
        // Two circles a flight and a bubble where there is one: 10 flights with 9 bubbles make 29.
        // Any other total means the map holds something items_ does not know, and places in its
        // order cannot be relied on.
        marks += 2 + (d.bubble ? 1 : 0);
        lines += d.lines.size();
    }
    if (map.annotations().size() != marks || map.overlays().size() != lines) return false;

    // Where the new ones go: the circles before the flights' after them (or the
    // first bubble), the bubbles and overlays before those of the flights after them.
    const map::Annotation *circlesBefore = nullptr, *bubblesBefore = nullptr;
    const map::Overlay* linesBefore = nullptr;
    // These anchors are taken from kept flights alone, as the flights between are about to be
    // removed. With n = 10 and s = 6 the circles go before those of items_[4].
    if (s > 0) circlesBefore = items_[n - s].from.get();
    // With no flight kept at the end, the new circles still have to come before every bubble, so
    // the first kept bubble is the anchor.
    for (qsizetype i = 0; i < k && !circlesBefore; ++i) circlesBefore = items_[i].bubble.get();
    for (qsizetype i = n - s; i < n && !bubblesBefore; ++i) bubblesBefore = items_[i].bubble.get();
    for (qsizetype i = n - s; i < n && !linesBefore; ++i)
        if (!items_[i].lines.isEmpty()) linesBefore = items_[i].lines.first().get();

    // Flights that only read differently (a number, an airline, a name) keep their
    // paths and circles; their bubbles show the new texts.
    bool relabel = n - k - s == m - k - s;
    // Needs as many new flights as old ones, each with the places of the one it stands in for; a
    // single mismatch sends the whole stretch to be redrawn.
    for (qsizetype i = k; relabel && i < n - s; ++i) relabel = now[i].samePlaces(drawn_[i]);
    if (relabel) {
        map.changeInPlace([&] {
            for (const auto& a : map.selectedAnnotations()) map.deselectAnnotation(a);
            for (qsizetype i = k; i < n - s; ++i) {
                const FlightPathObject& p = *paths[i];
                DrawnItems& d = items_[i];
                if (auto c = std::dynamic_pointer_cast<Circle>(d.from))
                    c->airportName = p.tfObj->AirportName;
                if (auto c = std::dynamic_pointer_cast<Circle>(d.to))
                    c->airportName = p.tfObj->DAirportName;
                if (!d.bubble) continue;
                // Set before the bubble is put back, because its new view reads its texts from
                // this trip flight.
                if (d.bubble->tfObj) d.bubble->tfObj = p.tfObj;
                d.bubble->airLineNmae = MapOverlayBuilder::aircraftLabel(p);
                const map::Annotation* next = nullptr;
                // Later flights of the stretch count too: their bubbles are still on the map, so
                // the order holds as each is put back in turn.
                for (qsizetype j = i + 1; j < n && !next; ++j) next = items_[j].bubble.get();
                // Taken off and put back in its place: its view is made again.
                map.removeAnnotation(d.bubble);
                map.insertAnnotations({d.bubble}, next);
            }
        });
    }
    QList<DrawnItems> added(relabel ? 0 : m - k - s);
    if (!relabel)
        map.changeInPlace([&] {
            // As a new drawing would, nothing stays selected.
            for (const auto& a : map.selectedAnnotations()) map.deselectAnnotation(a);
            QList<std::shared_ptr<map::Annotation>> goneMarks;
            QList<std::shared_ptr<map::Overlay>> goneLines;
            for (qsizetype i = k; i < n - s; ++i) {
                const DrawnItems& d = items_[i];
                goneMarks << d.from << d.to;
                if (d.bubble) goneMarks << d.bubble;
                goneLines << d.lines;
            }
            // Removed before the new ones go in; the anchors stay valid because they belong to
            // kept flights.
            map.removeAnnotations(goneMarks);
            map.removeOverlays(goneLines);
            QList<std::shared_ptr<map::Annotation>> circles;
            for (qsizetype j = k; j < m - s; ++j) {
                const FlightPathObject& p = *paths[j];
                auto from = airportCircle(*p.sLocation, p.tfObj->AirportName);
                auto to = airportCircle(*p.eLocation, p.tfObj->DAirportName);
                circles << from << to;
                added[j - k].from = from;
                added[j - k].to = to;
            }
            map.insertAnnotations(circles, circlesBefore);
            // The region does not change here, so no regionDidChange will size the new circles.
            // They must be on the map first, as fitCircle asks it for their views.
            for (const auto& c : circles) fitCircle(map, c);
            overlay_map_->setInsertionPoint(linesBefore);
            QList<std::shared_ptr<map::Annotation>> bubbles;
            for (qsizetype j = k; j < m - s; ++j) {
                drawFlight(*paths[j], added[j - k]);
                if (added[j - k].bubble) bubbles << added[j - k].bubble;
            }
            // The anchor is a raw pointer to an overlay that a later drawing may remove, so it is
            // not left set.
            overlay_map_->setInsertionPoint(nullptr);
            map.insertAnnotations(bubbles, bubblesBefore);
        });

    // The flights kept stand for the new list's.
    for (qsizetype i = 0; i < k; ++i)
        if (items_[i].bubble && items_[i].bubble->tfObj) items_[i].bubble->tfObj = paths[i]->tfObj;
    // The kept end has shifted by m - n: with n = 10, m = 11 and s = 6, old flight 4 is new flight
    // 5.
    for (qsizetype t = 0; t < s; ++t) {
        const DrawnItems& d = items_[n - s + t];
        if (d.bubble && d.bubble->tfObj) d.bubble->tfObj = paths[m - s + t]->tfObj;
    }
    // In the same example 4 kept, 1 added and 6 kept make 11, one entry for each new path.
    if (!relabel) items_ = items_.mid(0, k) + added + items_.mid(n - s);
    // drawFlight appended the new bubbles at the end and the removed ones are still listed, so the
    // list is made again in flight order.
    overlay_map_->EnrouteFlights.clear();
    for (const DrawnItems& d : items_)
        if (d.bubble) overlay_map_->EnrouteFlights.append(d.bubble);
    overlay_map_->_points = paths;
    // The drawn region and frame need no update, since both were required to be unchanged.
    drawn_ = now;
    return true;
}

QRectF TripsMapView_4::getCircleAnotationFrame(const QRectF& rect) const {
    return TripsMap_ ? jl::getCircleAnotationFrame(*TripsMap_, rect) : rect;
}

void TripsMapView_4::applyMapStyle() {
    if (!TripsMap_) return;
    map::MapView& map = *TripsMap_;
    map.setMapType(mapTypeForStyle(selectMapStyle()));
    // The lines stay on the map with their views, so they are recoloured in place and the record
    // of the drawing remains valid.
    recolourRouteLines(map);
    for (const auto& a : map.annotations())
        if (std::dynamic_pointer_cast<Circle>(a))
            if (auto* v = map.viewForAnnotation(a)) v->setNeedsDisplay();
    map.update();
}

map::AnnotationView* TripsMapView_4::viewForAnnotation(map::MapView& map,
                                                       const std::shared_ptr<map::Annotation>& a) {
    if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
        if (!c->isToDraw) return nullptr;
        auto* v = reuse<CircleAnotationView>(map, kCircleViewIdentifier);
        if (!v) v = new CircleAnotationView(a, kCircleViewIdentifier);
        v->set_map(&map);
        v->setAnnotation(a);
        // A starting size; fitCircle works out the frame for the map's present region from it.
        v->setFrame(QRectF(7.5, 7.5, 15, 15));
        v->setCanShowCallout(true);
        setStackFor(v);
        return v;
    }
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(a)) {
        auto* v = reuse<FlightBannerView>(map, kFlightViewIdentifier);
        if (!v) v = new FlightBannerView(a, kFlightViewIdentifier);
        v->setAnnotation(a);
        // The texts come from the trip flight, not from the annotation's own label, so a bubble
        // follows its flight once its view is made again.
        fillBubble(*v, plane->tfObj.get());
        // Older flights are not lowered here: all bubbles share the level given to
        // setKeepsDrawingBelow.
        v->setZPosition(kInFront + 1);
        return v;
    }
    return nullptr;
}

map::OverlayView* TripsMapView_4::viewForOverlay(map::MapView& map,
                                                 const std::shared_ptr<map::Overlay>& overlay) {
    return makeRouteLineView(map, overlay);
}

void TripsMapView_4::regionDidChange(map::MapView& map, bool) {
    for (const auto& a : map.annotations()) fitCircle(map, a);
}

void TripsMapView_4::fitCircle(map::MapView& map, const std::shared_ptr<map::Annotation>& a) {
    auto c = std::dynamic_pointer_cast<Circle>(a);
    if (!c) return;
    map::AnnotationView* v = map.viewForAnnotation(a);
    // A circle may have no view, for example one that is not to be drawn.
    if (!v) return;
    if (c->isToDraw) v->setFrame(getCircleAnotationFrame(v->frame()));
    setStackFor(v);
    v->setNeedsDisplay();
}

void TripsMapView_4::didSelectAnnotationView(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    if (auto plane = std::dynamic_pointer_cast<FlightAnotation>(view->annotation())) {
        if (plane->tfObj) openTripFlight(plane->tfObj);
        return;
    }
    // Selecting a circle must not leave it above the bubbles, so its level is set again;
    // deselecting does the same.
    setStackFor(view);
}

void TripsMapView_4::didDeselectAnnotationView(map::MapView&, map::AnnotationView* view) {
    setStackFor(view);
}

}  // namespace jl
