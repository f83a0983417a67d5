/*
 * Checks the values a FlightObject works out from its text fields: delays with their colours and
 * texts, air time, tracking ids, progress and date texts. The tests fill a record made by
 * flight(), then call the getters; the first one that needs derived values makes them, and later
 * ones reuse them. Fields are therefore set before the first question, or a new record is made.
 * Clock, time zone, system version and text keys are set per test where the answer depends on
 * them. The last two tests cover deriving from two threads and copying.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimeZone>
#include <thread>

#include "core/flightobject.h"
#include "core/recordcoding.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/device.h"
#include "support/appfixture.h"
#include "support/testsupport.h"

using jl::FlightObject;

namespace {

class FlightDerived : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Texts such as "2:05 PM" depend on the default locale, so it is set here and not taken
        // from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

// A record from JFK to LAX (DAirportCode is the destination) with no times. A tracking id needs
// both airports, so tests blank one of them to get none.
std::shared_ptr<FlightObject> flight(const char* code) {
    auto f = std::make_shared<FlightObject>();
    f->StatusCode = code;
    f->AirlineCode = "AA";
    f->FlightNumber = "100";
    f->AirportCode = "JFK";
    f->DAirportCode = "LAX";
    return f;
}

// Moves a service time by a number of seconds, which may be negative for an early flight: 10:00:00
// and 4500 give 11:15:00 on the same day.
QString at(const QString& base, qint64 seconds) {
    return jl::service::formatServiceTime(jl::service::wallClock(base).addSecs(seconds));
}

}  // namespace

// Each row sets one side of the flight late or early and checks all the delay getters on it, so
// that colour, long text, short text and word cannot drift apart.
TEST_F(FlightDerived, DelayTable) {
    // In this mode a text comes back as its key followed by its arguments: 75 minutes late reads
    // "DelayedFormat1 1 15", for 1 hour and 15 minutes.
    jltest::ScopedKeysMode keys;
    struct Case {
        bool departure;  // "S" reads the departure side, "A" the arrival side
        qint64 late;     // seconds
        const char* hex;
        const char* longText;
        const char* shortText;  // nullptr: absent
        const char* word;
        const char* delayMsg;
    };
    // The rows sit on the edges. Up to 59 seconds either way is on time. At 300 seconds the colour
    // is already amber but the message still "ON TIME"; 301 turns it to "DELAYED", while the text
    // stays at 5 because part minutes are dropped. On exactly two hours the sides differ: the
    // departure has a short form without minutes (DelayedFormat5 2), the arrival keeps them
    // (DelayedFormat3 2 0).
    const std::vector<Case> cases = {
        {true, 75 * 60, "#FF0000", "DelayedFormat1 1 15", "DelayedFormat3 1 15", "Delay",
         "DELAYED"},
        {true, 120 * 60, "#FF0000", "DelayedFormat1 2 0", "DelayedFormat5 2", "Delay", "DELAYED"},
        {false, 75 * 60, "#FF0000", "DelayedFormat1 1 15", "DelayedFormat3 1 15", "Delay",
         "DELAYED"},
        {false, 120 * 60, "#FF0000", "DelayedFormat1 2 0", "DelayedFormat3 2 0", "Delay",
         "DELAYED"},
        {true, 59, "#33994C", "OnTime", nullptr, "OnTime", "ON TIME"},
        {true, -59, "#33994C", "OnTime", nullptr, "OnTime", "ON TIME"},
        {true, 300, "#FFA500", "DelayedFormat2 5", "DelayedFormat4 5", "Delay", "ON TIME"},
        {true, 301, "#FFA500", "DelayedFormat2 5", "DelayedFormat4 5", "Delay", "DELAYED"},
        {true, -90 * 60, "#33994C", "EarlyFormat1 1 30", "EarlyFormat3 1 30", "Early", "ON TIME"},
        {false, -90 * 60, "#33994C", "EarlyFormat1 1 30", "EarlyFormat3 1 30", "Early", "ON TIME"},
        {true, -120 * 60, "#33994C", "EarlyFormat1 2 0", "EarlyFormat5 2", "Early", "ON TIME"},
        {false, -120 * 60, "#33994C", "EarlyFormat1 2 0", "EarlyFormat3 2 0", "Early", "ON TIME"},
        {true, -5 * 60, "#33994C", "EarlyFormat2 5", "EarlyFormat4 5", "Early", "ON TIME"},
    };
    for (const Case& c : cases) {
        // The status code decides which side the general getters read, so the estimate below has
        // to go on that same side; the other side stays without one.
        auto f = flight(c.departure ? "S" : "A");
        f->ScheduledGateDepartureDate = "2011-06-15 10:00:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:00:00";
        if (c.departure)
            f->EstimatedGateDepartureDate = at(f->ScheduledGateDepartureDate, c.late);
        else
            f->EstimatedGateArrivalDate = at(f->ScheduledGateArrivalDate, c.late);
        const std::string what = (c.departure ? "dep " : "arr ") + std::to_string(c.late);
        EXPECT_EQ(f->getDelayColorS(), c.hex) << what;
        EXPECT_EQ(f->getDelayColor().name().toUpper(), QString(c.hex)) << what;
        EXPECT_EQ(f->getDelayTime(), c.longText) << what;
        if (c.shortText)
            EXPECT_EQ(f->getDelayTimeOnly(), c.shortText) << what;
        else
            EXPECT_TRUE(f->getDelayTimeOnly().isNull()) << what;
        EXPECT_EQ(f->getDelayTimeMsg(), c.word) << what;
        // The raw difference keeps its seconds and its sign: estimated minus scheduled, negative
        // when early.
        EXPECT_EQ(c.departure ? f->intDeptime() : f->intArrtime(), c.late) << what;
        EXPECT_EQ(c.departure ? f->getDepDelayMsg() : f->getArrDelayMsg(), c.delayMsg) << what;
    }
}

// Walks through the status codes. The code decides which times count as estimates, how they are
// labelled and which status text is shown.
TEST_F(FlightDerived, StatusCodesChooseTimesLabelsAndTexts) {
    jltest::ScopedKeysMode keys;
    {  // Scheduled without any departure time: on time.
        auto f = flight("S");
        EXPECT_EQ(f->getDelayDepColorS(), "#33994C");
        EXPECT_EQ(f->getDelayDepTime(), "OnTime");
        EXPECT_EQ(f->getDelayDepTimeMsg(), "OnTime");
        EXPECT_TRUE(f->getDelayDepTimeOnly().isNull());
        EXPECT_EQ(f->intDeptime(), 0);
        EXPECT_EQ(f->getEstimatedDepatureDesc(), "Estimated");
    }
    {  // Cancelled: no estimates, empty long texts, no short texts or words.
        auto f = flight("C");
        f->Status = "Cancelled";
        // Both sides are given estimates two hours late, so the checks prove that the code C
        // overrides times that are there.
        f->ScheduledGateDepartureDate = "2011-06-15 10:00:00";
        f->EstimatedGateDepartureDate = "2011-06-15 12:00:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:00:00";
        f->EstimatedGateArrivalDate = "2011-06-15 15:00:00";
        EXPECT_TRUE(f->getEstimatedDepatureDate().isNull());
        EXPECT_TRUE(f->EstimatedArrival().isNull());
        for (const QString& t : {f->getDelayDepTime(), f->getDelayArrTime()}) {
            EXPECT_FALSE(t.isNull());
            EXPECT_TRUE(t.isEmpty());
        }
        EXPECT_TRUE(f->getDelayDepTimeOnly().isNull() && f->getDelayArrTimeOnly().isNull());
        EXPECT_TRUE(f->getDelayDepTimeMsg().isNull() && f->getDelayArrTimeMsg().isNull());
        // Green, although the same times would be red on a flight that was not cancelled.
        EXPECT_EQ(f->getDelayColorS(), "#33994C");
        EXPECT_EQ(f->getStatusMessage(), "Cancelled");
    }
    {  // Landed: actual gate times become the estimates.
        auto f = flight("L");
        f->ScheduledGateDepartureDate = "2011-06-15 10:00:00";
        f->ActualGateDepartureDate = "2011-06-15 10:20:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:00:00";
        f->ActualGateArrivalDate = "2011-06-15 12:50:00";
        EXPECT_EQ(f->getEstimatedDepatureDesc(), "Actual");
        EXPECT_EQ(f->getEstimatedArrivalDesc(), "Actual");
        EXPECT_EQ(f->getStatusMessage(), "Arrived");
        EXPECT_EQ(f->getEstimatedArrivalDate1(), "2011-06-15 12:50:00");
        // 10:20 against 10:00 is 20 minutes late; 12:50 against 13:00 is 10 minutes early.
        EXPECT_EQ(f->getDelayDepTime(), "DelayedFormat2 20");
        EXPECT_EQ(f->getDelayArrTime(), "EarlyFormat2 10");
        EXPECT_EQ(f->getDepatureDesc(), "Scheduled");
    }
    {  // Diverted: departure labelled actual, arrival still estimated.
        // Only the actual departure is set. It serves as the estimated departure even with no
        // scheduled time beside it.
        auto f = flight("R");
        f->ActualGateDepartureDate = "2011-06-15 10:20:00";
        EXPECT_EQ(f->getEstimatedDepatureDesc(), "Actual");
        EXPECT_EQ(f->getEstimatedArrivalDesc(), "Estimated");
        EXPECT_EQ(f->EstimatedDeparture(), "2011-06-15 10:20:00");
    }
    {
        auto f = flight("A");
        f->Status = "Active";
        // The text comes from the status code here; the service's own word "Active" is not shown.
        EXPECT_EQ(f->getStatusMessage(), "EnRoute");
    }
}

TEST_F(FlightDerived, AirTime) {
    struct Case {
        const char* field;
        const char* value;
        const char* text;  // nullptr: absent
    };
    // The fields hold minutes. 1500 is one day (1440) and 60 minutes, hence "1 Days, 1h 0m"; 125
    // is 2h 5m; 45 has no hour part. A field that says 0 gives no text at all and does not fall
    // back on the gate times.
    const std::vector<Case> cases = {
        {"ActualAirTime", "1500", "1 Days, 1h 0m"},
        {"ScheduledAirTime", "125", "2h 5m"},
        {"ActualBlockTime", "45", "45m"},
        {"ScheduledBlockTime", "0", nullptr},
        {nullptr, nullptr, "2h 30m"},  // from the scheduled gate times
    };
    for (const Case& c : cases) {
        auto f = flight("S");
        // These times are 150 minutes apart and set in every case, so a result other than 2h 30m
        // shows that the duration field went first.
        f->ScheduledGateDepartureDate = "2011-06-15 10:00:00";
        f->ScheduledGateArrivalDate = "2011-06-15 12:30:00";
        if (c.field) {
            // Picks the field by its name in the table. Any name not compared here ends up as
            // ScheduledBlockTime, so a new field in the table needs a branch of its own.
            QString FlightObject::*m =
                QString(c.field) == "ActualAirTime"      ? &FlightObject::ActualAirTime
                : QString(c.field) == "ScheduledAirTime" ? &FlightObject::ScheduledAirTime
                : QString(c.field) == "ActualBlockTime"  ? &FlightObject::ActualBlockTime
                                                         : &FlightObject::ScheduledBlockTime;
            (*f).*m = c.value;
        }
        if (c.text)
            EXPECT_EQ(f->getAirTime(), c.text) << (c.value ? c.value : "times");
        else
            EXPECT_TRUE(f->getAirTime().isNull());
    }
}

// An id is airline, number, departure time, departure airport, arrival airport and arrival time,
// joined by commas, with times cut to the minute.
TEST_F(FlightDerived, TrackingIds) {
    struct Case {
        const char* number;
        bool withDestination;
        const char* id;  // nullptr: absent
    };
    // The number goes through an integer: "0100" loses its zero and "AB" becomes 0. A missing
    // destination means no id, not an id with a gap in it.
    const std::vector<Case> cases = {
        {"100", true, "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"},
        {"0100", true, "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"},
        {"AB", true, "AA,0,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"},
        {"100", false, nullptr},
    };
    for (const Case& c : cases) {
        auto f = flight("S");
        f->FlightNumber = c.number;
        if (!c.withDestination) f->DAirportCode = QString();
        f->ScheduledGateDepartureDate = "2011-06-15 10:30:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:45:00";
        f->updateData();
        if (c.id)
            EXPECT_EQ(f->trackingId(), c.id) << c.number;
        else
            EXPECT_TRUE(f->trackingId().isNull());
    }

    // Only the plain time and the estimated gate time: the id takes the plain time,
    // the derived dates the estimated gate time.
    auto f = flight("S");
    f->DepartureDate = "2011-06-15 09:00:00";
    f->EstimatedGateDepartureDate = "2011-06-15 09:40:00";
    f->ArrivalDate = "2011-06-15 12:00:00";
    // createTrackingID sets the dates from the same times as the id, so depDate is 9:00 here.
    // updateData then moves it to 9:40 and leaves the id alone; the checks depend on this order.
    f->createTrackingID();
    EXPECT_EQ(f->trackingId(), "AA,100,2011-06-15T09:00,JFK,LAX,2011-06-15T12:00");
    EXPECT_EQ(f->depDate().time(), QTime(9, 0));
    f->updateData();
    EXPECT_EQ(f->depDate().time(), QTime(9, 40));
    EXPECT_EQ(f->getDepatureDate1(), "2011-06-15 09:40:00");
    EXPECT_EQ(f->trackingId(), "AA,100,2011-06-15T09:00,JFK,LAX,2011-06-15T12:00");
}

// A record that comes with an id (as one read back from the history table) gets the
// id of its fields when its dates are made: one that differs anywhere, in a part, a
// separator or its length, is replaced.
TEST_F(FlightDerived, AnIdMadeAgainIsTheIdOfTheFields) {
    const QString made = "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45";
    // The row with shifted parts has exactly the length of the right id, so a comparison by length
    // alone would let it pass.
    const char* const held[] = {
        "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45",   // the same
        "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:46",   // the last part
        "AB,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45",   // the first part
        "AA,101,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45",   // the number
        "AA,100,2011-06-15T10:30;JFK,LAX,2011-06-15T13:45",   // a separator
        "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:4",    // shorter
        "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:450",  // longer
        "AA,1000,2011-06-15T10:30,JFK,LAX,2011-06-15T13:4",   // parts shifted
        "",
    };
    for (const char* id : held) {
        auto f = flight("S");
        f->ScheduledGateDepartureDate = "2011-06-15 10:30:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:45:00";
        f->setTrackingId(QString::fromLatin1(id));
        f->createTrackingID();
        EXPECT_EQ(f->trackingId(), made) << id;
        // The dates have to be made even when the id held was already right, as in the first row.
        // They carry the airport's clock reading as if it were UTC.
        EXPECT_EQ(f->depDate(), QDateTime(QDate(2011, 6, 15), QTime(10, 30), Qt::UTC)) << id;
    }
}

// Two missing ids are equal as strings, but matching on them would make unrelated flights one.
// Null and empty both count as missing.
TEST_F(FlightDerived, AbsentIdsNeverMatch) {
    auto a = flight("S"), b = flight("S");
    EXPECT_FALSE(a->hasSameTrackingId(*b));  // neither has one
    EXPECT_FALSE(a->hasSameFlightHistoryId(*b));
    a->FlightHistoryId = b->FlightHistoryId = "";
    EXPECT_FALSE(a->hasSameFlightHistoryId(*b));
    a->FlightHistoryId = b->FlightHistoryId = "42";
    EXPECT_TRUE(a->hasSameFlightHistoryId(*b));
    // The loop copies pointers, not records, so a and b themselves get the times and then the same
    // id.
    for (auto f : {a, b}) {
        f->ScheduledGateDepartureDate = "2011-06-15 10:30:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:45:00";
        f->createTrackingID();
    }
    EXPECT_TRUE(a->hasSameTrackingId(*b));
    jl::TripFlight tf;
    // tf has no id of its own yet, so these would be equal by plain comparison and still must not
    // match.
    EXPECT_FALSE(tf.hasSameTrackingId(QString()));
    EXPECT_FALSE(tf.hasSameTrackingId(""));
    tf.trackingId = a->trackingId();
    EXPECT_TRUE(tf.hasSameTrackingId(b->trackingId()));
}

// Progress is the time since departure as a share of the whole flight. Airport clock times become
// UTC by taking off each airport's offset, and the result stays within 0 and 100.
TEST_F(FlightDerived, PercentComplete) {
    struct Case {
        const char* depOffset;
        const char* arrOffset;
        const char* dep;  // airport clock
        const char* arr;
        QDateTime nowUtc;
        const char* percent;  // nullptr: nothing
    };
    auto utc = [](int h, int m) {
        return QDateTime(QDate(2011, 6, 15), QTime(h, m), QTimeZone::utc());
    };
    // -5 / +1: 10:00 at -5 is 15:00 UTC, 18:00 at +1 is 17:00 UTC.
    // -3.5 / +9.5: 13:30 UTC to 00:30 UTC next day (11 h).
    // +5.5: 10:00 is 04:30 UTC, 12:30 is 07:00 UTC (a whole-hour offset would say 30 at 05:45).
    const std::vector<Case> cases = {
        {"-5", "1", "2011-06-15 10:00:00", "2011-06-15 18:00:00", utc(14, 0), "0"},
        {"-5", "1", "2011-06-15 10:00:00", "2011-06-15 18:00:00", utc(16, 0), "50"},
        {"-5", "1", "2011-06-15 10:00:00", "2011-06-15 18:00:00", utc(18, 0), "100"},
        {"-5", "1", "2011-06-15 10:00:00", nullptr, utc(16, 0), nullptr},
        {"5.5", "5.5", "2011-06-15 10:00:00", "2011-06-15 12:30:00", utc(5, 45), "50"},
        {"-3.5", "9.5", "2011-06-15 10:00:00", "2011-06-16 10:00:00", utc(13, 30), "0"},
        {"-3.5", "9.5", "2011-06-15 10:00:00", "2011-06-16 10:00:00", utc(16, 15), "25"},
        // Zero duration: 100 once past the departure, else 0.
        {"0", "0", "2011-06-15 10:00:00", "2011-06-15 10:00:00", utc(9, 0), "0"},
        {"0", "0", "2011-06-15 10:00:00", "2011-06-15 10:00:00", utc(11, 0), "100"},
        // Offsets up to a day either way count; beyond that (a garbled answer, here far
        // past what a 64-bit count of seconds holds) the progress is unknown.
        {"-24", "24", "2011-06-15 10:00:00", "2011-06-15 10:00:00", utc(11, 0), "0"},
        {"-24.5", "1", "2011-06-15 10:00:00", "2011-06-15 18:00:00", utc(16, 0), nullptr},
        {"-3888888888888888888888888888888.0", "-7.0", "2011-06-15 10:00:00", "2011-06-15 18:00:00",
         utc(16, 0), nullptr},
    };
    for (const Case& c : cases) {
        // Set anew in each round, before the record is asked, and put back when the round ends.
        jltest::ScopedNow now(c.nowUtc);
        auto f = flight("A");
        f->DepartureAirportTimeZoneOffset = c.depOffset;
        f->ArrivalAirportTimeZoneOffset = c.arrOffset;
        f->ScheduledGateDepartureDate = c.dep;
        // A null entry leaves the arrival unset, and without an arrival there is no progress.
        if (c.arr) f->ScheduledGateArrivalDate = c.arr;
        const QString p = f->getPercentComplete();
        if (c.percent)
            EXPECT_EQ(p, c.percent) << c.depOffset << " " << c.nowUtc.toString().toStdString();
        else
            EXPECT_TRUE(p.isNull());
    }
}

// Service times are the airport's clock; one inside the device zone's
// spring-forward gap keeps its reading and still gives dates and a tracking id.
TEST_F(FlightDerived, DepartureInsideTheDeviceZonesClockChangeGap) {
    // In New York the clocks went from 02:00 straight to 03:00 on this day, so 02:30 does not
    // exist there as a local time.
    jltest::ScopedTimeZone tz("America/New_York");
    jltest::ScopedNow now(QDateTime(QDate(2011, 3, 13), QTime(12, 0), QTimeZone::utc()));
    // The system version picks the style of the date texts; DateTexts below shows both styles.
    jl::DeviceProfile::current().systemVersion = 3.1;
    auto f = flight("S");
    f->ScheduledGateDepartureDate = "2011-03-13 02:30:00";
    f->EstimatedGateDepartureDate = "2011-03-13 03:10:00";
    f->ScheduledGateArrivalDate = "2011-03-13 05:45:00";
    f->DepartureAirportTimeZoneOffset = "-5";
    f->ArrivalAirportTimeZoneOffset = "-5";
    f->updateData();
    EXPECT_EQ(f->trackingId(), "AA,100,2011-03-13T02:30,JFK,LAX,2011-03-13T05:45");
    ASSERT_TRUE(f->depDate().isValid());
    // 3:10 minus 2:30 as plain clock readings. Treating them as New York times would first have to
    // move 2:30 to a time that exists.
    EXPECT_EQ(f->intDeptime(), 40 * 60);
    EXPECT_EQ(f->getDepatureDateShort(), "2:30 AM");
    EXPECT_EQ(f->getEstimatedDepatureDateShortWithOutAMPM(), "3:10");
    // 5:45 minus 2:30, again without the hour lost to the clock change.
    EXPECT_EQ(f->getAirTime(), "3h 15m");
    EXPECT_EQ(f->getDepatureDateOnly(), "Today");  // 12:00 UTC is 08:00 on the 13th in New York
}

// The day words follow the device's date while the times stay the airport's, and the wording
// depends on the system version.
TEST_F(FlightDerived, DateTexts) {
    jltest::ScopedKeysMode keys;
    jltest::ScopedTimeZone tz("Pacific/Auckland");
    // 23:00 UTC on the 15th is 11:00 on the 16th in Auckland: "today" is the 16th.
    jltest::ScopedNow now(QDateTime(QDate(2011, 6, 15), QTime(23, 0), QTimeZone::utc()));
    // Makes a new record each time, so no value derived under one system version is carried into
    // the checks for another.
    auto make = [] {
        auto f = flight("S");
        f->ScheduledGateDepartureDate = "2011-06-16 10:30:00";
        f->ScheduledGateArrivalDate = "2011-06-17 14:05:00";
        return f;
    };
    jl::DeviceProfile::current().systemVersion = 3.1;
    auto f = make();
    EXPECT_EQ(f->getDepatureDate(), "Todayformat 10:30 AM");
    EXPECT_EQ(f->getArrivalDate(), "Jun 17, 2:05 PM");
    EXPECT_EQ(f->getDepatureDateOnly(), "Today");
    // On version 3.1 the next day has no word of its own and shows its date; on 4.2 the same day
    // reads "Tomorrow".
    EXPECT_EQ(f->getArrivalDateOnly(), "Jun 17");
    EXPECT_EQ(f->getArrivalDateShort(), "2:05 PM");
    EXPECT_EQ(f->getArrivalDateShortWithOutAMPM(), "2:05");
    EXPECT_EQ(f->getArrivalDateOnlyAMPM(), "PM");
    // No estimated arrival was set, so the estimate falls back on the scheduled time.
    EXPECT_EQ(f->getEstimatedArrivalDateOnlyAMPM(), "PM");

    jl::DeviceProfile::current().systemVersion = 4.2;
    f = make();  // asked first on a fresh record
    EXPECT_EQ(f->getArrivalDateOnly(), "Tomorrow");
    EXPECT_EQ(f->getDepatureDateOnly(), "Today");
    // From here on the locale's short time format is used, which brings its own AM or PM, so the
    // separate part is absent.
    EXPECT_TRUE(f->getArrivalDateOnlyAMPM().isNull());
    EXPECT_EQ(f->getArrivalDateShortWithOutAMPM(),
              QLocale().toString(QTime(14, 5), QLocale::ShortFormat));
    EXPECT_EQ(f->getArrivalDate(), "Jun 17, 2:05 PM");
    f = make();
    f->ScheduledGateArrivalDate = QString();
    f->EstimatedGateArrivalDate = QString();
    EXPECT_TRUE(f->getEstimatedArrivalDate().isNull());
}

// Two threads ask a record that has not been derived yet. Only one of them may do the work, and
// both must see its full result.
TEST_F(FlightDerived, TwoThreadsDeriveOnce) {
    for (int round = 0; round < 50; ++round) {
        auto f = flight("S");
        f->ScheduledGateDepartureDate = "2011-06-15 10:00:00";
        f->EstimatedGateDepartureDate = "2011-06-15 11:15:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:00:00";
        // The counter is shared by all records, so only the difference counts, and no other record
        // may be asked in between.
        const qint64 before = FlightObject::derivationCount();
        std::atomic<int> ready{0};
        QString a, b;
        auto ask = [&](QString* out, bool progress) {
            ++ready;
            // Spinning until both threads are here makes their first questions fall together; one
            // started after the other would rarely meet it. The 50 rounds give more chances for a
            // clash.
            while (ready.load() < 2) {
            }
            *out = progress ? f->getPercentComplete() + f->getDelayTime() : f->getDelayTime();
        };
        std::thread t1(ask, &a, false), t2(ask, &b, true);
        t1.join();
        t2.join();
        EXPECT_EQ(FlightObject::derivationCount() - before, 1);
        // b has the progress text in front of the delay text, so only its end is compared with a.
        EXPECT_TRUE(b.endsWith(a));
        EXPECT_EQ(f->intDeptime(), 75 * 60);
    }
}

// A copy has every text, the codeshares (records of its own), the tracking id and
// the derived values of its original, and not the image; a change to either
// reaches neither the other nor its derivation.
TEST_F(FlightDerived, ACopyIsWholeAndApart) {
    // Runs once with the original not derived yet and once with it derived, because the copy has
    // to take over either state.
    for (const bool derived : {false, true}) {
        auto f = flight("S");
        int n = 0;
        // Gives each empty text field a number of its own, so a field that the copy forgets or
        // swaps with another shows up. Those already set by flight() keep their values.
        for (const auto& field : jl::detail::textFields<FlightObject>())
            if ((*f).*(field.second) == QString()) (*f).*(field.second) = QString::number(++n);
        // Set after the numbering, which has put plain digits in the time fields as well.
        f->ScheduledGateDepartureDate = "2011-06-15 10:00:00";
        f->EstimatedGateDepartureDate = "2011-06-15 11:15:00";
        f->ScheduledGateArrivalDate = "2011-06-15 13:00:00";
        f->createTrackingID();
        auto share = std::make_shared<jl::FlightHistoryCodeshare>();
        share->FlightNumber = "2100";
        f->FlightHistoryCodeshare = jl::CodeshareList{share};
        f->imgData = QByteArray("png");
        if (derived) f->updateData();

        const auto c = f->copy();
        ASSERT_NE(c, f);
        for (const auto& field : jl::detail::textFields<FlightObject>())
            EXPECT_EQ((*c).*(field.second), (*f).*(field.second)) << field.first;
        EXPECT_EQ(c->trackingId(), f->trackingId());
        EXPECT_FALSE(c->trackingId().isEmpty());
        EXPECT_EQ(c->depDate(), f->depDate());
        EXPECT_EQ(c->arrDate(), f->arrDate());
        EXPECT_TRUE(c->arrDate().isValid());
        EXPECT_EQ(c->updatedData(), derived);
        EXPECT_TRUE(c->imgData.isNull()) << "the image is not copied";
        ASSERT_TRUE(c->FlightHistoryCodeshare && c->FlightHistoryCodeshare->size() == 1);
        EXPECT_EQ(c->FlightHistoryCodeshare->first(), share) << "a codeshare cannot change: shared";
        EXPECT_EQ(c->FlightHistoryCodeshare->first()->FlightNumber, "2100");

        const qint64 before = FlightObject::derivationCount();
        EXPECT_EQ(c->getDelayTime(), f->getDelayTime());
        EXPECT_EQ(c->intDeptime(), 75 * 60);
        // When not derived, copy and original each derive once when asked for the delay time,
        // which makes 2; intDeptime then reuses the copy's values. When derived, neither has
        // anything left to do.
        EXPECT_EQ(FlightObject::derivationCount() - before, derived ? 0 : 2)
            << "a derived original's copy is derived already";

        c->FlightNumber = "changed";
        c->notes = "mine";
        // Empties the copy's list only. The codeshare record in it is shared, but the list that
        // holds it is not.
        c->FlightHistoryCodeshare->clear();
        EXPECT_EQ(f->FlightNumber, "100");
        EXPECT_NE(f->notes, "mine");
        ASSERT_TRUE(f->FlightHistoryCodeshare);
        EXPECT_EQ(f->FlightHistoryCodeshare->size(), 1) << "the copy's list is its own";
    }
}
