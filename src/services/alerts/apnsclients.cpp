/*
 * Sends the device's alert preferences, flight registrations and withdrawals to the alert server
 * and turns the replies into result words. The three clients share one path: build a JSON object,
 * post it, read the reply with readAlertReply and tell the delegate. Confirmed registrations and
 * withdrawals also update the local APNSTracking table, which therefore follows the server's
 * answers and not the requests. Preferences and registrations need a stored device token; a
 * withdrawal goes out without one.
 */
#include "apnsclients.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QVariantMap>

#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/json.h"
#include "platform/foundation/userdefaults.h"
#include "services/alerts/apnstracking.h"

namespace jl {

Q_LOGGING_CATEGORY(lcAlerts, "jetlore.alerts", QtWarningMsg)

const char* const kAlertSuccess = "Success";
const char* const kAlertFail = "Fail";
const char* const kAlertFailNetwork = "FailNetowrk";

namespace {

void registerApnsDefaults() {
    // The static initialiser runs the registration once, on the first call; later calls only pass
    // over it.
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("alerts/host"), QString()},
            {QStringLiteral("alerts/port"), QStringLiteral("8090")},
            {QStringLiteral("alerts/scheme"), QStringLiteral("https")},
        });
        return true;
    }();
    (void)once;
}

// An absent key reads as "true", so alerts count as on until a preference is stored. A stored
// value is returned unchanged.
QString preference(const char* key) {
    const QString k = QLatin1String(key);
    UserDefaults& d = UserDefaults::standard();
    return d.hasKey(k) ? d.stringForKey(k) : QStringLiteral("true");
}

QString deviceToken() {
    return UserDefaults::standard().stringForKey(QStringLiteral("APNSDeviceToken"));
}
bool hasDeviceToken() { return UserDefaults::standard().hasKey(QStringLiteral("APNSDeviceToken")); }

// Posts the object; `done` gets the reply body, or nothing after a transport error.
quint64 post(const char* path, const QJsonObject& body,
             std::function<void(const std::optional<QByteArray>&)> done) {
    HttpRequest r;
    r.method = "POST";
    // Qt would call the body a form otherwise; the server reads it as JSON whatever the type.
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.url = alertServerURL(path);
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Status 0, or a 2xx status that the fetch still reports as not ok, counts as a transport
    // error and gives done no body. A 500 reply is passed on with its body, so the JSON status in
    // it decides.
    return fetchAsync(r, [done](const HttpResponse& resp) {
        // Whatever body arrived is read, whatever the HTTP status.
        if (resp.status == 0 || (!resp.ok && resp.status >= 200 && resp.status < 300)) {
            qCWarning(lcAlerts) << "alert server not reached:" << resp.error;
            done(std::nullopt);
        } else {
            done(resp.body);
        }
    });
}

}  // namespace

// The defaults are registered before the first value is read. The path must begin with a slash,
// since QUrl treats a URL with a host and a relative path as invalid.
QUrl alertServerURL(const char* path) {
    registerApnsDefaults();
    const Deployment& d = Deployment::shared();
    const QString host = d.value(QStringLiteral("alerts/host"));
    if (host.isEmpty()) return QUrl(d.standinBase() + QLatin1String(path));
    QUrl u;
    u.setScheme(d.value(QStringLiteral("alerts/scheme")));
    u.setHost(host);
    u.setPort(d.value(QStringLiteral("alerts/port")).toInt());
    u.setPath(QLatin1String(path));
    return u;
}

// A body that is no JSON object returns with object false, no status and a null tracking id, so
// callers can test the fields without a separate error path.
AlertReply readAlertReply(const QByteArray& body) {
    AlertReply r;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) return r;
    r.object = true;
    const QJsonObject o = doc.object();
    if (const auto status = jsonInteger<int>(o.value(QStringLiteral("status")))) r.status = *status;
    const QJsonValue t = o.value(QStringLiteral("trackingid"));
    // An id that is missing or not a string becomes a null string, which APNSTracking ignores.
    r.trackingid = t.isString() ? t.toString() : QString();
    return r;
}

bool isAllOFF() {
    // One preference reading "true" settles the answer. With StausChange stored as "false" and
    // TimeChange absent, the second key reads as "true" and the result is false.
    for (const char* key : {"StausChange", "TimeChange", "TermChange"})
        if (preference(key) == QLatin1String("true")) return false;
    return true;
}

// ---- preferences

APNSSettings::APNSSettings() = default;

// The reply callback holds this object's address, so a request still running has to be cancelled
// before the object goes.
APNSSettings::~APNSSettings() {
    if (fetch_) cancelFetch(fetch_);
}

