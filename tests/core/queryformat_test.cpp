/*
 * Checks the request addresses built for flight, route, airport, verification and id searches
 * against complete texts, so the order and encoding of parameters count as much as their values.
 * The fixture pins the settings of the process-wide Deployment before each test and resets them
 * afterwards, since the address builders read them from there. Time windows, the three-day
 * threshold, the cache key and the redacted form are checked on their own. The last test goes
 * through urlForQuery, which picks one of these forms from a search record and reports whether the
 * day passed the threshold.
 */
#include <gtest/gtest.h>

#include "core/queryformat.h"
#include "platform/foundation/deployment.h"
#include "support/testsupport.h"

namespace q = jl::query;

namespace {

// Pins the five service settings to known values for the test.
class QueryFormat : public ::testing::Test {
protected:
    // The reset comes first so that a setting left by earlier code cannot mix with the pinned
    // ones.
    void SetUp() override {
        auto& d = jl::Deployment::shared();
        d.reset();
        d.set("flightdata/host", "flights.example");
        d.set("flightdata/login.guid", "0123456789abcdef:-1a2b3c4d:5e6f7a8b9c0:ddd");
        d.set("flightdata/login.accountID", "1234");
        d.set("flightdata/login.userID", "someuser");
        d.set("flightdata/login.password", "ABCDEFGH");
    }
    // Deployment is shared by the whole process; without this reset the pinned host and logins
    // would reach whatever test runs next.
    void TearDown() override { jl::Deployment::shared().reset(); }
};

// The common start of the records forms; the verify form has its own start and logins. It repeats
// the host and guid from SetUp by hand, so a change to either must be made in both places.
const QString kBase =
    "https://flights.example/development/xml?Service=FlightHistoryGetRecordsService"
    "&login.guid=0123456789abcdef:-1a2b3c4d:5e6f7a8b9c0:ddd"
    "&info.flightHistoryGetRecordsRequestedData.codeshares=true"
    "&info.flightHistoryGetRecordsRequestedData.aggregatedAirports=true"
    "&info.flightHistoryGetRecordsRequestedData.airlineDetails=true"
    "&info.specificationFlights[0].searchCodeshares=true";

}  // namespace

