/*
 * Answers local-search requests with places generated around the nearest airport. Installing makes
 * a settings object for the server and registers a route handler on it. Each request copies the
 * settings under the mutex, then either sends a scripted failure or checks its parameters and has
 * the answer built. The answer takes the nearest entry of an airport list read once from the
 * bundled database, generates that airport's places and sorts them by distance from the requested
 * centre. The setters share the mutex with the handler, so they may be called while the server
 * runs.
 */
#include "placesservice.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "platform/foundation/paths.h"

namespace jl::standin {

namespace {

// Owns the settings objects, one for each server address. The route handler keeps a plain pointer
// to its object, so the object must stay in place while the server serves.
PerServer<PlacesService> g_places;

// A small generator seeded from a text: the same text, the same places.
struct Rng {
    // Packs the first eight bytes of the hash into the state, high byte first. Eight shifts of
    // eight bits push the initial value of s out completely, so the state depends on the text
    // alone.
    explicit Rng(const QString& seed) {
        const QByteArray h = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
        for (int i = 0; i < 8; ++i) s = (s << 8) | quint8(h.at(i));
    }
    // One xorshift step; the new state is also the result. A state of zero would stay zero for
    // good.
    quint64 next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // n must be above zero, as it is the divisor; below(16) gives 0 to 15.
    int below(int n) { return int(next() % quint64(n)); }
    // Steps of one millionth from 0 to 0.999999, so 1 is never reached.
    double unit() { return double(next() % 1000000) / 1000000.0; }
    quint64 s = 0x9e3779b97f4a7c15ULL;
};

// Words of the category search texts; anything else is a "Place".
QString kindOf(const QString& query) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"hotel", "Hotel"},      {"car", "Car Rental"}, {"coffee", "Coffee"},
        {"restaurant", "Grill"}, {"gas", "Gas"},        {"transport", "Transit"},
        {"parking", "Parking"},  {"taxi", "Taxi"},
    };
    // Substrings match and the first hit in table order wins: "car parking" gives "Car Rental",
    // because "car" stands before "parking".
    for (const auto& [word, kind] : kinds)
        if (query.contains(QLatin1String(word), Qt::CaseInsensitive)) return QLatin1String(kind);
    return QStringLiteral("Place");
}

// placesAround() repeats the lengths of these two tables as the plain numbers 16 and 8, so a
// change here needs one there too.
const char* const kNames[] = {"Airport", "Skyline", "Runway", "Terminal", "Harbor",  "Meadow",
                              "Summit",  "Central", "Grand",  "Plaza",    "Liberty", "Atlas",
                              "Compass", "Horizon", "Jet",    "Gateway"};
const char* const kStreets[] = {"Airport Blvd", "Main St",   "Station Rd", "Park Ave",
                                "Harbour Way",  "Church St", "Ring Rd",    "Lake Dr"};

QString number(double v) { return QString::number(v, 'f', 6); }

// Takes three draws from the caller's generator. The added bases keep each group at a fixed width
// without a leading zero: 200 to 899, 100 to 999 and 1000 to 9999.
QString phone(Rng& rng) {
    return QStringLiteral("+1 %1 %2 %3")
        .arg(200 + rng.below(700))
        .arg(100 + rng.below(900))
        .arg(1000 + rng.below(9000));
}

}  // namespace

// A fresh object starts with default settings and counters, even if an earlier server had the same
// address.
PlacesService& PlacesService::installOn(Server& server) {
    PlacesService& service = g_places.fresh(server);
    service.install(server);
    return service;
}

// Gives the object that installOn() made, for changing its settings later. On a server without one
// it makes an object but registers no route.
PlacesService& PlacesService::on(Server& server) { return g_places.get(server); }

// Restarting served_ makes a failAfter_ set earlier count from this moment; arrivals_ runs on.
void PlacesService::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    served_ = 0;
}

// The next `requests` requests get live answers before the mode takes effect. With 2 and Http500,
// the first two succeed and the third fails. A negative number counts as 0.
void PlacesService::setFailAfter(int requests) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAfter_ = std::max(0, requests);
    served_ = 0;
}

