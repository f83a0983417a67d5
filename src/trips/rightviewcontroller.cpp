/*
 * Runs the tablet's trips pane: a table of trips under an optional map, a toolbar, and the
 * popovers opened from it. The list object supplies the rows, carries out deletions and status
 * lookups, and calls back into the pane with the results. Service signals for a new list go
 * through reloadTripsData, which brings toolbar, footer, table and map up to date together. Frames
 * depend on orientation, size mode and whether a map exists. A lookup starts at a tapped row or
 * map flight, passes through getJetloreForTrips and ends in jetloreReady, unless another screen
 * covers the pane first.
 */
#include "rightviewcontroller.h"

#include <algorithm>

#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/notificationnames.h"
#include "core/olderflight.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/pendingtransition.h"
#include "platform/ui/transitions.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "screenkit/tabletpanes.h"
#include "services/services.h"
#include "services/tripit/tripitclient.h"
#include "services/trips/tripsservice.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/tripslistlogic.h"
#include "trips/tripsmapside.h"
#include "trips/tripsmapview.h"

namespace jl {

namespace {

const QColor kPaneRouteBlue = QColor::fromRgbF(0.147f, 0.341f, 0.714f);
const QColor kPaneOlderGrey(140, 140, 140);
const QColor kRuleGrey(221, 221, 221);
const QColor kHeaderRule(188, 10, 10);

// The pane's frames for one orientation and size mode.
struct PaneFrames {
    QSize bg;
    // The handle is a child of the map, so its frame is in the map's coordinates; the other three
    // are in those of the pane's background view.
    QRect map, strip, tableBg, handle;
    int tableHeight;
};

// Without a map the mode is ignored and the table takes all the room under the 44 high toolbar: in
// portrait 44 + 907 = 951, the pane's height. With a map in portrait and Normal mode, the map ends
// at 44 + 449 = 493 and the table starts at 508; the strip, from 440 to 518, covers the seam
// between them.
PaneFrames framesFor(bool v, RightViewController::SizeMode mode, bool withMap) {
    const int w = v ? 726 : 654;
    const int tw = v ? 676 : 604;
    const int hx = v ? 630 : 558;
    PaneFrames f;
    f.bg = v ? QSize(726, 951) : QSize(654, 695);
    if (!withMap) {
        const int h = v ? 907 : 651;
        f.tableBg = QRect(25, 44, tw, h);
        f.tableHeight = h;
        return f;
    }
    using M = RightViewController::SizeMode;
    switch (mode) {
        case M::TableEnlarged:
            // The map shrinks to 53 but stays visible, because the handle sits on it and needs 5 +
            // 39 = 44 of that height; without it the user could not get back to the other sizes.
            f.map = QRect(0, 44, w, 53);
            f.strip = QRect(0, 44, w, 78);
            f.tableBg = QRect(25, 122, tw, v ? 828 : 572);
            f.handle = QRect(hx, 5, 103, 39);
            break;
        case M::MapEnlarged:
            f.map = QRect(0, 44, w, v ? 913 : 657);
            f.strip = QRect(0, v ? 893 : 637, w, 78);
            f.tableBg = QRect(25, v ? 943 : 697, tw, 0);  // below the pane
            f.handle = QRect(hx, v ? 861 : 606, 103, 39);
            break;
        case M::Normal:
            f.map = QRect(0, 44, w, v ? 449 : 321);
            f.strip = QRect(0, v ? 440 : 312, w, 78);
            f.tableBg = QRect(25, v ? 508 : 380, tw, v ? 444 : 316);
            f.handle = QRect(hx, v ? 402 : 274, 103, 39);
            break;
    }
    f.tableHeight = f.tableBg.height();
    return f;
}

ui::InterfaceOrientation orientationOf(bool vertical) {
    return vertical ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeLeft;
}

// Whole names are compared, so "ByRouteMapView" does not match "ByRouteMapView_4"; callers have to
// list both forms.
bool isOneOf(const ui::ViewController* vc, std::initializer_list<const char*> names) {
    const QString name = screenClassName(vc);
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

bool isResultMap(const ui::ViewController* vc) {
    return isOneOf(vc, {"FlightMapDirectionIPad", "byAirportMapView", "ByRouteMapView",
                        "ByRouteMapView_4", "ByFlightMapView", "ByFlightMapView_4"});
}

bool isFullMap(const ui::ViewController* vc) {
    return isOneOf(vc, {"ShowFullMapView", "ShowFullMapView_4"});
}

}  // namespace

// The list is given the pane as its view, which is how flightDeleted, deleteStatus and
// jetloreReady come to be called.
RightViewController::RightViewController(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services), list_(services, *this) {}

RightViewController::~RightViewController() {
    // Drops a settings popover update that updateOrientation may still have queued, since its
    // closure holds a bare pointer to the pane.
    cancelPerforms(this);
    if (navigationController() && navigationController()->delegate() == this)
        navigationController()->setDelegate(nullptr);
    // The popovers lend other screens' views (the left pane's); they go back to nobody.
    delete leftPopover_.data();
    delete settingsPop_.data();
}

// These accessors give null until makeMap has run, which may be long after loading or not at all,
// so callers have to test the result.
TripsMapBase* RightViewController::tripsMap() const { return map_ ? map_->map() : nullptr; }
TripsMapView* RightViewController::tMapView() const { return map_ ? map_->mapView() : nullptr; }
TripsMapView_4* RightViewController::tMapView_4() const {
    return map_ ? map_->mapView_4() : nullptr;
}

RightViewController::SizeMode RightViewController::sizeMode() const {
    // The two flags are never set together by the arrows: upAction sets this one only when isTap_
    // is clear, and downAction sets isTap_ only when this one is clear. Both clear means Normal.
    if (IsFullScreenMode_) return SizeMode::TableEnlarged;
    if (isTap_) return SizeMode::MapEnlarged;
    return SizeMode::Normal;
}

bool RightViewController::isOlderFlight(const TripFlight& flight) {
    return jl::isOlderFlight(flight);
}

// ---------------------------------------------------------------- loading

void RightViewController::viewDidLoad() {
    isCheckingStatus_ = false;
    isVertical_ = screenState().isVertical;
    // A sync pass's start and end show in the toolbar; every new list (the end of
    // a pass, a filed or edited flight) redraws the table and the map.
    connect(&list_.trips(), &TripsService::syncStateChanged, this, [this] { updateToolBar(); });
    connect(&list_.trips(), &TripsService::tripsChanged, this, [this] { reloadTripsData(); });
    connect(&list_.trips(), &TripsService::shownListReplaced, this, [this] { reloadTripsData(); });
    // Should this announce a change before the views below exist, no harm comes of it:
    // reloadTripsData tests the toolbar, table and map for null before touching them.
    list_.trips().loadIfEmpty();
    if (navigationController()) navigationController()->setDelegate(this);

    QWidget* v = view();
    ui::setBackgroundColor(v, Qt::transparent);
    // A first guess that takes a network to mean a map. The updateOrientation call at the end lays
    // everything out again by whether a map view was really made.
    const PaneFrames f = framesFor(isVertical_, sizeMode(), screenState().IsNetWork);
    BgView_ = new ui::View(QRect(QPoint(0, 0), f.bg), v);
    ui::setBackgroundColor(BgView_, Qt::white);

    // Made before the table, so the table's background, created later under the same parent, lies
    // above the map and its strip.
    if (screenState().IsNetWork) makeMap();
    // The shell's watch looks at the local network once the first frame is
    // painted: its first answer is the one the pane goes by when it loaded
    // before it.
    if (!screenState().IsNetWorkKnown)
        NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(kLocalNetworkStatusNotification),
            [this](const Notification&) { localNetworkKnown(); });

