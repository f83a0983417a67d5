/*
 * Keeps local trips and flights in step with a trip-sync web service, and sends sign-in,
 * registration and status requests through the same OAuth client. A sync pass reads the
 * unsynchronised rows from the trip store, builds one JSON document from them, posts it, then
 * applies the answer to the store and reloads the trip list. One flag admits a single pass at a
 * time and is lowered on each way out of the answer handler. The modification time an answer
 * brings is kept in the user defaults and goes up with the next document. The form requests send
 * OpenStep text instead of JSON.
 */
#include "plenkoobject.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <cmath>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/notificationnames.h"
#include "core/tripsyncsettings.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/userdefaults.h"

namespace jl {

Q_LOGGING_CATEGORY(lcSync, "jetlore.sync", QtWarningMsg)

namespace {

// A value the deployment leaves empty counts as not set and gives the fallback.
QString setting(const char* key, const QString& fallback) {
    const QString v = Deployment::shared().value(QLatin1String(key));
    return v.isEmpty() ? fallback : v;
}

void post(const char* name, const QVariantMap& info = {}) {
    NotificationCenter::defaultCenter().post(QLatin1String(name), nullptr, info);
}

// A value of the service's JSON as text.
QString textOf(const QJsonValue& v) { return jsonText(v); }

// Missing and JSON null both count as absent; an empty string or a 0 is present.
bool present(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// The status a row goes up with: a row changed before it was ever sent (an earlier
// version marked a note on a new flight so) is new to the service, and goes as an
// add; the service drops an update without its ids.
int statusToSend(int status, const QString& serviceId) {
    // A changed row that has a service id stays an update, and other statuses pass through, so a
    // deletion without an id still goes as a deletion.
    return status == kTripStatusChanged && serviceId.isEmpty() ? int(kTripStatusAdded) : status;
}

QString dayText(const QDateTime& wallClock) {
    // Formatting in UTC gives the same day on each device: midnight UTC on 2024-05-01 stays
    // 2024-05-01, where local time west of Greenwich would give April 30.
    return wallClock.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

// Fixed notation keeps the full seconds: 1700000000.5 becomes "1700000000.500000", while the
// default of QString::number() would round it to 1.7e+09.
QString decimal(double v) { return QString::asprintf("%f", v); }
QString integer(qint64 v) { return QString::number(v); }

// OpenStep text: letters, digits and a few plain marks go bare, anything else
// in double quotes with backslash escapes.
QString openStepString(const QString& s) {
    // The hyphen stands last in the class, so it is a literal and not a range. The pattern needs
    // at least one character, so an empty string falls through and goes as a pair of quotes.
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_$/:.-]+$"));
    if (bare.match(s).hasMatch()) return s;
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        switch (c.unicode()) {
            case '"':
                out += QStringLiteral("\\\"");
                break;
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                // Characters beyond ASCII go unescaped; openStepDescription() encodes the finished
                // text as UTF-8.
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

}  // namespace

PlenkoObject& PlenkoObject::sharedPlenkoObject() {
    // Held by a pointer that is not deleted, so no destructor runs while the process tears down
    // its other statics.
    static PlenkoObject* instance = new PlenkoObject;  // lives for the process
    return *instance;
}

QUrl PlenkoObject::apiRoot() { return tripsync::apiRoot(); }

QString PlenkoObject::deviceId() { return DeviceProfile::current().deviceId(); }
QString PlenkoObject::deviceName() { return DeviceProfile::current().deviceName; }
QString PlenkoObject::deviceModel() { return QSysInfo::prettyProductName(); }
QString PlenkoObject::timeZoneDescription() {
    const QTimeZone tz = Clock::deviceZone();
    const QDateTime now = Clock::now();
    // The offset is in seconds east of UTC, so Berlin in summer may read "Europe/Berlin (CEST)
    // offset 7200".
    return QStringLiteral("%1 (%2) offset %3")
        .arg(QString::fromUtf8(tz.id()), tz.abbreviation(now))
        .arg(tz.offsetFromUtc(now));
}

QString PlenkoObject::consumerKey() { return tripsync::consumerKey(); }
QString PlenkoObject::consumerSecret() { return tripsync::consumerSecret(); }

void PlenkoObject::reset() {
    oauthAPI_.reset();
    plenkoTimer.reset();
    trips.clear();
    segments.clear();
    isSync = isPlenkoLoading = false;
    // Undoes the registration made in createOAuthAPI_plenko(). With the client gone too, the next
    // call there registers again, and without this line the login notification would then be
    // posted twice.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QByteArray PlenkoObject::openStepDescription(const TQURLRequestParameter::Dictionary& dict) {
    // Sorts a copy by key, so the text does not depend on the order the caller listed the pairs
    // in. The single pair deviceid and AB-1 gives an opening brace, the line "deviceid = AB-1;"
    // indented by four spaces, and a closing brace.
    TQURLRequestParameter::Dictionary sorted = dict;
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QString out = QStringLiteral("{\n");
    for (const auto& [k, v] : sorted)
        out += QStringLiteral("    ") + openStepString(k) + QStringLiteral(" = ") +
               openStepString(v) + QStringLiteral(";\n");
    out += QLatin1Char('}');
    return out.toUtf8();
}

// ---- sign-in --------------------------------------------------------------------------

void PlenkoObject::createOAuthAPI_plenko() {
    // The methods that need the client call this first, so it must be harmless to repeat: an
    // existing client is kept and no second observer is added.
    if (oauthAPI_) return;
    NotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(kPlenkoAccessTokenReceivedNotification),
        [](const Notification&) { post(kPlenkoLoginSuccessNotification); });
    // Consumer pair of the deployment; the defaults are the stand-in's.
    const QVariantMap credentials{{kTQOAuthCredentialConsumerKey, consumerKey()},
                                  {kTQOAuthCredentialConsumerSecret, consumerSecret()}};
    oauthAPI_ = std::make_unique<TQOAuthAPI>(credentials, apiRoot());
    oauthAPI_->setDelegate(this);
}

void PlenkoObject::readStoredTokens(std::function<void()> done) {
    createOAuthAPI_plenko();
    oauthAPI_->readStoredTokens(std::move(done));
}

// Asking also creates the client when there is none, so oauthAPI_ is set once this returns.
// syncPlenkoData() relies on that when it uses the pointer right after.
bool PlenkoObject::checkLoginStatus_plenko() {
    createOAuthAPI_plenko();
    return oauthAPI_->isAuthenticated();
}

void PlenkoObject::loginToTripIt_plenko() {
    createOAuthAPI_plenko();
    oauthAPI_->authenticate_plenko();
}

void PlenkoObject::logoutFromTripit_plenko() {
    createOAuthAPI_plenko();
    // The logout request is handed over before the credentials are discarded, while the client
    // still has them; the other order would leave it to send the request without a sign-in.
    notificationLogout();
    oauthAPI_->discardServerCredentials();
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("no"));
    // The key stays in the defaults with the value "0", so the next document carries "0" and not
    // the time of the session that just ended.
    d.setString(QStringLiteral("last_modified_time"), QStringLiteral("0"));
    d.synchronize();
}

void PlenkoObject::formRequest(const QString& path, const TQURLRequestParameter::Dictionary& dict,
                               TQOAuthAPI::Handler handler) {
    createOAuthAPI_plenko();
    const QUrl base = oauthAPI_->baseURL();
    // The path is resolved as a relative URL, so the end of the base matters: "logout" against a
    // base path of /api/ gives /api/logout, but against /api it gives /logout.
    oauthAPI_->performPostMethod_Add(base.resolved(QUrl(path)).toString(), base, {},
                                     openStepDescription(dict), std::move(handler));
}

void PlenkoObject::notificationLogout() {
    // No handler is passed: the sign-out here goes on whatever the service answers.
    formRequest(QStringLiteral("logout"), {{QStringLiteral("deviceid"), deviceId()}}, nullptr);
}

void PlenkoObject::getNotificationStatus() {
    formRequest(QStringLiteral("getstatus"), {{QStringLiteral("deviceid"), deviceId()}},
                [](const QUrl&, const std::optional<QString>& answer) {
                    // The notification is posted in any case. With no answer, text that is not a
                    // JSON object, or a missing or null status, the map stays empty, so observers
                    // must check for the key.
                    QVariantMap info;
                    if (answer) {
                        const QJsonObject o = QJsonDocument::fromJson(answer->toUtf8()).object();
                        const QJsonValue v = o.value(QStringLiteral("status"));
                        if (!v.isUndefined() && !v.isNull())
                            info.insert(QStringLiteral("status"), textOf(v));
                    }
                    post(kPlenkoGotNotificationStatus, info);
                });
}

void PlenkoObject::registerUser(const TQURLRequestParameter::Dictionary& info) {
    formRequest(QStringLiteral("registration"), info,
                [this](const QUrl&, const std::optional<QString>& answer) {
                    registerUserResponse(answer);
                });
}

void PlenkoObject::registerUserResponse(const std::optional<QString>& answer) {
    // Posted for whatever answer came, before its code is looked at; the outcome is told by the
    // message signal alone.
    post(kPlenkoRegSuccessNotification);
    // A failed transfer becomes an empty text, which matches none of the codes and shows no
    // message, as an unlisted code does.
    const QString text = answer.value_or(QString());
    if (text == QLatin1String("0"))
        emit message(
            QStringLiteral("Account created. An email has been sent to your email address. Please "
                           "click on the link in "
                           "the email to confirm your email address."));
    else if (text == QLatin1String("3"))
        emit message(QStringLiteral("Invalid email id"));
    else if (text == QLatin1String("4"))
        emit message(QStringLiteral("An account already exists with this email address"));
    else if (text == QLatin1String("5"))
        emit message(QStringLiteral("Server not reachable"));
}

// ---- the sync pass --------------------------------------------------------------------

void PlenkoObject::getTripsForSync() {
    // Without a store both lists keep what they hold.
    if (tripStore_) tripStore_->readUnsynchronised(trips, segments);
}

std::optional<QJsonObject> PlenkoObject::getFlightData(const TripFlight& f) const {
    // An incomplete flight yields nothing, and the caller decides what that means: syncDocument()
    // holds back an add, sends an update from the stored values, and lets a deletion go
    // regardless.
    if (!f.DepartureDate.isValid() || !f.ArrivalDate.isValid() || f.AirlineName.isEmpty() ||
        f.AirlineCode.isEmpty() || f.FlightNumber.isEmpty() || f.DAirportCode.isEmpty() ||
        f.DAirportName.isEmpty() || f.AirportCode.isEmpty() || f.AirportName.isEmpty() ||
        f.City.isEmpty() || f.DCity.isEmpty())
        return std::nullopt;
    AppDelegateState& state = AppDelegateState::shared();
    sqlite3* staticdb = state.store ? state.store->staticdatabase() : nullptr;
    QJsonObject d =
        TripStore::jsonFromArchiveValue(TripStore::flightDictionary(f, staticdb, true)).toObject();
    // The confirmation key is kept out of the flight dictionary; syncDocument() strips it from its
    // substitute dictionary as well.
    d.remove(QStringLiteral("confirmation"));
    return d;
}

// Builds the document from the two lists as getTripsForSync() left them. It changes neither the
// lists nor the rows, so a row skipped here keeps its status for a later pass.
QJsonObject PlenkoObject::syncDocument() const {
    QJsonArray tripEntries;
    for (const auto& t : trips) {
        const int status = statusToSend(t->Status, t->plenkoid);
        // Status 1 goes as an add, 2 as an update and 3 as a deletion; a trip with another value
        // is left out.
        if (status < 1 || status > 3) continue;
        QJsonObject e;
        QJsonObject trip;
        if (!t->tripName.isNull()) trip.insert(QStringLiteral("name"), t->tripName);
        if (t->startdate.isValid())
            trip.insert(QStringLiteral("start_date"), dayText(t->startdate));
        // Sent with each kind of trip entry, so that the service can name the local row in its
        // answer, where applyAnswer() prefers this id to a look-up by service id.
        e.insert(QStringLiteral("localtripid"), integer(t->tripid));
        if (status != 1) {
            // The id can be empty for a deletion alone, because statusToSend() has already turned
            // an update without one into an add.
            if (!t->plenkoid.isEmpty()) e.insert(QStringLiteral("tripid"), t->plenkoid);
            e.insert(QStringLiteral("last_modified_time"), decimal(t->LastupdatedTime));
        }
        if (status == 1) {
            e.insert(QStringLiteral("status"), QStringLiteral("add"));
            e.insert(QStringLiteral("trip"), trip);
        } else if (status == 2) {
            e.insert(QStringLiteral("status"), QStringLiteral("update"));
            e.insert(QStringLiteral("trip"), trip);
        } else {
            e.insert(QStringLiteral("status"), QStringLiteral("delete"));
        }
        tripEntries.append(e);
    }

    AppDelegateState& state = AppDelegateState::shared();
    sqlite3* staticdb = state.store ? state.store->staticdatabase() : nullptr;
    QJsonArray objectEntries;
    for (const auto& f : segments) {
        QJsonObject e;
        // Shared by updates and deletions, which name the object by its service ids. An add has no
        // object id yet and works out its trip id in its own branch.
        auto ids = [&] {
            if (!f->PlenkoTripId.isEmpty()) e.insert(QStringLiteral("tripid"), f->PlenkoTripId);
            if (!f->flightPlenkoid.isEmpty())
                e.insert(QStringLiteral("objectid"), f->flightPlenkoid);
        };
        const std::optional<QJsonObject> flight = getFlightData(*f);
        // The flight's own service id decides here, not its trip's: a changed flight the service
        // has not seen goes as an add even inside a trip it knows.
        const int status = statusToSend(f->Status, f->flightPlenkoid);
        if (status == 2) {
            // A changed flight goes with its dictionary; one that lacks required
            // values goes with what the store holds of it, never with an empty
            // list (that would tell the service the booking lost its flights).
            QJsonObject dict = flight.value_or(
                TripStore::jsonFromArchiveValue(TripStore::flightDictionary(*f, staticdb, true))
                    .toObject());
            dict.remove(QStringLiteral("confirmation"));
            if (dict.isEmpty()) continue;
            ids();
            e.insert(QStringLiteral("status"), QStringLiteral("update"));
            e.insert(QStringLiteral("last_modified_time"), decimal(f->LastupdatedTime));
            e.insert(QStringLiteral("object_type"), QStringLiteral("flight"));
            QJsonObject object{{QStringLiteral("flights"), QJsonArray{dict}}};
            // Passengers and reservation info are left out of the object when there are none, so
            // the service gets no empty list or null in their place.
            if (f->passengers && !f->passengers->empty()) {
                QJsonArray p;
                for (const auto& v : *f->passengers) p.append(TripStore::jsonFromArchiveValue(v));
                object.insert(QStringLiteral("passengers"), p);
            }
            if (f->reservations.type() != ArchiveValue::Type::Null)
                object.insert(QStringLiteral("reservation_info"),
                              TripStore::jsonFromArchiveValue(f->reservations));
            e.insert(QStringLiteral("object"), object);
        } else if (status == 3) {
            // A deletion needs ids and times but no flight dictionary, so a flight with missing
            // values can still be deleted.
            ids();
            e.insert(QStringLiteral("object_type"), QStringLiteral("flight"));
            e.insert(QStringLiteral("localtripid"), integer(f->localtripid));
            e.insert(QStringLiteral("localobjectid"), integer(f->rowId));
            e.insert(QStringLiteral("last_modified_time"), decimal(f->LastupdatedTime));
            e.insert(QStringLiteral("status"), QStringLiteral("delete"));
        } else if (status == 1) {
            // An incomplete new flight is held back. Its row keeps its status, so a later pass can
            // send it once the values are filled in.
            if (!flight) continue;
            e.insert(QStringLiteral("object_type"), QStringLiteral("flight"));
            e.insert(QStringLiteral("status"), QStringLiteral("add"));
            e.insert(QStringLiteral("localobjectid"), integer(f->rowId));
            e.insert(QStringLiteral("localtripid"), integer(f->localtripid));
            // The trip the service knows it by: the flight's, else its trip's row's
            // (a flight an earlier version held back may stand in a trip sent since).
            QString tripId = f->PlenkoTripId;
            if (tripId.isEmpty() && tripStore_)
                tripId = tripStore_->serviceTripIdOf(f->localtripid);
            // With no service id to be found, the trip itself is still new to the service, so the
            // flight brings its trip's name, looked up by local id among this pass's trips. A
            // flight in local trip 7 called Rome goes with localtripid "7" and a trip object
            // holding the name Rome; the same localtripid stands in the trip's own entry. When the
            // pass holds no such trip, neither the trip object nor a service id is written.
            if (tripId.isEmpty()) {
                for (const auto& t : trips)
                    if (t->tripid == f->localtripid) {
                        QJsonObject trip;
                        if (!t->tripName.isNull()) trip.insert(QStringLiteral("name"), t->tripName);
                        e.insert(QStringLiteral("trip"), trip);
                        break;
                    }
            } else {
                e.insert(QStringLiteral("tripid"), tripId);
            }
            e.insert(QStringLiteral("object"),
                     QJsonObject{{QStringLiteral("flights"), QJsonArray{*flight}}});
        } else {
            continue;
        }
        objectEntries.append(e);
    }

    QJsonObject doc{
        {QStringLiteral("trips"), tripEntries},
        {QStringLiteral("objects"), objectEntries},
        {QStringLiteral("filter_objects"), QJsonArray{QStringLiteral("flight")}},
        {QStringLiteral("device_info"),
         QJsonObject{{QStringLiteral("devicemodel"), deviceModel()},
                     {QStringLiteral("devicename"), deviceName()},
                     {QStringLiteral("deviceid"), deviceId()},
                     {QStringLiteral("timezone"), timeZoneDescription()}}},
    };
    const QString appId = setting("app/bundleid", QStringLiteral("org.jetlore.desktop"));
    if (!appId.isEmpty())
        doc.insert(QStringLiteral("appinfo"), QJsonObject{{QStringLiteral("appid"), appId}});
    UserDefaults& d = UserDefaults::standard();
    // The field is "0" after a sign-out, and absent when the last applied answer brought no time.
    if (d.hasKey(QStringLiteral("last_modified_time")))
        doc.insert(QStringLiteral("last_modified_time"),
                   d.stringForKey(QStringLiteral("last_modified_time")));
    return doc;
}

void PlenkoObject::syncPlenkoData() {
    // A call during a running pass is dropped, not queued; what it meant to send waits for the
    // next call.
    if (isSync) return;
    // Signed out, no pass goes: the rows are not read (every flight of a user who
    // never signed in is unsent, and reading them all held the window's thread).
    if (!checkLoginStatus_plenko() || !oauthAPI_->isAuthenticated()) {
        isPlenkoLoading = false;
        return;
    }
    // Every pass reads the rows again, so an edit saved while the last pass was
    // on its way is sent with its own content.
    getTripsForSync();
    // Both flags go up before the request is handed over, because its handler is what lowers them.
    // Raised afterwards, they would stay up for good if the answer were delivered at once, and no
    // further pass would start.
    isSync = true;
    const QByteArray body = QJsonDocument(syncDocument()).toJson(QJsonDocument::Compact);
    isPlenkoLoading = true;
    const QUrl base = oauthAPI_->baseURL();
    oauthAPI_->performPostMethod_Add(
        base.resolved(QUrl(QStringLiteral("sync"))).toString(), base, {}, body,
        [this](const TQOAuthAPI::Answer& a) { syncAnswered(a.text, a.status); });
    // The same notification marks the start and the end of a pass; the flags, set before each
    // post, tell which it is.
    post(kUpdateTripsSyncingNotification);
}

void PlenkoObject::syncAnswered(const std::optional<QString>& answer, int status) {
    if (status == 401) {
        // The service no longer knows this sign-in: nothing is applied, the user
        // is signed out here (the service refuses the logout request as well) and told.
        qCWarning(lcSync) << "the trip-sync service refused the sign-in";
        // Lowered before the notification and the signal below, so that a receiver that starts a
        // new pass is not turned away by isSync.
        isSync = isPlenkoLoading = false;
        if (oauthAPI_) oauthAPI_->discardServerCredentials();
        UserDefaults& d = UserDefaults::standard();
        d.setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("no"));
        d.setString(QStringLiteral("last_modified_time"), QStringLiteral("0"));
        d.synchronize();
        post(kUpdateTripsSyncingNotification);
        emit signInExpired();
        return;
    }
    QJsonObject o;
    // A missing or unreadable answer gives an empty object. It has no error key, so it takes the
    // path below with nothing to apply: the stored time is removed, the list reloaded and the
    // flags lowered.
    if (answer) o = QJsonDocument::fromJson(answer->toUtf8()).object();
    // An answer with an error applies nothing and leaves the stored time alone, so the next pass
    // asks from the same point and sends the unsent rows again.
    if (o.contains(QStringLiteral("error"))) {
        qCWarning(lcSync) << "the trip-sync service answered with an error";
        isSync = isPlenkoLoading = false;
        post(kUpdateTripsSyncingNotification);
        return;
    }
    UserDefaults& d = UserDefaults::standard();
    if (present(o, "last_modified_time"))
        d.setString(QStringLiteral("last_modified_time"),
                    textOf(o.value(QStringLiteral("last_modified_time"))));
    else
        d.removeObject(QStringLiteral("last_modified_time"));
    // The answer goes into the store before the list is reloaded, so the list shows the result.
    // The flags come down after both, which keeps a new pass from reading rows while they are
    // being changed.
    applyAnswer(o);
    if (tripStore_) tripStore_->populateTripList();
    isSync = isPlenkoLoading = false;
    post(kUpdateTripsSyncingNotification);
    d.setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("no"));
    d.synchronize();
    // The timer starts over after a pass that got this far; a refused sign-in or an error answer
    // leaves it as it was.
    if (plenkoTimer) plenkoTimer->restart();
}