// Body and mode change under one lock, so no request can see Fixture mode with the previous body.
void PlacesService::setFixture(const QByteArray& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixture_ = body;
    mode_ = Mode::Fixture;
}

void PlacesService::setDelaySeconds(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = seconds;
}

// Loads the list on the first call. The pointer is set before reading, so a database that can't be
// opened leaves an empty list that is not tried again. The reference stays good after the lock
// ends because nothing changes the list once loaded. The caller must not hold mutex_.
const std::vector<PlacesService::Airport>& PlacesService::airports() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (airports_) return *airports_;
    airports_ = std::make_shared<std::vector<Airport>>();
    sqlite3* db = nullptr;
    const QByteArray path = Paths::inBundle(QStringLiteral("staticdb.sql")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select airportcode, city, StateCode, country, latitude, "
                               "longitude from allairportsdata",
                               -1, &st, nullptr) == SQLITE_OK) {
            // Copies the text at once, since SQLite may reuse its buffer on the next step. A NULL
            // becomes an empty string, which reads as 0 for a coordinate.
            auto col = [&](int i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                return t ? QString::fromUtf8(t) : QString();
            };
            while (sqlite3_step(st) == SQLITE_ROW) {
                Airport a{col(0), col(1), col(2), col(3), col(4).toDouble(), col(5).toDouble()};
                if (a.region.isEmpty()) a.region = a.country;
                airports_->push_back(a);
            }
        }
        sqlite3_finalize(st);
    }
    // Closing stands outside the success branch because a failed open can still leave a handle to
    // release.
    sqlite3_close(db);
    return *airports_;
}

// Every value comes from one generator, so adding, removing or reordering a draw changes all the
// places after it. The query is lowered for the seed, which makes "Hotel" and "hotel" give the
// same places.
QVariantList PlacesService::placesAround(const Airport& airport, const QString& query) {
    Rng rng(airport.code + QLatin1Char('|') + query.toLower());
    const QString kind = kindOf(query);
    QVariantList out;
    // Sixteen different names in an order of the airport's and category's own.
    const int first = rng.below(16);
    for (int i = 0; i < 16; ++i) {
        // A step of 5 shares no factor with 16, so no name repeats: from first = 3 the indexes run
        // 3, 8, 13, 2, 7 and so on.
        const QString name = QLatin1String(kNames[(first + i * 5) % 16]);
        // Every fifth title carries escapes, as the service sometimes sends them.
        const QString title =
            i % 5 == 2 ? name + QStringLiteral("%20%26%20") + kind : name + QLatin1Char(' ') + kind;
        const double angle = rng.unit() * 2 * M_PI;
        // Between 0.004 and just under 0.054 degrees, so no place falls on the airport's own
        // point.
        const double radius = 0.004 + rng.unit() * 0.05;
        const double lat = airport.lat + radius * std::sin(angle);
        const double lng = airport.lon + radius * std::cos(angle);
        const QString street = QStringLiteral("%1 %2")
                                   .arg(1 + rng.below(900))
                                   .arg(QLatin1String(kStreets[rng.below(8)]));
        QVariantMap p{
            {QStringLiteral("GsearchResultClass"), QStringLiteral("GlocalSearch")},
            {QStringLiteral("titleNoFormatting"), title},
            {QStringLiteral("title"), title},
            {QStringLiteral("lat"), number(lat)},
            {QStringLiteral("lng"), number(lng)},
            {QStringLiteral("streetAddress"), street},
            {QStringLiteral("city"), airport.city},
            {QStringLiteral("region"), airport.region},
            {QStringLiteral("country"), airport.country},
            {QStringLiteral("addressLines"),
             QVariantList{street, airport.city + QStringLiteral(", ") + airport.region}},
            {QStringLiteral("phoneNumbers"),
             QVariantList{QVariantMap{{QStringLiteral("type"), QString()},
                                      {QStringLiteral("number"), phone(rng)}},
                          QVariantMap{{QStringLiteral("type"), QStringLiteral("Mobile")},
                                      {QStringLiteral("number"), phone(rng)}}}},
        };
        out << p;
    }
    return out;
}