    TableBg_ = new ui::View(f.tableBg, BgView_);
    ui::setBackgroundColor(TableBg_, Qt::white);
    myTableView_ = new ui::TableView(QRect(0, 0, f.tableBg.width(), f.tableHeight),
                                     ui::TableView::Style::Plain, TableBg_);
    ui::setTag(myTableView_, kTableTag);
    myTableView_->setRowHeight(kRowHeight);
    myTableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    myTableView_->setBackgroundColor(Qt::transparent);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);

    // Created after the map and table so that it lies over them; updateOrientation raises it
    // again, because a map made later would otherwise cover it.
    toolbar_ = new ui::Toolbar(QRect(0, 0, f.bg.width(), 44), BgView_);
    toolbar_->setTintColor(ui::rgb(39, 92, 176));
    ui::setTag(toolbar_, kToolbarTag);
    auto* shadow = new ui::ImageView(QRect(0, 44, isVertical_ ? 728 : 680, 8),
                                     QStringLiteral("shadowtrips.png"), BgView_);
    ui::setTag(shadow, kShadowTag);
    auto* edge = new ui::ImageView(QRect(0, f.bg.height() - 11, 320, 11),
                                   QStringLiteral("rightpages680.png"), BgView_);
    ui::setTag(edge, kPageEdgeTag);

    UserDefaults::standard().setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("yes"));
    list_.trips().startSyncTimer();
    updateOrientation();
}

void RightViewController::makeMap() {
    // Both viewDidLoad and localNetworkKnown can lead here, and a second map would leave two sets
    // of views under the pane.
    if (map_) return;
    const PaneFrames f = framesFor(isVertical_, sizeMode(), true);
    auto* strip = new ui::ImageView(f.strip, QStringLiteral("Tripsshadow.png"), BgView_);
    ui::setTag(strip, kStripTag);
    // A flight chosen on the map goes through the same lookup as a tapped row. The closure holds
    // the pane itself, which owns the map side and so outlives it.
    map_ = std::make_unique<TripsMapSide>(
        services_.trips(), BgView_,
        [this](const std::shared_ptr<TripFlight>& t) { getJetloreForTrips(t); });
    map_->setMapFrame(f.map);
    TripsMapBase* m = map_->creatMapForSystem();
    if (m) {
        ui::setBackgroundColor(m, Qt::white);
        makeHandle(m);
    }
    strip->raise();
    // Made after the table: the map and its shadow go back beneath it.
    if (TableBg_) {
        // The order from the bottom becomes map, strip, table. The strip is placed first because
        // the map is then placed relative to it.
        strip->stackUnder(TableBg_);
        if (m) m->stackUnder(strip);
    }
}

