#include "core/flightends.h"

#include <gtest/gtest.h>

#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "support/testsupport.h"

namespace {

class FlightEndsTest : public ::testing::Test {
protected:
    jl::sql::Connection db = jl::sql::Connection::openReadOnly(jl::Paths::inBundle("staticdb.sql"));
};

}  // namespace

TEST_F(FlightEndsTest, EachCodeIsLookedUpAfreshAndUnknownEndsKeepTheFlightOffTheMap) {
    ASSERT_TRUE(db.isOpen());
    const auto jfk = jl::airportLocation("JFK", db.handle());
    ASSERT_TRUE(jfk.has_value());
    EXPECT_NEAR(jfk->latitude, 40.64, 0.05);
    // An unknown code after a known one is unknown, not the previous place.
    EXPECT_FALSE(jl::airportLocation("Q9Q", db.handle()).has_value());

    jl::FlightObject f;
    f.AirportCode = "JFK";
    f.DAirportCode = "LHR";
    auto ends = jl::flightEnds(f, db.handle());
    ASSERT_TRUE(ends.has_value());
    EXPECT_NEAR(ends->arrival.longitude, -0.45, 0.05);

    f.Latitude = "10.5";  // the answer's own place wins when both texts read
    f.Longitude = "20.25";
    EXPECT_EQ(jl::flightEnds(f, db.handle())->departure, jl::GeoLocation(10.5, 20.25));

    f.DAirportCode = "Q9Q";
    EXPECT_FALSE(jl::flightEnds(f, db.handle()).has_value());
    EXPECT_EQ(jl::flightPositionOf(f), 0.0f);  // no dates, no progress
    f.DLatitude = "abc";
    f.DLongitude = "1";
    EXPECT_FALSE(jl::flightEnds(f, db.handle()).has_value());
}

TEST_F(FlightEndsTest, DateLineTestTakesTheOffsetsOrElseTheAirportsZones) {
    jltest::ScopedNow now(QDateTime(QDate(2011, 1, 15), QTime(12, 0), Qt::UTC));
    jl::FlightObject f;
    f.DepartureAirportTimeZoneOffset = "9";
    f.ArrivalAirportTimeZoneOffset = "-8";
    EXPECT_TRUE(jl::getTimeStamp(f, db.handle()));
    f.ArrivalAirportTimeZoneOffset = "-5.5";  // read as -5
    EXPECT_FALSE(jl::getTimeStamp(f, db.handle()));

    // Offsets missing: the zones of Tokyo (+9) and San Francisco (-8 in January).
    f.DepartureAirportTimeZoneOffset.clear();
    f.AirportCode = "NRT";
    f.DAirportCode = "SFO";
    EXPECT_TRUE(jl::getTimeStamp(f, db.handle()));
    // The detail screens' form counts the missing offset as 0.
    f.DepartureAirportTimeZoneOffset = QString();
    f.ArrivalAirportTimeZoneOffset = "-8";
    EXPECT_FALSE(jl::getTimeStampFromOffsets(f));
    // An unknown airport counts as 0.
    f.ArrivalAirportTimeZoneOffset.clear();
    f.DAirportCode = "Q9Q";
    EXPECT_FALSE(jl::getTimeStamp(f, db.handle()));
}
