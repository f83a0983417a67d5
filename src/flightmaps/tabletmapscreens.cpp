/*
 * Draws a set of flights on the tablet's map pane, in one of three kinds: an airport's board, one
 * flight's legs, or the flights of a route. Each kind has two ways of drawing, fixed at
 * construction by overlays_: a route layer laid over the map, or map overlays with annotations.
 * The flights come in through setFlightObjects, showFlightPath turns them into markers and lines,
 * and the map's delegate calls then supply the views and open a flight card when an aircraft is
 * tapped. Rotation drives the layout, and the route-layer variant also creates its map there.
 * Direction, aircraft and paths are partly shared through ScreenState and the app state.
 */
#include "tabletmapscreens.h"

#include <algorithm>

#include "core/airportcompletion.h"
#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/flightobject.h"
#include "core/historyobj.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "screenkit/searchmapdrawing.h"
#include "screenkit/tabletpanes.h"
#include "services/services.h"

namespace jl {

using namespace searchmap;

namespace {

// Frames by orientation: the toolbar and the map are W wide, the map H high
// below the toolbar, the title L wide.
struct Frame {
    // The toolbar adds its 44 to H, so the portrait screen is 44 + 918 = 962 high and the
    // landscape one 44 + 662 = 706. L is the title's widest case; updateToolBar may narrow it.
    int W, H, L;
};
constexpr Frame kPortraitFrame{726, 918, 500}, kLandscapeFrame{654, 662, 400};
const Frame& frameFor(bool portrait) { return portrait ? kPortraitFrame : kLandscapeFrame; }

constexpr int kShadowTag = 101;
const QSize kStylePopoverSize(320, 220);
const QSize kFlightsPopoverSize(320, 640);
const QRect kFlightsAnchor(80, 20, 50, 20);
const QSize kDetailCardSize(320, 376);
// Used when the card sits inside a navigation controller, which makes it 34 higher than the plain
// card.
const QSize kNavigationCardSize(320, 410);

// Left edge of the "Map Style" popover's anchor, near the right end of the toolbar, where that
// button is the last item.
int styleAnchorX(bool portrait) { return portrait ? 640 : 565; }

}  // namespace

TabletMapScreen::TabletMapScreen(Services& services, Kind kind, bool overlays, QObject* parent)
    : ui::ViewController(parent), kind_(kind), overlays_(overlays), services_(services) {}

// Delayed calls are cancelled first so that none runs on a half-destroyed screen. The delegate is
// cleared because the map belongs to the view tree and could otherwise call back into this object
// while it is being torn down.
TabletMapScreen::~TabletMapScreen() {
    cancelPerforms(this);
    dismissAllPopOvers();
    if (FMap_) FMap_->setDelegate(nullptr);
}

// Stores the list without redrawing. The map follows at the next showFlightPath or
// showFlightPathForFilter, and the "Flights" button, which depends on the list's size, at the next
// updateToolBar.
void TabletMapScreen::setFlightObjects(const FlightList& flights) { flights_ = flights; }

// Takes the names from the first flight of the status answer, not from flights_, so filtering the
// drawn flights leaves the title as it was. An answer with fewer than two flights, or with a null
// first one, gives an empty title.
QString TabletMapScreen::titleText() const {
    const auto& answer = services_.status().answer().JetloreObjects;
    if (!answer || answer->size() < 2 || !answer->first()) return {};
    const FlightObject& f = *answer->first();
    switch (kind_) {
        case ByFlight:
            return QStringLiteral("%1 %2").arg(f.AirlineName, f.FlightNumber);
        case ByRoute:
            return trf(QStringLiteral("%@ to %@"), f.AirportName, f.DAirportName);
        default: {
            const auto& state = appDelegate();
            ScreenState& screens = screenState();
            // The direction has a different source in each variant: the search history with
            // overlays, the shared screen state without. Type 0 means departures, and a missing
            // history counts as 0, the same reading showFlightPath uses to build the board, so
            // title and drawing agree.
            const int type = overlays_ ? (state.history ? state.history->DepartureType : 0)
                                       : screens.deparatureType;
            if (type == 0) return trf(QStringLiteral("Departing flights from %@"), f.AirportName);
            return trf(QStringLiteral("Arriving flights to %@"), f.DAirportName);
        }
    }
}

// ---- loading and layout ------------------------------------------------------------------------

void TabletMapScreen::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, Qt::gray);
    // The route-layer variant resets the shared drawing flags and the stored map style here,
    // before createFMapView reads that style.
    if (!overlays_) {
        normaliseMapStyle();
        screenState().isAsded = false;
        screenState().FirsttimeLoaded = false;
    }
    const Frame& f = frameFor(isVertical_);
    bar_ = new ui::Toolbar(QRect(0, 0, f.W, 44), v);
    bar_->setTintColor(ui::rgb(39, 92, 176));
    updateToolBar();
    // Before 4.0 the map waits for the first orientation report.
    if (overlays_) createFMapView();
    shadow_ = new ui::ImageView(QRect(0, 44, f.W, 15), QStringLiteral("shadowtrips.png"), v);
    ui::setTag(shadow_, kShadowTag);
    shadow_->show();
    // The bar goes on top last, since the shadow strip was created after it and starts right at
    // its lower edge.
    bar_->raise();
}

