#pragma once
#include <QPointer>
#include <QString>

#include "core/statusquery.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class PaneToolbar;

// The tablet's map screens of a result list, shown on the right pane beside the
// list. Until the maps are drawn each one is a panel that names its class and
// lists the flights it was given; the calls the lists and the shell make on them
// already work.
class TabletMapScreen : public ui::ViewController {
    Q_OBJECT
public:
    void setFlightObjects(const FlightList& flights);
    const FlightList& flightObjects() const { return flights_; }

    // Closes the popovers the screen shows (none yet).
    Q_INVOKABLE void dismissAllPopOvers() {}
    // Draws the paths of the current flights again after a filter change.
    virtual void showFlightPathForFilter();
    // The map style was picked: the map takes the stored style.
    Q_INVOKABLE void backToRoot();
    // How often the paths were drawn again after a filter change.
    int filterRedraws() const { return filterRedraws_; }
    // The text the panel shows.
    QString summary() const;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

protected:
    explicit TabletMapScreen(QObject* parent = nullptr) : ui::ViewController(parent) {}

private:
    QPointer<PaneToolbar> toolbar_;
    void refresh();
    FlightList flights_;
    int filterRedraws_ = 0;
    QPointer<ui::Label> title_;
    QPointer<ui::Label> text_;
};

// By-flight result map, systems before 4.0 and 4.0 and later.
class ByFlightMapView : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByFlightMapView(QObject* parent = nullptr) : TabletMapScreen(parent) {}
};
class ByFlightMapView_4 : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByFlightMapView_4(QObject* parent = nullptr) : TabletMapScreen(parent) {}
};
// By-route result map.
class ByRouteMapView : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByRouteMapView(QObject* parent = nullptr) : TabletMapScreen(parent) {}
};
class ByRouteMapView_4 : public TabletMapScreen {
    Q_OBJECT
public:
    explicit ByRouteMapView_4(QObject* parent = nullptr) : TabletMapScreen(parent) {}
};
// By-airport result map: 4.0 and later.
class byAirportMapView : public TabletMapScreen {
    Q_OBJECT
public:
    explicit byAirportMapView(QObject* parent = nullptr) : TabletMapScreen(parent) {}
};
// By-airport result map before 4.0.
class FlightMapDirectionIPad : public TabletMapScreen {
    Q_OBJECT
public:
    explicit FlightMapDirectionIPad(QObject* parent = nullptr) : TabletMapScreen(parent) {}
    void showFlightPathForFilter() override;
};

// The class name of a screen without its namespace ("ByRouteMapView_4").
QString screenClassName(const QObject* screen);

}  // namespace jl