// The addresses are built while the array is initialised, after SetUp has run, so they carry the
// pinned settings. In the bad input row the flight number 1&x=y# becomes 1%26x%3Dy%23: the typed &
// and = stay part of the value instead of starting another parameter.
TEST_F(QueryFormat, EveryFormInItsParameterOrder) {
    const QDate d(2011, 3, 14);
    struct Row {
        const char* name;
        QString got, want;
    } rows[] = {
        {"by flight", q::byFlightURL("AC", "123", d),
         kBase + "&info.specificationFlights[0].airline.airlineCode=AC"
                 "&info.specificationFlights[0].flightNumber=123"
                 "&info.specificationDateRange.departureDateTimeMin=2011-03-14T00:00"
                 "&info.specificationDateRange.departureDateTimeMax=2011-03-14T23:59"},
        {"by route", q::byRouteURL("YUL", "YYZ", d),
         kBase + "&info.specificationDepartures[0].airport.airportCode=YUL"
                 "&info.specificationArrivals[0].airport.airportCode=YYZ"
                 "&info.specificationDateRange.departureDateTimeMin=2011-03-14T00:00"
                 "&info.specificationDateRange.departureDateTimeMax=2011-03-14T23:59"},
        {"departures window 1", q::byAirportURL("BOS", d, 1, false),
         kBase + "&info.specificationDepartures[0].airport.airportCode=BOS"
                 "&info.specificationDateRange.departureDateTimeMin=2011-03-14T00:00"
                 "&info.specificationDateRange.departureDateTimeMax=2011-03-14T02:59"},
        {"arrivals window 8 name the airport with the departure code's value",
         q::byAirportURL("BOS", d, 8, true),
         kBase + "&info.specificationArrivals[0].airport.airportCode=BOS"
                 "&info.specificationDateRange.arrivalDateTimeMin=2011-03-14T21:00"
                 "&info.specificationDateRange.arrivalDateTimeMax=2011-03-14T23:59"},
        {"verify", q::verifyURL("AC", "123", d),
         "https://flights.example/development/xml?Service=EMSFlightMonitorVerifyService"
         "&login.accountID=1234&login.userID=someuser&login.password=ABCDEFGH"
         "&verifyInfo.airline.airlineCode=AC&verifyInfo.flightNumber=123"
         "&verifyInfo.departureDate=2011-03-14T00:00"},
        {"by id", q::recordsByIdURL("224466881"), kBase + "&info.id=224466881"},
        {"bad input is encoded", q::byFlightURL("A C", "1&x=y#", d),
         kBase + "&info.specificationFlights[0].airline.airlineCode=A%20C"
                 "&info.specificationFlights[0].flightNumber=1%26x%3Dy%23"
                 "&info.specificationDateRange.departureDateTimeMin=2011-03-14T00:00"
                 "&info.specificationDateRange.departureDateTimeMax=2011-03-14T23:59"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
}

// Window p starts at hour 3(p - 1) and ends 2 hours 59 minutes later, so window 8 runs from 21:00
// to 23:59 and the eight windows cover the day without overlap.
TEST_F(QueryFormat, WindowsAreFixedWallClockHoursEvenOnClockChangeDays) {
    // The eight windows of a day, as the service reads them.
    const char* const windows[8][2] = {
        {"00:00", "02:59"}, {"03:00", "05:59"}, {"06:00", "08:59"}, {"09:00", "11:59"},
        {"12:00", "14:59"}, {"15:00", "17:59"}, {"18:00", "20:59"}, {"21:00", "23:59"},
    };
    // Days with a clock change in the device's zone: 23 and 25 hours long. The
    // texts depend on the calendar day only.
    struct Day {
        const char* zone;
        QDate day;
    };
    // On 13 March 2011 New York skips from 02:00 to 03:00, yet window 1 must still end at 02:59.
    // Adding elapsed hours to midnight would move the later windows by an hour on such a day.
    const Day days[] = {
        {"America/New_York", QDate(2011, 3, 13)},
        {"America/New_York", QDate(2011, 11, 6)},
        {"Europe/London", QDate(2011, 3, 27)},
        {"UTC", QDate(2011, 6, 1)},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(d.zone);
        jltest::ScopedTimeZone zone(d.zone);
        const QString ds = d.day.toString("yyyy-MM-dd");
        for (int p = 1; p <= 8; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(q::windowStart(d.day, p), ds + "T" + windows[p - 1][0]);
            EXPECT_EQ(q::windowEnd(d.day, p), ds + "T" + windows[p - 1][1]);
        }
    }
    // Out of range: clamped to the first and the last window.
    EXPECT_EQ(q::windowStart(QDate(2011, 6, 1), 0), "2011-06-01T00:00");
    EXPECT_EQ(q::windowEnd(QDate(2011, 6, 1), 9), "2011-06-01T23:59");
}

// The limit itself counts as above: with today at 5 November, the 7th is not above and the 8th is.
// Days before today never are, as the last line shows for yesterday.
TEST_F(QueryFormat, ThresholdCountsCalendarDays) {
    const QDate today(2011, 11, 5);  // the next day is 25 hours long in many zones
    EXPECT_FALSE(q::isAboveThreeDays(today, today));
    EXPECT_FALSE(q::isAboveThreeDays(today.addDays(2), today));
    EXPECT_TRUE(q::isAboveThreeDays(today.addDays(3), today));
    EXPECT_FALSE(q::isAboveThreeDays(today.addDays(-1), today));
}

// The cache key leaves the login parameters out, so the same search has the same key under any
// login. The redacted form keeps the parameter name and masks the password's value.
TEST_F(QueryFormat, CacheKeyAndRedactionDropTheLogins) {
    const QString v = q::verifyURL("AC", "123", QDate(2011, 3, 14));
    EXPECT_EQ(q::cacheKey(v),
              "https://flights.example/development/xml?Service=EMSFlightMonitorVerifyService"
              "&verifyInfo.airline.airlineCode=AC&verifyInfo.flightNumber=123"
              "&verifyInfo.departureDate=2011-03-14T00:00");
    EXPECT_FALSE(q::redacted(v).contains("ABCDEFGH"));
    EXPECT_TRUE(q::redacted(v).contains("&login.password=***&"));
    const QString r = q::recordsByIdURL("7");
    EXPECT_FALSE(q::cacheKey(r).contains("login"));
    EXPECT_FALSE(q::cacheKey(r).contains("0123456789abcdef"));
    // The id must stay in the key, or two different records would share one cached answer.
    EXPECT_TRUE(q::cacheKey(r).endsWith("searchCodeshares=true&info.id=7"));
}

TEST_F(QueryFormat, DefaultsPointAtTheStandin) {
    // Drops the values SetUp pinned, so the login read below is the default one.
    jl::Deployment::shared().reset();
    jl::Deployment::shared().useStandinPort(4567);
    EXPECT_TRUE(
        q::recordsBaseURL().startsWith("http://127.0.0.1:4567/development/"
                                       "xml?Service=FlightHistoryGetRecordsService&login.guid="));
    const QString guid = jl::Deployment::shared().value("flightdata/login.guid");
    // Only the length and the single dash of the default are checked, not its text.
    EXPECT_EQ(guid.size(), 42);
    EXPECT_EQ(guid.count('-'), 1);
}

#include "core/historyobj.h"

// The second argument of urlForQuery picks the search: 0 by flight, 1 by route, 2 by airport.
// Today is passed in, so the threshold does not depend on the day the test runs.
TEST_F(QueryFormat, SearchScreenChoosesTheForm) {
    jltest::ScopedTimeZone tz("America/New_York");
    const QDate today(2011, 11, 4);  // 2011-11-06 was 25 hours long there
    jl::HistoryObj h;
    h.AirlineCode = "AA";
    h.FlightNumber = "100";
    // Starts as true so that the first check for false proves the call wrote it.
    bool above = true;
    h.DepartureDate = QDateTime(today.addDays(2), QTime(0, 0));
    EXPECT_EQ(q::urlForQuery(h, 0, today, &above), q::byFlightURL("AA", "100", today.addDays(2)));
    EXPECT_FALSE(above) << "today+2 keeps the records form, even across the long day";
    // Three days ahead, 7 November, the same flight search turns into the verify form.
    h.DepartureDate = QDateTime(today.addDays(3), QTime(0, 0));
    EXPECT_TRUE(
        q::urlForQuery(h, 0, today, &above).endsWith("&verifyInfo.departureDate=2011-11-07T00:00"));
    EXPECT_TRUE(above);

    h.DepartureCode = "BOS";
    h.ArrivalCode = "JFK";
    h.QueryTimePeriod = 8;
    h.DepartureType = 1;
    // 6 November is two days ahead, so the route search stays below the threshold and has to set
    // the flag back from true to false.
    h.DepartureDate = QDateTime(QDate(2011, 11, 6), QTime(0, 0));
    EXPECT_EQ(q::urlForQuery(h, 1, today, &above), q::byRouteURL("BOS", "JFK", QDate(2011, 11, 6)));
    EXPECT_FALSE(above);
    // DepartureType 1 asks for arrivals, yet the airport is still taken from DepartureCode: BOS
    // appears and JFK does not. Period 8 gives 21:00 to 23:59.
    const QString arrivals = q::urlForQuery(h, 2, today, &above);
    EXPECT_TRUE(
        arrivals.endsWith("&info.specificationArrivals[0].airport.airportCode=BOS"
                          "&info.specificationDateRange.arrivalDateTimeMin=2011-11-06T21:00"
                          "&info.specificationDateRange.arrivalDateTimeMax=2011-11-06T23:59"))
        << arrivals.toStdString();
}
