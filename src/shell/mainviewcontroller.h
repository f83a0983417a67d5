#pragma once
#include <QPointer>

#include "platform/ui/navigationcontroller.h"
#include "platform/ui/orientation.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/tabletpanes.h"

namespace jl {

class Services;

class LeftViewController;
class RightViewController;
class TabletMapScreen;
class ByFlightMapView;
class ByFlightMapView_4;
class ByRouteMapView;
class ByRouteMapView_4;
class FlightMapDirectionIPad;
class byAirportMapView;

// A navigation controller whose single pops never animate, whatever the caller
// asks (the left pane's page curls are the transition there).
class MyUINavigationController : public ui::NavigationController {
    Q_OBJECT
public:
    explicit MyUINavigationController(ui::ViewController* root, QObject* parent = nullptr)
        : ui::NavigationController(root, parent) {}
    ui::ViewController* popViewControllerAnimated(bool) override {
        return ui::NavigationController::popViewControllerAnimated(false);
    }
};

// The tablet's root screen: two containers side by side, the search pane's
// navigation controller on the left and the trips pane's on the right, both with
// their bars hidden. In portrait the left container hides (the trips pane offers
// the left pane in a popover). Every tablet screen reaches the shell through
// TabletPanes::current() (screenkit/tabletpanes.h) to push onto a pane, to show a
// flight's details on the right (loadFlightDetails) and to keep the map of the
// last result list of each kind, so that it can lie under a detail screen later.
class MainViewController : public ui::ViewController, public TabletPanes {
    Q_OBJECT
public:
    static constexpr int kBackgroundTag = 100;

    explicit MainViewController(Services& services, QObject* parent = nullptr);
    ~MainViewController() override;

    // The shell of the running application (the tablet delegate's mainView).
    static MainViewController* current();

    // The view the panes are laid out in (the window's status bar is above it).
    QWidget* contentView() override;
    QWidget* leftContainer() const { return leftContainer_; }
    QWidget* rightContainer() const { return rightContainer_; }
    MyUINavigationController* leftNavbar() const override { return leftNavbar_; }
    MyUINavigationController* rightNavbar() const override { return rightNavbar_; }
    LeftViewController* lview() const;
    RightViewController* rview() const;
    ui::ViewController* rightRoot() const override;
    bool isVertical() const { return isVertical_; }

    // The maps of the last result lists, one per kind and drawing variant. Each
    // new map of a kind replaces the one before; the shell keeps them.
    ByFlightMapView* flightMap() const;
    ByFlightMapView_4* flightMap_4() const;
    ByRouteMapView* routeMap() const;
    ByRouteMapView_4* routeMap_4() const;
    FlightMapDirectionIPad* airportMap() const;
    byAirportMapView* airportMap_4() const;
    void setFlightMap(ByFlightMapView* map);
    void setFlightMap_4(ByFlightMapView_4* map);
    void setRouteMap(ByRouteMapView* map);
    void setRouteMap_4(ByRouteMapView_4* map);
    void setAirportMap(FlightMapDirectionIPad* map);
    void setAirportMap_4(byAirportMapView* map);
    void keepResultMap(int statusQuery, bool fourOh, ui::ViewController* map) override;
    // The stored map for a query kind on this system, or none.
    TabletMapScreen* storedMap(int statusQuery) const;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void updateOrientation(ui::InterfaceOrientation o);
    // Keys: the screen of the popover on top takes them first (Escape then closes
    // the popover), else the left pane while it shows, else the right pane.
    bool handleEscapeKey() override;
    bool handleReturnKey() override;

    // Shows the application's selected flight in the detail screen on the right
    // pane, over the stored map of the current query's kind when there is one.
    void loadFlightDetails() override;
    void showSearchPanePopover(ui::BarButtonItem* from) override;

private:
    Services& services_;
    void store(QPointer<TabletMapScreen>& slot, TabletMapScreen* map);

    QPointer<QWidget> leftContainer_;
    QPointer<QWidget> rightContainer_;
    QPointer<MyUINavigationController> leftNavbar_;
    QPointer<MyUINavigationController> rightNavbar_;
    QPointer<LeftViewController> lview_;
    QPointer<RightViewController> rview_;
    QPointer<TabletMapScreen> flightMap_, flightMap4_, routeMap_, routeMap4_, airportMap_,
        airportMap4_;
    bool isVertical_ = false;
};

}  // namespace jl
