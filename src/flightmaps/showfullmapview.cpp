/*
 * Shows one flight on a map in the tablet's pane, with a toolbar to switch between departure
 * airport, flight path and arrival airport, and manages the popovers opened over it.
 * selectedSegment_ and isAirportSelected_ hold the choice, and updateToolBar derives the bar from
 * them, from flag_ and from the map's category. The embedded FullMapView has this screen as its
 * target, through which it asks for toolbar changes and popovers. A rotation goes through
 * orientationChanged, which lays out at once and points open popovers again. Flight and ticket
 * must be set before the view loads.
 */
#include "flightmaps/showfullmapview.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

#include "core/airportcompletion.h"
#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/flightobject.h"
#include "core/recents.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/view.h"
#include "screenkit/categorybar.h"
#include "screenkit/placemark.h"
#include "screenkit/routeviews.h"
#include "screenkit/screenmakers.h"
#include "screenkit/searchmapdrawing.h"
#include "screenkit/tabletpanes.h"
#include "services/airports/favouriteairports.h"
#include "services/services.h"

namespace jl {

namespace {

// Frames by orientation (P portrait, L landscape).
struct Layout {
    // The two "Made" rectangles serve the first load, view and container each layOut after it: in
    // portrait the container is 909 high when made and 918 afterwards. tabletMetrics and
    // hiddenWidth use container even during the load.
    QRect viewMade, view;
    int toolbarWidth, shadowWidth;
    QRect containerMade, container;
    // barShown and barParked are the category bar's two heights on the map, styleX and badgeX
    // place things along the toolbar, and infoY and infoX place the information popovers.
    int routeHeight, barShown, barParked, styleX, badgeX, infoY, infoX;
};
const Layout kPortrait{{0, 0, 728, 942},
                       {0, 0, 728, 953},
                       728,
                       728,
                       {0, 44, 728, 909},
                       {0, 44, 728, 918},
                       912,
                       802,
                       969,
                       640,
                       540,
                       870,
                       610};
const Layout kLandscape{{0, 0, 680, 686},
                        {0, 0, 680, 697},
                        655,
                        680,
                        {0, 44, 680, 664},
                        {0, 44, 680, 662},
                        666,
                        548,
                        724,
                        565,
                        475,
                        620,
                        630};
const Layout& layoutFor(bool portrait) { return portrait ? kPortrait : kLandscape; }

// `hidden`: how much of the map's width lies beyond the pane's right edge.
FullMapMetrics tabletMetrics(bool portrait, int hidden, bool fourOh) {
    // A hidden width of 25 widens the right fit margin from 40 to 65, so what is fitted stays
    // inside the visible part.
    const Layout& l = layoutFor(portrait);
    FullMapMetrics m;
    m.width = l.container.width();
    m.height = l.container.height();
    m.topHeight = 0;
    // A parked bar lies below the container's lower edge: 969 against a height of 918 in portrait,
    // 724 against 662 in landscape.
    m.barDown = l.barParked;
    m.barUp = l.barShown;
    m.barHeight = 116;
    m.shadowY = 0;
    m.shadowHeight = 16;
    m.rowHeight = 100;
    m.coveredTop = 25;  // the badge hangs from the toolbar over the map
    m.routeFrame = QRectF(0, 0, l.container.width(), l.routeHeight);
    m.family = places::BarFamily::Tablet;
    m.tapSearchDelay = 0;
    m.panSearchDelay = 1.0;
    m.airportZoomDelay = 0.75;
    m.hidesParkedBar = true;
    m.airlineOnSelect = true;
    // The airport pins and the aircraft stay whole at the edges the pane shows.
    m.fitMargins = QMargins(40, 50, 40 + hidden, 30);
    m.keepsSearchCentre = true;
    m.parksBarAtOnce = fourOh;
    m.localisedFailure = true;
    return m;
}

const QSize kPopoverSize(320, 416);
const QSize kStyleSize(320, 210);

}  // namespace

ShowFullMapView* openFullMapView(ui::NavigationController* nav, Services& services,
                                 std::shared_ptr<FlightObject> flight, int isTickectSelected) {
    // Without a navigation controller no screen is made. Otherwise the system version picks the
    // class, and flight and ticket are set before the push, since loading the view reads them.
    // Ticket 1 opens on the departure airport, 2 on the arrival airport, and other values are
    // dropped, which leaves the flight path.
    if (!nav) return nullptr;
    ShowFullMapView* screen = DeviceProfile::current().systemVersion > 4.0
                                  ? new ShowFullMapView_4(services)
                                  : new ShowFullMapView(services);
    screen->setQzObj(std::move(flight));
    if (isTickectSelected == 1 || isTickectSelected == 2)
        screen->setIsTickectSelected(isTickectSelected);
    nav->pushViewController(screen, false);
    return screen;
}

ShowFullMapView::ShowFullMapView(Services& services, bool fourOh, QObject* parent)
    : ui::ViewController(parent), services_(services), fourOh_(fourOh) {}

ShowFullMapView::~ShowFullMapView() {
    // Delayed calls are cancelled first, then the popovers go while their delegate, this screen,
    // still exists.
    cancelPerforms(this);
    dismissAllPopOvers();
}

// ---- loading and layout -----------------------------------------------------------------------

void ShowFullMapView::viewDidLoad() {
    // An empty City is taken as the sign that the airport details are not filled in. They are
    // completed before loadMapView, which reads the coordinates, and before the toolbar, which
    // reads the codes.
    if (qzObj_ && qzObj_->City.isEmpty()) {
        AirportCodes lookup;
        completeFlightAirports(*qzObj_, lookup);
    }
    isAirportSelected_ = false;
    QWidget* v = view();
    const Layout& l = layoutFor(isVertical_);
    viewFrame_ = l.viewMade;
    ui::setBackgroundColor(v, Qt::gray);
    normaliseMapStyle(true);
    loadMapView();
    // Must follow loadMapView: the frame is united with the geometry of mapView_.
    applyViewFrame();
    // The shadow and then the bar are created after the map, so as later siblings they lie above
    // it.
    shadow_ =
        new ui::ImageView(QRect(0, 44, l.shadowWidth, 15), QStringLiteral("shadowtrips.png"), v);
    ui::setTag(shadow_, kShadowTag);
    // Lets touches on the shadow strip reach the map underneath.
    shadow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shadow_->show();
    bar_ = new ui::Toolbar(QRect(0, 0, l.toolbarWidth, 44), v);
    ui::setTag(bar_, kToolbarTag);
    bar_->setTintColor(ui::rgb(39, 92, 176));
    bar_->show();
    updateToolBar();
}

void ShowFullMapView::loadMapView() {
    const Layout& l = layoutFor(isVertical_);
    mapView_ = new ui::View(l.containerMade, view());
    const FullMapMetrics m = tabletMetrics(isVertical_, hiddenWidth(), fourOh_);
    fullMap_ = fourOh_ ? new FullMapView_4(QRect(0, 0, m.width, m.height), m, mapView_)
                       : new FullMapView(QRect(0, 0, m.width, m.height), m, mapView_);
    // Target, flight, answer and segment are all handed over before creatMap, so the map is built
    // with them in place.
    fullMap_->setTarget(this);
    fullMap_->setQzObj(qzObj_);
    fullMap_->setAnswer(services_.status().answer());
    // Ticket 1 becomes segment 0 (departure) and ticket 2 segment 2 (arrival); without a ticket
    // the screen starts on segment 1, the flight path.
    if (isTickectSelected_ == 1 || isTickectSelected_ == 2) {
        isAirportSelected_ = true;
        selectedSegment_ = isTickectSelected_ == 1 ? 0 : 2;
    } else {
        selectedSegment_ = 1;
    }
    fullMap_->setSelectedSegment(selectedSegment_);
    fullMap_->creatMap();
    fullMap_->creatScrollBgView();
    if (isAirportSelected_) {
        // Needs selectedSegment_ from above, since the favourite is looked up by the code of the
        // airport shown.
        refreshFlag();
        // The close-up at once, without animation.
        if (qzObj_ && fullMap_->map()) {
            const bool dep = selectedSegment_ == 0;
            // The coordinates are stored as text. If either does not parse, the region is left as
            // creatMap set it instead of jumping to 0, 0. A span of 0.04 degrees is about 4.4 km
            // from north to south.
            bool latOk = false, lonOk = false;
            const double lat = (dep ? qzObj_->Latitude : qzObj_->DLatitude).toDouble(&latOk);
            const double lon = (dep ? qzObj_->Longitude : qzObj_->DLongitude).toDouble(&lonOk);
            if (latOk && lonOk) fullMap_->map()->setRegion({{lat, lon}, {0.04, 0.04}}, false);
        }
        fullMap_->comapareAirport();
    }
    fullMap_->show();
    mapView_->show();
}

bool ShowFullMapView::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    // More than a query: being asked already lays the screen out for that orientation, and the
    // answer is always yes. isVertical_ is set first so that a view loaded by orientationChanged
    // uses the new layout.
    isVertical_ = ui::isPortrait(o);
    orientationChanged(isVertical_);
    return true;
}