void RightViewController::localNetworkKnown() {
    // The observer goes before any test, so just the first answer counts. If that answer is no
    // network, the pane keeps its table-only layout, as nothing here makes a map afterwards.
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromLatin1(kLocalNetworkStatusNotification));
    if (!screenState().IsNetWork || map_ || !BgView_) return;
    makeMap();
    // Added to views already shown: they show only when told.
    for (QWidget* w :
         {static_cast<QWidget*>(map_->map()), ui::viewWithTag(BgView_, kStripTag), handle_.data()})
        if (w) w->show();
    updateOrientation();
}

void RightViewController::makeHandle(QWidget* map) {
    // As a child of the map the handle moves with it during resizing and is destroyed with it.
    handle_ = new ui::View(QRect(0, 0, 103, 39), map);
    ui::setTag(handle_, kHandleTag);
    new ui::ImageView(QRect(0, 0, 103, 39), QStringLiteral("orangeband.png"), handle_);
    // Builds one arrow from its base image name: "uparrow" gives uparrow.png and uparrowh.png, so
    // both images must exist for each name passed. The action is a member function pointer, called
    // on this pane.
    auto button = [this](int tag, int x, const QString& image, auto action) {
        auto* b = new ui::Button(ui::Button::Type::Custom, handle_);
        b->setGeometry(x, 0, 40, 40);
        b->setBackgroundImage(image + QStringLiteral(".png"));
        b->setBackgroundImage(image + QStringLiteral("h.png"), true);
        b->addTarget([this, action] { (this->*action)(); });
        ui::setTag(b, tag);
        return b;
    };
    upButton_ = button(kUpTag, 6, QStringLiteral("uparrow"), &RightViewController::upAction);
    downButton_ =
        button(kDownTag, 52, QStringLiteral("downarrow"), &RightViewController::downAction);
}

// ---------------------------------------------------------------- layout

bool RightViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    // Offered the aspect its rows were filled for (as the start offers the
    // window's orientation once its screens show), the table keeps its rows.
    const bool turned = ui::isPortrait(o) != isVertical_;
    // The comparison above has to come before this assignment; afterwards the old aspect is lost
    // and a real turn would look like none, leaving the rows filled for the wrong width.
    isVertical_ = ui::isPortrait(o);
    // The frames are laid out again even when the aspect is unchanged; only the refilling of rows
    // depends on the turn.
    if (isViewLoaded()) updateOrientation(turned);
    return true;
}

// Only sets geometry, so that it can also run as the body of a resize animation. Whether there is
// a map is asked of the map itself, not of the network state, so a failed map creation still gives
// a full-height table.
void RightViewController::layoutFor(SizeMode mode) {
    const bool withMap = map_ && map_->map();
    const PaneFrames f = framesFor(isVertical_, mode, withMap);
    if (BgView_) BgView_->setGeometry(QRect(QPoint(0, 0), f.bg));
    if (withMap) {
        map_->setMapFrame(f.map);
        if (QWidget* strip = ui::viewWithTag(BgView_, kStripTag)) strip->setGeometry(f.strip);
        if (handle_) {
            handle_->setGeometry(f.handle);
            handle_->raise();
        }
    }
    if (TableBg_) TableBg_->setGeometry(f.tableBg);
    if (myTableView_) myTableView_->setGeometry(0, 0, f.tableBg.width(), f.tableHeight);
}

// Brings every view in line with the current orientation and size mode, and can be called at any
// time once the background view exists. The toolbar, edge and shadow take their width from the new
// layout, so layoutFor has to run first.
void RightViewController::updateOrientation(bool refillRows) {
    if (!BgView_) return;
    layoutFor(sizeMode());
    updateToolBar();
    if (auto* edge = ui::viewWithTag(BgView_, kPageEdgeTag))
        edge->setGeometry(0, BgView_->height() - 11, BgView_->width(), 11);
    if (auto* shadow = ui::viewWithTag(BgView_, kShadowTag))
        shadow->setGeometry(0, 44, isVertical_ ? 728 : 680, 8);
    if (toolbar_) toolbar_->raise();
    updateTripsTableFooter();
    if (myTableView_ && refillRows) myTableView_->reloadData();
    ScreenState& screens = screenState();
    if (screens.isTripAdded) {
        // Cleared before use, so one added trip makes the map draw its flight path once and not on
        // each later layout. The flag is used up even when there is no map view to draw on.
        screens.isTripAdded = false;
        if (tMapView()) tMapView()->showFlightPath(true);
    }
    // The popover is anchored to the view's right edge, which a turn moves, so it is presented
    // again a little later. It may have been closed in the meantime, which updateSettingsPop
    // checks for.
    if (settingsPop_) performAfterDelay(this, 0.2, [this] { updateSettingsPop(); });
}

// Steps one size towards the larger table: from MapEnlarged to Normal, then from Normal to
// TableEnlarged, where the button is disabled because no step is left. The down button comes back
// on as soon as the map is no longer at its largest.
void RightViewController::upAction() {
    if (isTap_) {
        isTap_ = false;
        if (downButton_) downButton_->setEnabled(true);
    } else {
        IsFullScreenMode_ = true;
        if (upButton_) upButton_->setEnabled(false);
    }
    // Taken now and captured by value, so the animation lays out the size this tap asked for even
    // if the flags change before it runs.
    const SizeMode mode = sizeMode();
    ui::animateWithDuration(
        BgView_, kSizeSeconds, [this, mode] { layoutFor(mode); },
        [self = QPointer<RightViewController>(this)] {
            // The animation can end after the pane is gone, hence the guarded pointer.
            if (self) self->updateMapHeight();
        });
}

