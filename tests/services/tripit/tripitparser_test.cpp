// Reading TripIt list answers: which elements fill what, and what an error does.
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/userdefaults.h"
#include "services/tripit/parsetrip.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

// Passes list answers as bytes to ParseTrip and checks the records it reports through its
// delegate. Recorder is that delegate: it keeps trips and air objects in the order they arrive and
// counts finished responses and expired logins. Each parser gets a fresh Recorder, so the cases do
// not mix. The object count and the timestamp go to UserDefaults instead, which outlast a single
// parser, and the last test relies on that.
struct Recorder : ParseTripDelegate {
    QList<std::shared_ptr<Trip>> trips;
    QList<std::shared_ptr<AirObject>> objects;
    int responses = 0, expired = 0;
    void updateTripDatabase(const std::shared_ptr<Trip>& t) override { trips << t; }
    void updateTripitObjectDatabase(const std::shared_ptr<AirObject>& o) override { objects << o; }
    void responseEnded() override { ++responses; }
    void loginExpired() override { ++expired; }
};

// The body is inserted unescaped between a fixed timestamp and the closing tag, so a test can also
// pass several elements side by side.
QByteArray answer(const char* body) {
    return QByteArray("<?xml version=\"1.0\"?><Response><timestamp>1700000000</timestamp>") + body +
           "</Response>";
}

class TripItParser : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Parsing writes the count and the timestamp to the defaults, so they are sent to a file
        // in the test's own folder.
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
    }
    void TearDown() override {
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
};

