/*
 * Shows one flight on a map in three segments: 0 is a close-up of the departure airport, 1 the
 * route, 2 a close-up of the arrival airport. A segment change goes through selectSegment, which
 * clears the places found so far and then zooms or draws the path. A category tap goes through
 * backToAirports, which either calls the target or starts a delayed search whose answer returns
 * through displayData as pins. selectedSegment_, isParse_ and the centre kept as text tie these
 * paths together. FullMapView_4 replaces the route layer with map overlays.
 */
#include "screenkit/fullmapview.h"

#include <QVariantAnimation>
#include <cmath>

#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/flightends.h"
#include "core/flightobject.h"
#include "core/olderflight.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/view.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenstate.h"
#include "screenkit/searchmapdrawing.h"

namespace jl {

namespace {

// With x at -254 and a width of 15 the highlight lies wholly left of the row, out of sight until a
// category is tapped. backToAirports changes x alone, so the 48 here stays its height in the row.
const QRect kFlashHome(-254, 48, 15, 15);
// A drawn circle and a pin share each airport's coordinate in the 4.0 view; the lower value keeps
// the circle from covering the pin.
constexpr double kBehind = -1, kInFront = 1;

const QString kSourcePinId = QStringLiteral("sourceAirportIdentifier");
const QString kDestPinId = QStringLiteral("destAirport");
const QString kAircraftId = QStringLiteral("FlightAnotationIdentifier");
const QString kPlaceId = QStringLiteral("parkingloc");

// Text that does not parse, and text that parses to infinity or NaN, becomes 0, so the map gets
// finite coordinates. A caller that must tell an unknown place from a real 0 has to test the text
// itself, as keepAirportCentre does.
double number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

void indicator(bool on) { appDelegate().networkActivityIndicatorVisible = on; }

using searchmap::reuse;

// A reused view still carries the settings of its last annotation, so each property is set again
// on every call. That includes the accessory button, which airportMarkerTapped switches off. With
// reused false the lookup is skipped and a new view is made.
map::PinAnnotationView* pinView(map::MapView& map, const std::shared_ptr<map::Annotation>& a,
                                const QString& id, map::PinAnnotationView::PinColor color,
                                bool reused = true) {
    map::PinAnnotationView* v = reused ? reuse<map::PinAnnotationView>(map, id) : nullptr;
    if (!v) v = new map::PinAnnotationView(a, id);
    v->setAnnotation(a);
    v->setPinColor(color);
    v->setAnimatesDrop(true);
    v->setCanShowCallout(true);
    v->setRightCalloutAccessory(true);
    v->setZPosition(kInFront);
    return v;
}

// Runs `step` over `seconds` (at once while map animations are off), then `done`.
void animate(QObject* owner, double seconds, std::function<void(double)> step,
             std::function<void()> done) {
    // On this branch done runs before animate returns, so a caller must have finished its own
    // setup before calling.
    if (!map::MapView::animationsEnabled() || seconds <= 0) {
        step(1);
        if (done) done();
        return;
    }
    auto* a = new QVariantAnimation(owner);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(int(seconds * 1000));
    QObject::connect(a, &QVariantAnimation::valueChanged, owner,
                     [step](const QVariant& v) { step(v.toDouble()); });
    // The closing step(1) puts the end state in place before done runs, whatever the last tick
    // was. Having owner as parent and as context ends both the animation and its callbacks with
    // the owner.
    QObject::connect(a, &QVariantAnimation::finished, owner, [step, done] {
        step(1);
        if (done) done();
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

// From system 4.0 on the route is drawn with map overlays; earlier systems get a route layer laid
// over the map.
FullMapView* makeFullMapView(const QRect& frame, QWidget* parent) {
    if (DeviceProfile::current().systemVersion >= 4.0) return new FullMapView_4(frame, parent);
    return new FullMapView(frame, parent);
}

FullMapView::FullMapView(const QRect& frame, const FullMapMetrics& metrics, QWidget* parent)
    : QWidget(parent), m_(metrics) {
    setGeometry(frame);
}

// May be called before or after the parts are built, since each part is checked first. The view
// keeps its position and takes its size from the metrics.
void FullMapView::setMetrics(const FullMapMetrics& metrics) {
    m_ = metrics;
    setGeometry(x(), y(), m_.width, m_.height);
    if (map_) map_->setGeometry(0, m_.topHeight, m_.width, m_.height - m_.topHeight);
    if (!bottomBar_) return;
    // The bar belongs to the two airport segments; on the path segment it is parked, and hidden as
    // well where the metrics ask for that.
    const bool shown = selectedSegment_ == 0 || selectedSegment_ == 2;
    ui::setFrame(bottomBar_, QRect(0, shown ? m_.barUp : m_.barDown, m_.width, m_.barHeight));
    bottomBar_->setVisible(shown || !m_.hidesParkedBar);
    for (auto* image : bottomBar_->findChildren<ui::ImageView*>(Qt::FindDirectChildrenOnly))
        image->resize(m_.width, image->height());
    if (sView_) {
        sView_->resize(m_.width, sView_->height());
        sView_->setContentSize(QSize(places::contentWidth(int(sView_->buttons().size()), m_.family),
                                     places::contentHeight(m_.family)));
    }
}

FullMapView::~FullMapView() {
    // Late answers and delayed searches reach nothing once the view is gone.
    cancelPerforms(this);
    searches_.cancelAll();
    // The map is a child widget, deleted only after this body has run, so it must let go of its
    // delegate now. The route is held by a shared pointer and may outlive the view, hence its
    // target is emptied too.
    if (map_) map_->setDelegate(nullptr);
    if (route_) route_->setTarget({});
}

map::Coordinate FullMapView::departure() const {
    if (!qzObj_) return {};
    return {number(qzObj_->Latitude), number(qzObj_->Longitude)};
}

map::Coordinate FullMapView::arrival() const {
    if (!qzObj_) return {};
    return {number(qzObj_->DLatitude), number(qzObj_->DLongitude)};
}

// ---------------------------------------------------------------- building

void FullMapView::creatMap() {
    // The answer's airport list must be set before this call: it is dereferenced here even when
    // there is no flight.
    const AirportList& airports = *answer_.AggregatedAirportObjects;
    sAirport_ = qzObj_ ? answerAirport(airports, qzObj_->AirportCode) : nullptr;
    dAirport_ = qzObj_ ? answerAirport(airports, qzObj_->DAirportCode) : nullptr;
    map_ = new map::MapView(QRect(0, m_.topHeight, m_.width, m_.height - m_.topHeight), this);
    // Puts the map beneath its siblings, so bars built before it stay visible.
    map_->lower();
    map_->setDelegate(this);
    map_->setMapType(mapTypeForStyle(selectMapStyle()));
    map_->show();
    // Has to come before the drawing below: the 4.0 version creates the overlay object here, and
    // showFlightPath returns without drawing when there is none.
    prepareMap();
    // The airport's pin and its end of the path, under the close-up: the map
    // draws no airport of its own.
    if (selectedSegment_ != 1) drawPath();
    if (selectedSegment_ == 0)
        showSourceAirport();
    else if (selectedSegment_ == 1)
        showPathAtCreation();
    else
        showDestAirprot();
}

void FullMapView::prepareMap() {
    // The route view reads the flight's drawing state from the shared state.
    auto& app = appDelegate();
    ScreenState& screens = screenState();
    app.isFlightSelected = true;
    if (qzObj_) {
        screens.timeStamp = getTimeStampFromOffsets(*qzObj_);
        screens.flightPosition = flightPositionOf(*qzObj_);
        screens.airLineName = qzObj_->AirlineName + QLatin1Char(' ') + qzObj_->FlightNumber;
    }
}

void FullMapView::creatUpperPart() {
    topBar_ = new ui::View(QRect(0, 0, 320, m_.topHeight), this);
    ui::setTag(topBar_, kTopBarTag);
    ui::setBackgroundColor(topBar_, ui::rgb(60, 120, 60));
    new ui::ImageView(QRect(0, 0, 320, m_.topHeight), QStringLiteral("airInfoTopbg.png"), topBar_);
    auto* shadow =
        new ui::ImageView(QRect(0, m_.topHeight, 320, 8), QStringLiteral("shadowtrips.png"), this);
    ui::setTag(shadow, kTopShadowTag);
    // The shadow lies over the map's top 8 points and would otherwise take the touches meant for
    // the map there.
    shadow->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QString dep = qzObj_ ? qzObj_->AirportCode : QString();
    const QString arr = qzObj_ ? qzObj_->DAirportCode : QString();
    segment_ = new ui::SegmentedControl(
        {QStringLiteral("%1 Airport").arg(dep), QStringLiteral("Flight Path"),
         QStringLiteral("%1 Airport").arg(arr)},
        topBar_);
    ui::setFrame(segment_, QRect(20, 10, 280, 35));
    ui::setTag(segment_, kSegmentTag);
    segment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
    // The index is set before the target is added, so building the control cannot start a segment
    // change.
    segment_->setSelectedSegmentIndex(selectedSegment_);
    segment_->addTarget([this] { airportsegmentAction(); });
    setSegmentColours(selectedSegment_);

    // The badge reaches below the bar, over the map: it is the view's own child.
    const CategoryBadge b =
        makeCategoryBadge(QRect(224, 47, 88, 34), this, kBadgeTag, kBadgeLabelTag);
    badge_ = b.badge;
    badgeLabel_ = b.label;
    badge_->hide();  // alpha 0
    // The widget raised last ends on top, so the badge must follow the bar. backToAirports raises
    // them in the same order.
    topBar_->raise();
    badge_->raise();
}

// An index that matches no segment paints them all in the unselected colours.
void FullMapView::setSegmentColours(int selected) {
    if (!segment_) return;
    for (int i = 0; i < segment_->numberOfSegments(); ++i) {
        const bool on = i == selected;
        segment_->setTintColorForSegment(on ? ui::rgb(106, 139, 194) : ui::rgb(241, 241, 241), i);
        segment_->setTextColorForSegment(on ? QColor(Qt::white) : QColor(Qt::darkGray), i);
    }
}

QWidget* FullMapView::creatScrollBgView() {
    // The bar starts in its parked position, which is also what showAirport checks for before
    // sliding it up.
    bottomBar_ = new ui::View(QRect(0, m_.barDown, m_.width, m_.barHeight), this);
    ui::setTag(bottomBar_, kBottomBarTag);
    // Siblings stack in the order they are made, so both images must precede the scroll view to
    // lie behind the buttons. In the same way the highlight below is made before the buttons and
    // lies under them.
    new ui::ImageView(QRect(0, m_.shadowY, m_.width, m_.shadowHeight),
                      QStringLiteral("shadowr.png"), bottomBar_);
    new ui::ImageView(QRect(0, 16, m_.width, m_.rowHeight), QStringLiteral("bottombar.png"),
                      bottomBar_);
    sView_ = new CategoryScrollView(QRect(0, 16, m_.width, m_.rowHeight), bottomBar_);
    sView_->setFamily(m_.family);
    if (m_.hidesParkedBar) bottomBar_->hide();
    flashImage_ =
        new ui::ImageView(kFlashHome, QStringLiteral("selectedLight.png"), sView_->content());
    const QString c = qzObj_ ? qzObj_->CountryCode : QString();
    const QString d = qzObj_ ? qzObj_->DCountryCode : QString();
    // Without a table for this pair of countries the row starts empty; a later updateScrollItems
    // can still fill it.
    if (const auto* table = places::tableWhenMade(c, d, selectedSegment_)) buildButtons(*table);
    bottomBar_->raise();
    return bottomBar_;
}

// Replaces the whole row. Pointers to earlier buttons are dead afterwards, so nothing may hold on
// to one across a refill.
void FullMapView::buildButtons(const QList<places::PlaceCategory>& table) {
    if (!sView_) return;
    for (ActionView* b : sView_->buttons()) delete b;
    for (int i = 0; i < table.size(); ++i) {
        auto* b = new ActionView(places::buttonFrame(i, m_.family),
                                 CategoryObject::from(table.at(i)), m_.family, sView_->content());
        // Tags count from 1: the button at index 0 has tag 1.
        ui::setTag(b, i + 1);
        b->setVDelegate(this);
        // A child added to a parent that is already visible stays hidden until shown, which
        // matters when the row is refilled on screen.
        b->show();
    }
    // The last width argument is true for the first row built and false for later ones, so
    // rowBuilt_ may change only after this call.
    sView_->setContentSize(QSize(places::contentWidth(int(table.size()), m_.family, !rowBuilt_),
                                 places::contentHeight(m_.family)));
    rowBuilt_ = true;
}

// Where the two countries need no refill, the present row serves both airports and is left alone.
// Otherwise the new table is chosen by selectedSegment_, so callers must set that first.
void FullMapView::comapareAirport() {
    if (!qzObj_ || !places::refillsForAirport(qzObj_->CountryCode, qzObj_->DCountryCode)) return;
    updateScrollItems();
}

void FullMapView::updateScrollItems() {
    const QString c = qzObj_ ? qzObj_->CountryCode : QString();
    const QString d = qzObj_ ? qzObj_->DCountryCode : QString();
    buildButtons(places::tableForSegment(c, d, selectedSegment_));
}

// ---------------------------------------------------------------- segments

void FullMapView::airportsegmentAction() {
    if (!segment_) return;
    selectSegment(segment_->selectedSegmentIndex());
}

void FullMapView::selectSegment(int index) {
    // While a tapped search is unanswered its delayed start must survive. The answer is what
    // clears isParse_, and if the start were cancelled the flag would stay set and backToAirports
    // would ignore further taps. With no such search, waiting zooms, bar slides and pan searches
    // are dropped.
    if (!isParse_) {
        cancelPerforms(this);
        indicator(false);
    }
    regionChanged_ = false;
    if (hasPlaces()) removePlacePins();
    // An empty list is not the same as no list: regionDidChange considers a search after a pan
    // only once a list exists.
    listOfPlaces_ = QList<QVariantMap>();
    if (flashImage_) ui::setFrame(flashImage_, kFlashHome);
    if (badge_) badge_->hide();
    // An index outside 0 to 2 has by now cleared the old places, the highlight and the badge, but
    // leaves the segment, its colours and the search centre as they were.
    if (index < 0 || index > 2) return;
    if (target_) target_->resizeSegment(true);
    if (target_) target_->updateToolbar(index);
    setSegmentColours(index);
    // Must precede the calls below, since comapareAirport picks its button table by this value.
    selectedSegment_ = index;
    if (index == 0) {
        comapareAirport();
        showSourceAirport();
    } else if (index == 1) {
        showMapDirectionWithAnimation();
    } else {
        comapareAirport();
        showDestAirprot();
    }
    if (m_.keepsSearchCentre && index != 1) keepAirportCentre(index);
}

// The centre is kept as text, the form in which the flight and airport records hold theirs;
// parseJSON turns it back into numbers.
void FullMapView::keepCentre(const map::Coordinate& c) {
    latitude_ = places::coordinateText(c.latitude);
    longitude_ = places::coordinateText(c.longitude);
}

void FullMapView::keepAirportCentre(int segment) {
    // The airport's record, else the flight's own coordinates of that airport; an
    // airport known to neither leaves the centre where it was, never at 0,0.
    const auto record = segment == 0 ? sAirport_ : dAirport_;
    QString lat = record ? record->Latitude : QString();
    QString lon = record ? record->Longitude : QString();
    bool latOk = false, lonOk = false;
    lat.toDouble(&latOk);
    lon.toDouble(&lonOk);
    // One unreadable part discards the pair. A record with latitude 51.5 and an empty longitude
    // gives way to the flight's two values, so the centre is never put together from two sources.
    if ((!latOk || !lonOk) && qzObj_) {
        lat = segment == 0 ? qzObj_->Latitude : qzObj_->DLatitude;
        lon = segment == 0 ? qzObj_->Longitude : qzObj_->DLongitude;
        lat.toDouble(&latOk);
        lon.toDouble(&lonOk);
    }
    if (!latOk || !lonOk) return;
    latitude_ = lat;
    longitude_ = lon;
}

// The route to an airport when there is no segmented control. Unlike selectSegment it keeps the
// place pins and the list of places.
void FullMapView::showMarkedAirport(int segment) {
    selectedSegment_ = segment;
    comapareAirport();
    showAirport(segment == 0);
    // The next search is near the airport now shown, not the one left.
    if (m_.keepsSearchCentre) keepAirportCentre(segment);
    if (target_) target_->updateToolbar(segment);
}

void FullMapView::showSourceAirport() { showAirport(true); }
void FullMapView::showDestAirprot() { showAirport(false); }

void FullMapView::showAirport(bool departure) {
    if (!map_) return;
    const map::Coordinate at = departure ? this->departure() : arrival();
    // Shown while still parked, so that the slide after the zoom can be seen.
    if (bottomBar_ && m_.hidesParkedBar) bottomBar_->show();
    // The delayed steps hold a guarded pointer and check it when they run, because the view may be
    // deleted in between.
    QPointer<FullMapView> self(this);
    auto zoom = [self, at] {
        if (!self || !self->map_) return;
        // The close-up spans 0.04 degrees exactly; the room is for the path only.
        self->map_->setFitMargins({});
        self->map_->setRegion({at, {0.04, 0.04}}, true);
        // When the zoom has ended the bar slides up (once it stands below the view).
        performAfterDelay(self, map::MapView::animationsEnabled() ? 0.5 : 0, [self] {
            if (!self || !self->bottomBar_) return;
            // A bar that is already up, or on its way, is left alone; only one standing exactly at
            // the parked position is sent up.
            if (self->bottomBar_->y() == self->m_.barDown)
                self->moveBottomBar(self->m_.barUp, true);
        });
    };
    // The delay counts only while map animations are on; with them off the zoom happens within
    // this call.
    if (m_.airportZoomDelay > 0 && map::MapView::animationsEnabled())
        performAfterDelay(this, m_.airportZoomDelay, zoom);
    else
        zoom();
}

void FullMapView::moveBottomBar(int y, bool animated, std::function<void()> done) {
    if (!bottomBar_) {
        // done must run even without a bar, because settingMapregion draws the route from it.
        if (done) done();
        return;
    }
    const int from = bottomBar_->y();
    QPointer<QWidget> bar = bottomBar_;
    animate(
        this, animated ? 0.5 : 0,
        [bar, from, y](double t) {
            // Moves in proportion to t: from 400 to 300, t = 0.25 gives 375. The starting height
            // is read once, before the first step, so moving the bar does not disturb the sum.
            if (bar) bar->move(0, int(std::lround(from + (y - from) * t)));
        },
        std::move(done));
}

void FullMapView::showMapDirectionWithAnimation() {
    // The short way does everything within this call. The other way is a chain: 0.25 seconds for
    // the map's frame, half a second for the bar's slide in settingMapregion, and then the route.
    if (m_.parksBarAtOnce) {
        moveBottomBar(m_.barDown, false);
        if (bottomBar_ && m_.hidesParkedBar) bottomBar_->hide();
        addLineWithAnimation();
        return;
    }
    QPointer<FullMapView> self(this);
    animate(
        this, 0.25,
        [self](double) {
            // The step ignores its progress value: each tick sets the same full size, and the
            // animation serves as the wait before settingMapregion.
            if (self && self->map_)
                self->map_->setGeometry(self->map_->x(), self->map_->y(), self->m_.width,
                                        self->m_.height - self->m_.topHeight);
        },
        [self] {
            if (self) self->settingMapregion();
        });
}

void FullMapView::settingMapregion() {
    if (clearsOnSettingRegion()) removeAllAnnotations();
    QPointer<FullMapView> self(this);
    moveBottomBar(m_.barDown, true, [self] {
        if (!self) return;
        // Hiding waits for the end of the slide, which would otherwise not be seen.
        if (self->bottomBar_ && self->m_.hidesParkedBar) self->bottomBar_->hide();
        self->addLineWithAnimation();
    });
}

void FullMapView::removeAllAnnotations() {
    if (map_ && !map_->annotations().isEmpty()) map_->removeAnnotations(map_->annotations());
}

// Takes away the found places and leaves airport pins and aircraft. The pins are gathered first
// and removed in one call, so the map's list does not change while it is being walked.
void FullMapView::removePlacePins() {
    if (!map_) return;
    QList<std::shared_ptr<map::Annotation>> pins;
    for (const auto& a : map_->annotations())
        if (std::dynamic_pointer_cast<PlaceMark>(a)) pins << a;
    if (!pins.isEmpty()) map_->removeAnnotations(pins);
}

// ---------------------------------------------------------------- pre-4.0 path

void FullMapView::drawRoute(bool animatedRegion) {
    if (!map_ || !qzObj_) return;
    ScreenState& screens = screenState();
    screens.isAsded = false;
    // The old layer must leave the map before route_ is replaced, as route_ is the handle by which
    // it is removed.
    if (route_) map_->removeLayer(route_);
    const map::Coordinate dep = departure(), arr = arrival();
    // The answer's JetloreObjects must be set by now, since it is dereferenced here.
    route_ = std::make_shared<FMapRoute>(GeoLocation(dep.latitude, dep.longitude),
                                         GeoLocation(arr.latitude, arr.longitude), m_.routeFrame,
                                         *answer_.JetloreObjects);
    QPointer<FullMapView> self(this);
    // routeTarget_ is looked up at the time of the touch, so setRouteTarget works before or after
    // the route is drawn. Without one the touch is tested against the aircraft.
    route_->setTarget([self](const QPointF& p) {
        if (!self) return;
        if (self->routeTarget_)
            self->routeTarget_(p);
        else
            self->returnToRootView(p);
    });
    map_->addLayer(route_);
    sPin_ = std::make_shared<SourcePin>(dep);
    sPin_->airportName = qzObj_->AirportName;
    destPin_ = std::make_shared<DestPin>(arr);
    destPin_->airportName = qzObj_->DAirportName;
    // Nothing here removes earlier pins, so a caller wanting a clean map clears it first, as
    // drawPath does.
    map_->addAnnotations({sPin_, destPin_});
    // The margins have to be set before the region that is fitted into them. showAirport resets
    // them for its close-up.
    map_->setFitMargins(m_.fitMargins);
    map_->setRegion(route_->region(), animatedRegion);
    screens.FirsttimeLoaded = false;
}

void FullMapView::showPathAtCreation() {
    drawPath();
    if (map_) map_->setShowsUserLocation(true);
}

// Clears and draws without animating the region, unlike addLineWithAnimation.
void FullMapView::drawPath() {
    removeAllAnnotations();
    drawRoute(false);
}

void FullMapView::addLineWithAnimation() {
    drawRoute(true);
    if (bottomBar_) bottomBar_->move(0, m_.barDown);
}

void FullMapView::setRouteTarget(std::function<void(const QPointF&)> t) {
    routeTarget_ = std::move(t);
}

void FullMapView::returnToRootView(const QPointF& point) {
    if (!map_) return;
    const auto& plane = screenState().selectedFlightAnotation;
    if (!plane) return;
    // The touch is turned into a coordinate and back so that it can be compared with the aircraft
    // in the same space.
    const QPointF touched = map_->convertCoordinate(map_->convertPoint(point));
    const QPointF at = map_->convertCoordinate(plane->coordinate());
    // Within 20 points both ways, inclusive (the round trip through a coordinate
    // may add a trace of rounding).
    const double dx = std::abs(touched.x() - at.x()), dy = std::abs(touched.y() - at.y());
    // With the aircraft at 100,200 a touch at 120,185 counts, being 20 and 15 away; one at 121,200
    // does not.
    if (dx <= 20 + 1e-6 && dy <= 20 + 1e-6 && target_) target_->showAirlineDeatil();
}

// Removes annotations but not the route layer, which drawRoute replaces by itself. The 4.0 version
// removes its overlays too.
void FullMapView::clearEverything() { removeAllAnnotations(); }

void FullMapView::airportMarkerTapped(int segment, map::AnnotationView* view) {
    if (!segment_) {
        showMarkedAirport(segment);
        if (view) view->setRightCalloutAccessory(false);
        return;
    }
    // The control must be set first: airportsegmentAction reads the index back from it.
    segment_->setSelectedSegmentIndex(segment);
    selectedSegment_ = segment;
    airportsegmentAction();
    // The tapped pin has no accessory button from here on, until pinView prepares it again.
    if (view) view->setRightCalloutAccessory(false);
}

// ---------------------------------------------------------------- categories

std::shared_ptr<const AggregatedAirport> FullMapView::segmentAirport() const {
    // The path segment counts as the arrival airport here. The result is null before creatMap has
    // run and when there is no flight, so the target must cope with null.
    return selectedSegment_ == 0 ? sAirport_ : dAirport_;
}

void FullMapView::backToAirports(const CategoryObject& category, double x) {
    // Runs once: isFirsttime_ turns true after the map's centre has been kept. Later centres come
    // from a segment change or a pan.
    if (m_.keepsSearchCentre && !isFirsttime_) {
        if (map_) keepCentre(map_->centerCoordinate());
        isFirsttime_ = true;
    }
    // Taps are ignored until the running search has been answered.
    if (isParse_) return;
    isParse_ = true;
    // The comparison needs the previous query, so it must stand before query_ is overwritten. The
    // first choice has nothing to compare with and leaves the flag alone.
    if (queryChosen_) selectItemChanged_ = category.query != query_;
    queryChosen_ = true;
    category_ = category.category;
    query_ = category.query;
    selectedImageName_ = category.imgName;
    // Places the highlight 21 points right of the given x: 60 gives 81.
    if (flashImage_) flashImage_->move(int(x + 21), flashImage_->y());
    if (topBar_) topBar_->raise();
    if (badge_) {
        badge_->setVisible(!category_.isEmpty());
        badge_->raise();
    }
    if (category_.isEmpty() && target_) target_->resizeSegment(true);
    if (badgeLabel_) badgeLabel_->setText(category_.isEmpty() ? QString() : tr_(category_));
    if (target_) target_->categoryChosen(category_);
    // Old pins stay only when the map has moved and the category is the same, so tapping it again
    // after a pan adds to them. A new category, or an unmoved map, starts from nothing.
    if (!regionChanged_ || selectItemChanged_) {
        removePlacePins();
        listOfPlaces_ = QList<QVariantMap>();
    }
    const QString q = category.query;
    if (q == QLatin1String("weather")) {
        // The four choices that need no place search release the flag before calling the target,
        // since no answer will come to clear it.
        isParse_ = false;
        if (target_) target_->weatherButtonAction(segmentAirport());
    } else if (q == QLatin1String("delay")) {
        isParse_ = false;
        if (target_) target_->DelayInfoButtonAction(segmentAirport());
    } else if (q == QLatin1String("info")) {
        isParse_ = false;
        if (target_) target_->airportInfoButtonAction(segmentAirport());
    } else if (q == QLatin1String("Tweets")) {
        isParse_ = false;
        // Near the last search's centre (before any, the airport's); where the
        // centre is kept for searches, always near the airport shown.
        QString lat = latitude_, lon = longitude_;
        if (lat.isEmpty() || lon.isEmpty() || m_.keepsSearchCentre) {
            lat =
                qzObj_ ? (selectedSegment_ == 0 ? qzObj_->Latitude : qzObj_->DLatitude) : QString();
            lon = qzObj_ ? (selectedSegment_ == 0 ? qzObj_->Longitude : qzObj_->DLongitude)
                         : QString();
        }
        if (target_) target_->showTweets(lat, lon);
    } else {
        indicator(true);
        QPointer<FullMapView> self(this);
        const bool kept = m_.keepsSearchCentre;
        // The query is copied because the category is only a reference and its button may be
        // deleted before the delay ends. parseJSON searches around the kept centre; parseMyJSON
        // takes the map's centre as it is when the delay is over.
        performAfterDelay(this, m_.tapSearchDelay, [self, q, kept] {
            if (!self) return;
            if (kept)
                self->parseJSON(q);
            else
                self->parseMyJSON(q);
        });
    }
}

void FullMapView::parseMyJSON(const QString& query) {
    if (!map_) return;
    keepCentre(map_->centerCoordinate());
    parseJSON(query);
}

void FullMapView::parseJSON(const QString& query) {
    // Each search has its own transfer and reader; the answer comes on the main
    // loop, and never once this view is gone.
    QPointer<FullMapView> self(this);
    searches_.start(number(latitude_), number(longitude_), query,
                    [self](const places::SearchAnswer& a) {
                        if (!self) return;
                        // The two flags are tested separately, so an answer with both set raises
                        // the alert and still has its places shown.
                        if (a.failed) self->showError();
                        if (a.delivered) self->displayData(a.places);
                    });
}

void FullMapView::displayData(const QList<QVariantMap>& answer) {
    if (!listOfPlaces_) listOfPlaces_ = QList<QVariantMap>();
    // Pins are made just for what the merge returns, and those already on the map are left
    // untouched.
    const QList<QVariantMap> added = places::mergeAnswer(*listOfPlaces_, answer);
    placePins(added);
    indicator(false);
    isParse_ = false;
    if (hasPlaces() && target_) target_->resizeSegment(false);
}

void FullMapView::placePins(const QList<QVariantMap>& places) {
    QList<std::shared_ptr<map::Annotation>> pins;
    pins.reserve(places.size());
    for (const QVariantMap& p : places) pins << PlaceMark::initWithCoordinateValue(p);
    indicator(false);
    // The answer may arrive after a change to the path segment, where place pins do not belong;
    // the flag and the indicator are reset all the same.
    if (map_ && !pins.isEmpty() && (selectedSegment_ == 0 || selectedSegment_ == 2))
        map_->addAnnotations(pins);
    isParse_ = false;
}

void FullMapView::showError() {
    const QString message = QStringLiteral("Network Unavailable");
    auto* alert = new ui::AlertView(QString(), m_.localisedFailure ? tr_(message) : message,
                                    tr_(QStringLiteral("OK")));
    alert->show();
    indicator(false);
    // Clearing the flag lets a category be tapped again after a failure.
    isParse_ = false;
}

// ---------------------------------------------------------------- map delegate

map::AnnotationView* FullMapView::viewForAnnotation(map::MapView& map,
                                                    const std::shared_ptr<map::Annotation>& a) {
    using Color = map::PinAnnotationView::PinColor;
    // Each kind of annotation has its own reuse identifier, so a view is reused only for its own
    // kind.
    if (std::dynamic_pointer_cast<SourcePin>(a)) return pinView(map, a, kSourcePinId, Color::Green);
    if (std::dynamic_pointer_cast<DestPin>(a)) return pinView(map, a, kDestPinId, Color::Red);
    if (std::dynamic_pointer_cast<PlaceMark>(a))
        return pinView(map, a, kPlaceId, Color::Red, false);  // a new pin every time
    if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
        // The route view paints the aircraft; this view is its callout's target.
        auto* v = reuse<map::AnnotationView>(map, kAircraftId);
        if (!v) {
            v = new map::AnnotationView(a, kAircraftId);
            v->setFrame(QRectF(0, 0, 70, 40));
            v->setCanShowCallout(true);
            v->setRightCalloutAccessory(true);
        }
        v->setAnnotation(a);
        v->setZPosition(kInFront);
        return v;
    }
    return nullptr;
}

void FullMapView::regionWillChange(map::MapView&, bool) {
    // The 4.0 view does not count this event; there the flag is raised when a change ends, and
    // only on an airport segment.
    if (!dynamic_cast<FullMapView_4*>(this)) regionChanged_ = true;
}

void FullMapView::regionDidChange(map::MapView& map, bool) {
    restack();
    if (selectedSegment_ == 0 || selectedSegment_ == 2) {
        regionChanged_ = true;
        // A pan starts a search only on an airport segment, once a list of places exists and the
        // helper finds the new centre's latitude to need one.
        if (listOfPlaces_ &&
            places::panNeedsSearch(*listOfPlaces_, map.centerCoordinate().latitude)) {
            keepCentre(map.centerCoordinate());
            indicator(true);
            // A negative delay means search at once.
            if (m_.panSearchDelay < 0) {
                parseJSON(query_);
            } else {
                // Earlier pans' searches stay scheduled.
                QPointer<FullMapView> self(this);
                // Holds the query as it was at the pan, even if another category is tapped
                // meanwhile. isParse_ is not set for this search, so taps are still taken and
                // selectSegment can cancel it while it waits.
                const QString q = query_;
                performAfterDelay(this, m_.panSearchDelay, [self, q] {
                    if (self) self->parseJSON(q);
                });
            }
        }
    }
    // Done on every segment, since the layer is placed over the map and has to follow each new
    // region.
    if (route_) {
        route_->mapRegionChanged(map);
        route_->setHidden(false);
    }
}

QMargins FullMapView::calloutInsets(map::MapView& map) {
    int bottom = 0;
    // Gives the height by which the bar covers the map. For a map from 55 to 480 bottom() is 479,
    // so with the bar at 400 the inset is 479 + 1 - 400 = 80. A bar below the map's edge would
    // give a negative value, which becomes 0.
    if (bottomBar_ && bottomBar_->isVisible())
        bottom = std::max(0, map.geometry().bottom() + 1 - bottomBar_->y());
    return QMargins(0, m_.coveredTop, 0, bottom);
}

void FullMapView::calloutAccessoryControlTapped(map::MapView&, map::AnnotationView* view) {
    if (!view) return;
    const auto& a = view->annotation();
    if (auto place = std::dynamic_pointer_cast<PlaceMark>(a)) {
        if (target_) target_->showPlaceDeatail(place);
    } else if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
        if (target_) target_->showAirlineDeatil();
    } else if (std::dynamic_pointer_cast<SourcePin>(a)) {
        airportMarkerTapped(0, view);
    } else if (std::dynamic_pointer_cast<DestPin>(a)) {
        airportMarkerTapped(2, view);
    } else if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
        // Circles exist on the 4.0 map, where isSource tells the departure pin from the arrival
        // pin.
        airportMarkerTapped(c->isSource ? 0 : 2, view);
    }
}

// ---------------------------------------------------------------- 4.0

FullMapView_4::FullMapView_4(const QRect& frame, const FullMapMetrics& metrics, QWidget* parent)
    : FullMapView(frame, metrics, parent) {}

FullMapView_4::~FullMapView_4() = default;

// Does not call the base version, so the shared screen state is not filled in here.
void FullMapView_4::prepareMap() {
    overlay_ = std::make_unique<ByRouteMapOverlay>();
    overlay_->set_map(map_);
    overlay_->setView(map_);
}

void FullMapView_4::showFlightPath() {
    if (!map_ || !overlay_ || !qzObj_) return;
    clearEverything();
    // Emptied before drawing, so that the aircraft added at the end are those of this drawing.
    overlay_->EnrouteFlights.clear();
    const map::Coordinate dep = departure(), arr = arrival();
    auto rec = std::make_shared<FlightPathObject>();
    rec->sLocation = GeoLocation(dep.latitude, dep.longitude);
    rec->eLocation = GeoLocation(arr.latitude, arr.longitude);
    rec->flightPosition = flightPositionOf(*qzObj_);
    rec->airlineName = qzObj_->AirlineName;
    rec->qzObj = qzObj_;
    rec->isOlderFlight = jl::isOlderFlight(*qzObj_);
    rec->isTimeStamp = getTimeStamp(*qzObj_);
    auto circle = [](const map::Coordinate& at, const QString& name, bool source, bool drawn) {
        auto c = std::make_shared<Circle>(at);
        c->airportName = name;
        c->isSource = source;
        c->isToDraw = drawn;
        return c;
    };
    // Each airport gets two annotations at one coordinate: a named one shown as a pin and an
    // unnamed one shown as the drawn circle. isSource is true for the departure pin alone, which
    // makes it green and sends its tap to segment 0.
    map_->addAnnotation(circle(dep, qzObj_->AirportName, true, false));
    map_->addAnnotation(circle(dep, QString(), false, true));
    map_->addAnnotation(circle(arr, qzObj_->DAirportName, false, false));
    map_->addAnnotation(circle(arr, QString(), false, true));
    // The record, the cleared isDrawn and the margins must all be in place before drawPolyLines is
    // called.
    overlay_->_points = {rec};
    overlay_->isDrawn = false;
    map_->setFitMargins(m_.fitMargins);
    overlay_->drawPolyLines();
    QList<std::shared_ptr<map::Annotation>> aircraft;
    for (const auto& a : overlay_->EnrouteFlights) aircraft << a;
    map_->addAnnotations(aircraft);
}

void FullMapView_4::setRegion() {
    if (!map_ || !qzObj_) return;
    const float lat1 = float(number(qzObj_->Latitude)), lon1 = float(number(qzObj_->Longitude));
    const float lat2 = float(number(qzObj_->DLatitude)), lon2 = float(number(qzObj_->DLongitude));
    // The starting values lie just outside the legal ranges, so the first airport replaces all
    // four.
    float maxLat = -91, minLat = 91, maxLon = -181, minLon = 181;
    for (auto [la, lo] : {std::pair{lat1, lon1}, {lat2, lon2}}) {
        if (la > maxLat) maxLat = la;
        if (la < minLat) minLat = la;
        if (lo > maxLon) maxLon = lo;
        if (lo < minLon) minLon = lo;
    }
    // The 91 against 90 adds one degree, so two airports on the same latitude still give a span of
    // 1. Latitudes 40 and 50 give 141 - 130 = 11 and a centre of 45.5; longitudes get no extra
    // degree, so -70 and 10 give 80 and a centre of -30.
    const double latSpan = (maxLat + 91) - (minLat + 90);
    const double lonSpan = (maxLon + 180) - (minLon + 180);
    map_->setFitMargins(m_.fitMargins);
    map_->setRegion({{minLat + latSpan / 2, minLon + lonSpan / 2}, {latSpan, lonSpan}});
}

void FullMapView_4::addLineWithAnimation() {
    if (bottomBar_) bottomBar_->move(0, m_.barDown);
    // Overlays still on the map are kept and only the region is set again, whereas the base
    // version draws its route each time.
    if (map_ && map_->overlays().isEmpty()) showFlightPath();
    setRegion();
}

void FullMapView_4::clearEverything() {
    if (!map_) return;
    removeAllAnnotations();
    if (!map_->overlays().isEmpty()) map_->removeOverlays(map_->overlays());
}

// Unlike the base version this leaves the tapped view's accessory button on.
void FullMapView_4::airportMarkerTapped(int segment, map::AnnotationView*) {
    if (!segment_) {
        showMarkedAirport(segment);
        return;
    }
    segment_->setSelectedSegmentIndex(segment);
    selectedSegment_ = segment;
    airportsegmentAction();
}

map::AnnotationView* FullMapView_4::viewForAnnotation(map::MapView& map,
                                                      const std::shared_ptr<map::Annotation>& a) {
    using Color = map::PinAnnotationView::PinColor;
    if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
        if (c->isToDraw) {
            auto* v = reuse<CircleAnotationView>(map, kCircleViewIdentifier);
            if (!v) {
                v = new CircleAnotationView(a, kCircleViewIdentifier);
                // Needed only for a new view; a reused one came from this same map and was given
                // it then.
                v->set_map(&map);
            }
            v->setAnnotation(a);
            v->setFrame(QRectF(7.5, 7.5, 15, 15));
            v->setZPosition(kBehind);
            return v;
        }
        // Both ends share one identifier, so a green pin may come back for the arrival airport;
        // pinView sets the colour afresh.
        return pinView(map, a, kPinViewIdentifier, c->isSource ? Color::Green : Color::Red);
    }
    if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
        auto* v = reuse<FlightAnotationView>(map, kFlightViewIdentifier);
        if (!v) v = new FlightAnotationView(a, kFlightViewIdentifier);
        v->setAnnotation(a);
        v->setFrame(QRectF(0, 0, 30, 30));
        v->setCanShowCallout(true);
        v->setRightCalloutAccessory(true);
        v->setZPosition(kInFront);
        return v;
    }
    // Place pins are reused here, while the base version makes a new one each time.
    if (std::dynamic_pointer_cast<PlaceMark>(a))
        return pinView(map, a, QStringLiteral("parkingloc"), Color::Red);
    return nullptr;
}