// The mirror of upAction: from TableEnlarged to Normal, then from Normal to MapEnlarged, where
// this button is disabled.
void RightViewController::downAction() {
    if (IsFullScreenMode_) {
        IsFullScreenMode_ = false;
        if (upButton_) upButton_->setEnabled(true);
    } else {
        isTap_ = true;
        if (downButton_) downButton_->setEnabled(false);
    }
    const SizeMode mode = sizeMode();
    ui::animateWithDuration(BgView_, kSizeSeconds, [this, mode] { layoutFor(mode); });
}

// Sets the map's frame again once the animation is over, from the flags as they are then: a second
// tap or a turn during the animation may have changed the size.
void RightViewController::updateMapHeight() {
    if (!map_ || !map_->map()) return;
    map_->setMapFrame(framesFor(isVertical_, sizeMode(), true).map);
}

// ---------------------------------------------------------------- toolbar

void RightViewController::updateToolBar() {
    if (!toolbar_) return;
    toolbar_->setGeometry(0, 0, BgView_ ? BgView_->width() : view()->width(), 44);
    // Either of two syncs counts as running, the TripIt one or the trips service's own, and the
    // refresh button stays away until both are done.
    const bool running = screenState().isTripitSyncing || list_.trips().isSyncing();
    // Drawn before the sign-ins are read (once the first frame is painted): the
    // shell tells the syncs' observers when they are.
    const bool signedIn = services_.tripIt().isSignedInNow() || list_.trips().isSignedInNow();
    // The spinner of syncs and lookups, on the bar only while it turns.
    const bool spinning = running || isCheckingStatus_;

    // The bar is rebuilt from nothing on each call. The kept pointers are cleared first, so that
    // one for an item not made this time does not go on pointing at an item of the old bar.
    QList<ui::BarButtonItem*> items;
    leftPaneItem_ = nullptr;
    refreshItem_ = nullptr;
    loadingView_ = nullptr;
    if (isVertical_) {
        leftPaneItem_ = new ui::BarButtonItem(tr_(QStringLiteral("Jetlore")),
                                              ui::BarButtonItem::Style::Bordered,
                                              [this] { showLeftPopView(); });
        items << leftPaneItem_;
    } else if (leftPopover_ && leftPopover_->isPopoverVisible()) {
        leftPopover_->dismissPopoverAnimated(false);
    }
    // Only a sync hides the refresh button. During a status lookup alone, the bar shows the button
    // and the spinner side by side.
    if (!running && signedIn) {
        refreshItem_ = new ui::BarButtonItem(
            QStringLiteral("\u21bb"), ui::BarButtonItem::Style::Bordered, [this] { syncTripit(); });
        items << refreshItem_;
    }
    if (spinning) {
        loadingView_ = tripslist::barSpinner(true);
        items << new ui::BarButtonItem(loadingView_);
    }
    auto* title = new ui::Label(QRect(0, 0, 100, 44));
    title->setFontSize(18, true);
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Left);
    title->setText(tr_(QStringLiteral("Trips")));
    items << ui::BarButtonItem::flexibleSpace() << new ui::BarButtonItem(title)
          << ui::BarButtonItem::flexibleSpace()
          << new ui::BarButtonItem(tripslist::settingsButton([this] { settingsAction(); }));
    toolbar_->setItems(items);
}

void RightViewController::syncTripit() {
    // The sync is started before the bar is redrawn, so that the redraw can already find it
    // running and swap the button for the spinner.
    list_.sync();
    updateToolBar();
}

// ---------------------------------------------------------------- popovers

void RightViewController::showLeftPopView(ui::BarButtonItem* from) {
    TabletPanes* shell = TabletPanes::current();
    // In landscape there is no left pane item, so a call without a button falls through to the
    // fixed rectangle at the pane's top left.
    if (!from) from = leftPaneItem_;
    if (!shell || !shell->leftNavbar()) return;
    shell->leftNavbar()->setBarTint(ui::rgb(39, 92, 176));
    // This popover is made once and reused, unlike the settings one, because it wraps the shell's
    // own left navigation controller and not a screen built for the occasion.
    if (!leftPopover_) {
        leftPopover_ = new ui::PopoverController(shell->leftNavbar(), this);
        leftPopover_->setDelegate(this);
    }
    leftPopover_->setPopoverContentSize(kLeftPopoverSize);
    if (from)
        leftPopover_->presentPopoverFromBarButtonItem(from, ui::PopoverArrowDirectionAny, true);
    else
        leftPopover_->presentPopoverFromRect(QRect(40, 30, 10, 10), view(),
                                             ui::PopoverArrowDirectionAny, true);
}

void RightViewController::settingsAction() {
    if (settingsNav_) return;  // one settings popover at a time
    ui::ViewController* settings = screens::makeSettings(
        services_, [this] { backToStatus(); }, [this] { dismissPopoverSetting(); });
    presentSettingsPop(settings);
}