// Builds the container and the map for the current orientation and draws the flights at once. It
// runs once per screen: from viewDidLoad with overlays, otherwise from the first
// orientationChanged.
void TabletMapScreen::createFMapView() {
    const Frame& f = frameFor(isVertical_);
    FMapView_ = new ui::View(QRect(0, 44, f.W, f.H), view());
    FMap_ = new map::MapView(QRect(0, 0, f.W, f.H), FMapView_);
    // Pins (standing above their airport) and labels stay whole at the edges.
    FMap_->setFitMargins(QMargins(40, 50, 40, 20));
    FMap_->setMapType(mapTypeForStyle(selectMapStyle()));
    FMap_->setDelegate(this);
    if (overlays_) {
        if (kind_ == ByAirport)
            overlay_ = std::make_unique<ByAirportMapOverlay>();
        else
            overlay_ = std::make_unique<ByRouteMapOverlay>();
        // The overlay needs its map and view before showFlightPath, which draws the lines through
        // it.
        overlay_->set_map(FMap_);
        overlay_->setView(FMapView_);
    }
    showFlightPath();
    FMap_->show();
    FMapView_->show();
    // Without overlays the map is created after the bar and the shadow, so it has to be pushed
    // beneath them or it would cover the shadow.
    FMapView_->lower();
}

// The rotation query doubles as the rotation notice: the screen is laid out for the asked
// orientation before the answer, which is yes for each one.
bool TabletMapScreen::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    orientationChanged(ui::isPortrait(o));
    return true;
}

// Applies the frames of the current orientation to whatever exists so far; the null tests matter
// because the map may not have been created yet.
void TabletMapScreen::layOut() {
    const Frame& f = frameFor(isVertical_);
    if (FMapView_) ui::setFrame(FMapView_, QRect(0, 44, f.W, f.H));
    if (FMap_) ui::setFrame(FMap_, QRect(0, 0, f.W, f.H));
    if (shadow_) ui::setFrame(shadow_, QRect(0, 44, f.W, 15));
    if (bar_) ui::setFrame(bar_, QRect(0, 0, f.W, 44));
}

