#pragma once
#include <functional>
#include <memory>

#include "core/neighbourservices.h"
#include "core/tripmodel.h"

namespace jl {

namespace ui {
class AlertViewDelegate;
}

// The application delegate's push side: the device token from the push service,
// announced to the alert server; incoming alerts offered (the application active)
// or opened at once (not active); opening the trip flight an alert names.
class AppDetailServices : public DetailServices {
public:
    // Whether the application's window is the active one.
    void setIsActive(std::function<bool()> f) { isActive_ = std::move(f); }
    // Who hears the alert box's buttons ("View" opens, "Close" closes): the delegate.
    void setAlertDelegate(ui::AlertViewDelegate* d) { alertDelegate_ = d; }
    // Brings the trips screen forward and looks the trip flight up (the trips
    // screen's lookup); it gets the trip and the flight.
    using TripFlightOpener =
        std::function<void(const std::shared_ptr<TripObject>&, const std::shared_ptr<TripFlight>&)>;
    void setTripFlightOpener(TripFlightOpener f) { opener_ = std::move(f); }

    void registerForRemoteNotificationTypes(int mask) override;
    void pushToStatusView() override;
    void showStatusScreen() override;

    // The platform's callbacks (the push service calls them; tests too).
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token);
    void didFailToRegisterForRemoteNotificationsWithError(const QString& error);
    void didReceiveRemoteNotification(const QVariantMap& payload);

private:
    void open(const std::shared_ptr<TripObject>& trip, const std::shared_ptr<TripFlight>& flight);
    std::function<bool()> isActive_;
    ui::AlertViewDelegate* alertDelegate_ = nullptr;
    TripFlightOpener opener_;
};

}  // namespace jl
