/*
 * Builds the request URLs of the flight-data service and strips or masks the logins in finished
 * ones. Settings come from the deployment, with defaults registered at the first lookup.
 * serviceEndpoint() gives the address, recordsBaseURL() adds the login and fixed options, and the
 * by-flight, by-route, by-airport and by-id builders append their own parameters to that.
 * urlForQuery() chooses the builder for a query, while cacheKey() and redacted() share one pass
 * over the login parameters.
 */
#include "queryformat.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "core/historyobj.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/urlencode.h"

namespace jl::query {
namespace {

// The flight-data service's keys and their defaults: an empty host means the
// stand-in; the logins are dummy values of the right shape, accepted by the
// stand-in only.
void registerQueryDefaults() {
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so later calls cost only a check.
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("flightdata/host"), QString()},
            {QStringLiteral("flightdata/scheme"), QStringLiteral("https")},
            {QStringLiteral("flightdata/login.guid"),
             QStringLiteral("5d1f0a3c9e2b7a64:-2b8e4f1a:13c2f9e7a04:7ff")},
            {QStringLiteral("flightdata/login.accountID"), QStringLiteral("4711")},
            {QStringLiteral("flightdata/login.userID"), QStringLiteral("jetlorestandin")},
            {QStringLiteral("flightdata/login.password"), QStringLiteral("STANDINX")},
        });
        return true;
    }();
    (void)once;
}

QString setting(const char* key) { return serviceSetting(key); }

// Values typed or picked by the user: every character outside the unreserved set
// is escaped, so "12#" or "1&x=y" can't change the request.
QString v(const QString& value) { return percentEncode(value); }

// Deployment values: escaped the same way, except ":" which the access identifier
// is made of and which a query may carry as it is.
QString s(const QString& value) {
    // The second argument lists what stays as it is, the third what is escaped although
    // unreserved: "a:b~" becomes "a:b%7E".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ":", "~"));
}

QString day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

QString hhmm(int hour, int minute) {
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

QString join(std::initializer_list<QString> parts) {
    QStringList l(parts);
    return l.join(QLatin1Char('&'));
}

}  // namespace

QString serviceEndpoint() {
    const QString host = setting("host");
    // With an empty host the scheme setting is not consulted; the deployment's base address is
    // used whole.
    if (host.isEmpty()) return Deployment::shared().standinBase() + QLatin1String(kPath);
    QString scheme = setting("scheme");
    if (scheme.isEmpty()) scheme = QStringLiteral("https");
    return scheme + QStringLiteral("://") + host + QLatin1String(kPath);
}

// The result already holds the "?" and has no trailing "&", so callers must add each further
// parameter with a leading "&".
QString recordsBaseURL() {
    return serviceEndpoint() + QLatin1Char('?') +
           join(
               {QStringLiteral("Service=") + QLatin1String(kRecordsService),
                QStringLiteral("login.guid=") + s(setting("login.guid")),
                QStringLiteral("info.flightHistoryGetRecordsRequestedData.codeshares=true"),
                QStringLiteral("info.flightHistoryGetRecordsRequestedData.aggregatedAirports=true"),
                QStringLiteral("info.flightHistoryGetRecordsRequestedData.airlineDetails=true"),
                QStringLiteral("info.specificationFlights[0].searchCodeshares=true")});
}

QString dayStart(const QDate& d) { return day(d) + QStringLiteral("T00:00"); }
QString dayEnd(const QDate& d) { return day(d) + QStringLiteral("T23:59"); }

QString windowStart(const QDate& d, int window) {
    // Out-of-range windows move to the nearest end: 0 becomes 1 and 12 becomes 8. Each window
    // lasts three hours, so window 3 starts at 3 * 2 = 6, giving T06:00.
    const int p = std::clamp(window, 1, 8);
    return day(d) + QLatin1Char('T') + hhmm(3 * (p - 1), 0);
}

QString windowEnd(const QDate& d, int window) {
    const int p = std::clamp(window, 1, 8);
    // The last minute of the window: 3 * 3 - 1 = 8 gives T08:59 for window 3, just before window 4
    // starts at T09:00. Window 8 ends at T23:59, so it stays within the day.
    return day(d) + QLatin1Char('T') + hhmm(3 * p - 1, 59);
}

// The comparison is strict: with today the 10th, the 12th gives false and the 13th true.
bool isAboveThreeDays(const QDate& d, const QDate& today) { return d > today.addDays(2); }

QString byFlightURL(const QString& airlineCode, const QString& flightNumber, const QDate& d) {
    return join({recordsBaseURL(), QLatin1String(airURL) + v(airlineCode),
                 QLatin1String(airNUMURL) + v(flightNumber), QLatin1String(Dmin) + dayStart(d),
                 QLatin1String(Dmax) + dayEnd(d)});
}

