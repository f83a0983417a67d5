// Coordinates from outside: an answer's airports, the stored answers and flights
// (the history cache, the trips, a flight a peer sent over Wi-Fi). A number that
// is no coordinate (beyond 90 or 180 degrees, infinite, not a number) is none
// however it came; a coordinate is kept as written, and so are words, which no
// reader takes for a place.
#include <gtest/gtest.h>

#include "core/answerparsers.h"
#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/numbertext.h"
#include "platform/geo/geo.h"

using namespace jl;

namespace {

struct Case {
    const char* latitude;
    const char* longitude;
    bool latitudeKept, longitudeKept;
};
const Case kCases[] = {
    {"33.9425", "-118.408", true, true}, {"-90", "180", true, true},
    {" 51.5 ", "-0.12", true, true},     {"1e308", "1e308", false, false},
    {"-1e308", "-1e308", false, false},  {"inf", "-inf", false, false},
    {"nan", "NaN", false, false},        {"91", "181", false, false},
    {"-90.5", "-180.5", false, false},   {"45", "181", true, false},
    {"91", "-73.8", false, true},        {"1e400", "Infinity", false, false},
    {"north", "40", true, true},         {"", "", true, true},
};

QString kept(const char* text, bool isKept) {
    return isKept ? QString::fromLatin1(text) : QString();
}

}  // namespace

TEST(OutsideCoordinates, ValuesThatAreNoCoordinateAreNoneInEveryReader) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.latitude) + ", " + c.longitude);
        const QString latitude = QString::fromLatin1(c.latitude);
        const QString longitude = QString::fromLatin1(c.longitude);
        auto expectKept = [&](const QString& lat, const QString& lon, const char* where) {
            EXPECT_EQ(lat, kept(c.latitude, c.latitudeKept)) << where;
            EXPECT_EQ(lon, kept(c.longitude, c.longitudeKept)) << where;
        };

        // The answer's airport, as read.
        const StatusAnswer answer = readFlightHistory(
            "<FlightHistoryGetRecordsResponse><AggregatedAirport AirportCode=\"LAX\" Latitude=\"" +
            latitude.toLatin1() + "\" Longitude=\"" + longitude.toLatin1() +
            "\"/></FlightHistoryGetRecordsResponse>");
        ASSERT_EQ(answer.airports.size(), 1);
        expectKept(answer.airports.first()->Latitude, answer.airports.first()->Longitude,
                   "the answer's airport");

        // A stored airport.
        AggregatedAirport airport;
        airport.AirportCode = QStringLiteral("LAX");
        airport.Latitude = latitude;
        airport.Longitude = longitude;
        const auto storedAirport = KeyedUnarchiver::unarchiveObject<AggregatedAirport>(
            KeyedArchiver::archivedData(airport), AggregatedAirport::archiveClasses());
        ASSERT_TRUE(storedAirport);
        expectKept(storedAirport->Latitude, storedAirport->Longitude, "a stored airport");

        // A stored or sent flight, both its airports.
        FlightObject flight;
        flight.FlightNumber = QStringLiteral("100");
        flight.Latitude = flight.DLatitude = latitude;
        flight.Longitude = flight.DLongitude = longitude;
        const auto storedFlight = KeyedUnarchiver::unarchiveObject<FlightObject>(
            KeyedArchiver::archivedData(flight), FlightObject::archiveClasses());
        ASSERT_TRUE(storedFlight);
        expectKept(storedFlight->Latitude, storedFlight->Longitude, "a flight's departure");
        expectKept(storedFlight->DLatitude, storedFlight->DLongitude, "a flight's arrival");
        EXPECT_EQ(storedFlight->FlightNumber, "100");

        // The number a text gives.
        EXPECT_EQ(map::coordinateValue(latitude, map::kLatitudeLimit).has_value(),
                  c.latitudeKept && numberInText(latitude));
        EXPECT_EQ(map::coordinateValue(longitude, map::kLongitudeLimit).has_value(),
                  c.longitudeKept && numberInText(longitude));
    }
}