void RightViewController::showPlenkoSetView() {
    // The open popover has to go first: presentSettingsPop overwrites both pointers, and the old
    // one could then no longer be dismissed from here.
    if (settingsPop_ && settingsPop_->isPopoverVisible()) dismissPopoverSetting();
    presentSettingsPop(screens::makeTripSyncAccount(services_, false));
}

// The pane owns the popover and the popover owns the navigation controller, so deleting the
// popover is enough to clean up both.
void RightViewController::presentSettingsPop(ui::ViewController* root) {
    settingsNav_ = new ui::NavigationController(root);
    settingsNav_->setBarTint(ui::rgb(39, 92, 176));
    settingsPop_ = new ui::PopoverController(settingsNav_, this);
    settingsNav_->setParent(settingsPop_);
    settingsPop_->setDelegate(this);
    settingsPop_->setPopoverContentSize(kSettingsPopoverSize);
    updateSettingsPop();
}

void RightViewController::updateSettingsPop() {
    if (!settingsPop_) return;
    // The anchor is worked out from the current width at each call: with a view 726 wide it spans
    // 681 to 711, under the settings button at the bar's right end.
    settingsPop_->presentPopoverFromRect(QRect(view()->width() - 45, 0, 30, 40), view(),
                                         ui::PopoverArrowDirectionUp, true);
}

void RightViewController::dropSettingsPop(bool animated) {
    if (!settingsPop_) return;
    ui::PopoverController* pop = settingsPop_;
    // Both pointers are cleared before dismissing. If the dismissal reports back to this delegate,
    // the nested call finds nothing and returns instead of dismissing and deleting twice. Clearing
    // settingsNav_ also lets settingsAction open a new popover.
    settingsPop_ = nullptr;
    settingsNav_ = nullptr;
    pop->dismissPopoverAnimated(animated);
    // Deletion waits for the event loop, because this can run inside a callback from the popover
    // or from a screen in it.
    pop->deleteLater();
}

void RightViewController::dismissPopoverSetting() { dropSettingsPop(true); }

// The pane is the delegate of both popovers and does not look at which one was dismissed, so any
// settings popover still held is dropped in either case.
void RightViewController::popoverControllerDidDismissPopover(ui::PopoverController*) {
    dropSettingsPop(false);
}

void RightViewController::dismissAllPopOvers() {
    // With the full map flag cleared, the next screen shown is not mistaken for the return from a
    // full map. The left popover is only hidden and kept for reuse, while the settings one is
    // destroyed.
    isShowingFullMapView_ = false;
    if (leftPopover_) leftPopover_->dismissPopoverAnimated(false);
    dropSettingsPop(false);
}

// ---------------------------------------------------------------- transitions

void RightViewController::navigationControllerWillShowViewController(ui::NavigationController* nav,
                                                                     ui::ViewController* shown,
                                                                     bool) {
    if (!nav || !shown) return;
    // Another screen over the pane: a running lookup shows nothing when it ends.
    if (shown != this && list_.isWaiting()) {
        // The lookup is forgotten before the spinner stops and the row is deselected, which leaves
        // the pane as it was before the tap.
        list_.forgetLookup();
        stopLoading();
        deselectKeptRow();
    }
    QPointer<RightViewController> self(this);
    auto curl = [nav](ui::ViewAnimationTransition t, std::function<void()> done = {}) {
        ui::beginTransition(nav->view(), kCurlSeconds, t, std::move(done));
    };
    // The order of these branches tells going forward from coming back. Opening a result map from
    // the pane sets isShowingMaps_ and curls up; a full map over it sets the second flag and curls
    // up. Going back shows the result map again: the first branch fails on its flag, and the full
    // map branch further down curls down. Going back once more shows the pane, which clears
    // isShowingMaps_ and curls down.
    if (isResultMap(shown) && !isShowingMaps_) {
        isShowingMaps_ = true;
        curl(ui::ViewAnimationTransition::CurlUp);
    } else if (isFullMap(shown)) {
        isShowingFullMapView_ = true;
        curl(ui::ViewAnimationTransition::CurlUp);
    } else if (shown == this) {
        // Back at the pane. The refresh waits until the curl has ended, and is skipped if the pane
        // was destroyed during it.
        isShowingMaps_ = false;
        curl(ui::ViewAnimationTransition::CurlDown, [self] {
            if (self) self->deselectTableData();
        });
    } else if (isShowingFullMapView_) {
        isShowingFullMapView_ = false;
        curl(ui::ViewAnimationTransition::CurlDown);
    } else if (isResultMap(shown) && isShowingMaps_) {
        if (isOneOf(shown, {"FlightMapDirectionIPad", "byAirportMapView"}))
            appDelegate().isFlightSelected = false;
        // A result map shown while the flag is set, with no full map in between, counts as a
        // return to it, for example from the details screen.
        isShowingMaps_ = false;
        curl(ui::ViewAnimationTransition::CurlDown);
    } else {
        curl(ui::ViewAnimationTransition::CurlUp);
        // Sets the flag so that a result map shown after the details is taken for a return and
        // curls down.
        if (screenClassName(shown) == QLatin1String("JetloreDetails")) isShowingMaps_ = true;
    }
}

