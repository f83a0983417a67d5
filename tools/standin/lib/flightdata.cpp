/*
 * Serves invented but repeatable flight records as XML over HTTP. FlightScenario reads airports
 * and airlines from a SQLite file, builds a timetable of daily flights from seeded generators, and
 * works out a dated flight afresh from its template, the day and the current time, so no flight's
 * progress is stored. FlightDataService checks the login, turns the query parameters into one of
 * the scenario's searches and returns the written answer, unless its mode delays, cuts or replaces
 * it. The timetable must be complete before a search, because flight ids contain positions in it.
 */
#include "flightdata.h"

#include <httplib.h>
#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "core/queryformat.h"
#include "demoflights.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"

namespace jl::standin {
namespace {

// ---- deterministic numbers --------------------------------------------------------------

quint64 mix(quint64 x) {
    // Unsigned arithmetic wraps at 64 bits, so the overflow is well defined. Each step can be
    // undone, so two different inputs never give the same output, while neighbours such as 1 and 2
    // end up far apart.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Does not use Qt's own hash, which may be seeded anew for each process; the timetable needs the
// same value in every run. The order of the characters counts, so "AS" and "SA" differ.
quint64 hashText(const QString& s) {
    quint64 h = 1469598103934665603ull;
    for (QChar c : s) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return h;
}

// A small seeded generator: the same seed always gives the same sequence.
class Rng {
public:
    explicit Rng(quint64 seed) : s_(mix(seed)) {}
    // The state is the last number given out. One draw more or fewer shifts all the draws after
    // it, so adding a draw in the middle of a sequence changes the flights built from it.
    quint64 next() { return s_ = mix(s_); }
    int range(int lo, int hi) {  // lo..hi inclusive
        // For 1..6 the remainder is 0..5 and the result 1..6. hi must not be below lo: with hi one
        // less than lo this would divide by zero.
        return lo + int(next() % quint64(hi - lo + 1));
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result lies from 0 up to
    // but not including 1.
    double unit() { return double(next() >> 11) / double(1ull << 53); }
    template <typename T>
    const T& pick(const std::vector<T>& v) {
        // Takes exactly one draw. The list must not be empty, or the remainder is taken by zero.
        return v[size_t(next() % v.size())];
    }

private:
    quint64 s_;
};

// ---- timetable inputs -------------------------------------------------------------------

// Hub airports of the timetable, and the airlines with the hubs they fly from.
const char* const kHubs[] = {
    "ATL", "ORD", "DFW", "DEN", "LAX", "JFK", "SFO", "SEA", "LAS", "MCO", "EWR", "CLT", "PHX",
    "IAH", "MIA", "BOS", "MSP", "DTW", "PHL", "LGA", "BWI", "SLC", "IAD", "DCA", "SAN", "TPA",
    "PDX", "YYZ", "YUL", "YVR", "YYC", "MEX", "LHR", "CDG", "FRA", "AMS", "MAD", "FCO", "MUC",
    "ZRH", "DUB", "CPH", "IST", "DXB", "DOH", "NRT", "HND", "SIN", "HKG", "SYD", "ICN", "GRU"};

// The first of `homes` is the main hub. `flights` counts pairs out and back, so 220 stands for at
// most 440 timetable entries.
struct AirlinePlan {
    const char* code;
    const char* icao;
    std::vector<const char*> homes;
    int flights;
};

// The order of the rows matters: it sets the airline indexes and the order of the timetable.
// Moving or inserting a row changes the ids of the flights after it, and which airlines are drawn
// as codeshares.
const std::vector<AirlinePlan>& airlinePlans() {
    static const std::vector<AirlinePlan> plans = {
        {"DL", "DAL", {"ATL", "DTW", "MSP", "SLC", "JFK", "LAX", "SEA", "BOS"}, 220},
        {"AA", "AAL", {"DFW", "CLT", "ORD", "MIA", "PHX", "PHL", "LAX", "DCA"}, 220},
        {"UA", "UAL", {"ORD", "DEN", "IAH", "EWR", "SFO", "IAD", "LAX"}, 200},
        {"WN", "SWA", {"LAS", "DEN", "PHX", "BWI", "MCO", "ATL", "DAL", "TPA"}, 160},
        {"B6", "JBU", {"JFK", "BOS", "MCO", "FLL"}, 80},
        {"AS", "ASA", {"SEA", "PDX", "SFO", "LAX"}, 70},
        {"F9", "FFT", {"DEN", "LAS", "MCO"}, 40},
        {"NK", "NKS", {"FLL", "LAS", "DTW"}, 40},
        {"AC", "ACA", {"YYZ", "YUL", "YVR", "YYC"}, 90},
        {"WS", "WJA", {"YYC", "YYZ", "YVR"}, 40},
        {"AM", "AMX", {"MEX"}, 30},
        {"BA", "BAW", {"LHR"}, 60},
        {"VS", "VIR", {"LHR"}, 15},
        {"AF", "AFR", {"CDG"}, 50},
        {"LH", "DLH", {"FRA", "MUC"}, 60},
        {"KL", "KLM", {"AMS"}, 40},
        {"IB", "IBE", {"MAD"}, 25},
        {"AZ", "ITY", {"FCO"}, 20},
        {"LX", "SWR", {"ZRH"}, 25},
        {"EI", "EIN", {"DUB"}, 20},
        {"SK", "SAS", {"CPH"}, 20},
        {"TK", "THY", {"IST"}, 30},
        {"EK", "UAE", {"DXB"}, 30},
        {"QR", "QTR", {"DOH"}, 25},
        {"NH", "ANA", {"HND", "NRT"}, 25},
        {"JL", "JAL", {"HND", "NRT"}, 25},
        {"SQ", "SIA", {"SIN"}, 20},
        {"CX", "CPA", {"HKG"}, 20},
        {"QF", "QFA", {"SYD"}, 20},
        {"KE", "KAL", {"ICN"}, 15},
        {"LA", "LAN", {"GRU"}, 15},
    };
    return plans;
}

// The haversine formula on a sphere, with latitudes and longitudes in degrees and the result in
// kilometres.
double greatCircleKm(double lat1, double lon1, double lat2, double lon2) {
    const double r = 6371.0, d2r = M_PI / 180.0;
    const double dlat = (lat2 - lat1) * d2r, dlon = (lon2 - lon1) * d2r;
    const double a =
        std::sin(dlat / 2) * std::sin(dlat / 2) +
        std::cos(lat1 * d2r) * std::cos(lat2 * d2r) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can push the root slightly above 1 for points on opposite sides of the globe, where
    // asin would give NaN.
    return 2 * r * std::asin(std::min(1.0, std::sqrt(a)));
}

// The limits belong to the longer band, so exactly 700 km takes a narrow-body type. Whatever the
// band, one number is drawn, so the distance does not shift the caller's later draws.
QString equipmentFor(double km, Rng& rng) {
    static const std::vector<QString> regional = {"CRJ9", "E175", "DH8D", "E190", "CRJ7"};
    static const std::vector<QString> narrow = {"A320", "B738", "A321", "B739", "A319", "B38M"};
    static const std::vector<QString> mid = {"B752", "A332", "B763", "A21N", "B39M"};
    static const std::vector<QString> wide = {"B77W", "B789", "A359", "A388", "B788", "A333"};
    if (km < 700) return rng.pick(regional);
    if (km < 3000) return rng.pick(narrow);
    if (km < 6000) return rng.pick(mid);
    return rng.pick(wide);
}

// A wall-clock reading as a plain value (kept in UTC spec so that comparisons never
// convert between zones).
QDateTime wallClock(const QDateTime& utc, const QTimeZone& zone) {
    // 17:00 UTC on 15 January becomes 12:00 for New York, marked as UTC. It can then be compared
    // with the results of parseServiceTime(), which carry the same mark.
    const QDateTime local = utc.toTimeZone(zone);
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QDateTime parseServiceTime(const std::string& text) {
    const QString t = QString::fromStdString(text).trimmed();
    // Tries minutes, then seconds, then the date alone. Text that fits none of them gives an
    // invalid time, which the searches answer with no flights.
    QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!d.isValid()) d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!d.isValid()) {
        // Looks at the first ten characters only, so a good date followed by an unreadable time
        // still counts, as midnight of that day.
        const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) d = QDateTime(day, QTime(0, 0));
    }
    // The parsed time carries the machine's local zone. Marking the same reading as UTC keeps that
    // zone, and its summer time, out of later comparisons.
    if (d.isValid()) d = QDateTime(d.date(), d.time(), Qt::UTC);
    return d;
}

// ---- XML writing ------------------------------------------------------------------------

QByteArray esc(const QString& s) {
    // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are never equal
    // to one of these four signs. Apostrophes can stay, since Xml puts attribute values in double
    // quotes.
    QByteArray out;
    const QByteArray u = s.toUtf8();
    out.reserve(u.size());
    for (char c : u) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Writes XML straight into `out`. A start tag stays unfinished after open(), so that attributes
// can be added, until a child, a text or close() ends it. Attributes must therefore follow their
// open() before anything else is written. Names are kept as pointers and have to live until the
// element is closed, as string literals do.
class Xml {
public:
    QByteArray out;
    Xml() {
        out.reserve(1 << 16);
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    }
    // First ends the parent's start tag, if that is still unfinished, so the new element lands
    // inside the parent.
    Xml& open(const char* name) {
        closeStart();
        out += '<';
        out += name;
        pendingStart_ = true;
        stack_.push_back(name);
        return *this;
    }
    Xml& attr(const char* name, const QString& value) {
        out += ' ';
        out += name;
        out += "=\"";
        out += esc(value);
        out += '"';
        return *this;
    }
    // Tells null from empty: a null string leaves the attribute out, an empty one writes name="".
    // attr() writes the empty form for both.
    Xml& attrIf(const char* name, const QString& value) {
        if (!value.isNull()) attr(name, value);
        return *this;
    }
    Xml& text(const QString& t) {
        closeStart();
        out += esc(t);
        return *this;
    }
    // An element without content becomes "<Airline .../>"; one that had a child or text gets
    // "</Airline>". Each close() must match an open(), since the stack is read without a check.
    Xml& close() {
        const char* name = stack_.back();
        stack_.pop_back();
        if (pendingStart_) {
            out += "/>";
            pendingStart_ = false;
        } else {
            out += "</";
            out += name;
            out += '>';
        }
        return *this;
    }

private:
    void closeStart() {
        if (pendingStart_) out += '>';
        pendingStart_ = false;
    }
    bool pendingStart_ = false;
    std::vector<const char*> stack_;
};

// Gives the local reading in the zone, without an offset in the text. An invalid time gives a null
// string, which makes attrIf() drop the attribute.
QString svcTime(const QDateTime& utc, const QTimeZone& zone, bool fraction = true) {
    if (!utc.isValid()) return QString();
    return utc.toTimeZone(zone).toString(fraction ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.000")
                                                  : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Decimal hours: -18000 gives "-5.0" and 19800 gives "5.5".
QString offsetHours(int secs) { return QString::number(secs / 3600.0, 'f', 1); }

}  // namespace

// ---- scenario ---------------------------------------------------------------------------

int ScenarioAirport::utcOffsetSecs(const QDateTime& at) const {
    const QTimeZone z(tz.toUtf8());
    if (z.isValid()) return z.offsetFromUtc(at);
    // Without a known zone the longitude decides, at 15 degrees an hour: -73.8 / 15 is -4.92,
    // rounded to -5, so -18000 seconds.
    return int(std::lround(lon / 15.0)) * 3600;
}

namespace {
// Zones are looked up once per airport.
QTimeZone zoneOf(const ScenarioAirport& a) {
    // The cache belongs to the process, not to a scenario, and needs its own lock because requests
    // can run on several threads. It is keyed by airport code, so the first zone found for a code
    // holds for the run.
    static std::mutex m;
    static QHash<QString, QTimeZone> cache;
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(a.code);
    if (it != cache.end()) return *it;
    QTimeZone z(a.tz.toUtf8());
    // The same longitude rule as in utcOffsetSecs(), as a zone with a fixed offset, so callers get
    // a usable zone here too.
    if (!z.isValid()) z = QTimeZone(int(std::lround(a.lon / 15.0)) * 3600);
    cache.insert(a.code, z);
    return z;
}
}  // namespace

// Answers null when the file cannot be opened or holds too little for a timetable. Otherwise the
// scenario comes back complete, with its timetable built.
std::shared_ptr<FlightScenario> FlightScenario::load(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, and it still has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    std::shared_ptr<FlightScenario> s(new FlightScenario);
    auto col = [](sqlite3_stmt* st, int i) {
        // SQL NULL arrives as a null pointer and becomes a null string. The text belongs to the
        // statement until its next step, so it is copied here.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return t ? QString::fromUtf8(t) : QString();
    };
    sqlite3_stmt* st = nullptr;
    // The airports that the timetable can use: the hubs and the airlines' homes. The homes add
    // some that are no hubs, such as DAL and FLL.
    QHash<QString, bool> wanted;
    for (const char* h : kHubs) wanted.insert(QString::fromLatin1(h), true);
    for (const auto& p : airlinePlans())
        for (const char* h : p.homes) wanted.insert(QString::fromLatin1(h), true);
    if (sqlite3_prepare_v2(db,
                           "select airportcode, airportname, city, country, countrycode, "
                           "latitude, longitude, FAACode, ICAOCode, timezone from allairportsdata",
                           -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            ScenarioAirport a;
            a.code = col(st, 0);
            if (!wanted.contains(a.code)) continue;
            a.name = col(st, 1);
            a.city = col(st, 2);
            a.country = col(st, 3);
            a.countryCode = col(st, 4);
            a.lat = col(st, 5).toDouble();
            a.lon = col(st, 6).toDouble();
            a.faa = col(st, 7);
            a.icao = col(st, 8);
            a.tz = col(st, 9);
            s->airports_.push_back(a);
        }
    }
    // Runs after a failed prepare too, when `st` is null and this does nothing. A missing table
    // thus shows up as empty lists in the size check further down.
    sqlite3_finalize(st);
    // airportIndex() searches by halves, so the list must be sorted before the first index is
    // taken, and must keep its order from then on.
    std::sort(s->airports_.begin(), s->airports_.end(),
              [](const ScenarioAirport& a, const ScenarioAirport& b) { return a.code < b.code; });
    if (sqlite3_prepare_v2(db, "select code, \"desc\" from airlinecodes", -1, &st, nullptr) ==
        SQLITE_OK) {
        QHash<QString, QString> names;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString code = col(st, 0);
            if (!names.contains(code)) names.insert(code, col(st, 1));  // active ones first
        }
        // Follows the order of the plans, not of the database, so a reordered table leaves the
        // airline indexes alone. An airline whose code has no row is left out.
        for (const auto& p : airlinePlans()) {
            const QString code = QString::fromLatin1(p.code);
            if (!names.contains(code)) continue;
            s->airlines_.push_back({code, names.value(code), QString::fromLatin1(p.icao)});
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // A route needs two different airports, and a flight needs an airline.
    if (s->airports_.size() < 2 || s->airlines_.empty()) return nullptr;
    s->buildTimetable();
    return s;
}

// Answers -1 for an unknown code. Capitals matter here, so the searches turn a caller's code into
// capitals first.
int FlightScenario::airportIndex(const QString& code) const {
    auto it =
        std::lower_bound(airports_.begin(), airports_.end(), code,
                         [](const ScenarioAirport& a, const QString& c) { return a.code < c; });
    return it != airports_.end() && it->code == code ? int(it - airports_.begin()) : -1;
}

// Ignores case, so "dl" finds DL. Answers -1 for an unknown airline.
int FlightScenario::airlineIndex(const QString& code) const {
    for (size_t i = 0; i < airlines_.size(); ++i)
        if (airlines_[i].code.compare(code, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Called once by load(), after airports and airlines are in place. It appends to hubs_ and
// templates_, so a second call on the same scenario would double them.
void FlightScenario::buildTimetable() {
    for (const char* h : kHubs) {
        const int i = airportIndex(QString::fromLatin1(h));
        if (i >= 0) hubs_.push_back(i);
    }
    for (size_t al = 0; al < airlines_.size(); ++al) {
        const AirlinePlan* plan = nullptr;
        // Finds a plan for every airline, because load() made the airlines from these same plans.
        for (const auto& p : airlinePlans())
            if (airlines_[al].code == QLatin1String(p.code)) plan = &p;
        std::vector<int> homes;
        for (const char* h : plan->homes) {
            const int i = airportIndex(QString::fromLatin1(h));
            if (i >= 0) homes.push_back(i);
        }
        // None of this airline's homes is in the database, so it gets no generated flights.
        if (homes.empty()) continue;
        // Seeded by the airline's code alone, so a change to one airline's plan leaves the draws
        // for the others as they are.
        Rng rng(hashText(airlines_[al].code));
        std::set<int> used;
        // Flights come in pairs: out from a home hub with an odd number, back with
        // the next even one.
        for (int k = 0; k < plan->flights; ++k) {  // twice the plan's count of flights
            // The first hub is the main one: four pairs in ten start there.
            const int home = rng.unit() < 0.4 ? homes[0] : homes[size_t(k) % homes.size()];
            // Three times in ten the far end comes from the airline's own homes, otherwise from
            // the hubs.
            int other = rng.pick(rng.unit() < 0.3 ? homes : hubs_);
            // One more try when both ends are the same, which is common for an airline with a
            // single home. If that fails as well, the pair is dropped, so an airline can end up
            // with fewer flights than planned.
            if (other == home) other = hubs_[size_t(rng.next() % hubs_.size())];
            if (other == home) continue;
            int number;
            do {
                // Setting the lowest bit makes the number odd: 1500 becomes 1501 and the return
                // gets 1502. There are 1500 odd numbers for at most 220 pairs, so the loop finds a
                // free one.
                number = rng.range(1, 2999) | 1;
            } while (used.count(number) || used.count(number + 1));
            used.insert(number);
            used.insert(number + 1);
            const ScenarioAirport& a = airports_[size_t(home)];
            const ScenarioAirport& b = airports_[size_t(other)];
            const double km = greatCircleKm(a.lat, a.lon, b.lat, b.lon);
            // The time at 800 km an hour plus 35 minutes, rounded to five: 1190 km gives 89.25 +
            // 35 = 124.25, so 125 minutes.
            const int block = int(std::lround((km / 800.0 * 60.0 + 35.0) / 5.0)) * 5;
            const QString equipment = equipmentFor(km, rng);
            // Draws 72..252 steps of five minutes, which is minute 360 to minute 1260 of the day.
            const int outDep = rng.range(6 * 12, 21 * 12) * 5;  // 06:00..21:00
            templates_.push_back({int(al), number, home, other, outDep, block, equipment});
            // The return leaves after the turnaround, in the other airport's clock
            // (offsets of a fixed winter day, so the timetable never moves).
            const QDateTime ref(QDate(2020, 1, 15), QTime(12, 0), Qt::UTC);
            // New York to Chicago, leaving at 10:00 with 125 minutes of flight and 60 on the
            // ground: 600 + 125 + 60 - 60 for the zones = 725, so the return leaves at 12:05
            // Chicago time.
            const int backDep =
                (outDep + block + rng.range(8, 30) * 5 +
                 (zoneOf(b).offsetFromUtc(ref) - zoneOf(a).offsetFromUtc(ref)) / 60) %
                1440;
            // A remainder can be negative in C++, when the zones take off more than the day has
            // run, so a day is added before the second remainder. Dividing and multiplying by five
            // then rounds down to a five-minute step.
            templates_.push_back({int(al), number + 1, other, home, (backDep + 1440) % 1440 / 5 * 5,
                                  block, equipment});
        }
    }
    // Comes last, because it looks for generated flights to replace.
    pinDemoFlights();
}

// The demo TripIt account's flights fly every day on their own routes at their own
// local times. A generated flight of the same number gives way in its place (the
// other flights keep their ids).
void FlightScenario::pinDemoFlights() {
    const QDate winter(2020, 1, 15);  // the timetable's fixed day, as above
    for (const DemoFlight& d : demoFlights()) {
        const int al = airlineIndex(QString::fromStdString(d.airline));
        const int from = airportIndex(QString::fromStdString(d.from));
        const int to = airportIndex(QString::fromStdString(d.to));
        bool ok = false;
        const int number = QString::fromStdString(d.number).toInt(&ok);
        // Leaves out a demo flight when the database lacks its airline or one of its airports, so
        // the indexes used below are valid.
        if (al < 0 || from < 0 || to < 0 || !ok) continue;
        // Both ends are taken in their own zones, which gives the true duration: 09:10 in New York
        // to 10:45 in Chicago is 14:10 to 16:45 UTC, so 155 minutes.
        const QDateTime dep(winter, d.departs, zoneOf(airports_[size_t(from)]));
        QDateTime arr(winter, d.arrives, zoneOf(airports_[size_t(to)]));
        // An arrival that is not later than the departure is taken to be on the next day.
        if (arr <= dep) arr = arr.addDays(1);
        const ScenarioAirport& a = airports_[size_t(from)];
        const ScenarioAirport& b = airports_[size_t(to)];
        // Its own seed, so pinning a flight takes no draws from the airline's sequence and the
        // type does not depend on the other demo flights.
        Rng rng(hashText(airlines_[size_t(al)].code) ^ mix(quint64(number)));
        const Template t{al,
                         number,
                         from,
                         to,
                         d.departs.hour() * 60 + d.departs.minute(),
                         int(dep.secsTo(arr) / 60),
                         equipmentFor(greatCircleKm(a.lat, a.lon, b.lat, b.lon), rng)};
        // Remembered so that instance() does not give this number to another flight as a
        // codeshare.
        pinned_.insert({al, number});
        auto same = std::find_if(templates_.begin(), templates_.end(), [&](const Template& x) {
            return x.airline == al && x.number == number;
        });
        if (same != templates_.end())
            *same = t;
        else
            templates_.push_back(t);
    }
}

// Counts departures. The map runs in index order and a later airport has to beat the best so far,
// so a tie goes to the code that sorts first. Without flights the answer is a null string.
QString FlightScenario::busiestAirport() const {
    std::map<int, int> count;
    for (const Template& t : templates_) ++count[t.origin];
    int best = -1, n = -1;
    for (auto [a, c] : count)
        if (c > n) best = a, n = c;
    return best < 0 ? QString() : airports_[size_t(best)].code;
}

// Depends on nothing but the template, the day and `now`, so a flight can be rebuilt at will. The
// random draws are finished before `now` is looked at: as time passes the status moves on, while
// delay, gates and fate stay as they were.
ScenarioFlight FlightScenario::instance(int ti, const QDate& day, const QDateTime& now) const {
    const Template& t = templates_[size_t(ti)];
    const ScenarioAirport& o = airports_[size_t(t.origin)];
    const ScenarioAirline& al = airlines_[size_t(t.airline)];
    ScenarioFlight f;
    // Packs the position and the day into one number: position 12 on 15 January 2020, Julian day
    // 2458864, gives 1200000 + 3864 = 1203864. byId() takes it apart with the same two constants,
    // so they must change together.
    f.id = QString::number(qint64(ti) * 100000 + (day.toJulianDay() - 2455000));
    f.airline = t.airline;
    f.number = QString::number(t.number);
    f.origin = t.origin;
    f.dest = t.dest;
    f.equipment = t.equipment;
    f.blockMinutes = t.blockMinutes;
    // The local time is what stays fixed: a flight at 07:00 from New York is at 12:00 UTC in
    // January and at 11:00 UTC in July.
    f.pubDep = QDateTime(day, QTime(0, 0).addSecs(t.depMinuteOfDay * 60), zoneOf(o)).toUTC();
    // Adds the flight time in UTC, so the local arrival can shift by an hour in weeks when one end
    // has changed its clocks and the other has not.
    f.pubArr = f.pubDep.addSecs(qint64(t.blockMinutes) * 60);

    Rng fixed(hashText(al.code) ^ mix(quint64(t.number)));  // the same every day
    // Numbers at LHR and CDG, letters A to E elsewhere. One time in five the terminal is left
    // null, which the answer writes as an empty attribute.
    f.depTerminal =
        o.code == QLatin1String("LHR") || o.code == QLatin1String("CDG")
            ? QString::number(fixed.range(1, 5))
            : (fixed.unit() < 0.2 ? QString() : QString(QChar('A' + fixed.range(0, 4))));
    f.arrTerminal = fixed.unit() < 0.2 ? QString() : QString(QChar('A' + fixed.range(0, 4)));
    f.tail = QStringLiteral("N%1%2").arg(fixed.range(100, 999)).arg(al.code.left(2).toUpper());
    if (fixed.unit() < 0.35) {
        const int n = fixed.range(1, 2);
        for (int i = 0; i < n; ++i) {
            // A draw that hits the operating airline, or a demo flight's number, is skipped and
            // not repeated, so a flight can have fewer codeshares than `n`, or none.
            int other = fixed.range(0, int(airlines_.size()) - 1);
            if (other == t.airline) continue;
            const int number = fixed.range(1000, 9899);
            // Otherwise a search for a demo flight that includes codeshares could also bring up an
            // unrelated flight.
            if (pinned_.count({other, number})) continue;
            f.codeshares.push_back({other, QString::number(number)});
        }
    }

    // A second generator for what changes from day to day, seeded by the position in the timetable
    // and the date.
    Rng rng(mix(quint64(ti)) ^ mix(quint64(day.toJulianDay()) * 7919));
    f.taxiOut = rng.range(10, 25);
    f.taxiIn = rng.range(4, 12);
    // Of the flights, 55% leave between 12 minutes early and 5 late, 30% are 6 to 59 minutes late,
    // 12% one to three hours, and the last 3% up to five hours.
    const double r = rng.unit();
    int delay;
    if (r < 0.55)
        delay = rng.range(-12, 5);
    else if (r < 0.85)
        delay = rng.range(6, 59);
    else if (r < 0.97)
        delay = rng.range(60, 180);
    else
        delay = rng.range(181, 300);
    // The arrival differs from the departure's delay by this much. With a delay of 20 and a drift
    // of -5 the flight leaves 20 minutes late and arrives 15 late.
    const int arrDrift = rng.range(-15, 10);
    f.estDep = f.pubDep.addSecs(qint64(delay) * 60);
    f.estArr = f.pubArr.addSecs(qint64(delay + arrDrift) * 60);
    // The drift is put down to the air: 125 minutes in all, 15 and 8 for taxiing and a drift of -5
    // leave 97.
    f.airMinutes = t.blockMinutes - f.taxiOut - f.taxiIn + arrDrift;
    f.depGate =
        rng.unit() < 0.1
            ? QString()
            : QStringLiteral("%1%2").arg(QChar('A' + rng.range(0, 5))).arg(rng.range(1, 48));
    f.arrGate =
        rng.unit() < 0.15
            ? QString()
            : QStringLiteral("%1%2").arg(QChar('A' + rng.range(0, 5))).arg(rng.range(1, 48));
    // Drawn here although several outcomes do not use it, so that the draws after it do not depend
    // on the outcome.
    const QString claim = QString::number(rng.range(1, 14));
    // One number decides what becomes of the flight: below 0.025 cancelled, up to 0.035 lost by
    // the feed, up to 0.045 diverted, and normal above that.
    const double fate = rng.unit();
    const int divert = hubs_.empty() ? -1 : hubs_[size_t(rng.next() % hubs_.size())];

    // Tested before the clock, so a cancelled flight shows as cancelled however far ahead it is.
    if (fate < 0.025) {
        f.statusCode = QStringLiteral("C");
        f.status = QStringLiteral("Cancelled");
        // Takes back the delay worked out above, so the estimates equal the published times.
        f.estDep = f.pubDep;
        f.estArr = f.pubArr;
        f.depGate.clear();
        f.arrGate.clear();
        return f;
    }
    // Flights that will be lost or diverted still look normal until they leave; their fate is
    // tested after this point.
    if (now < f.estDep) {
        f.statusCode = QStringLiteral("S");
        f.status = QStringLiteral("Scheduled");
        return f;
    }
    if (fate < 0.035) {  // the data feed lost the flight
        f.statusCode = QStringLiteral("U");
        f.status = QStringLiteral("Unknown");
        return f;
    }
    // A flight leaves exactly at its estimate. Those that returned above keep an invalid
    // departure, which drops the actual times from the answer.
    f.actDep = f.estDep;
    // When the hub drawn is one of the flight's own ends there is nowhere to divert to, and the
    // flight goes on as a normal one.
    if (fate < 0.045 && divert >= 0 && divert != t.dest && divert != t.origin) {
        f.diverted = divert;
        // On its way until the estimated arrival, diverted afterwards. actArr stays invalid in
        // both cases, so no actual arrival is written.
        f.statusCode = now < f.estArr ? QStringLiteral("R") : QStringLiteral("D");
        f.status = now < f.estArr ? QStringLiteral("Redirected") : QStringLiteral("Diverted");
        return f;
    }
    if (now < f.estArr) {
        f.statusCode = QStringLiteral("A");
        f.status = QStringLiteral("Active");
        // The difference is negative before the arrival: 50 minutes ahead is -3000 and shows the
        // belt, 70 minutes ahead is -4200 and does not.
        if (f.estArr.secsTo(now) > -3600) f.claim = claim;
        return f;
    }
    f.statusCode = QStringLiteral("L");
    f.status = QStringLiteral("Landed");
    f.actArr = f.estArr;
    f.claim = claim;
    return f;
}

// Finds the flights that `pred` accepts within a departure window. Both limits are included and
// are read on the clock of each flight's own departure airport. The result is sorted by the
// departure in UTC, and flights leaving at the same moment keep the order of the timetable.
template <typename Pred>
std::vector<ScenarioFlight> FlightScenario::departingBetween(const QDateTime& minLocal,
                                                             const QDateTime& maxLocal,
                                                             const QDateTime& now,
                                                             Pred pred) const {
    std::vector<std::pair<QDateTime, ScenarioFlight>> found;
    // Invalid or reversed limits, or a span of more than seven calendar days, give an empty
    // result. The last of these bounds how many flights one request can build.
    if (!minLocal.isValid() || !maxLocal.isValid() || minLocal > maxLocal ||
        minLocal.daysTo(maxLocal) > 7)
        return {};
    for (size_t i = 0; i < templates_.size(); ++i) {
        const Template& t = templates_[i];
        if (!pred(t)) continue;
        for (QDate d = minLocal.date(); d <= maxLocal.date(); d = d.addDays(1)) {
            // The window is tested on the template's time first, so instance() runs just for
            // flights that will be returned.
            const QDateTime wall(d, QTime(0, 0).addSecs(t.depMinuteOfDay * 60), Qt::UTC);
            if (wall < minLocal || wall > maxLocal) continue;
            ScenarioFlight f = instance(int(i), d, now);
            found.emplace_back(f.pubDep, std::move(f));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ScenarioFlight> out;
    for (auto& p : found) out.push_back(std::move(p.second));
    return out;
}

// The number is compared as a number, so "0611" finds 611. An unknown airline or a number that is
// not numeric finds nothing.
std::vector<ScenarioFlight> FlightScenario::byFlight(const QString& airline, const QString& number,
                                                     const QDateTime& mn, const QDateTime& mx,
                                                     const QDateTime& now,
                                                     bool searchCodeshares) const {
    const int al = airlineIndex(airline);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (al < 0 || !ok) return {};
    std::vector<ScenarioFlight> out;
    // Operated flights, then flights this one is a codeshare of.
    out = departingBetween(mn, mx, now,
                           [&](const Template& t) { return t.airline == al && t.number == n; });
    if (searchCodeshares) {
        // Codeshares exist once instance() has drawn them, so the other airlines' flights in the
        // window all have to be built first. That is far more work than the search above, and is
        // done on request only.
        for (ScenarioFlight& f :
             departingBetween(mn, mx, now, [&](const Template& t) { return t.airline != al; })) {
            for (const auto& cs : f.codeshares)
                if (cs.airline == al && cs.number.toInt() == n) {
                    // Leaving the inner loop at the first match adds a flight once, even if two of
                    // its codeshares fit.
                    out.push_back(f);
                    break;
                }
        }
    }
    return out;
}

std::vector<ScenarioFlight> FlightScenario::byRoute(const QString& from, const QString& to,
                                                    const QDateTime& mn, const QDateTime& mx,
                                                    const QDateTime& now) const {
    const int a = airportIndex(from.toUpper()), b = airportIndex(to.toUpper());
    if (a < 0 || b < 0) return {};
    return departingBetween(mn, mx, now,
                            [&](const Template& t) { return t.origin == a && t.dest == b; });
}

std::vector<ScenarioFlight> FlightScenario::departures(const QString& airport, const QDateTime& mn,
                                                       const QDateTime& mx,
                                                       const QDateTime& now) const {
    const int a = airportIndex(airport.toUpper());
    if (a < 0) return {};
    return departingBetween(mn, mx, now, [&](const Template& t) { return t.origin == a; });
}

// Like departingBetween(), but the window is read on the arrival airport's clock. The arrival
// depends on date and zone, so each candidate has to be built before it can be tested.
std::vector<ScenarioFlight> FlightScenario::arrivals(const QString& airport, const QDateTime& mn,
                                                     const QDateTime& mx,
                                                     const QDateTime& now) const {
    const int a = airportIndex(airport.toUpper());
    if (a < 0 || !mn.isValid() || !mx.isValid() || mn > mx || mn.daysTo(mx) > 7) return {};
    const QTimeZone zone = zoneOf(airports_[size_t(a)]);
    std::vector<std::pair<QDateTime, ScenarioFlight>> found;
    for (size_t i = 0; i < templates_.size(); ++i) {
        if (templates_[i].dest != a) continue;
        // Starts two days early because a flight can land two dates after it left: out of Los
        // Angeles on 13 January at 21:00, 15 hours and 40 minutes later it is 07:40 on the 15th in
        // Sydney.
        for (QDate d = mn.date().addDays(-2); d <= mx.date(); d = d.addDays(1)) {
            ScenarioFlight f = instance(int(i), d, now);
            const QDateTime wall = wallClock(f.pubArr, zone);
            if (wall < mn || wall > mx) continue;
            found.emplace_back(f.pubArr, std::move(f));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<ScenarioFlight> out;
    for (auto& p : found) out.push_back(std::move(p.second));
    return out;
}

// Undoes the packing in instance(): 1203864 gives position 12 and day 3864 + 2455000. The id
// carries no status, so the same id shows the flight further along when asked later. An id that is
// negative, not a number or beyond the timetable finds nothing.
std::vector<ScenarioFlight> FlightScenario::byId(const QString& id, const QDateTime& now) const {
    bool ok = false;
    const qint64 v = id.toLongLong(&ok);
    if (!ok || v < 0) return {};
    const qint64 ti = v / 100000;
    const QDate day = QDate::fromJulianDay(v % 100000 + 2455000);
    if (ti >= qint64(templates_.size()) || !day.isValid()) return {};
    return {instance(int(ti), day, now)};
}

std::vector<ScenarioFlight> FlightScenario::allDepartingOn(const QDate& day,
                                                           const QDateTime& now) const {
    // Departures fall on whole minutes, so 23:59 takes in the last one of the day.
    const QDateTime mn(day, QTime(0, 0), Qt::UTC), mx(day, QTime(23, 59), Qt::UTC);
    return departingBetween(mn, mx, now, [](const Template&) { return true; });
}

// Writes the flights first, then details for each airport and airline they mention, once each and
// in the order of first mention. An empty list gives a root element without children.
QByteArray FlightScenario::recordsAnswer(const std::vector<ScenarioFlight>& flights,
                                         const QDateTime& now) const {
    Xml x;
    x.open("FlightHistoryGetRecordsResponse");
    std::vector<int> airportOrder, airlineOrder;
    // Skips -1, which stands for no diversion, so the caller can pass `diverted` unchecked.
    auto noteAirport = [&](int a) {
        if (a >= 0 && std::find(airportOrder.begin(), airportOrder.end(), a) == airportOrder.end())
            airportOrder.push_back(a);
    };
    auto noteAirline = [&](int a) {
        if (std::find(airlineOrder.begin(), airlineOrder.end(), a) == airlineOrder.end())
            airlineOrder.push_back(a);
    };
    for (const ScenarioFlight& f : flights) {
        const ScenarioAirport& o = airports_[size_t(f.origin)];
        const ScenarioAirport& d = airports_[size_t(f.dest)];
        const ScenarioAirline& al = airlines_[size_t(f.airline)];
        const QTimeZone oz = zoneOf(o), dz = zoneOf(d);
        // Estimated and actual arrivals are written in the clock of the airport the flight really
        // goes to, published ones in that of the planned destination.
        const QTimeZone az = f.diverted >= 0 ? zoneOf(airports_[size_t(f.diverted)]) : dz;
        noteAirport(f.origin);
        noteAirport(f.dest);
        noteAirport(f.diverted);
        noteAirline(f.airline);
        const bool cancelled = f.statusCode == QLatin1String("C");
        const bool unknown = f.statusCode == QLatin1String("U");
        // attr() is for attributes that are written even when empty, attrIf() for those left out
        // when there is no value. Runway times come from gate times: leaving the gate at 07:00
        // with 15 minutes of taxiing gives 07:15, and on arrival the taxi time is taken off. A
        // cancelled flight has no estimates.
        x.open("FlightHistory")
            .attr("FlightHistoryId", f.id)
            .attr("FlightNumber", f.number)
            .attr("TailNumber", f.tail)
            .attr("Status", f.status)
            .attr("StatusCode", f.statusCode)
            .attr("CreatorCode", QStringLiteral("O"))
            .attr("PublishedDepartureDate", svcTime(f.pubDep, oz))
            .attr("PublishedArrivalDate", svcTime(f.pubArr, dz))
            .attr("ScheduledGateDepartureDate", svcTime(f.pubDep, oz))
            .attrIf("EstimatedGateDepartureDate",
                    cancelled || unknown ? QString() : svcTime(f.estDep, oz))
            .attrIf("ActualGateDepartureDate", svcTime(f.actDep, oz))
            .attr("ScheduledGateArrivalDate", svcTime(f.pubArr, dz))
            .attrIf("EstimatedGateArrivalDate",
                    cancelled || unknown ? QString() : svcTime(f.estArr, az))
            .attrIf("ActualGateArrivalDate", svcTime(f.actArr, az))
            .attr("ScheduledRunwayDepartureDate", svcTime(f.pubDep.addSecs(f.taxiOut * 60), oz))
            .attrIf("EstimatedRunwayDepartureDate",
                    cancelled ? QString() : svcTime(f.estDep.addSecs(f.taxiOut * 60), oz))
            .attrIf("ActualRunwayDepartureDate",
                    f.actDep.isValid() ? svcTime(f.actDep.addSecs(f.taxiOut * 60), oz) : QString())
            .attr("ScheduledRunwayArrivalDate", svcTime(f.pubArr.addSecs(-f.taxiIn * 60), dz))
            .attrIf("EstimatedRunwayArrivalDate",
                    cancelled ? QString() : svcTime(f.estArr.addSecs(-f.taxiIn * 60), az))
            .attrIf("ActualRunwayArrivalDate",
                    f.actArr.isValid() ? svcTime(f.actArr.addSecs(-f.taxiIn * 60), az) : QString())
            .attr("ScheduledAirTime", QString::number(f.blockMinutes - 25))
            .attrIf("ActualAirTime", f.actArr.isValid() ? QString::number(f.airMinutes) : QString())
            .attr("ScheduledBlockTime", QString::number(f.blockMinutes))
            .attrIf("ActualBlockTime", f.actArr.isValid()
                                           ? QString::number(f.actDep.secsTo(f.actArr) / 60)
                                           : QString())
            .attr("DepartureAirportTimeZoneOffset", offsetHours(oz.offsetFromUtc(f.pubDep)))
            .attr("ArrivalAirportTimeZoneOffset", offsetHours(dz.offsetFromUtc(f.pubArr)))
            .attrIf("DivertedAirportTimeZoneOffset",
                    f.diverted >= 0 ? offsetHours(az.offsetFromUtc(f.estArr)) : QString())
            .attr("DepartureDate", svcTime(f.pubDep, oz))
            .attr("ArrivalDate", svcTime(f.pubArr, dz))
            .attr("ScheduledAircraftType", f.equipment)
            .attrIf("ActualAircraftType", f.actDep.isValid() ? f.equipment : QString())
            .attr("DepartureGate", f.depGate.isNull() ? QStringLiteral("") : f.depGate)
            .attr("DepartureTerminal", f.depTerminal.isNull() ? QStringLiteral("") : f.depTerminal)
            .attr("ArrivalGate", f.arrGate.isNull() ? QStringLiteral("") : f.arrGate)
            .attr("ArrivalTerminal", f.arrTerminal.isNull() ? QStringLiteral("") : f.arrTerminal)
            .attr("BaggageClaim", f.claim.isNull() ? QStringLiteral("") : f.claim);
        // Opening the first child ends the start tag of FlightHistory, so new attributes of the
        // flight belong above this line.
        x.open("Airline").attr("AirlineCode", al.code).attr("Name", al.name).close();
        x.open("Origin").attr("AirportCode", o.code).attr("Name", o.name).close();
        x.open("Destination").attr("AirportCode", d.code).attr("Name", d.name).close();
        if (f.diverted >= 0) {
            const ScenarioAirport& r = airports_[size_t(f.diverted)];
            x.open("Diverted").attr("AirportCode", r.code).attr("Name", r.name).close();
        }
        for (const auto& cs : f.codeshares) {
            const ScenarioAirline& ca = airlines_[size_t(cs.airline)];
            // Partner airlines are noted as well, so the details at the end cover the codes used
            // in the codeshares.
            noteAirline(cs.airline);
            x.open("FlightHistoryCodeshare")
                .attr("FlightNumber", cs.number)
                .attr("TailNumber", f.tail)
                .attr("PublishedDepartureDate", svcTime(f.pubDep, oz))
                .attr("PublishedArrivalDate", svcTime(f.pubArr, dz))
                .attr("Designator", QStringLiteral("L"));
            x.open("Airline").attr("AirlineCode", ca.code).attr("Name", ca.name).close();
            x.close();
        }
        x.close();
    }

    const QDate today = now.toUTC().date();
    for (int ai : airportOrder) {
        const ScenarioAirport& a = airports_[size_t(ai)];
        const QTimeZone z = zoneOf(a);
        // Seeded by airport and UTC date, so weather and delays stay the same for the whole UTC
        // day, whichever flights were asked for. The times in the reports still follow `now`.
        Rng rng(hashText(a.code) ^ mix(quint64(today.toJulianDay())));
        x.open("AggregatedAirport")
            .attr("AirportCode", a.code)
            .attr("ICAOCode", a.icao)
            .attr("IATACode", a.code)
            .attr("FAACode", a.faa)
            .attr("Name", a.name)
            .attr("Street1", QString())
            .attr("Street2", QString())
            .attr("City", a.city)
            .attr("StateCode", QString())
            .attr("CountryCode", a.countryCode)
            .attr("PostalCode", QString())
            .attr("Longitude", QString::number(a.lon, 'f', 6))
            .attr("Latitude", QString::number(a.lat, 'f', 6))
            .attr("IsMajorAirport", QStringLiteral("true"))
            .attr("WeatherStationCode", a.icao)
            .attr("WeatherZone",
                  a.countryCode + QStringLiteral("Z%1").arg(rng.range(1, 99), 3, 10, QChar('0')));
        // Falls with the distance from the equator: latitude 40 gives 82 - 36 = 46, and the draw
        // moves that to between 34 and 58.
        const int temp = int(std::lround(82 - std::abs(a.lat) * 0.9)) + rng.range(-12, 12);
        const int windDir = rng.range(1, 36) * 10;
        const int wind = rng.range(0, 24);
        // Lands on minute 51 of the hour before: at 14:25 it goes back 34 minutes, to 13:51.
        const QDateTime issued = now.toUTC().addSecs(-(now.toUTC().time().minute() + 9) * 60);
        x.open("MetarReport")
            .attr("IssueDate", svcTime(issued, z, false))
            .attr("Station", a.icao)
            .attr("StationType", QStringLiteral("METAR"))
            .attr("ReportModifier", QStringLiteral("AUTO"))
            .attr("IsWindDirectionVariable",
                  wind < 4 ? QStringLiteral("true") : QStringLiteral("false"))
            .attr("WindDirection", QString::number(windDir))
            .attr("WindGusts", wind > 15 ? QString::number(wind + rng.range(5, 12)) : QString())
            .attr("WindSpeed", QString::number(wind))
            .attr("VariableWindDirection", QString())
            .attr("IsVisibilityLessThan", QStringLiteral("false"))
            .attr("Visibility", QString::number(rng.range(3, 10)) + QStringLiteral(".00"))
            .attr("Temperature", QString::number(temp) + QStringLiteral(".0"))
            .attr("DewPoint", QString::number(temp - rng.range(3, 20)) + QStringLiteral(".0"))
            .attr("Altimiter", QString::number(29.70 + rng.range(0, 60) / 100.0, 'f', 2))
            .attr("SeaLevelPressure", QString::number(1006.0 + rng.range(0, 200) / 10.0, 'f', 1))
            .close();
        static const char* const sky[] = {"Sunny",          "Mostly sunny",
                                          "Partly cloudy",  "Mostly cloudy",
                                          "Showers likely", "Chance of thunderstorms",
                                          "Light rain",     "Clear"};
        // Back to the start of the current hour, so 14:25 gives 14:00.
        const QDateTime fcDate = now.toUTC().addSecs(-now.toUTC().time().minute() * 60);
        x.open("WeatherForecast")
            .attr("Date", svcTime(fcDate, z, false))
            .attr("Zone", a.icao)
            .attr("General", QString())
            .attr("Header", QStringLiteral("Forecast for %1").arg(a.city));
        // The date at the airport, which can differ from the UTC date that seeds the weather.
        const QDate localToday = now.toTimeZone(z).date();
        for (int dday = 0; dday < 5; ++dday) {
            // The period runs from 06:00 to 18:00 at the airport. It is turned into UTC because
            // svcTime() expects that, and svcTime() turns it back.
            const QDate fd = localToday.addDays(dday);
            const QString dayName =
                dday == 0 ? QStringLiteral("Today") : QLocale::c().dayName(fd.dayOfWeek());
            const int high = temp + rng.range(-6, 8);
            x.open("WeatherDayForecast")
                .attr("Day", dayName)
                .attr("StartDate", svcTime(QDateTime(fd, QTime(6, 0), z).toUTC(), z, false))
                .attr("EndDate", svcTime(QDateTime(fd, QTime(18, 0), z).toUTC(), z, false))
                .text(QStringLiteral("%1. Highs around %2. %3 winds %4 to %5 mph.")
                          .arg(QString::fromLatin1(sky[rng.range(0, 7)]))
                          .arg(high)
                          .arg(QString::fromLatin1(rng.unit() < 0.5 ? "West" : "South"))
                          .arg(rng.range(5, 10))
                          .arg(rng.range(11, 20)))
                .close();
        }
        x.close();
        // One number decides all the delays, so their ranges can overlap: 0.15 gives departure and
        // arrival delays, 0.22 arrival and ground delays, 0.995 a ground stop and a closed
        // airport. From 0.28 to 0.95 there are none.
        const double p = rng.unit();
        if (p < 0.18) {
            // 15, 30 or 45 minutes; the upper end given is 30 more.
            const int mn = rng.range(1, 3) * 15;
            x.open("GeneralDepartureDelay")
                .attr("Description",
                      QStringLiteral("Departure delays of %1 to %2 minutes").arg(mn).arg(mn + 30))
                .attr("Reason", QStringLiteral("WEATHER / THUNDERSTORMS"))
                .attr("MinTime", QString::number(mn))
                .attr("MaxTime", QString::number(mn + 30))
                .attr("Trend", QStringLiteral("Increasing"))
                .close();
        }
        if (p > 0.1 && p < 0.25) {
            const int mn = rng.range(1, 4) * 15;
            x.open("GeneralArrivalDelay")
                .attr("Description",
                      QStringLiteral("Arrival delays of %1 to %2 minutes").arg(mn).arg(mn + 15))
                .attr("Reason", QStringLiteral("VOLUME / HEAVY TRAFFIC"))
                .attr("MinTime", QString::number(mn))
                .attr("MaxTime", QString::number(mn + 15))
                .attr("Trend", QStringLiteral("Decreasing"))
                .close();
        }
        if (p > 0.2 && p < 0.28) {
            x.open("GroundDelay")
                .attr("Description", QStringLiteral("Ground delay programme"))
                .attr("Reason", QStringLiteral("LOW CEILINGS"))
                .attr("AverageTime", QString::number(rng.range(30, 90)))
                .attr("MaxTime", QString::number(rng.range(91, 180)));
            // The ground delay carries its short description as an attribute and this longer text
            // as a child element of the same name.
            x.open("Description")
                .text(QStringLiteral("Traffic bound for %1 is held at its departure airports.")
                          .arg(a.code))
                .close();
            x.close();
        }
        if (p > 0.95) {
            x.open("GroundStopDelay")
                .attr("Description", QStringLiteral("Ground stop"))
                .attr("Reason", QStringLiteral("EQUIPMENT OUTAGE"))
                .attr("EndTime", svcTime(now.toUTC().addSecs(5400), z, false))
                .close();
        }
        if (p > 0.993) {
            // Both times are relative to the request, so the airport is half an hour into its
            // closure whenever it is asked about.
            x.open("ClosedDelay")
                .attr("Description", QStringLiteral("Airport closed"))
                .attr("Reason", QStringLiteral("SNOW REMOVAL"))
                .attr("StartTime", svcTime(now.toUTC().addSecs(-1800), z, false))
                .attr("EndTime", svcTime(now.toUTC().addSecs(3600), z, false))
                .close();
        }
        x.close();
    }

    for (int li : airlineOrder) {
        const ScenarioAirline& al = airlines_[size_t(li)];
        // Seeded by the code alone, so an airline's telephone numbers are the same on every day.
        Rng rng(hashText(al.code));
        x.open("AirlineDetail");
        x.open("Airline")
            .attr("AirlineCode", al.code)
            .attr("IATACode", al.code)
            .attr("ICAOCode", al.icao)
            .attr("FAACode", al.icao)
            .attr("Name", al.name)
            .close();
        x.open("AirlineContact")
            .attr("AirlineCode", al.code)
            .attr("Type", QStringLiteral("Reservations"))
            .attr("Name", QStringLiteral("%1 reservations").arg(al.name))
            .attr("Description", QStringLiteral("Bookings and changes"));
        x.open("AirlineContactPoint")
            .attr("CountryCode", QStringLiteral("US"))
            .attr("Type", QStringLiteral("phone"))
            .attr("Value",
                  QStringLiteral("1-800-555-01%1").arg(rng.range(0, 99), 2, 10, QChar('0')))
            .attr("ContactingSituation", QStringLiteral("Reservations"))
            .close();
        x.open("AirlineContactPoint")
            .attr("CountryCode", QString())
            .attr("Type", QStringLiteral("URL"))
            .attr("Value",
                  QStringLiteral("https://www.example.com/airlines/%1").arg(al.code.toLower()))
            .attr("ContactingSituation", QStringLiteral("Online"))
            .close();
        x.close();
        x.open("AirlineContact")
            .attr("AirlineCode", al.code)
            .attr("Type", QStringLiteral("Baggage"))
            .attr("Name", QStringLiteral("Baggage service"))
            .attr("Description", QStringLiteral("Delayed or damaged baggage"));
        x.open("AirlineContactPoint")
            .attr("CountryCode", QStringLiteral("US"))
            .attr("Type", QStringLiteral("phone"))
            .attr("Value",
                  QStringLiteral("1-800-555-02%1").arg(rng.range(0, 99), 2, 10, QChar('0')))
            .attr("ContactingSituation", QStringLiteral("Baggage"))
            .close();
        // Ends the second contact; the next call ends AirlineDetail.
        x.close();
        x.close();
    }
    x.close();
    x.out += '\n';
    return x.out;
}

// Writes the first flight at most, with local times and no fractions of a second. An empty list
// gives the root element alone, which is how a flight that was not found is reported.
QByteArray FlightScenario::verifyAnswer(const std::vector<ScenarioFlight>& flights) const {
    Xml x;
    x.open("EMSFlightMonitorVerifyResponse");
    for (const ScenarioFlight& f : flights) {
        const ScenarioAirport& o = airports_[size_t(f.origin)];
        const ScenarioAirport& d = airports_[size_t(f.dest)];
        const ScenarioAirline& al = airlines_[size_t(f.airline)];
        x.open("VerificationResult")
            .attr("FlightNumber", f.number)
            .attr("DepartureDate", svcTime(f.pubDep, zoneOf(o), false))
            .attr("ArrivalDate", svcTime(f.pubArr, zoneOf(d), false));
        x.open("Airline").attr("AirlineCode", al.code).attr("Name", al.name).close();
        x.open("DepartureAirport").attr("AirportCode", o.code).attr("Name", o.name).close();
        x.open("ArrivalAirport").attr("AirportCode", d.code).attr("Name", d.name).close();
        x.close();
        break;  // the service verifies one flight
    }
    x.close();
    x.out += '\n';
    return x.out;
}

// attr() goes to the element opened last, so Code and Message land on Error and ServiceError stays
// bare.
QByteArray FlightScenario::errorAnswer(const QString& code, const QString& message) {
    Xml x;
    x.open("ServiceError")
        .open("Error")
        .attr("Code", code)
        .attr("Message", message)
        .close()
        .close();
    x.out += '\n';
    return x.out;
}

// ---- the service ------------------------------------------------------------------------

namespace {
PerServer<FlightDataService> g_flightData;
}  // namespace

FlightDataService& FlightDataService::installOn(Server& server) {
    FlightDataService& service = g_flightData.fresh(server);
    service.install(server);
    return service;
}

FlightDataService& FlightDataService::on(Server& server) { return g_flightData.get(server); }

// Starts the count of good answers anew, so failAfter_ requests are served live again before the
// new mode shows.
void FlightDataService::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    served_ = 0;
}

// With 2, two requests are answered normally and the third meets the mode. A negative count is
// taken as 0, so the mode starts at once.
void FlightDataService::setFailAfter(int requests) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAfter_ = std::max(0, requests);
    served_ = 0;
}

FlightDataService::Mode FlightDataService::mode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_;
}

// Switches the mode as well. The body is kept when the mode changes later, and Slow then sends it
// in place of a live answer.
void FlightDataService::setFixture(const QByteArray& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixture_ = body;
    mode_ = Mode::Fixture;
}

// If the file cannot be opened, neither the body nor the mode changes.
bool FlightDataService::setFixtureFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    setFixture(f.readAll());
    return true;
}

void FlightDataService::setDelaySeconds(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = seconds;
}

void FlightDataService::setTruncateAt(double fraction) {
    std::lock_guard<std::mutex> lock(mutex_);
    truncateAt_ = std::clamp(fraction, 0.0, 1.0);
}

void FlightDataService::setScenario(std::shared_ptr<FlightScenario> scenario) {
    std::lock_guard<std::mutex> lock(mutex_);
    scenario_ = std::move(scenario);
}

// Loads the database at the first use. The lock is held meanwhile, so requests arriving together
// load it once; a failed load leaves null and is tried again next time. The shared pointer keeps a
// scenario alive for a request even if setScenario() replaces it.
std::shared_ptr<FlightScenario> FlightDataService::scenario() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!scenario_)
        scenario_ = FlightScenario::load(Paths::inBundle(QStringLiteral("staticdb.sql")));
    return scenario_;
}

// Checks the service name and the login before the scenario is loaded. Those refusals are XML
// errors with HTTP status 200; a missing database gives status 500.
FlightDataService::Answer FlightDataService::answer(
    const std::multimap<std::string, std::string>& params) {
    // A parameter that is not there reads as an empty string, which the tests below take as not
    // asked for.
    auto param = [&](const char* key) -> std::string {
        auto it = params.find(key);
        return it == params.end() ? std::string() : it->second;
    };
    auto qparam = [&](const char* key) { return QString::fromStdString(param(key)); };
    QString guid, accountID, userID, password;
    {
        // Copies the logins and lets go of the lock at the end of the block. scenario() below
        // takes the same mutex, and locking it twice in one thread would hang.
        std::lock_guard<std::mutex> lock(mutex_);
        guid = guid_, accountID = accountID_, userID = userID_, password = password_;
    }
    const std::string service = param("Service");
    if (service == "FlightHistoryGetRecordsService") {
        if (qparam("login.guid") != guid)
            return {200, FlightScenario::errorAnswer(QStringLiteral("AUTHENTICATION"),
                                                     QStringLiteral("Invalid guid"))};
    } else if (service == "EMSFlightMonitorVerifyService") {
        if (qparam("login.accountID") != accountID || qparam("login.userID") != userID ||
            qparam("login.password") != password)
            return {200, FlightScenario::errorAnswer(QStringLiteral("AUTHENTICATION"),
                                                     QStringLiteral("Invalid login"))};
    } else {
        return {200, FlightScenario::errorAnswer(QStringLiteral("SERVICE"),
                                                 QStringLiteral("Unknown service"))};
    }
    auto sc = scenario();
    if (!sc) return {500, "reference database missing\n"};
    // Read once for the whole answer, so that the flights and the weather agree on the time.
    const QDateTime now = Clock::now().toUTC();
    if (service == "EMSFlightMonitorVerifyService") {
        const QDateTime day = parseServiceTime(param("verifyInfo.departureDate"));
        // Searches from the time given to the end of that day. An invalid day is passed on as it
        // is and finds no flight.
        const QDateTime end = day.isValid() ? QDateTime(day.date(), QTime(23, 59), Qt::UTC) : day;
        return {200, sc->verifyAnswer(sc->byFlight(qparam("verifyInfo.airline.airlineCode"),
                                                   qparam("verifyInfo.flightNumber"), day, end, now,
                                                   false))};
    }
    std::vector<ScenarioFlight> flights;
    const QString id = qparam("info.id");
    const QString airline = qparam("info.specificationFlights[0].airline.airlineCode");
    const QString number = qparam("info.specificationFlights[0].flightNumber");
    const QString from = qparam("info.specificationDepartures[0].airport.airportCode");
    const QString to = qparam("info.specificationArrivals[0].airport.airportCode");
    const QDateTime dmin =
        parseServiceTime(param("info.specificationDateRange.departureDateTimeMin"));
    const QDateTime dmax =
        parseServiceTime(param("info.specificationDateRange.departureDateTimeMax"));
    const QDateTime amin =
        parseServiceTime(param("info.specificationDateRange.arrivalDateTimeMin"));
    const QDateTime amax =
        parseServiceTime(param("info.specificationDateRange.arrivalDateTimeMax"));
    const bool codeshares = param("info.specificationFlights[0].searchCodeshares") == "true";
    // Stretches the upper limit to the end of its minute: 18:30 becomes 18:30:59.
    auto withSeconds = [](const QDateTime& d) { return d.isValid() ? d.addSecs(59) : d; };
    // The first criterion that is filled in wins: id, airline, both airports, departure airport,
    // arrival airport. The arrival search uses the arrival window and the others but the id the
    // departure window. With none of them the list stays empty and the answer has no flights.
    if (!id.isEmpty())
        flights = sc->byId(id, now);
    else if (!airline.isEmpty())
        flights = sc->byFlight(airline, number, dmin, withSeconds(dmax), now, codeshares);
    else if (!from.isEmpty() && !to.isEmpty())
        flights = sc->byRoute(from, to, dmin, withSeconds(dmax), now);
    else if (!from.isEmpty())
        flights = sc->departures(from, dmin, withSeconds(dmax), now);
    else if (!to.isEmpty())
        flights = sc->arrivals(to, amin, withSeconds(amax), now);
    return {200, sc->recordsAnswer(flights, now)};
}

void FlightDataService::setLogins(const QString& guid, const QString& accountID,
                                  const QString& userID, const QString& password) {
    // The four values change under one lock, so a request cannot see a mixture of old and new
    // ones.
    std::lock_guard<std::mutex> lock(mutex_);
    guid_ = guid, accountID_ = accountID, userID_ = userID, password_ = password;
}

void FlightDataService::install(Server& server) {
    // Set before the route is added, so the first request already finds the logins to compare
    // with.
    setLogins(query::serviceSetting("login.guid"), query::serviceSetting("login.accountID"),
              query::serviceSetting("login.userID"), query::serviceSetting("login.password"));
    server.get("/development/xml", [this](const httplib::Request& req, httplib::Response& res) {
        Mode mode;
        QByteArray fixture;
        double delay, cut;
        {
            // Takes a copy of the settings and works without the lock. Otherwise a slow answer
            // would hold up the other requests, and answer() could not lock the same mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            // The first failAfter_ requests since the mode was set get live answers.
            mode = served_++ < failAfter_ && mode_ != Mode::Fixture ? Mode::Live : mode_;
            fixture = fixture_;
            delay = delay_;
            cut = truncateAt_;
        }
        const char* type = "text/xml; charset=utf-8";
        switch (mode) {
            case Mode::Http500:
                res.status = 500;
                res.set_content("internal server error\n", "text/plain");
                return;
            case Mode::WrongRoot: {
                // Well-formed XML with status 200 but another root element, so a client has to
                // look at the root to notice the failure.
                const QByteArray b = FlightScenario::errorAnswer(
                    QStringLiteral("INTERNAL"), QStringLiteral("Service unavailable"));
                res.set_content(b.constData(), size_t(b.size()), type);
                return;
            }
            case Mode::Fixture:
                res.set_content(fixture.constData(), size_t(fixture.size()), type);
                return;
            case Mode::Slow:
                // A delay of 2.5 becomes 2500 ms. This holds up the thread serving the request.
                std::this_thread::sleep_for(std::chrono::milliseconds(qint64(delay * 1000)));
                if (!fixture.isEmpty()) {
                    res.set_content(fixture.constData(), size_t(fixture.size()), type);
                    return;
                }
                break;
            // Live and Truncated need a real answer and go on below.
            default:
                break;
        }
        const Answer a = answer(req.params);
        QByteArray body = a.body;
        // Cuts at a byte count, possibly inside a tag: half of 2001 bytes is 1000. The length sent
        // is that of the shortened body, so HTTP sees a complete response and the damage shows in
        // the XML.
        if (mode == Mode::Truncated) body.truncate(qsizetype(double(body.size()) * cut));
        res.status = a.status;
        res.set_content(body.constData(), size_t(body.size()), type);
    });
}

}  // namespace jl::standin
