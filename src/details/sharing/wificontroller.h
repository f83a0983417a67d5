#pragma once
#include <QPointer>
#include <QSize>
#include <memory>

#include "platform/ui/viewcontroller.h"
#include "screenkit/addtripspanel.h"

namespace jl {

class FlightObject;
class Services;
class TripsService;

namespace ui {
class NavigationController;
}

// What the phone's and the tablet's received-flight screens do differently.
struct WiFiControllerMetrics {
    QSize pane{320, 416};
    // The phone starts a trip-sync pass after a save; the tablet registers the
    // flight for alerts instead (when "DefaultNotification" is "YES").
    bool syncsAfterSave = true;
    bool registersForAlerts = false;
    bool turnsWithDevice = false;
};

// The screen that files a flight received over Wi-Fi into an existing or a new
// trip: Close, the Existing/New control and Done in its navigation bar, the
// user's trips with a check mark on the one picked, the new trip's name field
// behind them (its Return saves like Done). It closes after a save, on Close,
// and when the trip holds the flight already.
//
// WiFiController is the phone's (full screen), WiFicontrolleriPad the tablet's
// (a form sheet that turns with the device).
class WiFiController : public ui::ViewController {
    Q_OBJECT
public:
    WiFiController(Services& services, std::shared_ptr<FlightObject> flight,
                   QObject* parent = nullptr)
        : WiFiController(services, std::move(flight), WiFiControllerMetrics{}, parent) {}
    ~WiFiController() override;

    // getWifiController: the screen in its navigation controller (wifiNavCont),
    // presented from `presenter`; none when nothing was presented (no flight, or
    // the presenter shows another screen).
    static ui::NavigationController* present(ui::ViewController* presenter, Services& services,
                                             std::shared_ptr<FlightObject> flight, bool tablet);

    void viewDidLoad() override;
    // The screen went (closed, or dismissed by whoever presented it).
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override {
        return metrics_.turnsWithDevice || o == ui::InterfaceOrientation::Portrait;
    }

    // ---- actions
    void saveToTrip();
    void cancelAddToTrip();

    // ---- state (tests read these)
    AddTripsPanel* panel() const { return panel_; }
    std::shared_ptr<FlightObject> flight() const { return flight_; }
    const WiFiControllerMetrics& metrics() const { return metrics_; }

signals:
    // The screen went: the received flight is filed or given up.
    void finished();

protected:
    WiFiController(Services& services, std::shared_ptr<FlightObject> flight,
                   const WiFiControllerMetrics& metrics, QObject* parent);

private:
    void close();

    Services& services_;
    TripsService& trips_;
    std::shared_ptr<FlightObject> flight_;
    WiFiControllerMetrics metrics_;
    QPointer<AddTripsPanel> panel_;
};

class WiFicontrolleriPad : public WiFiController {
    Q_OBJECT
public:
    WiFicontrolleriPad(Services& services, std::shared_ptr<FlightObject> flight,
                       QObject* parent = nullptr)
        : WiFiController(services, std::move(flight),
                         WiFiControllerMetrics{.pane = {540, 576},
                                               .syncsAfterSave = false,
                                               .registersForAlerts = true,
                                               .turnsWithDevice = true},
                         parent) {}
};

}  // namespace jl