int ShowFullMapView::hiddenWidth() {
    // The pane is narrower than the map in landscape; the part beyond it is cut.
    // While the view loads it is not in the pane yet: the shell's right pane.
    const QWidget* pane = isViewLoaded() ? view()->parentWidget() : nullptr;
    if (!pane && TabletPanes::current() && TabletPanes::current()->rightNavbar())
        pane = TabletPanes::current()->rightNavbar()->view();
    // A 680 wide landscape container in a 655 wide pane gives 25. A pane at least as wide as the
    // map, or no known pane, gives 0.
    const int width = layoutFor(isVertical_).container.width();
    return pane && pane->width() > 0 ? std::max(0, width - pane->width()) : 0;
}

void ShowFullMapView::applyViewFrame() {
    // The map container reaches 9 points below the screen's frame, down to the
    // pane's lower edge: the view holds it whole, so that the map shows there and
    // not the pane behind.
    QRect covered = viewFrame_;
    // Example in portrait after layOut: the frame ends at 953, the container at 44 + 918 = 962, so
    // the view becomes 962 high. viewFrame_ itself stays as it was, so repeated calls do not add
    // up.
    if (mapView_) covered |= mapView_->geometry();
    ui::setFrame(view(), covered);
}

void ShowFullMapView::layOut() {
    const Layout& l = layoutFor(isVertical_);
    viewFrame_ = l.view;
    // Each part is tested because the screen can be laid out without it. The map container gets
    // its new frame before applyViewFrame, which would otherwise unite with the old one.
    if (shadow_) ui::setFrame(shadow_, QRect(0, 44, l.shadowWidth, 15));
    if (mapView_) ui::setFrame(mapView_, l.container);
    applyViewFrame();
    if (fullMap_) fullMap_->setMetrics(tabletMetrics(isVertical_, hiddenWidth(), fourOh_));
    if (bar_) ui::setFrame(bar_, QRect(0, 0, l.toolbarWidth, 44));
}

