#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "core/neighbours.h"
#include "core/tripmodel.h"

namespace jl {

class StatusService;
class TripsService;
namespace wifi {
class WifiExchange;
}

// The application delegate's push side: the device token from the push service,
// announced to the alert server; incoming alerts offered (the application active)
// or opened at once (not active); opening the trip flight an alert names. It
// shows nothing: an alert that arrives while the application is active comes out
// as `alertArrived`, and the shell offers it (a box titled "Jetlore" with
// "Close" and "View"; "View" opens the flight through pushToStatusView or
// showStatusScreen).
class AppDetailsNeighbour : public QObject, public DetailsNeighbour {
    Q_OBJECT
public:
    // Whether the application's window is the active one.
    void setIsActive(std::function<bool()> f) { isActive_ = std::move(f); }
    // Brings the trips screen forward and looks the trip flight up (the trips
    // screen's lookup); it gets the trip and the flight.
    using TripFlightOpener =
        std::function<void(const std::shared_ptr<TripObject>&, const std::shared_ptr<TripFlight>&)>;
    void setTripFlightOpener(TripFlightOpener f) { opener_ = std::move(f); }
    // The trips an alert's flight is looked up in (the services' trips service);
    // without them no alert opens a flight.
    void setTrips(const TripsService* trips) { trips_ = trips; }
    // The status service whose next lookup an alert's flight makes skip the
    // stored answers (the services' own).
    void setStatus(StatusService* status) { status_ = status; }

    void registerForRemoteNotificationTypes(int mask) override;
    void pushToStatusView() override;
    void showStatusScreen() override;

    // The Wi-Fi exchange the delegate starts and stops (the services' own), and
    // what opens the received-flight screen.
    void setWifi(wifi::WifiExchange* exchange) { wifi_ = exchange; }
    void setWifiScreenOpener(std::function<void(std::shared_ptr<FlightObject>)> f) {
        wifiOpener_ = std::move(f);
    }
    void getWifiController(std::shared_ptr<FlightObject> flight) override;
    bool hasWifiServer() const override;
    void setupWifi() override;
    void stopWifiServer() override;
    void dropPeerBrowser() override;
    void resetWifiState() override;

    // The platform's callbacks (the push service calls them; tests too).
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString& error);
    void didReceiveRemoteNotification(const QVariantMap& payload);

signals:
    // The alert's text, to be offered while the application is active.
    void alertArrived(const QString& text);

private:
    QList<std::shared_ptr<TripObject>> tripList() const;
    void open(const std::shared_ptr<TripObject>& trip, const std::shared_ptr<TripFlight>& flight);
    std::function<bool()> isActive_;
    TripFlightOpener opener_;
    const TripsService* trips_ = nullptr;
    StatusService* status_ = nullptr;
    wifi::WifiExchange* wifi_ = nullptr;
    std::function<void(std::shared_ptr<FlightObject>)> wifiOpener_;
};

}  // namespace jl
