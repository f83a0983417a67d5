/*
 * Lays out the tablet's two panes, turns them with the device and keeps the maps of past result
 * lists. viewDidLoad builds one navigation controller per pane; after that
 * shouldAutorotateToInterfaceOrientation sets isVertical_, and updateOrientation takes the frames,
 * the background and the left pane's visibility from it. keepResultMap files a map by query kind
 * and drawing variant, and loadFlightDetails later puts the matching one under a new detail
 * screen. Panes and maps are held in QPointers, so a member reads null once its screen is gone.
 */
#include "mainviewcontroller.h"

#include "core/appstate.h"
#include "details/jetloredetails.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/device.h"
#include "platform/ui/imageview.h"
#include "platform/ui/popover.h"
#include "platform/ui/view.h"
#include "screenkit/screenstate.h"
#include "search/leftviewcontroller.h"
#include "services/services.h"
#include "trips/rightviewcontroller.h"

namespace jl {

namespace {

struct ShellPaneFrames {
    QRect background, leftContainer, leftView, rightContainer, rightView;
};

// The heights are those of a 768 by 1024 screen less a 20-point status bar: 1004 in portrait, 748
// in landscape. In landscape the left pane ends at 20 + 320 = 340 and the right one runs from 350
// to 1004, which leaves a gap of 10 and a margin of 20. The view frames are relative to their
// containers, so they start at 0, 0.
ShellPaneFrames framesFor(bool portrait) {
    if (portrait)
        return {{0, 0, 768, 1004},
                {0, 0, 320, 500},
                {0, 0, 320, 500},
                {20, 20, 726, 962},
                {0, 0, 726, 962}};
    return {{0, 0, 1024, 748},
            {20, 20, 320, 706},
            {0, 0, 320, 706},
            {350, 20, 654, 706},
            {0, 0, 654, 706}};
}

// Selects the _4 slot of each map kind in storedMap(): 4.0 itself counts, 3.2 does not.
bool fourOh() { return DeviceProfile::current().systemVersion >= 4.0; }

}  // namespace

MainViewController::MainViewController(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {
    becomeCurrent(this);
}

MainViewController::~MainViewController() = default;

// The registry knows only the TabletPanes interface, so the cast gives null when no shell is
// current or when the current one is of another class.
MainViewController* MainViewController::current() {
    return dynamic_cast<MainViewController*>(TabletPanes::current());
}
LeftViewController* MainViewController::lview() const { return lview_; }
RightViewController* MainViewController::rview() const { return rview_; }
// Defined here because the conversion to the base class needs the full RightViewController type,
// which the header only declares.
ui::ViewController* MainViewController::rightRoot() const { return rview_; }

QWidget* MainViewController::contentView() { return view(); }

void MainViewController::viewDidLoad() {
    QWidget* root = view();
    auto* background = new ui::ImageView(QRect(0, 0, 1024, 748), QStringLiteral("hbg.png"), root);
    ui::setTag(background, kBackgroundTag);
    background->lower();

    // The first frames, until the first orientation report.
    const bool portrait = screenState().isVertical;
    lview_ = new LeftViewController(services_, this);
    leftNavbar_ = new MyUINavigationController(lview_, this);
    leftNavbar_->setBarTint(ui::rgb(39, 92, 176, 1.0));
    leftContainer_ = new ui::View(root);
    // These starting frames differ a little from framesFor(), whose values replace them at the
    // first updateOrientation().
    ui::setFrame(leftContainer_, portrait ? QRect(0, 0, 320, 544) : QRect(25, 25, 320, 750));
    leftNavbar_->setNavigationBarHidden(true);
    QWidget* left = leftNavbar_->view();
    left->setParent(leftContainer_);
    ui::setFrame(left, portrait ? QRect(0, 0, 320, 500) : QRect(0, 0, 320, 706));
    // Qt hides a widget when it gets a new parent, so it has to be shown again.
    left->show();

    rview_ = new RightViewController(services_, this);
    rightNavbar_ = new MyUINavigationController(rview_, this);
    rightNavbar_->setNavigationBarHidden(true);
    rightContainer_ = new ui::View(root);
    ui::setFrame(rightContainer_, portrait ? QRect(25, 25, 726, 962) : QRect(350, 25, 664, 706));
    QWidget* right = rightNavbar_->view();
    right->setParent(rightContainer_);
    ui::setFrame(right, portrait ? QRect(0, 0, 726, 962) : QRect(0, 0, 664, 706));
    right->show();

    leftNavbar_->viewWillAppear(false);
    rightNavbar_->viewWillAppear(false);
}

// Being asked is what turns the shell. isVertical_ has to be set before updateOrientation() runs,
// because the frames are chosen by that flag and o is only passed on to the panes' screens.
bool MainViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    isVertical_ = ui::isPortrait(o);
    screenState().isVertical = isVertical_;
    updateOrientation(o);
    return true;
}

void MainViewController::updateOrientation(ui::InterfaceOrientation o) {
    // Called for its effect: the containers and navigation controllers used below are made in
    // viewDidLoad.
    view();
    const ShellPaneFrames f = framesFor(isVertical_);
    // 1. The containers and the navigation views in them.
    ui::setFrame(leftContainer_, f.leftContainer);
    QWidget* left = leftNavbar_->view();
    // The left view may be sitting under another parent, as when a popover shows it; then its
    // frame is left alone here and step 4 takes it back in landscape.
    if (left->parentWidget() == leftContainer_) ui::setFrame(left, f.leftView);
    ui::setFrame(rightContainer_, f.rightContainer);
    ui::setFrame(rightNavbar_->view(), f.rightView);

    // 2. Every screen of the right pane, bottom to top, then of the left pane.
    for (ui::ViewController* vc : rightNavbar_->viewControllers())
        vc->shouldAutorotateToInterfaceOrientation(o);
    for (ui::ViewController* vc : leftNavbar_->viewControllers())
        vc->shouldAutorotateToInterfaceOrientation(o);

    // 3. The background.
    if (auto* background = ui::viewWithTag<ui::ImageView>(view(), kBackgroundTag)) {
        ui::setFrame(background, f.background);
        background->setImageNamed(isVertical_ ? QStringLiteral("vbg.png")
                                              : QStringLiteral("hbg.png"));
    }

    // 4. Portrait hides the left pane; landscape brings it back with its stack.
    if (isVertical_) {
        leftContainer_->hide();
    } else {
        if (left->parentWidget() != leftContainer_) {
            left->setParent(leftContainer_);
            ui::setFrame(left, f.leftView);
        }
        left->show();
        leftContainer_->show();
    }
}

// With a popover up the key stops there: its screen may use it, otherwise the popover closes, and
// true is returned either way so that the panes underneath do not react as well.
bool MainViewController::handleEscapeKey() {
    if (ui::ViewController::handleEscapeKey()) return true;
    const QList<ui::PopoverController*> popovers = ui::PopoverController::visiblePopovers();
    if (!popovers.isEmpty()) {
        ui::PopoverController* top = popovers.last();
        ui::ViewController* content = top->contentViewController();
        if (!content || !content->handleEscapeKey()) top->dismissAsUser();
        return true;
    }
    if (leftContainer_ && leftContainer_->isVisible() && leftNavbar_->handleEscapeKey())
        return true;
    return rightNavbar_ && rightNavbar_->handleEscapeKey();
}

bool MainViewController::handleReturnKey() {
    if (ui::ViewController::handleReturnKey()) return true;
    const QList<ui::PopoverController*> popovers = ui::PopoverController::visiblePopovers();
    if (!popovers.isEmpty()) {
        ui::ViewController* content = popovers.last()->contentViewController();
        // Unlike Escape, an unused Return does not close the popover; the screen's own answer is
        // returned and the panes are not asked.
        return content && content->handleReturnKey();
    }
    return leftContainer_ && leftContainer_->isVisible() && leftNavbar_->handleReturnKey();
}

void MainViewController::loadFlightDetails() {
    view();
    auto& state = appDelegate();
    // Popovers go before the screens they belong to: first those of the top screen, then, after
    // the pop, those of the root screen that is now on show.
    dismissPopoversOf(rightNavbar_->topViewController());
    rightNavbar_->popToRootViewControllerAnimated(false);
    dismissPopoversOf(rview_);
    const auto o =
        isVertical_ ? ui::InterfaceOrientation::Portrait : ui::InterfaceOrientation::LandscapeLeft;
    // The map outlives the pop above because store() made the shell its parent. It is told the
    // orientation after the push, since updateOrientation() reaches only screens on a stack and
    // may have passed it by.
    if (TabletMapScreen* map = storedMap(state.StatusQuery)) {
        rightNavbar_->pushViewController(map, false);
        map->shouldAutorotateToInterfaceOrientation(o);
    }
    state.isFlightSelected = true;
    auto* details = new JetloreDetails(services_);
    rightNavbar_->pushViewController(details, false);
    details->shouldAutorotateToInterfaceOrientation(o);
}

void MainViewController::showSearchPanePopover(ui::BarButtonItem* from) {
    if (rview_) rview_->showLeftPopView(from);
}

// Query kind 0 is the flight map, 1 the route map and any other value the airport map, the same
// split as in keepResultMap(). The variant comes from the system version, so a map kept under the
// other variant is not found here.
TabletMapScreen* MainViewController::storedMap(int statusQuery) const {
    const bool v4 = fourOh();
    switch (statusQuery) {
        case 0:
            return v4 ? flightMap4_.data() : flightMap_.data();
        case 1:
            return v4 ? routeMap4_.data() : routeMap_.data();
        default:
            return v4 ? airportMap4_.data() : airportMap_.data();
    }
}

void MainViewController::store(QPointer<TabletMapScreen>& slot, TabletMapScreen* map) {
    // Storing the same map again must stop here, or the code below would delete the map it has
    // just stored.
    if (slot == map) return;
    TabletMapScreen* old = slot;
    slot = map;
    // The shell keeps its maps: popping a pane must not release them.
    if (map) map->setParent(this);
    if (old) {
        // A replaced map still on the right pane's stack cannot be deleted under it, so it passes
        // to the navigation controller; one that is off the stack is deleted from the event loop.
        const bool onPane = rightNavbar_ && rightNavbar_->viewControllers().contains(old);
        if (!onPane)
            old->deleteLater();
        else
            old->setParent(rightNavbar_);  // goes when the pane lets it go
    }
}

// The typed getters give null for an empty slot and also for a map of another class, which can
// happen because keepResultMap() takes any TabletMapScreen.
ByFlightMapView* MainViewController::flightMap() const {
    return qobject_cast<ByFlightMapView*>(flightMap_);
}
ByFlightMapView_4* MainViewController::flightMap_4() const {
    return qobject_cast<ByFlightMapView_4*>(flightMap4_);
}
ByRouteMapView* MainViewController::routeMap() const {
    return qobject_cast<ByRouteMapView*>(routeMap_);
}
ByRouteMapView_4* MainViewController::routeMap_4() const {
    return qobject_cast<ByRouteMapView_4*>(routeMap4_);
}
FlightMapDirectionIPad* MainViewController::airportMap() const {
    return qobject_cast<FlightMapDirectionIPad*>(airportMap_);
}
byAirportMapView* MainViewController::airportMap_4() const {
    return qobject_cast<byAirportMapView*>(airportMap4_);
}
// A controller that is not a TabletMapScreen casts to null, which empties the slot and releases
// the map it held. For example, kind 1 with v4 true replaces routeMap4_ and leaves the other five
// slots alone.
void MainViewController::keepResultMap(int statusQuery, bool v4, ui::ViewController* map) {
    auto* screen = qobject_cast<TabletMapScreen*>(map);
    switch (statusQuery) {
        case 0:
            store(v4 ? flightMap4_ : flightMap_, screen);
            break;
        case 1:
            store(v4 ? routeMap4_ : routeMap_, screen);
            break;
        default:
            store(v4 ? airportMap4_ : airportMap_, screen);
            break;
    }
}
void MainViewController::setFlightMap(ByFlightMapView* map) { store(flightMap_, map); }
void MainViewController::setFlightMap_4(ByFlightMapView_4* map) { store(flightMap4_, map); }
void MainViewController::setRouteMap(ByRouteMapView* map) { store(routeMap_, map); }
void MainViewController::setRouteMap_4(ByRouteMapView_4* map) { store(routeMap4_, map); }
void MainViewController::setAirportMap(FlightMapDirectionIPad* map) { store(airportMap_, map); }
void MainViewController::setAirportMap_4(byAirportMapView* map) { store(airportMap4_, map); }

}  // namespace jl