void RightViewController::deselectTableData() {
    if (!screenState().IsNetWork) return;  // without the network nothing is refreshed
    if (myTableView_) {
        const ui::IndexPath p = myTableView_->indexPathForSelectedRow();
        if (p.isValid()) {
            // Refills the row the user came from, whose flight may have new data since it was
            // opened, and then takes its selection away.
            myTableView_->reloadRowsAtIndexPaths({p}, ui::TableView::RowAnimation::None);
            myTableView_->deselectRowAtIndexPath(p, true);
        }
    }
    updateOrientation();
    list_.trips().reload();  // the new list redraws the table and the map
    backToStatus();
}

void RightViewController::backToStatus() {
    // Tells the map that it is on show again. The settings screen is given this as a callback too,
    // so it may run with no change of screen, and it does nothing without a map.
    if (map_) map_->viewWillAppear();
}

// ---------------------------------------------------------------- table

int RightViewController::numberOfSectionsInTableView(ui::TableView*) {
    return list_.sectionCount();
}

int RightViewController::numberOfRowsInSection(ui::TableView*, int section) {
    return list_.rowCount(section);
}

double RightViewController::heightForHeaderInSection(ui::TableView*, int section) {
    // A section with no trip gets no height, in step with viewForHeaderInSection, which returns no
    // view for it.
    return list_.hasTrip(section) ? 40 : 0;
}

QWidget* RightViewController::viewForHeaderInSection(ui::TableView* table, int section) {
    auto trip = list_.tripAt(section);
    if (!trip) return nullptr;
    // 676 is the table's portrait width, used when no table is passed. The rule at 39 fills the
    // last pixel row of the 40 high header.
    const int w = table ? table->width() : 676;
    auto* header = new ui::View(QRect(0, 0, w, 40));
    new ui::ImageView(QRect(0, 0, w, 40), QStringLiteral("titlestrip-ipad.png"), header);
    auto* name = new ui::Label(QRect(20, 16, w - 20, 22), header);
    name->setFontSize(20);
    name->setTextColor(Qt::black);
    name->setText(trip->tripName);
    auto* rule = new ui::View(QRect(20, 39, w - 20, 1), header);
    ui::setBackgroundColor(rule, kHeaderRule);
    return header;
}

void RightViewController::updateTripsTableFooter() {
    if (!myTableView_) return;
    const bool empty = list_.trips().isEmpty();
    // The footer is kept while it still fits. A change between empty and filled always replaces
    // it, but a turn does so only for the empty list, whose picture differs by orientation. The
    // last test covers the first call, when there is no footer yet.
    if (footerForEmpty_ == empty && (!empty || footerVertical_ == isVertical_) &&
        myTableView_->tableFooterView())
        return;
    footerForEmpty_ = empty;
    footerVertical_ = isVertical_;
    const int tw = isVertical_ ? 676 : 604;
    auto* footer = new ui::View;
    if (!empty) {
        footer->resize(tw, 35);
        auto* rule = new ui::View(QRect(10, 2, tw - 20, 1), footer);
        ui::setBackgroundColor(rule, kRuleGrey);
        tripslist::rowLabel(footer, 0, QRect(0, 5, tw, 15), 13, false, Qt::lightGray,
                            ui::TextAlignment::Center)
            ->setText(tr_(QStringLiteral("Swipe to delete")));
    } else {
        footer->resize(tw, 149);
        new ui::ImageView(
            QRect(isVertical_ ? 105 : 64, 25, 475, 99),
            isVertical_ ? QStringLiteral("notrips.png") : QStringLiteral("hnotrips.png"), footer);
    }
    myTableView_->setTableFooterView(footer);
}

// Makes an empty row whose views are found again by tag, so fillCell depends on every tag set
// here. The frames are fixed for all orientations except the rule's, which fillCell adjusts.
ui::TableViewCell* RightViewController::makeCell(bool older) {
    const QColor main = older ? kPaneOlderGrey : QColor(Qt::black);
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, cellIdentifier());
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    cell->setBackgroundImage(QStringLiteral("tripcellbg2.png"));
    QWidget* c = cell->contentView();
    tripslist::rowImage(c, kIconTag, QRect(30, 24, 32, 32));
    tripslist::rowLabel(c, kRouteTag, QRect(90, 15, 410, 20), 16, true,
                        older ? kPaneOlderGrey : kPaneRouteBlue)
        ->setAdjustsFontSizeToFitWidth(true, 11);
    tripslist::rowLabel(c, kAirlineTag, QRect(90, 42, 400, 20), 14, false, main);
    // The day ends at the row's content edge, short of its frame in landscape: a
    // long day ("Dec 25, 2026") shrinks a little rather than losing its year.
    tripslist::rowLabel(c, kDayTag, QRect(500, 65, 120, 20), 13, false, main)
        ->setAdjustsFontSizeToFitWidth(true, 10);
    tripslist::rowLabel(c, kDepartsTag, QRect(90, 65, 50, 20), 12, false, Qt::gray);
    tripslist::rowLabel(c, kDepTimeTag, QRect(150, 65, 120, 20), 15, true, main);
    tripslist::rowLabel(c, kArrivesTag, QRect(300, 65, 50, 20), 12, false, Qt::gray);
    tripslist::rowLabel(c, kArrTimeTag, QRect(360, 65, 120, 20), 15, true, main);
    auto* rule = new ui::View(QRect(10, 89, 658, 1), c);
    ui::setBackgroundColor(rule, kRuleGrey);
    ui::setTag(rule, kRuleTag);
    // Starts at 520, clear of the route label, which ends at 90 + 410 = 500.
    tripslist::rowImage(c, kAlertMarkTag, QRect(520, 17, 24, 16));
    return cell;
}