map::OverlayView* FullMapView_4::viewForOverlay(map::MapView& map,
                                                const std::shared_ptr<map::Overlay>& overlay) {
    auto* v = makeRouteLineView(map, overlay);
    // The part still to fly is dashed, 8 on and 8 off.
    if (v && std::static_pointer_cast<CustomLineView>(overlay)->isDashPattern)
        v->lineDashPattern = {8, 8};
    return v;
}

// Gives the views the same order as viewForAnnotation did. Annotations without a view at the
// moment are skipped, and place pins keep the order they have.
void FullMapView_4::restack() {
    if (!map_) return;
    for (const auto& a : map_->annotations()) {
        map::AnnotationView* v = map_->viewForAnnotation(a);
        if (!v) continue;
        if (auto c = std::dynamic_pointer_cast<Circle>(a))
            v->setZPosition(c->isToDraw ? kBehind : kInFront);
        else if (std::dynamic_pointer_cast<FlightAnotation>(a))
            v->setZPosition(kInFront);
    }
}

void FullMapView_4::didSelectAnnotationView(map::MapView&, map::AnnotationView* view) {
    restack();
    // Where the metrics ask for it, selecting the aircraft opens the flight's details directly,
    // without the callout's button.
    if (m_.airlineOnSelect && view && target_ &&
        std::dynamic_pointer_cast<FlightAnotation>(view->annotation()))
        target_->showAirlineDeatil();
}
void FullMapView_4::didDeselectAnnotationView(map::MapView&, map::AnnotationView*) { restack(); }

}  // namespace jl