// Builds the body without looking at the mode. It calls airports(), which locks mutex_, so the
// caller must not hold that lock.
QByteArray PlacesService::answer(double lat, double lon, const QString& query) {
    const Airport* nearest = nullptr;
    // Compared with squared degrees, which saves the root. An airport 0.3 off in both directions
    // gives 0.18 and counts; one 0.4 off in both gives 0.32 and does not.
    double best = 0.5 * 0.5;
    for (const Airport& a : airports()) {
        const double d = (a.lat - lat) * (a.lat - lat) + (a.lon - lon) * (a.lon - lon);
        if (d < best) best = d, nearest = &a;
    }
    QJsonArray results;
    // A blank query, or a centre with no airport near it, still answers status 200, with an empty
    // result list.
    if (nearest && !query.trimmed().isEmpty()) {
        QVariantList places = placesAround(*nearest, query);
        // Measures from the requested centre, not from the airport, using the coordinates as
        // rounded in the text fields.
        auto dist = [&](const QVariant& v) {
            const QVariantMap m = v.toMap();
            const double dy = m.value(QStringLiteral("lat")).toDouble() - lat;
            const double dx = m.value(QStringLiteral("lng")).toDouble() - lon;
            return dx * dx + dy * dy;
        };
        std::stable_sort(places.begin(), places.end(),
                         [&](const QVariant& a, const QVariant& b) { return dist(a) < dist(b); });
        for (int i = 0; i < std::min<qsizetype>(8, places.size()); ++i)
            results.append(QJsonObject::fromVariantMap(places.at(i).toMap()));
    }
    const QJsonObject doc{{"responseData", QJsonObject{{"results", results}}},
                          {"responseDetails", QJsonValue::Null},
                          {"responseStatus", 200}};
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

int PlacesService::arrivals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

void PlacesService::install(Server& server) {
    server.get("/uds/GlocalSearch", [this](const httplib::Request& req, httplib::Response& res) {
        Mode mode;
        QByteArray fixture;
        double delay;
        {
            // The lock ends before the sleep and before answer(), which takes the same mutex again
            // and would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            ++arrivals_;
            // The counter goes up on each request, whatever the mode. Fixture is exempt from the
            // live answers that setFailAfter() grants.
            mode = served_++ < failAfter_ && mode_ != Mode::Fixture ? Mode::Live : mode_;
            fixture = fixture_;
            delay = delay_;
        }
        const char* type = "text/javascript; charset=utf-8";
        // Slow, and the modes that reach default, go on to the normal answer below; the other
        // three are finished here.
        switch (mode) {
            case Mode::Http500:
                res.status = 500;
                res.set_content("internal server error\n", "text/plain");
                return;
            case Mode::WrongRoot:
                res.set_content(R"({"responseStatus":503,"responseDetails":"busy"})", type);
                return;
            case Mode::Fixture:
                res.set_content(fixture.constData(), size_t(fixture.size()), type);
                return;
            case Mode::Slow:
                std::this_thread::sleep_for(std::chrono::milliseconds(qint64(delay * 1000)));
                break;
            default:
                break;
        }
        const QStringList sll =
            QString::fromStdString(req.get_param_value("sll")).split(QLatin1Char(','));
        bool okLat = false, okLon = false;
        const double lat = sll.value(0).toDouble(&okLat), lon = sll.value(1).toDouble(&okLon);
        // Exactly two numbers are required, so "40.6,-73.8,1" is refused. The 400 stands in the
        // body only; the HTTP status is not set here.
        if (req.get_param_value("key").empty() || sll.size() != 2 || !okLat || !okLon) {
            res.set_content(R"({"responseData":null,"responseDetails":"invalid request",)"
                            R"("responseStatus":400})",
                            type);
            return;
        }
        QByteArray body = answer(lat, lon, QString::fromStdString(req.get_param_value("q")));
        // Cuts the JSON in the middle while the sent length fits the shorter body, so a client
        // notices only when it parses.
        if (mode == Mode::Truncated) body.truncate(body.size() / 2);
        res.set_content(body.constData(), size_t(body.size()), type);
    });
}

}  // namespace jl::standin