// Lays the screen out for the new orientation, then rebuilds the toolbar and moves the open
// popovers. The first call of the route-layer variant also creates the map and frames it on the
// route.
void TabletMapScreen::orientationChanged(bool portrait) {
    // Called for its effect, so that the view exists before its parts are laid out. If this loads
    // it, viewDidLoad still works with the previous isVertical_, and layOut below corrects the
    // frames.
    view();
    isVertical_ = portrait;
    QPointer<TabletMapScreen> self(this);
    if (!overlays_) {
        if (!FMapView_) {
            createFMapView();
            isRegion_ = false;
        }
        layOut();
        // From the second report on, the user's region is kept and the route layer is just
        // refitted to it. The work is deferred and tests isVertical_ when it runs, so a quick turn
        // back to landscape cancels its effect.
        if (isRegion_) {
            performAfterDelay(this, 0, [self] {
                if (!self || !self->isVertical_ || !self->route_ || !self->FMap_) return;
                self->route_->mapRegionChanged(*self->FMap_);
                self->route_->setHidden(false);
            });
        } else if (route_ && FMap_) {
            // The first report with a route frames the map on it. isRegion_ then stops later
            // rotations from throwing away the region the user has moved to; with no route it
            // stays false and the next report tries again.
            FMap_->setRegion(route_->region());
            isRegion_ = true;
        }
        // The "Flights" button exists in portrait alone, so its popover must not outlive the turn
        // to landscape.
        if (!portrait) dropFlightsPopover();
        // The popovers are presented again a little later because updatePopOvers converts the
        // card's coordinate through the map, which must have its new frame by then.
        performAfterDelay(this, 0.1, [self] {
            if (self) self->updatePopOvers();
        });
        updateToolBar();
        if (settingPop_)
            performAfterDelay(this, 0.2, [self] {
                // This variant moves the style popover at 0.2 s, after the card at 0.1 s; with
                // overlays updatePopOvers moves both in one go.
                if (self) self->updateSettingsPop();
            });
    } else {
        layOut();
        if (!portrait) dropFlightsPopover();
        updateToolBar();
        performAfterDelay(this, 0.1, [self] {
            if (self) self->updatePopOvers();
        });
    }
    if (shadow_) shadow_->raise();
    if (bar_) bar_->raise();
}

