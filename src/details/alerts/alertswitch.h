#pragma once
#include <QString>
#include <functional>

#include "services/alerts/apnsclients.h"

namespace jl {

class FlightObject;
class TripFlight;

// The logic of the alert switch of one flight, shared by the phone detail
// screen's alert row and the tablet's alert card (PushNotificationCell); the
// owner keeps the views and says what a refresh and the add-to-trip step are.
//
// The row is idle or busy (isRegisteringFlight): busy from a change of the
// switch until the outcome of the alert client, the server's dropped notice, or
// the end of the add-to-trip step. While busy the owner hides the switch and
// turns a spinner. Whatever the outcome, the switch afterwards shows what the
// alerted-flight list says (isOn). A request that does not go out (a flight
// value or the device token missing) ends the busy state at once.
class AlertSwitch : public RegisterForAPNSDelegate, public DeleteAPNSFlightDelegate {
public:
    struct Owner {
        std::function<void()> refresh;        // redraw the row (switch or spinner)
        std::function<void()> openAddToTrip;  // file the flight into a trip first
    };
    explicit AlertSwitch(Owner owner);
    // Stops being the delegate of both alert clients.
    ~AlertSwitch() override;
    AlertSwitch(const AlertSwitch&) = delete;
    AlertSwitch& operator=(const AlertSwitch&) = delete;

    bool isRegisteringFlight() const { return busy_; }
    // Whether the alerted-flight list holds the id (a null id never).
    static bool isOn(const QString& trackingId);

    // The switch was turned on for a flight of a trip: registers the trip flight
    // when there is one, else the flight record.
    void registerForAlerts(const TripFlight* tripFlight, FlightObject* flight);
    // The switch was turned on for a flight in no trip: the add-to-trip step.
    void beginAddToTrip();
    // The add-to-trip step saved the flight (phone): registers the flight record
    // when the switch asked for it or alerts are on ("DefaultNotification" "YES").
    void registerSavedFlight(FlightObject* flight);
    // The add-to-trip step ended without a save.
    void endAddToTrip();
    // The switch was turned off: withdraws the flight.
    void withdraw(const QString& trackingId);

    // Outcomes of the alert clients.
    void updateRegistration(const QString& status) override;
    void registrationDropped() override;
    void deleteStatus(const QString& status) override;

    // Stops being the delegate of both clients (when the owner goes away).
    void detach();

private:
    bool startRegistration(bool sent);
    void finish();
    Owner owner_;
    bool busy_ = false;
};

}  // namespace jl