ui::TableViewCell* RightViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                              const ui::IndexPath& p) {
    // The last row of a trip has no rule below it.
    return list_.cellFor(
        table, p, cellIdentifier(),
        [this, p] {
            // Made in its flight's colours, which the fill then finds set.
            const auto flight = list_.flightAt(p);
            return makeCell(flight && isOlderFlight(*flight));
        },
        [this, p](ui::TableViewCell* cell, const TripObject& trip, TripFlight& f) {
            // In a trip of three flights the row with index 2 is the last.
            fillCell(cell, trip, f, p.row == trip.tripFlights.size() - 1);
        });
}

// Rows are reused for other flights, so whatever depends on the flight, its age or its place in
// the trip is set again here, including values that makeCell has already set.
void RightViewController::fillCell(ui::TableViewCell* cell, const TripObject& trip, TripFlight& f,
                                   bool last) {
    QWidget* c = cell->contentView();
    const bool older = isOlderFlight(f);
    cell->setSelectedBackgroundImage(last ? QStringLiteral("htripcellbg2.png")
                                          : QStringLiteral("htripcellbg1.png"));
    auto* icon = ui::viewWithTag<ui::ImageView>(c, kIconTag);
    // A TripIt trip keeps its own icon even while its row is selected. For other trips the
    // selected icon comes before the grey one, so an older flight also shows it when tapped.
    if (trip.isTripit)
        icon->setImageNamed(older ? QStringLiteral("tripitgray.png")
                                  : QStringLiteral("tripit.png"));
    else if (cell->isSelected() || cell->isHighlighted())
        icon->setImageNamed(QStringLiteral("selectedflighticon.png"));
    else
        icon->setImageNamed(older ? QStringLiteral("flighticongray.png")
                                  : QStringLiteral("flighticon.png"));
    // The day reads in the times' colour.
    ui::viewWithTag<ui::Label>(c, kDayTag)
        ->setTextColor(older ? kPaneOlderGrey : QColor(Qt::black));
    tripslist::fillRowTexts(
        c, {kRouteTag, kAirlineTag, kDepartsTag, kDepTimeTag, kArrivesTag, kArrTimeTag, kDayTag}, f,
        older, kPaneRouteBlue, kPaneOlderGrey);
    if (QWidget* rule = ui::viewWithTag(c, kRuleTag)) {
        // The width depends on the orientation, 658 in a 676 wide table and 587 in a 604 wide one,
        // which is one reason why a turn has to refill the rows.
        rule->setGeometry(10, 89, isVertical_ ? 658 : 587, 1);
        rule->setVisible(!last);
    }
    list_.fillAlertMark(c, kAlertMarkTag, f, older);
}

// The common end of service signals and deletions. Each step passes over a view that does not
// exist, so it can be called before loading has finished.
void RightViewController::reloadTripsData() {
    updateToolBar();
    updateTripsTableFooter();
    if (myTableView_) myTableView_->reloadData();
    if (map_) map_->reloadTripsData();
}

// ---------------------------------------------------------------- deleting

bool RightViewController::canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    // A row with no flight behind it cannot be swiped, as there would be nothing to delete.
    return list_.flightAt(p) != nullptr;
}

void RightViewController::commitEditingStyle(ui::TableView*, ui::EditingStyle style,
                                             const ui::IndexPath& p) {
    // The list decides whether to ask first. The user's answer then arrives through
    // alertViewClickedButtonAtIndex, and a completed deletion through flightDeleted.
    list_.commitEditingStyle(style, p);
}

void RightViewController::flightDeleted(const ui::IndexPath& p, bool tripGone, bool) {
    // The single row slides out only while its section remains. When the trip went with its last
    // flight, the number of sections has changed too, and only the full reload below matches the
    // table to the list.
    if (!tripGone && myTableView_)
        myTableView_->deleteRowsAtIndexPaths({p}, ui::TableView::RowAnimation::Left);
    // The table (a section may be gone) and the map follow the list.
    reloadTripsData();
}

void RightViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) {
    list_.alertViewClickedButtonAtIndex(alert, index);
}

// The answer's text is ignored: whatever it says, the list is told that the request is over.
void RightViewController::deleteStatus(const QString&) { list_.deleteStatus(); }

ui::AlertView* RightViewController::alertMe(const QString& messageKey) {
    return tripslist::showAlert(messageKey);
}

// ---------------------------------------------------------------- the status lookup

void RightViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    auto flight = list_.selectRow(p);
    if (!flight) return;
    // Kept apart from the table's own selection, because the answer comes later and a reload in
    // between may have cleared that selection. deselectKeptRow uses it up.
    selectedIndexPath_ = p;
    appDelegate().isFlightSelected = true;
    getJetloreForTrips(flight);
}