// Replaces the whole item list, so it can be called after any change of orientation or flights.
// The button actions hold a QPointer and do nothing once the screen is gone.
void TabletMapScreen::updateToolBar() {
    if (!bar_) return;
    const Frame& f = frameFor(isVertical_);
    QPointer<TabletMapScreen> self(this);
    QList<ui::BarButtonItem*> items;
    auto* trips = new ui::BarButtonItem(tr_(QStringLiteral("Trips")),
                                        ui::BarButtonItem::Style::Bordered, [self] {
                                            if (self) self->donebutAction();
                                        });
    trips->setCancelsOnEscape(true);
    items << trips;
    // An airport board with a single flight has nothing to choose from, so "Flights" is left out;
    // the other two kinds keep the button whatever the count.
    const bool flights = kind_ != ByAirport || flights_.size() > 1;
    if (isVertical_ && flights)
        items << new ui::BarButtonItem(tr_(QStringLiteral("Flights")),
                                       ui::BarButtonItem::Style::Bordered, [self] {
                                           if (self) self->statusButAction();
                                       });
    auto* style = new ui::BarButtonItem(tr_(QStringLiteral("Map Style")),
                                        ui::BarButtonItem::Style::Bordered, [self] {
                                            if (self) self->settingAction();
                                        });
    auto* title = new ui::Label(QRect(0, 0, f.L, 44));
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFontSize(18, true);
    title->setAdjustsFontSizeToFitWidth(true, 10);
    title->setText(titleText());
    items << ui::BarButtonItem::flexibleSpace() << new ui::BarButtonItem(title)
          << ui::BarButtonItem::flexibleSpace() << style;
    // The items are set once before measuring, because the button widths are read from the views
    // the bar holds for them.
    bar_->setItems(items, false);
    // The title gives way to the buttons where they would not fit beside it.
    constexpr int kMargins = 12, kGap = 10;
    int buttons = 0;
    for (ui::BarButtonItem* item : items)
        if (QWidget* v = bar_->viewForItem(item); v && v != title) buttons += v->width();
    // With the six portrait items this is 726 - 12 - 50 = 664 less the buttons, so the 500-wide
    // title shrinks once they exceed 164. In landscape five items leave 654 - 12 - 40 = 602, and
    // the 400-wide title shrinks beyond 202. Flexible spaces count in the gaps even though they
    // add no button width.
    const int room = f.W - kMargins - kGap * (int(items.size()) - 1) - buttons;
    if (room < title->width()) {
        title->resize(std::max(room, 0), 44);
        // The items are set again so that the bar places them around the narrowed title.
        bar_->setItems(items, false);
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void TabletMapScreen::showFlightPath() {
    if (!FMap_) return;
    auto& app = appDelegate();
    ScreenState& screens = screenState();
    const Frame& f = frameFor(isVertical_);
    const QRectF routeFrame(0, 0, f.W, f.H);
    if (!overlays_) {
        // The old layer must leave the map while route_ still points to it; after the reset it
        // could no longer be removed and would stay under the new one.
        if (route_) FMap_->removeLayer(route_);
        route_.reset();
        // This empties the list but does not take markers off the map; for a redraw
        // showFlightPathForFilter has removed them beforehand.
        annotations_.clear();
        switch (kind_) {
            case ByAirport: {
                screens.allFlightAnnotations.clear();
                Drawing d = airportBoard(flights_, screens.deparatureType == 0, nullptr);
                annotations_ = d.markers;
                auto route = std::make_shared<FMapRoute>(
                    d.paths, routeFrame, *services_.status().answer().JetloreObjects);
                QPointer<TabletMapScreen> self(this);
                // Touches on the route layer are sent to returnToRootView, which finds the
                // aircraft nearby. The QPointer guards against a layer that outlives the screen.
                route->setTarget([self](const QPointF& p) {
                    if (self) self->returnToRootView(p);
                });
                route_ = route;
                break;
            }
            case ByFlight: {
                screens.isAsded = false;
                screens.allFlightPositions.clear();
                Drawing d = flightLegs(flights_);
                annotations_ = d.markers;
                route_ = std::make_shared<ByFlightMapRoute>(d.paths, routeFrame);
                break;
            }
            case ByRoute: {
                screens.isAsded = false;
                screens.allFlightPositions.clear();
                RouteDrawing d = routeFlights(flights_);
                // Without a route route_ stays null and nothing is added, which is why the other
                // methods test route_ before using it.
                if (!d.route) return;
                screens.timeStamp = d.timeStamp;
                screens.allFlightPositions = d.paths;
                annotations_ = d.markers;
                route_ = std::make_shared<FlightMapRoute>(d.route->departure, d.route->arrival,
                                                          routeFrame);
                break;
            }
        }
        FMap_->addLayer(route_);
        FMap_->addAnnotations(annotations_);
        return;
    }

    FMap_->removeAnnotations(FMap_->annotations());
    FMap_->removeOverlays(FMap_->overlays());
    // The clearing happens before the empty-list return, so a filter that leaves no flights also
    // leaves an empty map.
    overlay_->_points.clear();
    overlay_->EnrouteFlights.clear();
    annotations_.clear();
    if (flights_.isEmpty()) return;
    if (!lookup_) lookup_ = std::make_unique<AirportCodes>();
    // Flights that already have a City are skipped, so a redraw does not look up completed
    // airports again.
    for (const auto& flight : flights_)
        if (flight && flight->City.isEmpty()) completeFlightAirports(*flight, *lookup_);
    const OlderTest older = [](FlightObject& fl) { return isOlderFlight(fl); };
    Drawing d;
    switch (kind_) {
        case ByAirport: {
            const auto& query = app.history;
            d = airportBoard_4(flights_, !query || query->DepartureType == 0, older);
            break;
        }
        case ByFlight:
            d = flightLegs_4(flights_, older);
            break;
        case ByRoute:
            d = routeFlights_4(flights_, older);
            break;
    }
    annotations_ = d.markers;
    overlay_->_points = d.paths;
    FMap_->addAnnotations(annotations_);
    // Marked as not drawn before drawing, since the paths have just been replaced.
    overlay_->isDrawn = false;
    overlay_->drawPolyLines();
    QList<std::shared_ptr<map::Annotation>> aircraft;
    // EnrouteFlights was emptied above and is read after drawPolyLines, so the aircraft are added
    // later than the airport markers.
    for (const auto& a : overlay_->EnrouteFlights) aircraft.append(a);
    FMap_->addAnnotations(aircraft);
}

// Redraws after the flight list was narrowed or widened. The counter goes up even when there is no
// map yet.
void TabletMapScreen::showFlightPathForFilter() {
    ++filterRedraws_;
    if (!FMap_) return;
    ScreenState& screens = screenState();
    if (!overlays_) {
        screens.isAsded = false;
        screens.allFlightAnnotations.clear();
        // The region is taken before anything is removed and set again before drawing, so
        // filtering does not move the map.
        const map::CoordinateRegion region = route_ ? route_->region() : FMap_->region();
        FMap_->removeAnnotations(FMap_->annotations());
        FMap_->setRegion(region);
        showFlightPath();
        return;
    }
    overlay_->_points.clear();
    overlay_->EnrouteFlights.clear();
    QPointer<TabletMapScreen> self(this);
    // The old drawing stays on the map until this delayed call, where showFlightPath removes and
    // replaces it.
    performAfterDelay(this, 0.1, [self] {
        if (self) self->showFlightPath();
    });
}

// Applies the stored map style again and refreshes the drawing for it. The route layer is refitted
// to the map's present region and shown, whereas overlays are displayed anew.
void TabletMapScreen::backToRoot() {
    if (!FMap_) return;
    if (!overlays_ && kind_ == ByFlight) storeStandardForUnknownMapStyle();
    FMap_->setMapType(mapTypeForStyle(selectMapStyle()));
    if (!overlays_) {
        if (route_) {
            route_->mapRegionChanged(*FMap_);
            route_->setHidden(false);
        }
        FMap_->update();
        return;
    }
    redisplayForStyle(*FMap_, kind_ != ByFlight);
}

// ---- map delegate -----------------------------------------------------------------------------

map::AnnotationView* TabletMapScreen::viewForAnnotation(map::MapView& map,
                                                        const std::shared_ptr<map::Annotation>& a) {
    using Color = map::PinAnnotationView::PinColor;
    // Null for anything but an aircraft, so the branches below can use it as the test as well as
    // the value.
    auto plane = std::dynamic_pointer_cast<FlightAnotation>(a);
    if (overlays_) {
        if (plane) {
            if (kind_ == ByFlight) return bannerView(map, plane, kFlightViewIdentifier, true);
            return aircraftView(map, plane);
        }
        if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
            map::AnnotationView* v = circleView(map, c);
            // The airport board's pins are its drawn circles, with their callout.
            return v;
        }
        return nullptr;
    }
    if (kind_ == ByAirport) {
        // The route view paints the dots and the aircraft; these are their tap targets.
        if (std::dynamic_pointer_cast<SourcePin>(a))
            return tapTarget(map, a, kSourcePinId, QSizeF(10, 10), true);
        if (std::dynamic_pointer_cast<DestPin>(a))
            return tapTarget(map, a, kDestDotId, QSizeF(10, 10), true);
        // Aircraft get a 40 x 40 touch area against 10 x 10 for the airport dots.
        if (plane) return tapTarget(map, a, kAircraftId, QSizeF(40, 40), false);
        return nullptr;
    }
    if (std::dynamic_pointer_cast<SourcePin>(a))
        return pinView(map, a, kSourcePinId, Color::Green, true);
    if (std::dynamic_pointer_cast<MiddlePin>(a))
        return pinView(map, a, kMiddlePinId, Color::Purple, true);
    if (std::dynamic_pointer_cast<DestPin>(a)) return pinView(map, a, kDestPinId, Color::Red, true);
    if (plane) {
        if (kind_ == ByFlight) return bannerView(map, plane, kAircraftId, false);
        return tapTarget(map, a, kAircraftId, QSizeF(40, 40), false);
    }
    return nullptr;
}

map::OverlayView* TabletMapScreen::viewForOverlay(map::MapView& map,
                                                  const std::shared_ptr<map::Overlay>& overlay) {
    auto* v = makeRouteLineView(map, overlay);
    if (!v) return nullptr;
    if (kind_ == ByAirport) {
        v->lineWidth = 2;
        // The cast is unchecked and relies on makeRouteLineView having answered null for overlays
        // of another type. Dashed lines get 4 on, 4 off.
        if (std::static_pointer_cast<CustomLineView>(overlay)->isDashPattern)
            v->lineDashPattern = {4, 4};
    } else {
        // The leg and route maps draw flown and remaining parts alike.
        v->lineDashPattern.clear();
    }
    return v;
}

void TabletMapScreen::regionDidChange(map::MapView& map, bool) {
    if (!overlays_) {
        // The layer does not move with the map by itself: it is recomputed for the new region and
        // then made visible.
        if (route_) {
            route_->mapRegionChanged(map);
            route_->setHidden(false);
        }
        appDelegate().networkActivityIndicatorVisible = true;
        return;
    }
    fitToZoom(map, kind_ != ByFlight);
}

void TabletMapScreen::didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) {
    if (!view) return;
    auto plane = std::dynamic_pointer_cast<FlightAnotation>(view->annotation());
    if (overlays_) {
        // Restacking applies to each selected view, circles included; the card opens for aircraft
        // alone.
        stack(view);
        if (plane) showJetloreInPopOver(plane, view);
        return;
    }
    if (!plane) return;
    if (kind_ == ByAirport) {
        // The drawing's own test decides which aircraft a touch means.
        map.deselectAnnotation(view->annotation());
        // The tap target is deselected first so that the same aircraft can be selected again. Its
        // coordinate, turned into a point on the map, then goes through the same search as a touch
        // on the route layer.
        returnToRootView(map.convertCoordinate(plane->coordinate()));
        return;
    }
    view->setZPosition(kInFront);
    showJetloreInPopOver(plane, view);
}