// With leaveOutEmpty an empty device id or token loses its key; without it both keys are sent even
// when empty. The three preferences are sent either way.
QByteArray APNSSettings::usersBody(const QString& token, bool leaveOutEmpty) {
    QJsonObject o;
    const QString id = DeviceProfile::current().deviceId();
    if (!leaveOutEmpty || !id.isEmpty()) o.insert(QStringLiteral("deviceid"), id);
    if (!leaveOutEmpty || !token.isEmpty()) o.insert(QStringLiteral("device_token"), token);
    o.insert(QStringLiteral("status_change"), preference("StausChange"));
    o.insert(QStringLiteral("time_change"), preference("TimeChange"));
    o.insert(QStringLiteral("gtb_change"), preference("TermChange"));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void APNSSettings::updateSettings() {
    if (!hasDeviceToken()) return;
    // usersBody returns bytes while post takes an object, so the body is parsed back here.
    const QJsonObject body = QJsonDocument::fromJson(usersBody(deviceToken(), true)).object();
    // A newer change replaces a request still under way, so the delegate hears only the outcome of
    // the latest one.
    if (fetch_) cancelFetch(fetch_);
    fetch_ = post("/QZAlerts/users", body, [this](const std::optional<QByteArray>& reply) {
        // Cleared first, so that neither the destructor nor another updateSettings, perhaps called
        // from the delegate, cancels a fetch that has already finished.
        fetch_ = 0;
        QString word = QLatin1String(kAlertFailNetwork);
        if (reply) {
            const AlertReply r = readAlertReply(*reply);
            // A reply without a readable status is "Fail"; the network word set above remains only
            // when there was no reply body.
            word = QLatin1String(r.status && *r.status == 0 ? kAlertSuccess : kAlertFail);
        }
        if (delegate_) delegate_->updateSettings(this, word);
    });
}

// ---- registration

RegisterForAPNS& RegisterForAPNS::sharedRegisterForAPNS() {
    // Allocated once and not deleted, so the address captured by the reply callbacks stays valid
    // however late a reply arrives.
    static RegisterForAPNS* shared = new RegisterForAPNS;
    return *shared;
}

bool RegisterForAPNS::registerFlight(FlightObject* f) {
    if (!f) return false;
    f->updateData();  // the dates are derived values
    return send(f->AirlineCode, f->FlightNumber, f->depDate(), f->AirportCode, f->DAirportCode,
                f->arrDate());
}

bool RegisterForAPNS::registerTripFlight(const TripFlight* f) {
    if (!f) return false;
    return send(f->AirlineCode, f->FlightNumber, f->DepartureDate, f->AirportCode, f->DAirportCode,
                f->ArrivalDate);
}

bool RegisterForAPNS::send(const QString& airline, const QString& number, const QDateTime& departs,
                           const QString& origin, const QString& destination,
                           const QDateTime& arrives) {
    // Each early return here happens before anything is posted, and the delegate is not told; the
    // false result is the caller's only sign.
    if (!hasDeviceToken()) return false;
    if (airline.isEmpty() || number.isEmpty() || !departs.isValid() || origin.isEmpty() ||
        destination.isEmpty() || !arrives.isValid())
        return false;
    const QString dep = service::formatTrackingTime(departs);
    const QString arr = service::formatTrackingTime(arrives);
    // The tracking id joins six values with commas, in the order airline, number, departure,
    // origin, destination, arrival. The number goes through an integer, so "0042" is written as 42
    // there while the FlightNumber field keeps the original text. The two times are the same texts
    // as in the date fields.
    QJsonObject o{
        {QStringLiteral("AirlineCode"), airline},
        {QStringLiteral("FlightNumber"), number},
        {QStringLiteral("DepartureDate"), dep},
        {QStringLiteral("DepartureAriportCode"), origin},
        {QStringLiteral("ArrivalAirportCode"), destination},
        {QStringLiteral("ArrivalDate"), arr},
        {QStringLiteral("deviceid"), DeviceProfile::current().deviceId()},
        {QStringLiteral("device_token"), deviceToken()},
        {QStringLiteral("trackingid"), airline + QLatin1Char(',') +
                                           QString::number(service::intValue(number)) +
                                           QLatin1Char(',') + dep + QLatin1Char(',') + origin +
                                           QLatin1Char(',') + destination + QLatin1Char(',') + arr},
    };
    post("/QZAlerts/registerflight", o, [this](const std::optional<QByteArray>& reply) {
        QString word = QLatin1String(kAlertFail);
        if (reply) {
            const AlertReply r = readAlertReply(*reply);
            if (r.object && r.status && *r.status == 5) {  // dropped: no outcome, only the notice
                if (delegate_) delegate_->registrationDropped();
                return;
            }
            // Status -1 is accepted like 0. Other statuses, a missing status and a transport error
            // leave the word at "Fail".
            if (r.object && r.status && (*r.status == 0 || *r.status == -1)) {
                // The id stored is the one in the reply, not the one built for the request.
                APNSTracking::sharedAPNSTracking().addTracking(r.trackingid);
                word = QLatin1String(kAlertSuccess);
            }
        }
        // The delegate is looked up when the reply arrives, so a delegate that is going away must
        // be unset first, and one set in the meantime receives the outcome.
        if (delegate_) delegate_->updateRegistration(word);
    });
    return true;
}

// ---- withdrawal

DeleteAPNSFlight& DeleteAPNSFlight::sharedDeleteAPNSFlight() {
    static DeleteAPNSFlight* shared = new DeleteAPNSFlight;
    return *shared;
}

void DeleteAPNSFlight::deRegisterFlight(const QString& trackingId) {
    if (trackingId.isNull()) return;
    const QJsonObject o{{QStringLiteral("deviceid"), DeviceProfile::current().deviceId()},
                        {QStringLiteral("trackingid"), trackingId}};
    post("/QZAlerts/deleteflight", o, [this](const std::optional<QByteArray>& reply) {
        QString word = QLatin1String(kAlertFail);
        if (reply) {
            const AlertReply r = readAlertReply(*reply);
            // Only 0 counts here, unlike registration: -1 is reported as "Fail" and the local row
            // stays, so the flight still shows as tracked.
            if (r.object && r.status && *r.status == 0) {
                APNSTracking::sharedAPNSTracking().delTracking(r.trackingid);
                word = QLatin1String(kAlertSuccess);
            }
        }
        if (delegate_) delegate_->deleteStatus(word);
    });
}

}  // namespace jl
