/*
 * Answers the OAuth-signed requests under /api and keeps each account's trips and objects in
 * memory. A sync request first applies the device's own changes, then collects whatever else
 * changed after the marker the device sent, and returns both with a new marker. One mutex guards
 * the accounts, the counters and the scripted answers; sync and keepLocked rely on their caller
 * holding it. Deleted entries stay in the data as marked records, because other devices still have
 * to be told about them. keepIn loads saved state, and after that each applied sync writes the
 * whole state back.
 */
#include "tripsyncservice.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "keptfiles.h"

namespace jl::standin {
namespace {

std::string text(const QJsonValue& v) {
    if (v.isString()) return v.toString().toStdString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == std::trunc(d)) return std::to_string((long long)d);
        return std::to_string(d);
    }
    return {};
}

void plain(httplib::Response& res, int status, const std::string& body,
           const char* type = "text/plain") {
    res.status = status;
    res.set_content(body, type);
}

}  // namespace

TripSyncService::TripSyncService(std::string consumerKey, std::string consumerSecret)
    : oauth_("/api", std::move(consumerKey), std::move(consumerSecret)) {}

// Loaded entries replace those with the same id and leave others in memory alone. The file path is
// set before the read, so even when there is nothing to load, later syncs are saved there.
void TripSyncService::keepIn(const QString& folder) {
    oauth_.keepTokensIn(folder + QStringLiteral("/tripsync-tokens.json"));
    std::lock_guard<std::mutex> lock(mutex_);
    keptFile_ = folder + QStringLiteral("/tripsync-trips.json");
    const auto kept = readKept(keptFile_);
    if (!kept) return;
    // The count must carry on from the saved one: devices hold markers taken from it, and a change
    // stamped at or below a device's marker would not be sent to it.
    version_ = kept->value(QStringLiteral("version")).toInteger();
    // The saved value is the last id handed out. Taking the larger one keeps newId from giving out
    // an id that a loaded trip or object already has.
    nextId_ = std::max<long long>(nextId_, kept->value(QStringLiteral("next_id")).toInteger());
    const QJsonObject accounts = kept->value(QStringLiteral("accounts")).toObject();
    for (auto a = accounts.begin(); a != accounts.end(); ++a) {
        Account& acc = accounts_[a.key().toStdString()];
        const QJsonObject o = a.value().toObject();
        const QJsonObject trips = o.value(QStringLiteral("trips")).toObject();
        for (auto t = trips.begin(); t != trips.end(); ++t) {
            const QJsonObject e = t.value().toObject();
            acc.trips[t.key().toStdString()] = {e.value(QStringLiteral("trip")).toObject(),
                                                e.value(QStringLiteral("modified")).toInteger(),
                                                e.value(QStringLiteral("deleted")).toBool()};
        }
        const QJsonObject objects = o.value(QStringLiteral("objects")).toObject();
        for (auto b = objects.begin(); b != objects.end(); ++b) {
            const QJsonObject e = b.value().toObject();
            acc.objects[b.key().toStdString()] = {
                e.value(QStringLiteral("tripid")).toString().toStdString(),
                e.value(QStringLiteral("object")).toObject(),
                e.value(QStringLiteral("modified")).toInteger(),
                e.value(QStringLiteral("deleted")).toBool()};
        }
    }
}

// The caller must hold mutex_, which is not taken again here. Without a kept file this does
// nothing. Entries marked deleted are written too, so that a device syncing after a restart still
// learns of the deletion.
void TripSyncService::keepLocked() {
    if (keptFile_.isEmpty()) return;
    QJsonObject accounts;
    for (const auto& [name, acc] : accounts_) {
        QJsonObject trips, objects;
        for (const auto& [id, t] : acc.trips)
            trips.insert(QString::fromStdString(id),
                         QJsonObject{{QStringLiteral("trip"), t.trip},
                                     {QStringLiteral("modified"), t.modified},
                                     {QStringLiteral("deleted"), t.deleted}});
        for (const auto& [id, o] : acc.objects)
            objects.insert(QString::fromStdString(id),
                           QJsonObject{{QStringLiteral("tripid"), QString::fromStdString(o.tripid)},
                                       {QStringLiteral("object"), o.object},
                                       {QStringLiteral("modified"), o.modified},
                                       {QStringLiteral("deleted"), o.deleted}});
        accounts.insert(
            QString::fromStdString(name),
            QJsonObject{{QStringLiteral("trips"), trips}, {QStringLiteral("objects"), objects}});
    }
    writeKept(keptFile_, QJsonObject{{QStringLiteral("version"), version_},
                                     {QStringLiteral("next_id"), nextId_},
                                     {QStringLiteral("accounts"), accounts}});
}

