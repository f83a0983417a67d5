#include "details/alerts/alertswitch.h"

#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "platform/foundation/userdefaults.h"
#include "services/alerts/apnstracking.h"

namespace jl {

AlertSwitch::AlertSwitch(Owner owner) : owner_(std::move(owner)) {}

AlertSwitch::~AlertSwitch() { detach(); }

void AlertSwitch::detach() {
    // Only its own place: another screen may have taken a client since.
    RegisterForAPNS& reg = RegisterForAPNS::sharedRegisterForAPNS();
    if (reg.delegate() == this) reg.setDelegate(nullptr);
    DeleteAPNSFlight& del = DeleteAPNSFlight::sharedDeleteAPNSFlight();
    if (del.delegate() == this) del.setDelegate(nullptr);
}

bool AlertSwitch::isOn(const QString& trackingId) {
    return !trackingId.isNull() && APNSTracking::sharedAPNSTracking().isTracking(trackingId);
}

bool AlertSwitch::startRegistration(bool sent) {
    // Nothing went out, so no outcome will come: the row is idle again at once.
    busy_ = sent;
    if (!sent) {
        RegisterForAPNS& reg = RegisterForAPNS::sharedRegisterForAPNS();
        if (reg.delegate() == this) reg.setDelegate(nullptr);
    }
    return sent;
}

void AlertSwitch::registerForAlerts(const TripFlight* tripFlight, FlightObject* flight) {
    RegisterForAPNS& reg = RegisterForAPNS::sharedRegisterForAPNS();
    reg.setDelegate(this);
    startRegistration(tripFlight ? reg.registerTripFlight(tripFlight) : reg.registerFlight(flight));
    if (owner_.refresh) owner_.refresh();
}

void AlertSwitch::beginAddToTrip() {
    busy_ = true;
    if (owner_.openAddToTrip) owner_.openAddToTrip();
    if (owner_.refresh) owner_.refresh();
}

void AlertSwitch::registerSavedFlight(FlightObject* flight) {
    const bool asked = busy_;
    const bool alertsOn = UserDefaults::standard().stringForKey(
                              QStringLiteral("DefaultNotification")) == QLatin1String("YES");
    if (asked || alertsOn) {
        RegisterForAPNS& reg = RegisterForAPNS::sharedRegisterForAPNS();
        reg.setDelegate(this);
        const bool sent = reg.registerFlight(flight);
        // A registration the switch did not ask for shows no busy state.
        if (asked)
            startRegistration(sent);
        else if (!sent && reg.delegate() == this)
            reg.setDelegate(nullptr);
    }
    if (owner_.refresh) owner_.refresh();
}

void AlertSwitch::endAddToTrip() {
    if (!busy_) return;
    busy_ = false;
    if (owner_.refresh) owner_.refresh();
}

void AlertSwitch::withdraw(const QString& trackingId) {
    if (trackingId.isNull()) {  // nothing would be sent and nothing would answer
        if (owner_.refresh) owner_.refresh();
        return;
    }
    DeleteAPNSFlight& del = DeleteAPNSFlight::sharedDeleteAPNSFlight();
    del.setDelegate(this);
    del.deRegisterFlight(trackingId);
    busy_ = true;
    if (owner_.refresh) owner_.refresh();
}

void AlertSwitch::updateRegistration(const QString&) {
    RegisterForAPNS::sharedRegisterForAPNS().setDelegate(nullptr);
    finish();
}

void AlertSwitch::registrationDropped() {
    // The list is left as it is; only the busy state ends.
    RegisterForAPNS::sharedRegisterForAPNS().setDelegate(nullptr);
    finish();
}

void AlertSwitch::deleteStatus(const QString&) {
    DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(nullptr);
    finish();
}

void AlertSwitch::finish() {
    busy_ = false;
    if (owner_.refresh) owner_.refresh();
}

}  // namespace jl