void ShowFullMapView::orientationChanged(bool portrait) {
    // Asking for the view makes it load if it has not yet, so that the parts layOut places exist.
    view();
    isVertical_ = portrait;
    layOut();
    // The delayed calls hold a guarded pointer, so one that fires after the screen is gone does
    // nothing.
    QPointer<ShowFullMapView> self(this);
    performAfterDelay(this, 0.1, [self] {
        if (self) self->updatePopOvers();
    });
    updateToolBar();
    // Comes after updateToolBar, which decides whether there is a "List" item to point at; without
    // a category listItem_ is null and the popover is not pointed again.
    if (listPop_ && listItem_)
        listPop_->presentPopoverFromBarButtonItem(listItem_, ui::PopoverArrowDirectionAny, true);
    if (settingPop_)
        performAfterDelay(this, 0.2, [self] {
            if (self) self->updateSettingsPop();
        });
}

// ---- toolbar ------------------------------------------------------------------------------------

QString ShowFullMapView::shownCode() const {
    if (!qzObj_) return {};
    // Any segment but 0 gives the arrival code, the flight path included, so callers ask only
    // while an airport is selected.
    return selectedSegment_ == 0 ? qzObj_->AirportCode : qzObj_->DAirportCode;
}

void ShowFullMapView::refreshFlag() {
    // updateToolBar draws the star from this stored flag and does not look the favourite up
    // itself, so a change of airport or favourites must come through here first.
    flag_ = services_.favouriteAirports().checkFavsAirport(shownCode()) ? 1 : 0;
}