void TabletMapScreen::didDeselectAnnotationView(map::MapView&, map::AnnotationView* view) {
    stack(view);
}

// Looks for the aircraft near a point, given in the map's own coordinates, and opens its card; a
// touch with none nearby does nothing.
void TabletMapScreen::returnToRootView(const QPointF& point) {
    if (!FMap_) return;
    const auto& planes = screenState().allFlightAnnotations;
    if (planes.isEmpty()) return;
    if (auto hit = flightAnnotationNear(*FMap_, planes, point)) showJetloreInPopOver(hit);
}

// ---- popovers ---------------------------------------------------------------------------------

void TabletMapScreen::showJetloreInPopOver(const std::shared_ptr<FlightAnotation>& annotation,
                                           map::AnnotationView* view) {
    if (!annotation || !FMap_) return;
    // A visible plain card stays as it is and the new request is ignored, while a card in a
    // navigation controller is replaced.
    if (airLinePop_ && airLinePop_->isPopoverVisible() && !navigationCard()) return;
    dropPopover(airLinePop_);
    ui::ViewController* card = screens::makeFlightCard(services_, annotation->flightObj);
    cardAnnotation_ = annotation;
    ui::ViewController* content = card;
    QSize size = kDetailCardSize;
    if (navigationCard()) {
        byFlightNav_ = new ui::NavigationController(card);
        byFlightNav_->setBarTint(ui::rgb(39, 92, 176));
        content = byFlightNav_;
        size = kNavigationCardSize;
    }
    card->setPreferredSize(size);
    airLinePop_ = new ui::PopoverController(content, this);
    // The popover becomes the parent of its content, so the card goes with it; byFlightNav_
    // therefore has to be cleared whenever the popover is let go.
    content->setParent(airLinePop_);
    airLinePop_->setDelegate(this);
    airLinePop_->setPopoverContentSize(size, true);
    const QPointF at = FMap_->convertCoordinate(annotation->coordinate());
    // The anchor's top left corner is the aircraft's point: one at (300, 200) gives a 10 x 10
    // rectangle starting there. cardAnnotation_ is kept so that updatePopOvers can compute it
    // again after a rotation.
    airlinePoprect_ = QRect(at.toPoint(), QSize(10, 10));
    airLinePop_->presentPopoverFromRect(airlinePoprect_, FMap_, ui::PopoverArrowDirectionAny, true);
}