TEST_F(TripItParser, ElementsFillTheirFields) {
    struct Case {
        const char* name;
        const char* body;
        // Looks at the recorded result after the parse. A failed ASSERT inside it ends this check
        // only, and the loop goes on to the next case.
        std::function<void(const Recorder&)> check;
    };
    const Case cases[] = {
        {"names ignore case: airobject starts an object, TRIP_ID fills trip_id",
         "<airobject><ID>5</ID><TRIP_ID>77</TRIP_ID></airobject>",
         [](const Recorder& r) {
             // The size is checked first, since indexing an empty list would end the whole test
             // program.
             ASSERT_EQ(r.objects.size(), 1);
             EXPECT_EQ(r.objects[0]->objObject->Objid, 5);
             EXPECT_EQ(r.objects[0]->objObject->trip_id, 77);
         }},
        {"startdatetime in lower case makes no date record",
         "<AirObject><Segment><startdatetime><date>2026-01-02</date></startdatetime>"
         "</Segment></AirObject>",
         [](const Recorder& r) {
             ASSERT_EQ(r.objects.size(), 1);
             ASSERT_TRUE(r.objects[0]->Segment);
             // The segment itself is there; only its date is missing, because this element name
             // has to match in exact case, unlike the names in the case above.
             EXPECT_FALSE(r.objects[0]->Segment->at(0)->StartDateTime);
         }},
        {"exact StartDateTime fills the segment's date",
         "<AirObject><Segment><StartDateTime><date>2026-01-02</date><time>07:05:00</time>"
         "<utc_offset>-05:00</utc_offset></StartDateTime><id>s1</id></Segment><id>9</id>"
         "</AirObject>",
         [](const Recorder& r) {
             const auto& seg = r.objects.at(0)->Segment->at(0);
             ASSERT_TRUE(seg->StartDateTime);
             EXPECT_EQ(seg->StartDateTime->date, "2026-01-02");
             EXPECT_EQ(seg->StartDateTime->time, "07:05:00");
             EXPECT_EQ(seg->StartDateTime->utc_offset, "-05:00");
             // The same element name fills different fields by its place: the id inside Segment
             // gives segmentId, and the one after it gives the object's Objid.
             EXPECT_EQ(seg->segmentId, "s1");
             EXPECT_EQ(r.objects[0]->objObject->Objid, 9);
         }},
        {"a Segment inside a trip makes no segment",
         "<Trip><id>3</id><Segment><start_airport_code>JFK</start_airport_code></Segment>"
         "<display_name>Boston</display_name></Trip>",
         [](const Recorder& r) {
             ASSERT_EQ(r.trips.size(), 1);
             EXPECT_EQ(r.trips[0]->Tripid, 3);
             // The name follows the ignored Segment, so skipping that element must not lose the
             // trip that is being read.
             EXPECT_EQ(r.trips[0]->display_name, "Boston");
             EXPECT_TRUE(r.objects.isEmpty());
         }},
        {"two travellers and three segments in answer order",
         "<AirObject><Traveler><first_name>A</first_name></Traveler>"
         "<Segment><marketing_flight_number>1</marketing_flight_number></Segment>"
         "<Traveler><first_name>B</first_name><last_name>Z</last_name></Traveler>"
         "<Segment><marketing_flight_number>2</marketing_flight_number></Segment>"
         "<Segment><marketing_flight_number>3</marketing_flight_number></Segment></AirObject>",
         [](const Recorder& r) {
             const auto& o = r.objects.at(0);
             // Travellers and segments alternate in the answer but go into two separate lists,
             // each keeping its own order.
             ASSERT_EQ(o->Traveler->size(), 2);
             EXPECT_EQ(o->Traveler->at(0)->first_name, "A");
             EXPECT_EQ(o->Traveler->at(1)->last_name, "Z");
             ASSERT_EQ(o->Segment->size(), 3);
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(o->Segment->at(i)->marketing_flight_number, QString::number(i + 1));
         }},
        {"a segment's notes also replace the reservation's; the object's own only the "
         "reservation's",
         "<AirObject><notes>booking</notes><Segment><notes>seat 4A</notes></Segment>"
         "</AirObject><AirObject><notes>only booking</notes></AirObject>",
         [](const Recorder& r) {
             ASSERT_EQ(r.objects.size(), 2);
             EXPECT_EQ(r.objects[0]->Segment->at(0)->notes, "seat 4A");
             // The booking's own text was read first and then overwritten by the segment's, so
             // "booking" is gone from the reservation.
             EXPECT_EQ(r.objects[0]->reserveObject->notes, "seat 4A");
             EXPECT_EQ(r.objects[1]->reserveObject->notes, "only booking");
         }},
        {"flags: TRUE is true, 1 is not",
         "<Trip><is_private>TRUE</is_private><is_traveler>1</is_traveler></Trip>"
         "<AirObject><is_purchased>true</is_purchased></AirObject>",
         [](const Recorder& r) {
             EXPECT_TRUE(r.trips.at(0)->is_private);
             // Only the word true counts, in any case, so the digit 1 leaves the flag false.
             EXPECT_FALSE(r.trips.at(0)->is_traveler);
             EXPECT_TRUE(r.objects.at(0)->reserveObject->is_purchased);
         }},
        {"images go to the header; numbers that do not parse are 0",
         "<AirObject><id>x1</id><Image><caption>Harbour</caption><url>http://i/1</url></Image>"
         "<Image><url>http://i/2</url></Image><booking_site_phone>(555) 1</booking_site_phone>"
         "<CancellationDateTime><date>2026-02-01</date></CancellationDateTime></AirObject>",
         [](const Recorder& r) {
             const auto& o = r.objects.at(0);
             // The id x1 is not a number, so it becomes 0 and the object is still delivered.
             EXPECT_EQ(o->objObject->Objid, 0);
             ASSERT_EQ(o->objObject->Image->size(), 2);
             EXPECT_EQ(o->objObject->Image->at(0)->caption, "Harbour");
             // Each Image element starts a new entry; the second has no caption, and its url does
             // not replace the first one's.
             EXPECT_EQ(o->objObject->Image->at(1)->url, "http://i/2");
             EXPECT_EQ(o->reserveObject->booking_site_phone, "(555) 1");
             // The cancellation date belongs to the reservation, not to a segment, and is read
             // through the same kind of date record.
             ASSERT_TRUE(o->reserveObject->CancellationDateTime);
             EXPECT_EQ(o->reserveObject->CancellationDateTime->date, "2026-02-01");
         }},
        {"date elements outside a date record change nothing",
         "<AirObject><Segment><date>2026-01-01</date><time>1</time></Segment></AirObject>",
         [](const Recorder& r) {
             // The segment is still created; the stray date and time open no record for its start
             // or end.
             const auto& seg = r.objects.at(0)->Segment->at(0);
             EXPECT_FALSE(seg->StartDateTime);
             EXPECT_FALSE(seg->EndDateTime);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        ParseTrip p(r);
        EXPECT_TRUE(p.parseXMLFileAtURL(answer(c.body)));
        // A whole answer is reported as ended exactly once, whatever elements it holds.
        EXPECT_EQ(r.responses, 1);
        c.check(r);
    }
}

TEST_F(TripItParser, ErrorsAndTheAnswersCounts) {
    struct Case {
        const char* body;
        // How often loginExpired is called: once for each error with code 401, so two such errors
        // give 2, while 403 and 500 give 0.
        int expired;
        const char* code;
    } cases[] = {
        {"<Error><code>401</code><description>Unauthorized</description></Error>", 1, "401"},
        {"<Error><code>401</code></Error><Error><code>401</code></Error>", 2, "401"},
        {"<Error><code>403</code></Error>", 0, "403"},
        {"<Error><code>500</code></Error>", 0, "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Recorder r;
        ParseTrip p(r);
        // An answer with an Error element is still well-formed, so the parse succeeds and the
        // error has to be read from error().
        EXPECT_TRUE(p.parseXMLFileAtURL(answer(c.body)));
        EXPECT_EQ(r.expired, c.expired);
        ASSERT_TRUE(p.error());
        EXPECT_EQ(p.error()->errorCode, c.code);
    }

    // Three air objects read to the end: the count and the timestamp are kept.
    Recorder r;
    ParseTrip p(r);
    // Empty elements count too: the total is the number of AirObject elements, not of those with
    // content.
    ASSERT_TRUE(p.parseXMLFileAtURL(answer("<AirObject/><AirObject/><AirObject/>")));
    EXPECT_FALSE(p.error());
    EXPECT_EQ(UserDefaults::standard().stringForKey("totalAirobjects"), "3");
    EXPECT_EQ(UserDefaults::standard().stringForKey("timestamp"), "1700000000");

    // Broken off: the trip finished before the fault is handed over, the count is not
    // rewritten.
    Recorder cut;
    ParseTrip q(cut);
    // Trip 1 and the first AirObject are closed before the break. The second has its id but no end
    // tag, so it is not handed over.
    EXPECT_FALSE(q.parseXMLFileAtURL(
        "<Response><Trip><id>1</id></Trip><AirObject/><AirObject><id>2</id><Trip"));
    EXPECT_EQ(cut.trips.size(), 1);
    EXPECT_EQ(cut.objects.size(), 1);
    // Still the 3 from the parse above, so this check needs that parse to run first in the same
    // test.
    EXPECT_EQ(UserDefaults::standard().stringForKey("totalAirobjects"), "3");
}

}  // namespace