void ShowFullMapView::updateToolBar() {
    // A call before the bar is made, such as one from the map while loadMapView runs, does
    // nothing.
    if (!bar_) return;
    const Layout& l = layoutFor(isVertical_);
    ui::setFrame(bar_, QRect(0, 0, l.toolbarWidth, 44));
    QPointer<ShowFullMapView> self(this);
    const QString dep = qzObj_ ? qzObj_->AirportCode : QString();
    const QString arr = qzObj_ ? qzObj_->DAirportCode : QString();

    // The items and views made once stay from one toolbar to the next (the bar
    // keeps an item's view while the item stays): the control is only given its
    // segment, the badge its place and text. The screen owns the items, so that
    // the bar does not delete one it no longer shows; one replaced goes once the
    // bar has let it go.
    QList<QPointer<ui::BarButtonItem>> replaced;
    const QStringList titles{tr_(QStringLiteral("%1 Airport")).arg(dep),
                             tr_(QStringLiteral("Flight Path")),
                             tr_(QStringLiteral("%1 Airport")).arg(arr)};
    // The control is kept only if the number of titles and each title match; another airport code
    // on either side means a new one.
    bool sameTitles = segment_ && segmentItem_ && segment_->numberOfSegments() == titles.size();
    for (int i = 0; sameTitles && i < titles.size(); ++i)
        sameTitles = segment_->titleForSegmentAtIndex(i) == titles[i];
    if (!sameTitles) {
        segment_ = new ui::SegmentedControl(titles);
        // Wider than usual where an airport's code takes more room ("MSP Airport").
        segment_->resize(std::max(280, segment_->sizeHint().width()), 35);
        ui::setTag(segment_, kSegmentTag);
        segment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
        segment_->setTintColor(ui::rgb(39, 92, 176));
        // The control is held weakly as well, since it can be replaced while the screen lives on.
        QPointer<ui::SegmentedControl> control = segment_;
        segment_->addTarget([self, control] {
            if (self && control) self->airportsegmentAction(control->selectedSegmentIndex());
        });
        // The old item is noted before its slot is overwritten, otherwise nothing would delete it
        // until the screen goes. On the first pass this is a null entry, skipped at the end.
        replaced << segmentItem_;
        segmentItem_ = new ui::BarButtonItem(segment_, this);
    }
    // Without an airport the segment is forced to the flight path, so the control and
    // isAirportSelected_ cannot disagree.
    if (!isAirportSelected_) selectedSegment_ = 1;
    segment_->setSelectedSegmentIndex(selectedSegment_);

    // The category badge: over the toolbar's lower edge, in the screen's view.
    if (!badge_) {
        const CategoryBadge b =
            makeCategoryBadge(QRect(l.badgeX, 35, 88, 34), view(), kBadgeTag, kBadgeLabelTag);
        badge_ = b.badge;
        badgeLabel_ = b.label;
    }
    ui::setFrame(badge_, QRect(l.badgeX, 35, 88, 34));
    const QString category = fullMap_ ? fullMap_->category() : QString();
    if (badgeLabel_) badgeLabel_->setText(category.isEmpty() ? QString() : tr_(category));
    badge_->setVisible(!category.isEmpty());
    // The badge reaches from 35 to 69 while the bar ends at 44, so it must lie above both the bar
    // and the map.
    badge_->raise();

    // A bordered button of the screen's own, its action on the screen while it lives.
    auto bordered = [this, self](const char* title, void (ShowFullMapView::*action)()) {
        return new ui::BarButtonItem(
            tr_(QString::fromLatin1(title)), ui::BarButtonItem::Style::Bordered,
            [self, action] {
                if (self) (self.data()->*action)();
            },
            this);
    };
    if (!backItem_) {
        backItem_ = bordered("Back", &ShowFullMapView::donebutAction);
        backItem_->setCancelsOnEscape(true);
    }
    if (!styleItem_) styleItem_ = bordered("Map Style", &ShowFullMapView::settingAction);
    QList<ui::BarButtonItem*> items{backItem_};
    // listButton_ keeps the button from one toolbar to the next, while listItem_ is set only when
    // the button is in the bar. displayPlaceList and orientationChanged rely on that difference.
    listItem_ = nullptr;
    if (!category.isEmpty()) {
        if (!listButton_) listButton_ = bordered("List", &ShowFullMapView::displayPlaceList);
        listItem_ = listButton_;
        items << listItem_;
    }
    if (isAirportSelected_) {
        // A star of the other kind is made anew.
        if (!starItem_ || starFlag_ != flag_) {
            auto* star = new ui::Button(ui::Button::Type::Custom);
            star->resize(30, 30);
            star->setBackgroundImage(flag_ == 1 ? QStringLiteral("star1.png")
                                                : QStringLiteral("whitestar.png"));
            star->setObjectName(flag_ == 1 ? QStringLiteral("removeAction")
                                           : QStringLiteral("saveAction"));
            // The press reads flag_ at that moment to choose between saving and removing, not the
            // value the star was made with.
            star->addTarget([self] {
                if (!self) return;
                if (self->flag_ == 1)
                    self->removeAction();
                else
                    self->saveAction();
            });
            // This can run inside the old star's own press, through saveAction or removeAction.
            // The old item is therefore only put aside here and deleted later.
            replaced << starItem_;
            starItem_ = new ui::BarButtonItem(star, this);
            starFlag_ = flag_;
        }
        items << starItem_;
    }
    if (!flexibleLeft_) flexibleLeft_ = ui::BarButtonItem::flexibleSpace(this);
    if (!flexibleRight_) flexibleRight_ = ui::BarButtonItem::flexibleSpace(this);
    items << flexibleLeft_ << segmentItem_ << flexibleRight_;
    constexpr int kListRoom = 70;
    if (!category.isEmpty()) {
        if (!listRoom_) listRoom_ = ui::BarButtonItem::fixedSpace(kListRoom, this);
        // Back to the full width on each pass, because an earlier toolbar may have narrowed it.
        listRoom_->setWidth(kListRoom);
        items << listRoom_;
    }
    items << styleItem_;
    bar_->setItems(items, false);
    // Where "List" and a wide control leave the bar too little room, the room
    // before "Map Style" gives way, as far as it takes to keep the button whole
    // inside the bar's margin (the one "Back" keeps on the left).
    if (!category.isEmpty()) {
        // The positions can be read only after setItems has placed the views, hence the second
        // setItems when the room changes. Example: a bar 655 wide, "Back" at 8 and "Map Style"
        // ending at 667 give 667 + 8 - 655 = 20 too much, so the room shrinks from 70 to 50. The +
        // 1 is there because QRect::right() is the last point inside.
        const QWidget* back = bar_->viewForItem(backItem_);
        const QWidget* style = bar_->viewForItem(styleItem_);
        const int over =
            back && style ? style->geometry().right() + 1 + back->x() - bar_->width() : 0;
        if (over > 0) {
            listRoom_->setWidth(std::max(0, kListRoom - over));
            bar_->setItems(items, false);
        }
    }
    // Only now has the bar received its final items, so none of the replaced ones is still in it.
    for (const auto& item : replaced)
        if (item) item->deleteLater();
}

