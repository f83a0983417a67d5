#pragma once
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "platform/mapview/mapview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/markers.h"
#include "services/status/statusservice.h"

namespace jl {
class Services;
class RouteView;
class MapOverlayBuilder;
class AirportCodes;

namespace ui {
class NavigationController;
}

// The tablet's map screens of a result list, shown on the right pane beside the
// list: the flights of a by-flight, by-route or by-airport answer on a full-pane
// map under a toolbar ("Trips", in portrait "Flights", the title, "Map Style"),
// drawn as the phone's list map draws them. Before 4.0 a route view paints the
// paths and the map is made by the first orientation report; from 4.0 on a path
// builder adds polyline overlays and the map is made as the view loads.
//
// An aircraft (or a leg's label) tapped on the map opens the flight's status card
// in a popover; "Flights" shows the result list in a popover, "Map Style" the
// map-style picker.
class TabletMapScreen : public ui::ViewController,
                        public map::MapViewDelegate,
                        public ui::PopoverControllerDelegate {
    Q_OBJECT
public:
    // Query kinds (the answer's StatusQuery).
    enum Kind { ByFlight = 0, ByRoute = 1, ByAirport = 2 };

    ~TabletMapScreen() override;

    void setFlightObjects(const FlightList& flights);
    const FlightList& flightObjects() const { return flights_; }

    // Closes every popover of the screen without animation.
    Q_INVOKABLE void dismissAllPopOvers();
    // The result list changed its filter (by-airport maps): draws the shown flights again.
    virtual void showFlightPathForFilter();
    // The map-style picker stored a style: the map takes it and redraws.
    Q_INVOKABLE void backToRoot();
    // How often the paths were drawn again after a filter change.
    int filterRedraws() const { return filterRedraws_; }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void orientationChanged(bool portrait);
    // Rebuilds the toolbar's items.
    void updateToolBar();

    // ---- toolbar actions
    void donebutAction();    // "Trips"
    void statusButAction();  // "Flights"
    void settingAction();    // "Map Style"

    // Opens the status card of the aircraft's (or label's) flight. `view` is the
    // tapped annotation view (the card hangs on it in the navigation form).
    void showJetloreInPopOver(const std::shared_ptr<FlightAnotation>& annotation,
                              map::AnnotationView* view = nullptr);
    // A one-finger touch on the pre-4.0 by-airport drawing, in the map's points:
    // the first aircraft within 20 points gets its card.
    void returnToRootView(const QPointF& point);
    void updatePopOvers();
    void updateSettingsPop();

    // The toolbar title for the current answer.
    QString titleText() const;

    // ---- what the screen holds (tests read these)
    Kind kind() const { return kind_; }
    bool isFourOh() const { return overlays_; }
    bool isVertical() const { return isVertical_; }
    ui::Toolbar* bar() const { return bar_; }
    QWidget* FMapView() const { return FMapView_; }
    map::MapView* FMap() const { return FMap_; }
    QWidget* shadowStrip() const { return shadow_; }
    ui::PopoverController* settingPop() const { return settingPop_; }
    ui::PopoverController* airLinePop() const { return airLinePop_; }
    ui::PopoverController* flightsPopView() const { return flightsPopView_; }
    ui::NavigationController* byFlightNav() const { return byFlightNav_; }
    QRect settingPopRect() const { return settingPopRect_; }
    QRect airlinePoprect() const { return airlinePoprect_; }
    RouteView* route() const { return route_.get(); }
    MapOverlayBuilder* overlay_map() const { return overlay_.get(); }
    // The airport markers of the current drawing.
    const QList<std::shared_ptr<map::Annotation>>& annotations() const { return annotations_; }

    // ---- map delegate
    map::AnnotationView* viewForAnnotation(
        map::MapView& map, const std::shared_ptr<map::Annotation>& annotation) override;
    map::OverlayView* viewForOverlay(map::MapView& map,
                                     const std::shared_ptr<map::Overlay>& overlay) override;
    void regionDidChange(map::MapView& map, bool animated) override;
    void didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) override;
    void didDeselectAnnotationView(map::MapView& map, map::AnnotationView* view) override;

    // ---- popover delegate
    void popoverControllerDidDismissPopover(ui::PopoverController* popover) override;

protected:
    // The services the screen hands the status cards it opens.
    TabletMapScreen(Services& services, Kind kind, bool overlays, QObject* parent);

private:
    void createFMapView();
    void showFlightPath();
    void layOut();
    // The status card popover in the navigation form (pre-4.0 by-flight and by-route).
    bool navigationCard() const { return !overlays_ && kind_ != ByAirport; }
    void dropFlightsPopover();
    void dropPopover(QPointer<ui::PopoverController>& slot);

    const Kind kind_;
    const bool overlays_;
    Services& services_;
    FlightList flights_;
    int filterRedraws_ = 0;
    bool isVertical_ = false;
    bool isRegion_ = false;

    QPointer<ui::Toolbar> bar_;
    QPointer<QWidget> shadow_;
    QPointer<QWidget> FMapView_;
    QPointer<map::MapView> FMap_;
    QPointer<ui::PopoverController> settingPop_, airLinePop_, flightsPopView_;
    QPointer<ui::NavigationController> byFlightNav_;
    QRect settingPopRect_, airlinePoprect_;
    std::shared_ptr<FlightAnotation> cardAnnotation_;

    std::shared_ptr<RouteView> route_;
    std::unique_ptr<MapOverlayBuilder> overlay_;
    QList<std::shared_ptr<map::Annotation>> annotations_;
    std::unique_ptr<AirportCodes> lookup_;
};

// By-flight result map, systems before 4.0 and 4.0 and later.
class ByFlightMapView : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByFlightMapView(Services& services, QObject* parent = nullptr)
        : TabletMapScreen(services, ByFlight, false, parent) {}
};
class ByFlightMapView_4 : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByFlightMapView_4(Services& services, QObject* parent = nullptr)
        : TabletMapScreen(services, ByFlight, true, parent) {}
};
// By-route result map.
class ByRouteMapView : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByRouteMapView(Services& services, QObject* parent = nullptr)
        : TabletMapScreen(services, ByRoute, false, parent) {}
};
class ByRouteMapView_4 : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByRouteMapView_4(Services& services, QObject* parent = nullptr)
        : TabletMapScreen(services, ByRoute, true, parent) {}
};
// By-airport result map: 4.0 and later.
class byAirportMapView : public TabletMapScreen {
    Q_OBJECT
public:
    explicit byAirportMapView(Services& services, QObject* parent = nullptr)
        : TabletMapScreen(services, ByAirport, true, parent) {}
};
// By-airport result map before 4.0.
class FlightMapDirectionIPad : public TabletMapScreen {
    Q_OBJECT
public:
    explicit FlightMapDirectionIPad(Services& services, QObject* parent = nullptr)
        : TabletMapScreen(services, ByAirport, false, parent) {}
};

}  // namespace jl