QString byRouteURL(const QString& departureCode, const QString& arrivalCode, const QDate& d) {
    return join({recordsBaseURL(), QLatin1String(Dap) + v(departureCode),
                 QLatin1String(Aap) + v(arrivalCode), QLatin1String(Dmin) + dayStart(d),
                 QLatin1String(Dmax) + dayEnd(d)});
}

QString byAirportURL(const QString& airportCode, const QDate& d, int window, bool arrivals) {
    // The flag switches the airport parameter and both time bounds together, so the window applies
    // to the same end of the flight as the airport.
    return join({recordsBaseURL(), QLatin1String(arrivals ? Aap : Dap) + v(airportCode),
                 QLatin1String(arrivals ? Amin : Dmin) + windowStart(d, window),
                 QLatin1String(arrivals ? Amax : Dmax) + windowEnd(d, window)});
}

// Starts from serviceEndpoint(), not recordsBaseURL(), because this request carries account, user
// and password instead of the guid.
QString verifyURL(const QString& airlineCode, const QString& flightNumber, const QDate& d) {
    return serviceEndpoint() + QLatin1Char('?') +
           join({QStringLiteral("Service=") + QLatin1String(kVerifyService),
                 QStringLiteral("login.accountID=") + s(setting("login.accountID")),
                 QStringLiteral("login.userID=") + s(setting("login.userID")),
                 QStringLiteral("login.password=") + s(setting("login.password")),
                 QStringLiteral("verifyInfo.airline.airlineCode=") + v(airlineCode),
                 QStringLiteral("verifyInfo.flightNumber=") + v(flightNumber),
                 QStringLiteral("verifyInfo.departureDate=") + dayStart(d)});
}

QString recordsByIdURL(const QString& flightHistoryId) {
    return recordsBaseURL() + QStringLiteral("&info.id=") + v(flightHistoryId);
}

QString urlForQuery(const HistoryObj& h, int statusQuery, const QDate& today,
                    bool* aboveThreeDays) {
    // The day of the query on the device's calendar.
    const QDate d =
        h.DepartureDate.isValid() ? h.DepartureDate.toTimeZone(Clock::deviceZone()).date() : today;
    bool above = false;
    QString url;
    switch (statusQuery) {
        case 0:
            // Only the by-flight query depends on how far ahead the day lies; the other kinds
            // leave the flag false.
            above = isAboveThreeDays(d, today);
            url = above ? verifyURL(h.AirlineCode, h.FlightNumber, d)
                        : byFlightURL(h.AirlineCode, h.FlightNumber, d);
            break;
        case 1:
            url = byRouteURL(h.DepartureCode, h.ArrivalCode, d);
            break;
        default:
            // DepartureCode holds the airport for both directions; a nonzero DepartureType asks
            // for arrivals.
            url = byAirportURL(h.DepartureCode, d, h.QueryTimePeriod, h.DepartureType != 0);
            break;
    }
    if (aboveThreeDays) *aboveThreeDays = above;
    return url;
}

namespace {
// Hands each query parameter starting with "login.", in any letter case, to fn. A null string from
// fn drops the parameter and any other result replaces it; the remaining parameters keep their
// text and order.
template <typename Fn>
QString rewriteLogins(const QString& url, Fn fn) {
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0) return url;
    // A fragment is kept out of the split, so that it doesn't stick to the last parameter, and is
    // appended again at the end.
    qsizetype end = url.indexOf(QLatin1Char('#'), q);
    if (end < 0) end = url.size();
    const QStringList params = url.mid(q + 1, end - q - 1).split(QLatin1Char('&'));
    QStringList kept;
    for (const QString& p : params) {
        if (p.startsWith(QLatin1String("login."), Qt::CaseInsensitive)) {
            const QString r = fn(p);
            if (!r.isNull()) kept << r;
        } else {
            kept << p;
        }
    }
    QString out = url.left(q);
    // When no parameter is left the "?" goes too: "h/p?login.a=1" becomes "h/p".
    if (!kept.isEmpty()) out += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    return out + url.mid(end);
}
}  // namespace

QString serviceSetting(const char* name) {
    registerQueryDefaults();
    return Deployment::shared().value(QStringLiteral("flightdata/") + QLatin1String(name));
}

// The null string drops every login parameter, so URLs that differ only in their logins share one
// key.
QString cacheKey(const QString& url) {
    return rewriteLogins(url, [](const QString&) { return QString(); });
}

QString redacted(const QString& url) {
    return rewriteLogins(url, [](const QString& p) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        // Keeps the name and masks the value: "login.userID=ab" becomes "login.userID=***". A
        // parameter without "=" is taken whole as the name.
        return (eq < 0 ? p : p.left(eq)) + QStringLiteral("=***");
    });
}

}  // namespace jl::query