void ShowFullMapView::resizeSegment(bool) {
    // During a segment change the request is dropped, since airportsegmentAction builds the bar
    // itself afterwards.
    if (!changingSegment_) updateToolBar();
}

void ShowFullMapView::categoryChosen(const QString&) { updateToolBar(); }

void ShowFullMapView::updateToolbar(int segment) {
    // The state is taken over even during a segment change; only the star's lookup and the rebuild
    // are left to airportsegmentAction.
    selectedSegment_ = segment;
    isAirportSelected_ = segment == 0 || segment == 2;
    if (changingSegment_) return;
    if (isAirportSelected_) refreshFlag();
    updateToolBar();
}

// ---- segments and favourites -------------------------------------------------------------------

void ShowFullMapView::airportsegmentAction(int index) {
    // Only 0, 1 and 2 are segments; any other index leaves popovers, state and map as they are.
    if (index < 0 || index > 2) return;
    dismissAllPopOvers();
    // Segment, airport state and star are settled before the map is told, so that whatever it
    // calls back sees the new choice.
    selectedSegment_ = index;
    isAirportSelected_ = index != 1;
    if (isAirportSelected_) refreshFlag();
    // No category is chosen for the new segment: no "List", no badge.
    if (fullMap_) fullMap_->setCategory(QString());
    // The map's change asks for the toolbar twice (resizeSegment, updateToolbar) with
    // what is set above: it is built once, after it.
    if (fullMap_) {
        // The flag goes back to its former value when this block ends, before the one rebuild
        // below.
        const QScopedValueRollback<bool> once(changingSegment_, true);
        fullMap_->selectSegment(index);
    }
    updateToolBar();
    if (badge_) badge_->hide();
}