// The way in for a flight that was not tapped in the table. It stores the selected trip flight
// itself, because jetloreReady holds the answer against that one.
void RightViewController::showTripsJetlore(const std::shared_ptr<TripFlight>& flight) {
    if (!flight) return;
    appDelegate().selectedTripFlight = flight;
    appDelegate().isFlightSelected = true;
    getJetloreForTrips(flight);
}

void RightViewController::getJetloreForTrips(const std::shared_ptr<TripFlight>& flight) {
    const TripLookupStart start = list_.startLookup(flight);
    using Kind = TripLookupStart::Kind;
    // Only a lookup that was really sent turns the spinner on, since only then will jetloreReady
    // come to turn it off. Nothing ends silently, and the remaining kinds show the alert that the
    // start supplied.
    if (start.kind == Kind::Sent) return startLoading();
    if (start.kind == Kind::Nothing) return;
    alertMe(start.alertKey);
    // Too long ago: the stored answer, when the flight has one.
    if (start.kind == Kind::TooOld && flight->qzobj)
        showDetails(flight->qzobj);
    else
        deselectKeptRow();
}

void RightViewController::startLoading() {
    isCheckingStatus_ = true;
    updateToolBar();
}

void RightViewController::stopLoading() {
    // Clears only the lookup's share of the spinner. If a sync is still running, updateToolBar
    // keeps it turning.
    isCheckingStatus_ = false;
    updateToolBar();
}

void RightViewController::deselectKeptRow() {
    if (!myTableView_) return;
    // The path kept at the tap comes first; the table's selection serves for lookups that did not
    // start at a row. The kept path is then cleared, so it cannot be applied to a later lookup.
    const ui::IndexPath p =
        selectedIndexPath_ ? *selectedIndexPath_ : myTableView_->indexPathForSelectedRow();
    if (p.isValid()) myTableView_->deselectRowAtIndexPath(p, true);
    selectedIndexPath_.reset();
}

void RightViewController::showDetails(const std::shared_ptr<FlightObject>& flight) {
    AppDelegateState& state = appDelegate();
    // The shell's call takes no flight, so the shared state has to be filled in before it.
    state.isFromTrips = true;
    state.selectedFlightObject = flight;
    if (TabletPanes* shell = TabletPanes::current()) shell->loadFlightDetails();
}

// Fills both sides of the tablet: the list of flights goes onto the left navigation controller and
// their map onto the right one. Without a shell nothing is changed.
void RightViewController::showAllFlights(const FlightList& flights) {
    TabletPanes* shell = TabletPanes::current();
    if (!shell) return;
    AppDelegateState& state = appDelegate();
    state.selectedFlightObject.reset();
    ui::ViewController* list = screens::makeTabletFlightList(services_, false);
    list->view()->setGeometry(0, 0, 320, isVertical_ ? 589 : 652);
    // Both new screens are told the orientation directly, because they are created after the last
    // turn and would otherwise not hear of it until the next.
    list->shouldAutorotateToInterfaceOrientation(orientationOf(isVertical_));
    // The back title belongs to the screen being covered, so it is set on the current top before
    // the push.
    if (ui::ViewController* top = shell->leftNavbar()->topViewController())
        top->navigationItem().backTitle = tr_(QStringLiteral("Back"));
    shell->leftNavbar()->pushViewController(list, false);

    dismissAllPopOvers();
    ui::NavigationController* right = shell->rightNavbar();
    right->popToRootViewControllerAnimated(false);
    // Needed even after the pop, which may have had nothing to remove. With the flag still set,
    // the push below would be taken for a return to the map and curl down instead of up.
    isShowingMaps_ = false;
    const bool fourOh = DeviceProfile::current().systemVersion >= 4.0;
    ui::ViewController* map = screens::makeResultMap(services_, 0, fourOh, flights);
    shell->keepResultMap(0, fourOh, map);
    right->pushViewController(map, false);
    map->shouldAutorotateToInterfaceOrientation(orientationOf(isVertical_));
}

void RightViewController::jetloreReady(const StatusReply& a) {
    AppDelegateState& state = appDelegate();
    // The spinner, the row's mark and the popovers are cleared before the answer is looked at, so
    // every outcome below, alerts included, starts from the same idle pane.
    stopLoading();
    deselectKeptRow();
    dismissAllPopOvers();
    // The answer is held against the delegate's selected trip flight.
    const TripLookupAnswer shown = list_.answer(a, state.selectedTripFlight);
    using Kind = TripLookupAnswer::Kind;
    if (shown.kind == Kind::Detail) return showDetails(shown.flight);
    // The list is dereferenced without a test, so the AllFlights kind must be given only for an
    // answer that carries JetloreObjects.
    if (shown.kind == Kind::AllFlights) return showAllFlights(*a.JetloreObjects);
    alertMe(shown.alertKey);
    if (shown.kind != Kind::Offline) return;
    updateToolBar();
    // Offline is the one kind that can both show an alert and open a screen: the user is told
    // first, and then the flight that came with the outcome is opened, if there is one.
    if (shown.flight) showDetails(shown.flight);
}

}  // namespace jl