void TabletMapScreen::settingAction() {
    if (settingPop_ && settingPop_->isPopoverVisible()) return;
    dropPopover(settingPop_);
    ui::ViewController* picker = screens::makeTabletMapStylePicker(this);
    settingPop_ = new ui::PopoverController(picker, this);
    picker->setParent(settingPop_);
    settingPop_->setDelegate(this);
    settingPop_->setPopoverContentSize(kStylePopoverSize, true);
    settingPopRect_ = QRect(styleAnchorX(isVertical_), 0, 100, 40);
    settingPop_->presentPopoverFromRect(settingPopRect_, view(), ui::PopoverArrowDirectionAny,
                                        true);
}

// Shows the shell's own result list in a popover. The list is borrowed, so unlike the style picker
// it is not given the popover as parent; without panes or a list nothing opens.
void TabletMapScreen::statusButAction() {
    if (flightsPopView_) return;
    TabletPanes* panes = TabletPanes::current();
    ui::NavigationController* list = panes ? panes->leftNavbar() : nullptr;
    if (!list) return;
    flightsPopView_ = new ui::PopoverController(list, this);
    flightsPopView_->setDelegate(this);
    flightsPopView_->setPopoverContentSize(kFlightsPopoverSize);
    flightsPopView_->presentPopoverFromRect(kFlightsAnchor, view(), ui::PopoverArrowDirectionUp,
                                            true);
}