// Trips are handled before objects, so a trip that is new in this answer is already stored when
// its flights are saved. An entry with a status not listed here is passed over.
void PlenkoObject::applyAnswer(const QJsonObject& o) {
    if (!tripStore_) return;
    TripStore& store = *tripStore_;
    // The service deletes only a trip it holds: the local row must carry the
    // service id the entry names. A trip never synchronised has none.
    auto deleteTrip = [&](const QJsonObject& e) {
        const QString tripId = textOf(e.value(QStringLiteral("tripid")));
        // The local id wins when the entry has one; otherwise the row is looked up by service id.
        // Text that is no number turns into 0, which must pass the same check below.
        const qint64 id = present(e, "localtripid")
                              ? textOf(e.value(QStringLiteral("localtripid"))).toLongLong()
                              : store.getLocaltripid(tripId);
        // For an entry with tripid "A1" and localtripid "7", row 7 goes only if its stored service
        // id is "A1"; with "B2" or none it stays and a warning is logged. The flights are deleted
        // along with the trip, since they are separate rows.
        if (tripId.isEmpty() || store.serviceTripIdOf(id) != tripId) {
            qCWarning(lcSync) << "the trip-sync service deleted a trip it does not hold";
            return;
        }
        store.deleteTrip(id);
        store.deleteFlights(id);
    };
    for (const QJsonValue& v : o.value(QStringLiteral("trips")).toArray()) {
        const QJsonObject e = v.toObject();
        const QString status = e.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("active")) {
            // An active trip may be unknown on this device, so its service id decides between
            // updating a row and saving a new one.
            if (store.isTripExist(textOf(e.value(QStringLiteral("tripid")))))
                store.updateMyTripWithDict(e, 0);
            else
                store.SaveMyTripWithDict(e, 0);
        } else if (status == QLatin1String("add") || status == QLatin1String("update")) {
            // No look-up by service id here: a row that was just sent as an add may not carry its
            // service id yet.
            store.updateMyTripWithDict(e, 0);
        } else if (status == QLatin1String("delete") || status == QLatin1String("tripdeleted") ||
                   status == QLatin1String("notrip")) {
            deleteTrip(e);
        }
    }
    for (const QJsonValue& v : o.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject e = v.toObject();
        const QString status = e.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("active")) {
            // The same choice as for an active trip, made by the object's service id.
            if (store.isFlightExist(textOf(e.value(QStringLiteral("objectid")))))
                store.updateMyFlight(e, 0);
            else
                store.saveMyFlightWithDict(e, 0);
        } else if (status == QLatin1String("add") || status == QLatin1String("update")) {
            store.updateMyFlight(e, 0);
        } else if (status == QLatin1String("delete") || status == QLatin1String("objectdeleted") ||
                   status == QLatin1String("noobject")) {
            // Only an object the service holds: its row carries the same service id.
            const QString objectId = textOf(e.value(QStringLiteral("objectid")));
            // Found as in deleteTrip, by the local id first, and held to the same match: a row
            // whose service id differs from the entry's is kept.
            const qint64 id = present(e, "localobjectid")
                                  ? textOf(e.value(QStringLiteral("localobjectid"))).toLongLong()
                                  : store.getObjectid(objectId);
            if (!objectId.isEmpty() && store.serviceObjectIdOf(id) == objectId)
                store.deleteSegmentFlights(id);
            else
                qCWarning(lcSync) << "the trip-sync service deleted an object it does not hold";
        } else if (status == QLatin1String("tripdeleted") || status == QLatin1String("notrip")) {
            // An object entry can also report that its whole trip is gone. The trip and its
            // flights then go through the same check, by the trip ids in this entry.
            deleteTrip(e);
        }
    }
}

}  // namespace jl