// A non-empty text is sent as the answer to each signed sync until it is replaced; an empty one
// brings back the real processing.
void TripSyncService::setSyncAnswer(const std::string& t) {
    std::lock_guard<std::mutex> lock(mutex_);
    syncAnswer_ = t;
}

void TripSyncService::setRegistrationAnswer(const std::string& code) {
    std::lock_guard<std::mutex> lock(mutex_);
    registrationAnswer_ = code;
}

// Counts signed sync requests, including those given the scripted answer and those whose body
// could not be read.
int TripSyncService::syncCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return syncs_;
}

std::string TripSyncService::lastSyncBody() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastBody_;
}

// Maps each live trip's name to the flights of its live objects, joined into one array. An unknown
// account gives an empty object and is not created. Since the name is the key, of two trips with
// the same name the one visited last stays.
QJsonObject TripSyncService::snapshot(const std::string& account) const {
    std::lock_guard<std::mutex> lock(mutex_);
    QJsonObject out;
    auto it = accounts_.find(account);
    if (it == accounts_.end()) return out;
    for (const auto& [id, t] : it->second.trips) {
        if (t.deleted) continue;
        QJsonArray flights;
        for (const auto& [oid, o] : it->second.objects)
            if (!o.deleted && o.tripid == id)
                for (const QJsonValue& f : o.object.value(QStringLiteral("flights")).toArray())
                    flights.append(f);
        out.insert(t.trip.value(QStringLiteral("name")).toString(), flights);
    }
    return out;
}