void ShowFullMapView::saveAction() {
    if (!qzObj_ || !isAirportSelected_) return;
    const FlightObject& f = *qzObj_;
    // Every field comes from the same side of the flight: the plain ones for the departure, those
    // with a D prefix for the arrival.
    const bool dep = selectedSegment_ == 0;
    RecentAirports rec;
    rec.AirportCode = dep ? f.AirportCode : f.DAirportCode;
    rec.AirportName = dep ? f.AirportName : f.DAirportName;
    rec.City = dep ? f.City : f.DCity;
    rec.Country = dep ? f.CountryCode : f.DCountryCode;
    rec.StateCode = dep ? f.StateCode : f.DStateCode;
    rec.latitude = dep ? f.Latitude : f.DLatitude;
    rec.longitude = dep ? f.Longitude : f.DLongitude;
    auto& favourites = services_.favouriteAirports();
    favourites.saveFavesAirport(rec, favourites.favouriteCount() + 1);
    // The flag is read back from the favourites and not simply set to 1, so the star shows what
    // they hold, even if the airport was not stored.
    refreshFlag();
    updateToolBar();
}

void ShowFullMapView::removeAction() {
    if (!isAirportSelected_) return;
    // Must run before refreshFlag, which looks up the same code and then finds whether it is gone.
    services_.favouriteAirports().deleteFavsAirPort(shownCode());
    refreshFlag();
    updateToolBar();
}

void ShowFullMapView::donebutAction() {
    // The popovers go first, while the views they point into still exist.
    dismissAllPopOvers();
    if (navigationController()) navigationController()->popViewControllerAnimated(false);
}

// ---- map style
// ------------------------------------------------------------------------------------

void ShowFullMapView::settingAction() {
    if (settingPop_ && settingPop_->isPopoverVisible()) return;
    // With the place list open, a press only closes it, and a second press opens the style picker.
    // With the picker already open, a press does nothing.
    if (listPop_ && listPop_->isPopoverVisible()) {
        drop(listPop_);
        return;
    }
    drop(settingPop_);
    settingPop_ = makePopover(screens::makeTabletMapStylePicker(this), false, kStyleSize);
    // Kept as a member because updateSettingsPop moves it sideways after a rotation, from 640 in
    // portrait to 565 in landscape.
    settingPopRect_ = QRect(layoutFor(isVertical_).styleX, 0, 100, 40);
    settingPop_->presentPopoverFromRect(settingPopRect_, view(), ui::PopoverArrowDirectionUp, true);
}

void ShowFullMapView::backToRoot() {
    // The order of these calls is the stacking order: the map lowest, then the shadow, then the
    // bar. updateToolBar then raises the badge above all three.
    if (mapView_) mapView_->raise();
    if (shadow_) shadow_->raise();
    if (bar_) bar_->raise();
    updateToolBar();
    orientationChanged(isVertical_);
    map::MapView* map = fullMap_ ? fullMap_->map() : nullptr;
    if (!map) return;
    map->setMapType(mapTypeForStyle(selectMapStyle()));
    // Here the route is a separate overlay: it is recalculated for the current region and shown
    // again before the map repaints. The other kind of screen leaves all of this to
    // redisplayForStyle.
    if (!fourOh_) {
        if (auto route = fullMap_->route()) {
            route->mapRegionChanged(*map);
            route->setHidden(false);
        }
        map->update();
        return;
    }
    searchmap::redisplayForStyle(*map, true);
}

void ShowFullMapView::updateSettingsPop() {
    // Reached 0.2 seconds after the rotation, by which time the popover may have been closed.
    if (!settingPop_) return;
    settingPopRect_.moveLeft(layoutFor(isVertical_).styleX);
    settingPop_->presentPopoverFromRect(settingPopRect_, view(), ui::PopoverArrowDirectionUp, true);
}

// ---- popovers
// ------------------------------------------------------------------------------------

