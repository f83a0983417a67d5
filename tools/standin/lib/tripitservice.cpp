/*
 * Serves an account's trips and flight reservations as XML and takes deletions, behind
 * OAuth-signed requests. Each handler first verifies the request, which also names the account
 * whose data it may touch. List requests then use up one scripted failure, if there is one, or
 * write the account's current data; deletions change that data and are recorded. The accounts, the
 * script and the deletion records share one mutex. For deletions to last over a restart, fill the
 * accounts first and then call keepIn(), which replays the kept ones on them.
 */
#include "tripitservice.h"

#include <httplib.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QXmlStreamWriter>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "demoflights.h"
#include "keptfiles.h"

namespace jl::standin {
namespace {

// An empty value writes no element at all, so optional fields are absent from the answer rather
// than blank.
void text(QXmlStreamWriter& w, const char* name, const std::string& value) {
    if (!value.empty()) w.writeTextElement(QLatin1String(name), QString::fromStdString(value));
}

// Without a date the whole element is left out; a missing time or offset drops only its own part.
void dateTime(QXmlStreamWriter& w, const char* name, const std::string& date,
              const std::string& time, const std::string& offset) {
    if (date.empty()) return;
    w.writeStartElement(QLatin1String(name));
    text(w, "date", date);
    text(w, "time", time);
    text(w, "utc_offset", offset);
    w.writeEndElement();
}

// The code stands in the body only. Callers hand the same number to xml() to set the HTTP status.
std::string errorAnswer(int code, const char* description) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Response><Error><code>" +
           std::to_string(code) + "</code><description>" + description +
           "</description></Error><timestamp>0</timestamp></Response>\n";
}

void xml(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/xml; charset=utf-8");
}

std::string day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

}  // namespace

TripItService::TripItService(std::string consumerKey, std::string consumerSecret)
    : oauth_("", std::move(consumerKey), std::move(consumerSecret)) {}

// Replaces everything the account had. Kept deletions are not applied again here, so trips set
// after keepIn() show up whole.
void TripItService::setTrips(const std::string& account, std::vector<Trip> trips,
                             std::vector<AirObject> objects) {
    std::lock_guard<std::mutex> lock(mutex_);
    accounts_[account] = {std::move(trips), std::move(objects)};
}

// Failures are used in the order they were added, one for each verified list request of either
// kind. Deletions use none.
void TripItService::scriptFailure(Failure f) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.push_back(f);
}

// Replays the kept deletions on accounts that already exist, so call it after setTrips() or
// addDemoTrips(). They don't go into deletes_, so deletes() tells only what this object received
// itself.
void TripItService::keepIn(const QString& folder) {
    oauth_.keepTokensIn(folder + QStringLiteral("/tripit-tokens.json"));
    std::lock_guard<std::mutex> lock(mutex_);
    keptFile_ = folder + QStringLiteral("/tripit-deletes.json");
    const auto kept = readKept(keptFile_);
    if (!kept) return;
    for (const QJsonValue& v : kept->value(QStringLiteral("deletes")).toArray()) {
        const QJsonObject d = v.toObject();
        const std::string account = d.value(QStringLiteral("account")).toString().toStdString();
        const std::string what = d.value(QStringLiteral("what")).toString().toStdString();
        // Splits at the first slash: "air/8201" becomes the kind "air" and the id "8201". An entry
        // without a slash is skipped and so is missing from the next write.
        const size_t slash = what.find('/');
        if (slash == std::string::npos) continue;
        // Recorded even when the account is unknown, so that the next write doesn't lose it.
        keptDeletes_.emplace_back(account, what);
        auto acc = accounts_.find(account);
        if (acc != accounts_.end())
            applyDelete(acc->second, what.substr(0, slash), what.substr(slash + 1));
    }
}

// The caller holds mutex_. The full list is written each time, so entries read by keepIn() stay in
// the file.
void TripItService::keepLocked() {
    if (keptFile_.isEmpty()) return;
    QJsonArray deletes;
    for (const auto& [account, what] : keptDeletes_)
        deletes.append(QJsonObject{{QStringLiteral("account"), QString::fromStdString(account)},
                                   {QStringLiteral("what"), QString::fromStdString(what)}});
    writeKept(keptFile_, QJsonObject{{QStringLiteral("deletes"), deletes}});
}

