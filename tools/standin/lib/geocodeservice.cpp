/*
 * Answers reverse-geocoding requests with an address worked out from the coordinates and the
 * airport table of the bundled database. The route handler first picks a mode and copies the
 * settings under the mutex, then builds the answer without it, so setters are not held up by a
 * slow reply. The same point gives the same street and number, and the town comes from a fresh
 * database lookup. setMode and setFailAfter restart the request counter that decides when a
 * failure mode begins.
 */
#include "geocodeservice.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/foundation/paths.h"

namespace jl::standin {

namespace {

// The route handler keeps a plain pointer to the service held here, so the service has to outlive
// the last request of its server.
PerServer<GeocodeService> g_geocoders;

// answer() picks an entry with % 8, so the number of streets and that divisor have to change
// together.
const char* const kStreets[] = {"Airport Blvd", "Main St",   "Station Rd", "Park Ave",
                                "Harbour Way",  "Church St", "Ring Rd",    "Lake Dr"};

struct Town {
    QString city, region, country;
};

// The town of the nearest reference airport within one degree.
std::optional<Town> nearestTown(double lat, double lon) {
    // Starts null because sqlite3_close and sqlite3_finalize accept null, which lets the clean-up
    // below run on each path.
    sqlite3* db = nullptr;
    std::optional<Town> out;
    const QByteArray path = Paths::inBundle(QStringLiteral("staticdb.sql")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // The search area is a box of one degree to each side, and nearness is the squared
        // difference in plain degrees. Rows with an empty city are passed over, so a nearby
        // airport without one does not hide a farther one that has it.
        if (sqlite3_prepare_v2(db,
                               "select city, StateCode, country from allairportsdata "
                               "where abs(latitude - ?1) < 1 and abs(longitude - ?2) < 1 "
                               "and city <> '' order by (latitude - ?1) * (latitude - ?1) + "
                               "(longitude - ?2) * (longitude - ?2) limit 1",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_double(st, 1, lat);
            sqlite3_bind_double(st, 2, lon);
            auto col = [&](int i) {
                // The text belongs to the statement and is gone after finalize, so it is copied
                // into a QString here. A null column, such as a missing state code, becomes an
                // empty string.
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                return t ? QString::fromUtf8(t) : QString();
            };
            if (sqlite3_step(st) == SQLITE_ROW) out = Town{col(0), col(1), col(2)};
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

std::optional<double> param(const httplib::Request& req, const char* name, double limit) {
    if (!req.has_param(name)) return std::nullopt;
    bool ok = false;
    const double v = QByteArray::fromStdString(req.get_param_value(name)).toDouble(&ok);
    // The finite check is needed beside the limit, because a NaN compares false with any limit and
    // would pass it.
    if (!ok || !std::isfinite(v) || std::fabs(v) > limit) return std::nullopt;
    return v;
}

}  // namespace

GeocodeService& GeocodeService::installOn(Server& server) {
    GeocodeService& service = g_geocoders.fresh(server);
    service.install(server);
    return service;
}

GeocodeService& GeocodeService::on(Server& server) { return g_geocoders.get(server); }

void GeocodeService::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    // Restarting the count makes failAfter_ run from this call again.
    served_ = 0;
}

void GeocodeService::setFailAfter(int requests) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative count is taken as 0, which starts the mode with the next request.
    failAfter_ = std::max(0, requests);
    served_ = 0;
}

void GeocodeService::setFixture(const QByteArray& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixture_ = body;
    // Setting a fixture also switches the mode, and the handler then ignores failAfter_, so the
    // count need not restart.
    mode_ = Mode::Fixture;
}

void GeocodeService::setDelaySeconds(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = seconds;
}

QByteArray GeocodeService::answer(double lat, double lon) {
    // The two distances from zero in thousandths of a degree are added, which keeps the sum
    // positive and the index into kStreets valid. For 40.64, -73.78 this is 40640 + 73780 =
    // 114420: the number is 1 + 194 = 195 and the street is entry 4, Harbour Way.
    const int cell = int(std::lround(std::fabs(lat) * 1000) + std::lround(std::fabs(lon) * 1000));
    QJsonObject address{{"house_number", QString::number(1 + cell % 199)},
                        {"road", QLatin1String(kStreets[cell % 8])}};
    const std::optional<Town> town = nearestTown(lat, lon);
    if (town) {
        address.insert(QStringLiteral("city"), town->city);
        // Airports without a state code give their country as the region.
        address.insert(QStringLiteral("state"),
                       town->region.isEmpty() ? town->country : town->region);
        address.insert(QStringLiteral("country_code"), town->country.toLower());
    }
    // Coordinates go out as JSON strings with seven fixed decimals, never in exponent form.
    const QString latText = QString::number(lat, 'f', 7), lonText = QString::number(lon, 'f', 7);
    QStringList display{address.value(QLatin1String("house_number")).toString(),
                        address.value(QLatin1String("road")).toString()};
    if (town) display << town->city << town->region << town->country;
    // An empty region or country would otherwise leave a double comma in the joined name.
    display.removeAll(QString());
    const QJsonObject o{{"place_id", cell},
                        {"licence", "Stand-in data"},
                        {"lat", latText},
                        {"lon", lonText},
                        {"category", "highway"},
                        {"type", "residential"},
                        {"display_name", display.join(QStringLiteral(", "))},
                        {"address", address}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void GeocodeService::install(Server& server) {
    server.get("/reverse", [this](const httplib::Request& req, httplib::Response& res) {
        Mode mode;
        QByteArray fixture;
        double delay;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The counter goes up on each request, whatever the mode. With failAfter_ at 2, the
            // requests that see 0 and 1 are answered live and the third gets mode_.
            mode = served_++ < failAfter_ && mode_ != Mode::Fixture ? Mode::Live : mode_;
            fixture = fixture_;
            delay = delay_;
        }
        const char* type = "application/json; charset=utf-8";
        switch (mode) {
            case Mode::Http500:
                res.status = 500;
                res.set_content("internal server error\n", "text/plain");
                return;
            case Mode::WrongRoot:
                res.set_content("[]", type);
                return;
            case Mode::Fixture:
                res.set_content(fixture.constData(), size_t(fixture.size()), type);
                return;
            case Mode::Slow:
                // The lock is already released here, so other requests and the setters go on
                // during the wait. Afterwards the request gets a live answer.
                std::this_thread::sleep_for(std::chrono::milliseconds(qint64(delay * 1000)));
                break;
            default:
                break;
        }
        // Coordinates are checked only after the switch, so Http500, WrongRoot and Fixture answer
        // even a request without them.
        const auto lat = param(req, "lat", 90), lon = param(req, "lon", 180);
        if (!lat || !lon) {
            res.status = 400;
            res.set_content(R"({"error":"Unable to geocode"})", type);
            return;
        }
        QByteArray body = answer(*lat, *lon);
        // The cut is made before the body is set, so the client gets a complete HTTP response
        // whose JSON breaks off half way.
        if (mode == Mode::Truncated) body.truncate(body.size() / 2);
        res.set_content(body.constData(), size_t(body.size()), type);
    });
}

}  // namespace jl::standin