ui::PopoverController* ShowFullMapView::makePopover(ui::ViewController* content, bool inNavigation,
                                                    const QSize& size) {
    // What the popover shows is either the content itself or a navigation controller around it.
    ui::ViewController* shown = content;
    content->setPreferredSize(size);
    if (inNavigation) {
        auto* nav = new ui::NavigationController(content);
        nav->setBarTint(ui::rgb(39, 92, 176));
        shown = nav;
    }
    auto* pop = new ui::PopoverController(shown, this);
    // Ownership runs in a chain: the content belongs to the popover and the popover to this
    // screen, so deleting the popover deletes what it shows.
    shown->setParent(pop);
    pop->setDelegate(this);
    pop->setPopoverContentSize(size, true);
    return pop;
}

void ShowFullMapView::present(ui::ViewController* screen, Shown kind) {
    map::MapView* map = fullMap_ ? fullMap_->map() : nullptr;
    switch (kind) {
        case Shown::Place: {
            // Each kind has its own slot, emptied before the new popover goes in, so the old one
            // is released and not merely forgotten.
            drop(detailsPop_);
            detailsPop_ = makePopover(screen, false, kPopoverSize);
            // Without a selected pin the popover points near the map's centre: on a map of 728 by
            // 918 that is 364, 459, moved by 8 each way to 372, 467.
            QPointF at = map ? QPointF(map->width() / 2.0, map->height() / 2.0) : QPointF();
            if (map && !map->selectedAnnotations().isEmpty())
                at = map->convertCoordinate(map->selectedAnnotations().first()->coordinate());
            anotationRect_ = QRect(at.toPoint() + QPoint(8, 8), QSize(1, 1));
            detailsPop_->presentPopoverFromRect(anotationRect_,
                                                map ? static_cast<QWidget*>(map) : view(),
                                                ui::PopoverArrowDirectionAny, true);
            return;
        }
        case Shown::Airline: {
            drop(airLinePop_);
            airLinePop_ = makePopover(screen, true, kPopoverSize);
            airLinePop_->presentPopoverFromRect(airlineAnchor(),
                                                map ? static_cast<QWidget*>(map) : view(),
                                                ui::PopoverArrowDirectionAny, true);
            return;
        }
        default:
            // All remaining kinds share the arrivalPop_ slot, so opening one replaces another.
            presentInformation(screen, kind);
            return;
    }
}

// Where an information popover points: at the middle of its button of the
// category bar, where the bar shows it now (its place in the row less the row's
// scrolling); without the button, at its usual place.
int ShowFullMapView::informationX(Shown kind) {
    // Weather is the default for a kind not listed below. When its button exists, the place is
    // computed in the screen's coordinates: with the bar at 0, a button centred at 200 and the row
    // scrolled by 60, the result is 200 - 60 - 5 = 135. The 5 is half the width of the 10 point
    // rectangle that presentInformation makes around it.
    int x = 50;
    const char* query = "weather";
    if (kind == Shown::Delay) x = 150, query = "delay";
    if (kind == Shown::AirportInfo) x = layoutFor(isVertical_).infoX, query = "info";
    if (kind == Shown::Tweets) x = 495, query = "Tweets";
    CategoryScrollView* bar = fullMap_ ? fullMap_->sView() : nullptr;
    if (!bar) return x;
    for (ActionView* b : bar->buttons())
        if (b->catgryObj().query == QLatin1String(query))
            return bar->mapTo(view(), QPoint(0, 0)).x() + b->geometry().center().x() -
                   int(std::lround(bar->contentOffset())) - 5;
    return x;
}

// Where the airline popover points, in the map: at the aircraft and the callout
// shown over it, so that the popover opens beside the callout rather than over it.
QRect ShowFullMapView::airlineAnchor() const {
    map::MapView* map = fullMap_ ? fullMap_->map() : nullptr;
    // Without a map there is no place to compute, so a small rectangle at the origin is returned.
    if (!map) return QRect(QPoint(), QSize(10, 10));
    QRect anchor(QPoint(), QSize(10, 10));
    // Only the first aircraft found counts. One at 300, 400 with a callout at 240, 340 of size 120
    // by 50 gives a rectangle at 240, 340 of size 120 by 70, which covers both.
    for (const auto& a : map->annotations())
        if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
            anchor.moveTopLeft(map->convertCoordinate(a->coordinate()).toPoint());
            break;
        }
    const QRectF callout = map->calloutFrame();
    if (!callout.isEmpty()) anchor = anchor.united(callout.toAlignedRect());
    return anchor;
}