// The caller holds mutex_. Any kind other than "air" is taken as a segment. An id that matches
// nothing changes nothing, so replaying a deletion does no harm. An air object that loses its last
// segment stays in the list, and so does its trip.
void TripItService::applyDelete(Account& acc, const std::string& kind, const std::string& id) {
    if (kind == "air") {
        // Ids are compared as text, so "08201" does not match 8201.
        std::erase_if(acc.objects, [&](const AirObject& o) { return std::to_string(o.id) == id; });
    } else {
        for (AirObject& o : acc.objects)
            std::erase_if(o.segments, [&](const Segment& s) { return s.id == id; });
    }
}

void TripItService::setSlowSeconds(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    slowSeconds_ = seconds;
}

// In order of arrival, as "kind/id", including ids that matched nothing.
std::vector<std::string> TripItService::deletes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return deletes_;
}

// Replaces the account's data with two coming trips and one past trip, all dated from `today` so
// that they keep their distance from it.
void TripItService::addDemoTrips(const std::string& account, const std::string& today) {
    QDate t = QDate::fromString(QString::fromStdString(today), QStringLiteral("yyyy-MM-dd"));
    // An unreadable date falls back to this fixed day. The Boston trip, 5 to 8 days on, then runs
    // from 2026-12-20 to 2026-12-23.
    if (!t.isValid()) t = QDate(2026, 12, 15);
    // A segment of a demo flight on the day `days` from today, with the local
    // times and offsets the flight-data stand-in's timetable gives it.
    auto segment = [&](const char* id, const char* airline, const char* number, int days,
                       const char* notes = "") {
        const DemoFlight& f = demoFlight(airline, number);
        const QDate d = t.addDays(days);
        Segment s;
        s.id = id;
        // Both ends get the departure day, so a flight used here has to land on the same local
        // day.
        s.startDate = s.endDate = day(d);
        s.startTime = f.departs.toString(QStringLiteral("HH:mm:ss")).toStdString();
        s.endTime = f.arrives.toString(QStringLiteral("HH:mm:ss")).toStdString();
        // Each end has the offset of its own zone on that day, as the two airports may differ and
        // an offset can change with the season.
        s.utcOffset = utcOffsetOn(f.fromZone, d, f.departs);
        s.endUtcOffset = utcOffsetOn(f.toZone, d, f.arrives);
        s.from = f.from;
        s.fromCity = f.fromCity;
        s.to = f.to;
        s.toCity = f.toCity;
        s.airline = f.airlineName;
        s.airlineCode = f.airline;
        s.flightNumber = f.number;
        s.notes = notes;
        return s;
    };
    // The last field puts a trip in the past or the current list. It is set by hand, not worked
    // out from the dates, so the two must be kept in step.
    std::vector<Trip> trips = {
        {7101, "Boston Conference", day(t.addDays(5)), day(t.addDays(8)), "Boston, MA", false},
        {7102, "Family in Denver", day(t.addDays(20)), day(t.addDays(27)), "Denver, CO", false},
        {7001, "Spring in Chicago", day(t.addDays(-60)), day(t.addDays(-57)), "Chicago, IL", true},
    };
    AirObject boston;
    boston.id = 8201;
    // Must equal the id of a trip above, because listAnswer() shows an air object only along with
    // its trip.
    boston.tripId = 7101;
    boston.displayName = "JFK to BOS";
    // Segment ids must differ over all the account's air objects, since a deletion by id searches
    // every one of them. The days 5 and 8 are the trip's first and last.
    boston.segments = {segment("9301", "DL", "1450", 5, "Aisle seat requested"),
                       segment("9302", "DL", "1451", 8)};
    boston.travelers = {{"Anna", "M", "Lindqvist"}, {"Ben", "", "Okafor"}};
    boston.supplierConf = "DL7QX2";
    boston.bookingConf = "TRV-55120";
    boston.bookingSite = "Travelsite";
    boston.bookingUrl = "www.travelsite.example/trips";
    boston.bookingPhone = "(555) 123-4567";
    boston.notes = "Bring the conference badge.";
    boston.images = {{"Boston harbour", "http://127.0.0.1/images/boston.jpg"}};
    AirObject denver;
    denver.id = 8202;
    denver.tripId = 7102;
    denver.displayName = "LGA to DEN";
    // Two segments fall on the trip's first day, 20, and one on its last, 27.
    denver.segments = {segment("9303", "UA", "611", 20), segment("9304", "UA", "1022", 20),
                       segment("9305", "UA", "1790", 27)};
    denver.travelers = {{"Anna", "M", "Lindqvist"}, {"Ben", "", "Okafor"}, {"Cleo", "", "Okafor"}};
    denver.supplierConf = "UA88KD";
    AirObject chicago;
    chicago.id = 8101;
    // Belongs to the past trip, so this object appears only in the past list.
    chicago.tripId = 7001;
    chicago.displayName = "JFK to ORD";
    chicago.segments = {segment("9201", "AA", "321", -60)};
    chicago.travelers = {{"Anna", "M", "Lindqvist"}};
    chicago.supplierConf = "AA4RT1";
    setTrips(account, std::move(trips), {boston, denver, chicago});
}

