/*
 * Connects the push service to the application: it stores and announces the device token, and
 * leads an incoming alert to the trip flight it names. An alert's ids are put into the application
 * state; the lookups read them there, search the trip list and clear them whether or not a flight
 * is found. An active application only emits alertArrived, while an inactive one runs the lookups
 * at once. The Wi-Fi calls at the end are passed on to the exchange object when there is one.
 */
#include "detailsneighbour.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include "core/appstate.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/push.h"
#include "services/alerts/apnsclients.h"
#include "services/status/statusservice.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/tripsservice.h"
#include "services/wifi/wifiexchange.h"

namespace jl {

// The requested types are not used. The handlers capture this object, so it has to live as long as
// the push service may call them.
void AppDetailsNeighbour::registerForRemoteNotificationTypes(int) {
    PushService::Handlers h;
    h.didRegister = [this](const QByteArray& token) {
        didRegisterForRemoteNotificationsWithDeviceToken(token);
    };
    h.didFail = [this](const QString& error) {
        didFailToRegisterForRemoteNotificationsWithError(error);
    };
    h.didReceive = [this](const QVariantMap& payload) { didReceiveRemoteNotification(payload); };
    PushService::shared().registerForRemoteNotifications(std::move(h));
}

void AppDetailsNeighbour::didRegisterForRemoteNotificationsWithDeviceToken(
    const QByteArray& token) {
    // The token is kept as hexadecimal text, two digits per byte: the bytes 0A FF become "0aff".
    const QString hex = QString::fromLatin1(token.toHex());
    UserDefaults::standard().setString(QStringLiteral("APNSDeviceToken"), hex);
    UserDefaults::standard().synchronize();
    // The delegate's own announcement: its reply is read and dropped.
    HttpRequest r;
    r.method = "POST";
    // Qt would call the body a form otherwise; the server reads it as JSON whatever the type.
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.url = alertServerURL("/QZAlerts/users");
    // Passing false keeps the device id key in the body even when the id is empty.
    r.body = APNSSettings::usersBody(hex, false);
    fetchAsync(r, [](const HttpResponse&) {});
}

// Removing the key also hides the alert entry in Settings and stops preference updates and
// registrations, since all of them test for its presence.
void AppDetailsNeighbour::didFailToRegisterForRemoteNotificationsWithError(const QString&) {
    UserDefaults::standard().removeObject(QStringLiteral("APNSDeviceToken"));
    UserDefaults::standard().synchronize();
}

void AppDetailsNeighbour::didReceiveRemoteNotification(const QVariantMap& payload) {
    AppDelegateState& s = appDelegate();
    const QVariant tracking = payload.value(QStringLiteral("trackingid"));
    const QVariant object = payload.value(QStringLiteral("objectid"));
    // Both ids are overwritten by every alert, so one that is absent from this payload does not
    // survive from the previous alert.
    s.viewTrackingId = tracking.typeId() == QMetaType::QString ? tracking.toString() : QString();
    // The object id may arrive as text or as a number: 42 becomes "42". A missing or null value
    // gives an empty id.
    s.flightobjectid = object.typeId() == QMetaType::QString ? object.toString()
                       : object.canConvert<qlonglong>() && object.isValid() && !object.isNull()
                           ? QString::number(object.toLongLong())
                           : QString();
    // The flight may be new to this device: a sync pass brings it.
    if (!s.flightobjectid.isEmpty()) PlenkoObject::sharedPlenkoObject().syncPlenkoData();
    // An alert that names no flight ends here, without a notification or a signal.
    if (s.viewTrackingId.isEmpty() && s.flightobjectid.isEmpty()) return;

    const QVariant alertValue =
        payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    // The alert is either plain text or a map whose "body" holds the text; in other forms the text
    // stays empty.
    QString text;
    if (alertValue.typeId() == QMetaType::QString)
        text = alertValue.toString();
    else if (alertValue.canConvert<QVariantMap>())
        text = alertValue.toMap().value(QStringLiteral("body")).toString();

    // Without a callback the application counts as active, so the alert is offered and not opened
    // unasked.
    const bool active = isActive_ ? isActive_() : true;
    if (!active) {
        // Opened from outside: shown on the desktop (where a notification service
        // runs) and opened at once, as the "View" button does.
        showDesktopNotification(tr_(QStringLiteral("Jetlore")), text);
        // When both ids are present both lookups run, the object id first; each clears only its
        // own id.
        if (!s.flightobjectid.isEmpty()) showStatusScreen();
        if (!s.viewTrackingId.isEmpty()) pushToStatusView();
        return;
    }
    // The ids stay in the application state, so pushToStatusView or showStatusScreen can still
    // find the flight once the user has answered.
    emit alertArrived(text);
}

void AppDetailsNeighbour::open(const std::shared_ptr<TripObject>& trip,
                               const std::shared_ptr<TripFlight>& flight) {
    AppDelegateState& s = appDelegate();
    // The cache bypass and the selection are set before the opener runs, so the screen it brings
    // up already finds them in place.
    if (status_) status_->bypassCacheOnce();
    s.selTrip = trip;
    s.selectedTripFlight = flight;
    if (opener_) opener_(trip, flight);
}

// Without a trips service the list is empty, so the lookups find nothing and just clear their id.
QList<std::shared_ptr<TripObject>> AppDetailsNeighbour::tripList() const {
    return trips_ ? trips_->trips() : QList<std::shared_ptr<TripObject>>();
}

void AppDetailsNeighbour::pushToStatusView() {
    AppDelegateState& s = appDelegate();
    const QString wanted = s.viewTrackingId;
    for (const auto& trip : tripList()) {
        if (!trip) continue;
        for (const auto& f : trip->tripFlights) {
            if (!f) continue;
            // The flight's id is refreshed before it is compared, so that the match does not
            // depend on an earlier value.
            f->updateTrackingId();
            if (!wanted.isEmpty() && f->trackingId == wanted) {
                // Cleared before opening, so code run by the opener cannot pick the same alert up
                // again; wanted is a copy and is not affected. The first matching flight ends the
                // search.
                s.viewTrackingId.clear();
                open(trip, f);
                return;
            }
        }
    }
    // An id that matched no flight is dropped too and does not carry over to a later call.
    s.viewTrackingId.clear();
}

void AppDetailsNeighbour::showStatusScreen() {
    AppDelegateState& s = appDelegate();
    const QString wanted = s.flightobjectid;
    for (const auto& trip : tripList()) {
        if (!trip) continue;
        for (const auto& f : trip->tripFlights) {
            // The test for an empty id keeps flights without a flightPlenkoid from matching when
            // no alert is pending.
            if (f && !wanted.isEmpty() && f->flightPlenkoid == wanted) {
                s.flightobjectid.clear();
                open(trip, f);
                return;
            }
        }
    }
    s.flightobjectid.clear();
}

// ---- the Wi-Fi exchange

void AppDetailsNeighbour::getWifiController(std::shared_ptr<FlightObject> flight) {
    // A caller may pass no flight; the exchange's own flight is then used, and the opener receives
    // null if there is no exchange either.
    if (!flight && wifi_) flight = wifi_->wifiFlightObject();
    if (wifiOpener_) wifiOpener_(std::move(flight));
}

bool AppDetailsNeighbour::hasWifiServer() const { return wifi_ && wifi_->hasServer(); }

void AppDetailsNeighbour::setupWifi() {
    if (wifi_) wifi_->setupWifi();
}

void AppDetailsNeighbour::stopWifiServer() {
    if (wifi_) wifi_->stopServer();
}

void AppDetailsNeighbour::dropPeerBrowser() {
    if (wifi_) wifi_->dropBrowser();
}

void AppDetailsNeighbour::resetWifiState() {
    if (wifi_) wifi_->reset();
}

}  // namespace jl
