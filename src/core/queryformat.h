#pragma once
#include <QDate>
#include <QString>

namespace jl {
class HistoryObj;
}

namespace jl::query {

// The query texts of the flight-data service. Every question is one URL text; the
// same question always gives the same text, which is what the history cache keys
// on (without the login parameters, see cacheKey).
//
// Service host and logins are deployment settings:
//   flightdata/host            host[:port]; empty = the local stand-in
//   flightdata/scheme          "https" unless set (the stand-in is plain http)
//   flightdata/login.guid      records service access identifier
//   flightdata/login.accountID schedule-verify account number
//   flightdata/login.userID    schedule-verify login name
//   flightdata/login.password  schedule-verify password

// The flight-data setting `name` (the part after "flightdata/"): the deployment's
// value, else this service's default.
QString serviceSetting(const char* name);

// Key fragments; each is followed directly by its value.
inline constexpr const char* airURL = "info.specificationFlights[0].airline.airlineCode=";
inline constexpr const char* airNUMURL = "info.specificationFlights[0].flightNumber=";
inline constexpr const char* Dap = "info.specificationDepartures[0].airport.airportCode=";
inline constexpr const char* Aap = "info.specificationArrivals[0].airport.airportCode=";
inline constexpr const char* Dmin = "info.specificationDateRange.departureDateTimeMin=";
inline constexpr const char* Dmax = "info.specificationDateRange.departureDateTimeMax=";
inline constexpr const char* Amin = "info.specificationDateRange.arrivalDateTimeMin=";
inline constexpr const char* Amax = "info.specificationDateRange.arrivalDateTimeMax=";

inline constexpr const char* kPath = "/development/xml";
inline constexpr const char* kRecordsService = "FlightHistoryGetRecordsService";
inline constexpr const char* kVerifyService = "EMSFlightMonitorVerifyService";

// "scheme://host/development/xml".
QString serviceEndpoint();

// The base query of the records service (six parameters).
QString recordsBaseURL();

// "yyyy-MM-ddT00:00" and "yyyy-MM-ddT23:59" of a calendar day.
QString dayStart(const QDate& day);
QString dayEnd(const QDate& day);

// The wall-clock window p (1..8) of a day: hours 3(p-1):00 to (3p-1):59. Out-of-range
// values are clamped into 1..8.
QString windowStart(const QDate& day, int window);
QString windowEnd(const QDate& day, int window);

// A by-flight question for `day` goes to the schedule-verify service when the day
// lies more than two calendar days after today.
bool isAboveThreeDays(const QDate& day, const QDate& today);

QString byFlightURL(const QString& airlineCode, const QString& flightNumber, const QDate& day);
QString byRouteURL(const QString& departureCode, const QString& arrivalCode, const QDate& day);
// arrivals == false: departures from the airport; true: arrivals at it.
QString byAirportURL(const QString& airportCode, const QDate& day, int window, bool arrivals);
QString verifyURL(const QString& airlineCode, const QString& flightNumber, const QDate& day);
QString recordsByIdURL(const QString& flightHistoryId);

// The text a search screen sends for a query of kind statusQuery (0 by flight, 1 by
// route, 2 by airport), with `today` the device's calendar day. A by-flight query
// for a day more than two days ahead goes to the schedule-verify form and sets
// *aboveThreeDays (which then also picks the schedule-verify parser).
QString urlForQuery(const HistoryObj& query, int statusQuery, const QDate& today,
                    bool* aboveThreeDays = nullptr);

// The query text with every login.* parameter removed: the history cache's key, and
// the only form of a query URL that may be stored or shown.
QString cacheKey(const QString& url);
// The query text with the value of every login.* parameter replaced by "***".
QString redacted(const QString& url);

}  // namespace jl::query