void ShowFullMapView::presentInformation(ui::ViewController* screen, Shown kind) {
    drop(arrivalPop_);
    // Remembered so that updatePopOvers can find the same button again after a rotation.
    shownInformation_ = kind;
    const Layout& l = layoutFor(isVertical_);
    cursorPos_ = QRect(informationX(kind), l.infoY, 10, 10);
    arrivalPop_ = makePopover(screen, true, kPopoverSize);
    arrivalPop_->presentPopoverFromRect(cursorPos_, view(), ui::PopoverArrowDirectionDown, true);
    updateToolBar();
}

void ShowFullMapView::displayPlaceList() {
    // A list already showing is left as it is; one that is no longer visible is released and built
    // again.
    if (listPop_ && listPop_->isPopoverVisible()) return;
    drop(listPop_);
    if (!fullMap_ || !listItem_) return;
    // If the map has no list of places, the screen is opened with an empty one.
    auto* list = screens::makeListViewController(
        services_, fullMap_->ListOfPlaces().value_or(QList<QVariantMap>()),
        fullMap_->selectedImageName(), fullMap_->category());
    listPop_ = makePopover(list, true, kPopoverSize);
    listPop_->presentPopoverFromBarButtonItem(listItem_, ui::PopoverArrowDirectionAny, true);
}

void ShowFullMapView::showPlaceDeatail(const std::shared_ptr<PlaceMark>& place) {
    // The details screen takes the place's record together with the map's current image name and
    // category, so it needs both a place and a map.
    if (!place || !fullMap_) return;
    present(screens::makeIPadDisplayViewController(
                services_, place->object, fullMap_->selectedImageName(), fullMap_->category()),
            Shown::Place);
}

void ShowFullMapView::updatePopOvers() {
    const Layout& l = layoutFor(isVertical_);
    // At most one popover is pointed again, the information popover before the other two. The list
    // and the map style popovers are handled by orientationChanged.
    if (arrivalPop_) {
        cursorPos_.moveTop(l.infoY);
        // Computed anew because the category bar's button may stand elsewhere in the new layout;
        // only the size of cursorPos_ is kept.
        cursorPos_.moveLeft(informationX(shownInformation_));
        arrivalPop_->presentPopoverFromRect(cursorPos_, view(), ui::PopoverArrowDirectionDown,
                                            true);
    } else if (detailsPop_ && fullMap_ && fullMap_->map()) {
        detailsPop_->presentPopoverFromRect(anotationRect_, fullMap_->map(),
                                            ui::PopoverArrowDirectionAny, true);
    } else if (airLinePop_ && fullMap_ && fullMap_->map()) {
        airLinePop_->presentPopoverFromRect(airlineAnchor(), fullMap_->map(),
                                            ui::PopoverArrowDirectionAny, true);
    }
}

void ShowFullMapView::drop(QPointer<ui::PopoverController>& slot) {
    ui::PopoverController::release(slot);
}

void ShowFullMapView::dismissAllPopOvers() {
    // Covers all five slots. A new popover slot has to be added here and in
    // popoverControllerDidDismissPopover, or it would outlive a segment change.
    drop(detailsPop_);
    drop(listPop_);
    drop(arrivalPop_);
    drop(airLinePop_);
    drop(settingPop_);
}

void ShowFullMapView::popoverControllerDidDismissPopover(ui::PopoverController*) {
    // The first occupied slot, in this order.
    for (auto* slot : {&arrivalPop_, &detailsPop_, &listPop_, &airLinePop_, &settingPop_}) {
        if (!*slot) continue;
        const bool airline = slot == &airLinePop_;
        // This popover has already been dismissed by the user, so it is released with false,
        // unlike in drop.
        ui::PopoverController::release(*slot, false);
        // On this kind of screen the map's selection goes together with the airline popover; the
        // other kinds of popover leave it alone.
        if (airline && fourOh_ && fullMap_ && fullMap_->map()) {
            map::MapView* map = fullMap_->map();
            if (!map->selectedAnnotations().isEmpty())
                map->deselectAnnotation(map->selectedAnnotations().first(), true);
        }
        // One dismissal empties one slot, so any later occupied slot keeps its popover.
        return;
    }
}

}  // namespace jl