// Locks mutex_ itself, so the caller must not hold it. An unknown account gets a complete document
// with no trips in it, not an error.
std::string TripItService::listAnswer(const std::string& account, bool past) const {
    std::lock_guard<std::mutex> lock(mutex_);
    QString out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Response"));
    // A constant, so the same data always gives the same text.
    w.writeTextElement(QStringLiteral("timestamp"), QStringLiteral("1765800000"));
    auto acc = accounts_.find(account);
    if (acc != accounts_.end()) {
        // Ids of the trips written below. Air objects follow the trips as siblings, tied to them
        // by trip_id, and those of trips in the other list are left out by this record.
        std::vector<long long> shown;
        for (const Trip& t : acc->second.trips) {
            if (t.past != past) continue;
            shown.push_back(t.id);
            w.writeStartElement(QStringLiteral("Trip"));
            text(w, "id", std::to_string(t.id));
            text(w, "relative_url", "/trip/show/id/" + std::to_string(t.id));
            text(w, "start_date", t.startDate);
            text(w, "end_date", t.endDate);
            text(w, "display_name", t.displayName);
            text(w, "is_private", "false");
            text(w, "is_traveler", "true");
            text(w, "primary_location", t.location);
            w.writeEndElement();
        }
        for (const AirObject& o : acc->second.objects) {
            if (std::find(shown.begin(), shown.end(), o.tripId) == shown.end()) continue;
            w.writeStartElement(QStringLiteral("AirObject"));
            text(w, "id", std::to_string(o.id));
            text(w, "trip_id", std::to_string(o.tripId));
            text(w, "relative_url", "/reservation/show/id/" + std::to_string(o.id));
            text(w, "display_name", o.displayName);
            for (const auto& [caption, url] : o.images) {
                w.writeStartElement(QStringLiteral("Image"));
                text(w, "caption", caption);
                text(w, "url", url);
                w.writeEndElement();
            }
            text(w, "supplier_conf_num", o.supplierConf);
            text(w, "booking_site_conf_num", o.bookingConf);
            text(w, "booking_site_name", o.bookingSite);
            text(w, "booking_site_phone", o.bookingPhone);
            text(w, "booking_site_url", o.bookingUrl);
            text(w, "is_purchased", "true");
            text(w, "notes", o.notes);
            for (const Segment& s : o.segments) {
                w.writeStartElement(QStringLiteral("Segment"));
                dateTime(w, "StartDateTime", s.startDate, s.startTime, s.utcOffset);
                // Without an end offset the start's is used, which fits a flight within one zone:
                // a start of "-05:00" then gives "-05:00" at both ends.
                dateTime(w, "EndDateTime", s.endDate, s.endTime,
                         s.endUtcOffset.empty() ? s.utcOffset : s.endUtcOffset);
                text(w, "start_airport_code", s.from);
                text(w, "start_city_name", s.fromCity);
                text(w, "end_airport_code", s.to);
                text(w, "end_city_name", s.toCity);
                text(w, "marketing_airline", s.airline);
                text(w, "marketing_airline_code", s.airlineCode);
                text(w, "marketing_flight_number", s.flightNumber);
                text(w, "notes", s.notes);
                // This is the id that the segment deletion route takes.
                text(w, "id", s.id);
                w.writeEndElement();
            }
            for (const Traveler& t : o.travelers) {
                w.writeStartElement(QStringLiteral("Traveler"));
                text(w, "first_name", t.first);
                text(w, "middle_name", t.middle);
                text(w, "last_name", t.last);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out.toStdString();
}

// The handlers capture this object, so it must outlive the server's serving.
void TripItService::installOn(Server& server) {
    oauth_.installOn(server);

    // Checks the signature and the access token; answers the request's account.
    auto signedAccount = [this](const httplib::Request& req, httplib::Response& res,
                                std::string* account) {
        std::string token, problem;
        // On refusal the 401 answer is already written, so a handler only has to return. A valid
        // signature without an access token is refused as well.
        if (!oauth_.verify(req, &token, &problem, account) || token.empty()) {
            xml(res, 401, errorAnswer(401, problem.empty() ? "no access token" : problem.c_str()));
            return false;
        }
        return true;
    };

    // Makes the handler for one of the two lists. It copies signedAccount and the flag, because
    // these locals are gone by the time a request comes.
    auto list = [this, signedAccount](bool past) {
        return [this, signedAccount, past](const httplib::Request& req, httplib::Response& res) {
            std::string account;
            // Comes before the script is read, so a refused request uses up no failure.
            if (!signedAccount(req, res, &account)) return;
            std::optional<Failure> failure;
            double slow = 0;
            {
                // Taking the entry under the lock gives parallel requests different failures. The
                // lock ends before the sleep, which would hold up every other request, and before
                // listAnswer(), which locks again.
                std::lock_guard<std::mutex> lock(mutex_);
                if (!script_.empty()) {
                    failure = script_.front();
                    script_.pop_front();
                }
                slow = slowSeconds_;
            }
            // With no failure scripted this comparison is false. Clearing the failure after the
            // wait makes a slow request end in the normal answer.
            if (failure == Failure::Slow) {
                std::this_thread::sleep_for(std::chrono::milliseconds(int(slow * 1000)));
                failure.reset();
            }
            if (!failure) {
                xml(res, 200, listAnswer(account, past));
                return;
            }
            switch (*failure) {
                case Failure::Unauthorized:
                    xml(res, 401, errorAnswer(401, "Unauthorized"));
                    break;
                case Failure::ServerError:
                    xml(res, 500, errorAnswer(500, "Internal Server Error"));
                    break;
                // Status 200 with a body that breaks off inside a tag, so only parsing shows the
                // failure.
                case Failure::Malformed:
                    xml(res, 200, "<Response><timestamp>1</timestamp><Trip><id>7101</id><display_");
                    break;
                case Failure::Empty:
                    xml(res, 200, "");
                    break;
                // A web page with status 200, as a network's sign-in page would send; only the
                // content type and the body tell it from a real answer.
                case Failure::HtmlPage:
                    res.status = 200;
                    res.set_content(
                        "<html><head><title>Sign in to the network</title></head><body>"
                        "<p>Please accept the terms of use.</p></body></html>",
                        "text/html; charset=utf-8");
                    break;
                // The body is HTML here, unlike the XML error sent with the 500, so a client can't
                // count on an Error element.
                case Failure::Unavailable:
                    res.status = 503;
                    res.set_content(
                        "<html><head><title>503 Service Unavailable</title></head><body>"
                        "<h1>Service Unavailable</h1></body></html>",
                        "text/html; charset=utf-8");
                    break;
                // Unlike Malformed, one whole trip, 7999, comes before the break. A client that
                // stores trips while it parses would already hold it when the error appears.
                case Failure::Cut:
                    xml(res, 200,
                        "<?xml version=\"1.0\"?><Response><timestamp>1</timestamp>"
                        "<Trip><id>7999</id><display_name>Half an answer</display_name>"
                        "<start_date>2026-12-20</start_date></Trip><Trip><id>7101</id><display_");
                    break;
                // Never reached, since Slow was cleared above.
                case Failure::Slow:
                    break;
            }
        };
    };
    server.get("/v1/list/trip/include_objects/true", list(false));
    // Patterns match the whole path, so this longer one is not caught by the route before it.
    server.get("/v1/list/trip/include_objects/true/past/true", list(true));

    // `kind` is kept as a bare pointer, so pass a string literal, which lives as long as the
    // program.
    auto remove = [this, signedAccount](const char* kind) {
        return [this, signedAccount, kind](const httplib::Request& req, httplib::Response& res) {
            std::string account;
            if (!signedAccount(req, res, &account)) return;
            const std::string id = req.matches[1];
            // Held to the end, so that the data, both records and the file change together.
            std::lock_guard<std::mutex> lock(mutex_);
            deletes_.push_back(std::string(kind) + "/" + id);
            // An account not known yet is added empty, and the deletion then finds nothing. The
            // answer is 200 either way.
            applyDelete(accounts_[account], kind, id);
            // Kept apart from deletes_ because this list also holds the deletions read back by
            // keepIn().
            keptDeletes_.emplace_back(account, std::string(kind) + "/" + id);
            keepLocked();
            xml(res, 200, "<?xml version=\"1.0\"?><Response><timestamp>1</timestamp></Response>");
        };
    };
    // Air ids are numbers, so only digits match. Segment ids are free text, so the next route
    // takes anything without a slash.
    server.get(R"(/v1/delete/air/id/(\d+))", remove("air"));
    server.get(R"(/v1/delete/segment/id/([^/]+))", remove("segment"));
}

}  // namespace jl::standin