// The popovers are closed before the screen is popped, while the view they are anchored to is
// still there.
void TabletMapScreen::donebutAction() {
    dismissAllPopOvers();
    if (navigationController()) navigationController()->popToRootViewControllerAnimated(false);
}

void TabletMapScreen::updatePopOvers() {
    if (airLinePop_ && cardAnnotation_ && FMap_) {
        const QPointF at = FMap_->convertCoordinate(cardAnnotation_->coordinate());
        airlinePoprect_ = QRect(at.toPoint(), QSize(10, 10));
        airLinePop_->presentPopoverFromRect(airlinePoprect_, FMap_, ui::PopoverArrowDirectionAny,
                                            true);
    }
    if (kind_ == ByAirport && !isVertical_) dropFlightsPopover();
    if (overlays_) updateSettingsPop();
}

void TabletMapScreen::updateSettingsPop() {
    if (!settingPop_) return;
    // Just the left edge changes with the orientation, from 640 to 565 or back; the height, width
    // and top set by settingAction stay.
    settingPopRect_.moveLeft(styleAnchorX(isVertical_));
    settingPop_->presentPopoverFromRect(settingPopRect_, view(), ui::PopoverArrowDirectionUp, true);
}

void TabletMapScreen::dropPopover(QPointer<ui::PopoverController>& slot) {
    ui::PopoverController::release(slot);
}

void TabletMapScreen::dropFlightsPopover() {
    // The result list belongs to the shell; the popover never owned it.
    ui::PopoverController::release(flightsPopView_);
}

void TabletMapScreen::dismissAllPopOvers() {
    dropFlightsPopover();
    dropPopover(settingPop_);
    dropPopover(airLinePop_);
    byFlightNav_ = nullptr;
    cardAnnotation_.reset();
}

// Handles a dismissal by the user, whichever popover it was.
void TabletMapScreen::popoverControllerDidDismissPopover(ui::PopoverController*) {
    // Every slot that is set is let go, so that no stale popover stays behind.
    const bool card = airLinePop_;
    for (auto* slot : {&flightsPopView_, &settingPop_, &airLinePop_})
        ui::PopoverController::release(*slot, false);
    byFlightNav_ = nullptr;
    cardAnnotation_.reset();
    if (card && overlays_ && FMap_) {
        // Closing the card leaves the aircraft selected on the map; deselecting it lets a second
        // tap on the same aircraft open the card again. The card flag had to be read before the
        // loop emptied the slots.
        const auto selected = FMap_->selectedAnnotations();
        if (!selected.isEmpty()) FMap_->deselectAnnotation(selected.first(), true);
    }
}

}  // namespace jl