// The handlers hold this pointer, so the service must outlive the server's use of them.
void TripSyncService::installOn(Server& server) {
    oauth_.installOn(server);
    // On false the 401 answer is already written and the handler must simply return. A request
    // that verifies but carries no token is refused too, with parameter_absent when verify named
    // no problem. Verification runs before the handlers take mutex_.
    auto signedBy = [this](const httplib::Request& req, httplib::Response& res,
                           std::string* account) {
        std::string token, problem;
        if (!oauth_.verify(req, &token, &problem, account) || token.empty()) {
            plain(res, 401,
                  "oauth_problem=" + (problem.empty() ? std::string("parameter_absent") : problem));
            return false;
        }
        return true;
    };
    // Needs a valid signature but no access token, hence the null token argument, unlike the
    // requests that go through signedBy.
    server.post("/api/registration", [this](const httplib::Request& req, httplib::Response& res) {
        std::string problem;
        if (!oauth_.verify(req, nullptr, &problem)) {
            plain(res, 401, "oauth_problem=" + problem);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        plain(res, 200, registrationAnswer_);
    });
    server.post("/api/getstatus", [signedBy](const httplib::Request& req, httplib::Response& res) {
        std::string account;
        if (!signedBy(req, res, &account)) return;
        plain(res, 200, "{\"status\":\"yes\"}", "application/json");
    });
    server.post("/api/logout", [signedBy](const httplib::Request& req, httplib::Response& res) {
        std::string account;
        if (!signedBy(req, res, &account)) return;
        plain(res, 200, "1");
    });
    server.post("/api/sync", [this, signedBy](const httplib::Request& req, httplib::Response& res) {
        std::string account;
        if (!signedBy(req, res, &account)) return;
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted and recorded before the body is looked at, so tests can also see requests that
        // end in a scripted or error answer.
        ++syncs_;
        lastBody_ = req.body;
        // A scripted answer skips sync and saving, so the device's changes are not applied.
        if (!syncAnswer_.empty()) {
            plain(res, 200, syncAnswer_, "application/json");
            return;
        }
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
        // Catches text that is not JSON as well as JSON whose top level is an array. The error
        // travels in the body of a 200 answer, and nothing is changed.
        if (!doc.isObject()) {
            plain(res, 200, "{\"error\":\"unreadable sync document\"}", "application/json");
            return;
        }
        // Applying, saving and answering happen under one lock, so no other sync can slip in
        // between the change and its copy on disk.
        const QJsonObject answer = sync(account, doc.object());
        keepLocked();
        plain(res, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString(),
              "application/json");
    });
}

// The caller holds mutex_. Trips are handled before objects, because a new object may name a trip
// added in the same request by its local id. The changes from elsewhere come last, when the
// touched sets are complete. An account not seen before is created empty.
QJsonObject TripSyncService::sync(const std::string& accountName, const QJsonObject& doc) {
    Account& acc = accounts_[accountName];
    // A missing or unreadable marker becomes 0, so every stamped entry counts as changed and the
    // device gets the full state, deletions included.
    const long long since =
        std::atoll(text(doc.value(QStringLiteral("last_modified_time"))).c_str());
    QJsonArray tripsOut, objectsOut;
    std::set<std::string> touchedTrips, touchedObjects;
    std::map<std::string, std::string> localTripToService;  // this request's new trips

    // Trips and objects draw from the same counter, so a trip and an object never get the same new
    // id.
    auto newId = [this] { return std::to_string(++nextId_); };
    // Each change gets its own, higher stamp. The counter is shared by all accounts, so one
    // account's stamps may have gaps.
    auto stamp = [this] { return ++version_; };

    for (const QJsonValue& v : doc.value(QStringLiteral("trips")).toArray()) {
        const QJsonObject e = v.toObject();
        const std::string status = text(e.value(QStringLiteral("status")));
        const std::string local = text(e.value(QStringLiteral("localtripid")));
        std::string id = text(e.value(QStringLiteral("tripid")));
        QJsonObject echo{{QStringLiteral("localtripid"), QString::fromStdString(local)}};
        if (status == "add") {
            // An id sent along with an add is ignored; the service picks its own and the echo
            // pairs it with the device's local id.
            id = newId();
            acc.trips[id] = {e.value(QStringLiteral("trip")).toObject(), stamp(), false};
            localTripToService[local] = id;
        } else if (status == "update" && acc.trips.count(id) && !acc.trips[id].deleted) {
            // The stored trip is replaced whole, not merged, so fields the device leaves out are
            // gone.
            acc.trips[id].trip = e.value(QStringLiteral("trip")).toObject();
            acc.trips[id].modified = stamp();
        } else if (status == "delete" && acc.trips.count(id)) {
            acc.trips[id].deleted = true;
            acc.trips[id].modified = stamp();
            // A trip takes its live objects with it. They are not put in touchedObjects, so the
            // last pass reports them to this device too. With marker and version both 7, deleting
            // a trip with two flights stamps the trip 8 and the flights 9 and 10; the answer then
            // holds the trip's delete echo and two objectdeleted entries.
            for (auto& [oid, o] : acc.objects)
                if (o.tripid == id && !o.deleted) {
                    o.deleted = true;
                    o.modified = stamp();
                }
        } else {
            // Reached for an unknown id, an update to a deleted trip or an unknown status. The id
            // is not marked as touched, so a trip deleted after the device's marker is also
            // reported as tripdeleted below.
            echo.insert(QStringLiteral("status"), QStringLiteral("notrip"));
            if (!id.empty()) echo.insert(QStringLiteral("tripid"), QString::fromStdString(id));
            tripsOut.append(echo);
            continue;
        }
        touchedTrips.insert(id);
        echo.insert(QStringLiteral("status"), QString::fromStdString(status));
        echo.insert(QStringLiteral("tripid"), QString::fromStdString(id));
        echo.insert(QStringLiteral("last_modified_time"), QString::number(acc.trips[id].modified));
        if (status != "delete") echo.insert(QStringLiteral("trip"), acc.trips[id].trip);
        tripsOut.append(echo);
    }

    for (const QJsonValue& v : doc.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject e = v.toObject();
        const std::string status = text(e.value(QStringLiteral("status")));
        const std::string localObject = text(e.value(QStringLiteral("localobjectid")));
        const std::string localTrip = text(e.value(QStringLiteral("localtripid")));
        std::string id = text(e.value(QStringLiteral("objectid")));
        QJsonObject echo;
        if (!localObject.empty())
            echo.insert(QStringLiteral("localobjectid"), QString::fromStdString(localObject));
        if (!localTrip.empty())
            echo.insert(QStringLiteral("localtripid"), QString::fromStdString(localTrip));
        if (status == "add") {
            std::string tripId = text(e.value(QStringLiteral("tripid")));
            // A tripid in the request wins; the local id is looked up only when there is none.
            if (tripId.empty() && localTripToService.count(localTrip))
                tripId = localTripToService[localTrip];
            if (tripId.empty()) {
                // A flight for a trip the service has not seen: the trip comes by name.
                tripId = newId();
                acc.trips[tripId] = {e.value(QStringLiteral("trip")).toObject(), stamp(), false};
                touchedTrips.insert(tripId);
                // Further objects in this request with the same local trip id join this trip
                // instead of creating another.
                localTripToService[localTrip] = tripId;
                // Reported like a trip the device had added itself, so it learns the new id. Being
                // in touchedTrips, the trip is not listed a second time below.
                tripsOut.append(
                    QJsonObject{{QStringLiteral("status"), QStringLiteral("add")},
                                {QStringLiteral("tripid"), QString::fromStdString(tripId)},
                                {QStringLiteral("localtripid"), QString::fromStdString(localTrip)},
                                {QStringLiteral("last_modified_time"),
                                 QString::number(acc.trips[tripId].modified)},
                                {QStringLiteral("trip"), acc.trips[tripId].trip}});
            }
            id = newId();
            acc.objects[id] = {tripId, e.value(QStringLiteral("object")).toObject(), stamp(),
                               false};
        } else if (status == "update" && acc.objects.count(id) && !acc.objects[id].deleted) {
            // Only the content is replaced; the object stays with the trip it was stored under,
            // whatever tripid the update carries.
            acc.objects[id].object = e.value(QStringLiteral("object")).toObject();
            acc.objects[id].modified = stamp();
        } else if (status == "delete" && acc.objects.count(id)) {
            acc.objects[id].deleted = true;
            acc.objects[id].modified = stamp();
        } else {
            echo.insert(QStringLiteral("status"), QStringLiteral("noobject"));
            if (!id.empty()) echo.insert(QStringLiteral("objectid"), QString::fromStdString(id));
            objectsOut.append(echo);
            continue;
        }
        touchedObjects.insert(id);
        const Object& o = acc.objects[id];
        echo.insert(QStringLiteral("status"), QString::fromStdString(status));
        echo.insert(QStringLiteral("objectid"), QString::fromStdString(id));
        echo.insert(QStringLiteral("tripid"), QString::fromStdString(o.tripid));
        echo.insert(QStringLiteral("last_modified_time"), QString::number(o.modified));
        if (status != "delete") echo.insert(QStringLiteral("object"), o.object);
        objectsOut.append(echo);
    }

    // What changed elsewhere since this device's marker.
    for (const auto& [id, t] : acc.trips) {
        // Trips this request changed were already echoed with their new state. For the rest the
        // marker itself is excluded: with marker 5, a trip stamped 5 is skipped and one stamped 6
        // is sent.
        if (t.modified <= since || touchedTrips.count(id)) continue;
        QJsonObject e{{QStringLiteral("tripid"), QString::fromStdString(id)},
                      {QStringLiteral("last_modified_time"), QString::number(t.modified)}};
        if (t.deleted) {
            e.insert(QStringLiteral("status"), QStringLiteral("tripdeleted"));
        } else {
            e.insert(QStringLiteral("status"), QStringLiteral("active"));
            e.insert(QStringLiteral("trip"), t.trip);
        }
        tripsOut.append(e);
    }
    for (const auto& [id, o] : acc.objects) {
        if (o.modified <= since || touchedObjects.count(id)) continue;
        QJsonObject e{{QStringLiteral("objectid"), QString::fromStdString(id)},
                      {QStringLiteral("tripid"), QString::fromStdString(o.tripid)},
                      {QStringLiteral("last_modified_time"), QString::number(o.modified)}};
        if (o.deleted) {
            e.insert(QStringLiteral("status"), QStringLiteral("objectdeleted"));
        } else {
            e.insert(QStringLiteral("status"), QStringLiteral("active"));
            e.insert(QStringLiteral("object"), o.object);
        }
        objectsOut.append(e);
    }
    // The current version is at least as high as each stamp in the answer, so a device that sends
    // it back next time gets only later changes. For example, marker 7 with three changes stamped
    // 8 to 10 returns "10".
    return QJsonObject{{QStringLiteral("trips"), tripsOut},
                       {QStringLiteral("objects"), objectsOut},
                       {QStringLiteral("last_modified_time"), QString::number(version_)}};
}

}  // namespace jl::standin
