// The nearby-places search and the map-image requests, against the stand-ins.
#include <gtest/gtest.h>

#include <QImage>

#include "core/flightobject.h"
#include "mapimageservice.h"
#include "placesservice.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/urlencode.h"
#include "services.h"
#include "services/mapimage/mapimageclient.h"
#include "services/places/placecategories.h"
#include "services/places/placessearch.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;
using namespace jl::places;

namespace {

// A null `lat` leaves the "lat" key out of the map altogether, which is how the tests build a
// place without a latitude. An empty but non-null text would still be inserted.
QVariantMap place(const QString& title, const QString& lat, const QString& lng = "8.5") {
    QVariantMap p{{"titleNoFormatting", title}, {"lng", lng}};
    if (!lat.isNull()) p.insert("lat", lat);
    return p;
}

QStringList titles(const QList<QVariantMap>& list) {
    QStringList t;
    for (const auto& p : list) t << placeTitle(p);
    return t;
}

// Runs each search against a server of its own, so the requests it logs belong to one test. The
// base fixture is set up first and torn down last, with the server's life inside it.
class PlacesStandin : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A fatal failure inside a helper only returns from that helper. The macro makes SetUp
        // return as well, and the test body is then skipped, while TearDown still runs.
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        server.stop();
        AppTest::TearDown();
    }
    // One search, waited for.
    SearchAnswer searchNow(double lat, double lon, const QString& query) {
        // The optional tells "no answer yet" from an answer that holds no places. The callback
        // writes to this local by reference, so the wait has to end before the function returns.
        // After a time-out the test is marked failed and the caller gets a default answer.
        std::optional<SearchAnswer> got;
        PlacesSearch s;
        s.search(lat, lon, query, [&](const SearchAnswer& a) { got = a; });
        EXPECT_TRUE(runMainLoopUntil([&] { return got.has_value(); }, 10));
        return got.value_or(SearchAnswer{});
    }
    standin::Server server;
};

}  // namespace

// Traces the escaping byte by byte: in "a&b=c#d+e%f" the five separators become %26, %3D, %23, %2B
// and %25, so a value can't start a new parameter. A space becomes %20, not "+", and "ü" becomes
// its two UTF-8 bytes, %C3%BC.
TEST(QueryBuilderTest, EachValueIsEncodedAndKeptCharactersStay) {
    struct Case {
        const char* keep;
        QString value;
        QString encoded;
    } cases[] = {
        {"',", "'taxi' OR 'cab'", "'taxi'%20OR%20'cab'"},
        {"',", "40.5,-73.25", "40.5,-73.25"},
        {"',", "a&b=c#d+e%f", "a%26b%3Dc%23d%2Be%25f"},
        // Separators asked to be kept are escaped all the same.
        {"&=#+%", "x&y=z", "x%26y%3Dz"},
        {"", "Zürich/ok", "Z%C3%BCrich%2Fok"},
    };
    for (const auto& c : cases) {
        QueryBuilder q(c.keep);
        q.add("k", c.value);
        EXPECT_EQ(q.toString(), "k=" + c.encoded) << c.value.toStdString();
    }
}

// One bad escape blanks the whole title: "100%" gives an empty text, not "100". Letters beyond
// ASCII pass when they are written directly, but not when they come from escapes.
TEST(PlacesRulesTest, TitlesDecodeAsciiEscapesOnly) {
    struct Case {
        QString raw, shown;
    } cases[] = {
        {"Park%20%26%20Fly", "Park & Fly"},
        {"Hôtel Zürich", "Hôtel Zürich"},  // no escapes: as it stands
        {"Caf%C3%A9", ""},                 // escapes that are not ASCII
        {"100%", ""},                      // a cut escape
        {"%zz", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeTitle(place(c.raw, "1")), c.shown) << c.raw.toStdString();
}

TEST(PlacesRulesTest, AnswersMergeByLatitudeTextAndSortByTitle) {
    QList<QVariantMap> list{place("Delta", "40.1"), place("Alpha", "40.2"), place("Echo", "40.3")};
    mergeAnswer(list, {});
    ASSERT_EQ(titles(list), QStringList({"Delta", "Alpha", "Echo"}));  // nothing added, no sort

    // Eight places, three of whose "lat" texts are listed: five are added.
    const QList<QVariantMap> answer{
        place("Zulu", "40.1"),     place("beta", "40.4"),  place("Charlie", "40.2"),
        place("Bravo", "40.5"),    place("Kilo", "40.3"),  place("Alpha 2", "40.6"),
        place("Nolat", QString()), place("Golf", "40.60"),  // "40.60" is another text
    };
    // Zulu, Charlie and Kilo drop out because the texts 40.1, 40.2 and 40.3 already belong to
    // Delta, Alpha and Echo; their different titles don't count. The returned list keeps the
    // answer's order, while `list` itself is sorted. A place without a latitude is added too.
    const QList<QVariantMap> added = mergeAnswer(list, answer);
    EXPECT_EQ(titles(added), QStringList({"beta", "Bravo", "Alpha 2", "Nolat", "Golf"}));
    // Case-sensitive order: capitals before small letters.
    EXPECT_EQ(titles(list),
              QStringList({"Alpha", "Alpha 2", "Bravo", "Delta", "Echo", "Golf", "Nolat", "beta"}));

    // Into an empty list everything goes, duplicates of one answer included.
    QList<QVariantMap> fresh;
    // Both places have the latitude "1" and both go in, so an answer is compared with what the
    // list held before it, not with its own earlier places.
    EXPECT_EQ(mergeAnswer(fresh, {place("B", "1"), place("A", "1")}).size(), 2);
    EXPECT_EQ(titles(fresh), QStringList({"A", "B"}));
}

// The limit is 0.03 degrees of latitude in either direction. From B at 40.70, 40.72 and 40.68 are
// 0.02 away and start nothing, while 40.74 and 40.66 are 0.04 away and do. The values stay clear
// of the limit itself, where rounding would decide.
TEST(PlacesRulesTest, PanSearchesAgainBeyondThreeHundredthsOfTheLastPlace) {
    // Sorted A (40.60) then B (40.70): the last one decides, not the nearest.
    const QList<QVariantMap> list{place("A", "40.60"), place("B", "40.70")};
    EXPECT_FALSE(panNeedsSearch(list, 40.72));
    EXPECT_FALSE(panNeedsSearch(list, 40.68));
    EXPECT_TRUE(panNeedsSearch(list, 40.74));
    EXPECT_TRUE(panNeedsSearch(list, 40.66));
    // With no places there is no last one to measure from, so a pan alone starts no search.
    EXPECT_FALSE(panNeedsSearch({}, 10));
}

// A place's "lat" and "lng", written as texts or as numbers: one that is no
// coordinate (beyond 90 or 180 degrees, infinite, not a number) reads as a
// missing one does, as 0; a coordinate as itself.
TEST(PlacesRulesTest, APositionOutsideTheGlobeReadsAsNone) {
    // The limits themselves are valid: -90 and 180 come back unchanged. 1e308 is finite, so a test
    // for infinity alone would let it through. Each coordinate is judged by itself: "45" with
    // "181" keeps the latitude and reads the longitude as 0.
    const struct {
        QVariant lat, lng;
        double latitude, longitude;
    } cases[] = {
        {"40.6398", "-73.7789", 40.6398, -73.7789},
        {-90.0, 180.0, -90, 180},
        {"1e308", "1e308", 0, 0},
        {-1e308, -1e308, 0, 0},
        {"inf", "-inf", 0, 0},
        {qInf(), -qInf(), 0, 0},
        {"nan", qQNaN(), 0, 0},
        {"91", "181", 0, 0},
        {91.0, 181.0, 0, 0},
        {"45", "181", 45, 0},
        {QVariant(), "12.5", 0, 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.lat.toString() + ", " + c.lng.toString()).toStdString());
        QVariantMap p{{"titleNoFormatting", "Cafe"}, {"lng", c.lng}};
        // An invalid QVariant stands for a missing key, so the last case has no "lat" entry at
        // all.
        if (c.lat.isValid()) p.insert("lat", c.lat);
        EXPECT_EQ(placeLatitude(p), c.latitude);
        EXPECT_EQ(placeLongitude(p), c.longitude);
    }
}

TEST(PlacesRulesTest, CategoryTablesAndTheirChoice) {
    EXPECT_EQ(categoryTable(true).size(), 12);
    EXPECT_EQ(categoryTable(false).size(), 11);
    EXPECT_EQ(categoryTable(true).at(1).query, "delay");
    EXPECT_EQ(categoryTable(false).at(1).query, "hotel");
    EXPECT_EQ(categoryTable(true).at(9).query, "'taxi' OR 'cab'");
    // `c` and `d` are the two country codes. When both are US the row gets 12 buttons, and when
    // neither is, 11. When only one is, the row starts empty and the segment decides: 0 follows
    // `c` and 2 follows `d`, so US and GB give 12 on segment 0 and 11 on segment 2.
    struct Case {
        const char *c, *d;
        int segment;
        int made;    // buttons when made (-1: empty row)
        int refill;  // buttons after the airport segment refills it (-1: no refill)
    } cases[] = {
        {"US", "US", 0, 12, -1}, {"US", "US", 2, 12, -1}, {"GB", "FR", 0, 11, -1},
        {"", "", 2, 11, -1},     {"US", "GB", 0, -1, 12}, {"US", "GB", 2, -1, 11},
        {"GB", "US", 0, -1, 11}, {"GB", "US", 2, -1, 12},
    };
    for (const auto& k : cases) {
        // A null pointer means that the row is made empty, so it is turned into -1 before the size
        // is read.
        const auto* made = tableWhenMade(k.c, k.d, k.segment);
        EXPECT_EQ(made ? int(made->size()) : -1, k.made) << k.c << "-" << k.d << " " << k.segment;
        EXPECT_EQ(
            refillsForAirport(k.c, k.d) ? int(tableForSegment(k.c, k.d, k.segment).size()) : -1,
            k.refill)
            << k.c << "-" << k.d << " " << k.segment;
    }
    // On the default bar a button is 64 wide: 12 × 64 = 768 and 11 × 64 = 704. The frames fit a
    // left margin of 10: button 2 starts at 10 + 2 × 64 = 138, and tablet button 1 at 10 + 115 =
    // 125.
    EXPECT_EQ(contentWidth(12), 768);
    EXPECT_EQ(contentWidth(11), 704);
    EXPECT_EQ(buttonFrame(2), QRect(138, 5, 64, 50));
    EXPECT_EQ(buttonFrame(1, BarFamily::Tablet), QRect(125, 20, 115, 50));
    EXPECT_EQ(contentWidth(11, BarFamily::Tablet, true), 1225);
}

// Buttons are 64 wide and a row exactly halfway goes back: 96 is 32 past 64 and settles on 64,
// while 100 is 36 past and goes on to 128. A fraction survives the step back, so 95.5 gives 64.5.
// Negative offsets settle at 0.
TEST(PlacesRulesTest, TheRowSnapsToWholeButtons) {
    const std::pair<double, double> cases[] = {
        {100, 128}, {96, 64}, {95.5, 64.5}, {-10, 0}, {0, 0}, {160.25, 128.25}, {161, 192},
    };
    for (const auto& [x, settled] : cases) EXPECT_DOUBLE_EQ(snappedOffset(x), settled) << x;
}

TEST_F(PlacesStandin, TheRequestAsTheStandInLogsItWithTheKeyMasked) {
    const SearchAnswer a = searchNow(40.63980103, -73.77890015, "'taxi' OR 'cab'");
    EXPECT_TRUE(a.delivered);
    EXPECT_FALSE(a.failed);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto r = server.requests().front();
    EXPECT_EQ(r.path, "/uds/GlocalSearch");
    // The whole query is compared, so the order of parameters counts as well. The quotes and the
    // comma between the coordinates stay unescaped, and the coordinates keep eight decimals.
    EXPECT_EQ(r.query,
              "key=***&v=1.0&rsz=large&sll=40.63980103,-73.77890015&sspn=0.020472,0.021458&"
              "q='taxi'%20OR%20'cab'&lssrc=gb2&lscstyle=final&start=0");
    // The display form names the key without its value.
    EXPECT_TRUE(searchURLForDisplay(1, 2, "car").contains("key=KEY&v=1.0"));
    EXPECT_FALSE(searchURLForDisplay(1, 2, "car").contains(searchKey()));
}

TEST_F(PlacesStandin, TheStandInAnswersEightPlacesAroundTheNearestAirport) {
    const SearchAnswer a = searchNow(40.6398, -73.7789, "hotel");
    ASSERT_EQ(a.places.size(), 8);
    for (const QVariantMap& p : a.places) {
        EXPECT_NEAR(placeLatitude(p), 40.6398, 0.06);
        EXPECT_FALSE(placeTitle(p).isEmpty());
        EXPECT_FALSE(p.value("streetAddress").toString().isEmpty());
        const QVariantList phones = p.value("phoneNumbers").toList();
        // Fatal, since the next line indexes the second phone.
        ASSERT_EQ(phones.size(), 2);
        EXPECT_EQ(phones[1].toMap().value("type").toString(), "Mobile");
    }
    // The same centre and word give the same places; another word others.
    EXPECT_EQ(searchNow(40.6398, -73.7789, "hotel").places, a.places);
    EXPECT_NE(searchNow(40.6398, -73.7789, "coffee").places, a.places);
    // Nowhere near an airport: no places.
    EXPECT_TRUE(searchNow(-60, -140, "hotel").places.isEmpty());
}

// `failed` and `delivered` are separate flags. A 500 answer sets only the first, while an empty
// body sets both, so neither can be taken as the opposite of the other.
TEST_F(PlacesStandin, FailuresAndEmptyAnswers) {
    auto& svc = standin::PlacesService::on(server);
    svc.setMode(standin::PlacesService::Mode::Http500);
    SearchAnswer a = searchNow(40.6, -73.7, "hotel");
    EXPECT_TRUE(a.failed);
    EXPECT_FALSE(a.delivered);
    // An empty answer: the failure and then no places.
    svc.setFixture(QByteArray());
    a = searchNow(40.6, -73.7, "hotel");
    EXPECT_TRUE(a.failed);
    EXPECT_TRUE(a.delivered);
    EXPECT_TRUE(a.places.isEmpty());
}

TEST_F(PlacesStandin, ACancelledSearchNeverAnswersAndOverlappingOnesEachAnswer) {
    auto& svc = standin::PlacesService::on(server);
    // The delay keeps the first search pending when its group is destroyed at the end of the inner
    // block; without it the cancellation might come too late to be tested.
    svc.setDelaySeconds(0.3);
    svc.setMode(standin::PlacesService::Mode::Slow);
    int first = 0, second = 0, third = 0;
    {
        SearchGroup group;
        group.start(40.64, -73.78, "hotel", [&](const SearchAnswer&) { ++first; });
        EXPECT_EQ(group.running(), 1);
    }  // the owner goes away
    SearchGroup group;
    QList<QVariantMap> a, b;
    group.start(40.64, -73.78, "hotel", [&](const SearchAnswer& x) { ++second, a = x.places; });
    group.start(33.94, -118.41, "coffee", [&](const SearchAnswer& x) { ++third, b = x.places; });
    EXPECT_TRUE(runMainLoopUntil([&] { return second && third; }, 10));
    // Runs on for longer than the 0.3 delay, so that a late answer to the cancelled search, or a
    // second answer to either of the others, would still be counted.
    runMainLoopFor(0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(group.running(), 0);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    // The two centres lie far apart, so these checks fail if the overlapping searches hand their
    // places to each other's callback.
    EXPECT_NEAR(placeLatitude(a.first()), 40.64, 0.1);
    EXPECT_NEAR(placeLatitude(b.first()), 33.94, 0.1);
}

// ---- map image

namespace {
// Only the status and `CountryCode` vary; `DCountryCode` is GB throughout. The "&" and spaces in
// the city names are there to be escaped, and the coordinates are texts, as the URL builder has to
// parse them.
std::shared_ptr<FlightObject> imageFlight(const char* status, const char* country) {
    auto f = std::make_shared<FlightObject>();
    f->StatusCode = status;
    f->AirlineCode = "AA";
    f->FlightNumber = "100";
    f->AirportCode = "JFK";
    f->DAirportCode = "LHR";
    f->CountryCode = country;
    f->DCountryCode = "GB";
    f->City = "New York";
    f->DCity = "London & Co";
    f->Latitude = "40.6398";
    f->Longitude = "-73.7789";
    f->DLatitude = "51.4706";
    f->DLongitude = "-0.461941";
    return f;
}
}  // namespace

TEST_F(PlacesStandin, MapImageQueries) {
    auto airborneUS = imageFlight("A", "US");
    // FullyEncoded matters for an exact comparison, because QUrl's default form decodes some
    // escapes. This short form carries the airline code joined to the flight number and the
    // airport codes, with `AirportCode` as depap and `DAirportCode` as arrap.
    EXPECT_EQ(mapimage::imageURL(*airborneUS)->query(QUrl::FullyEncoded),
              "qtype=gif&acid=AA100&arrap=LHR&depap=JFK&imgwidth=320&imgheight=416");
    auto landed = imageFlight("L", "US");
    // The query is checked from both ends because the PCTCOMPLETE value between them is left open.
    // The "&" in "London & Co" must arrive as %26, or it would cut the name short and begin
    // another parameter.
    const QString q = mapimage::imageURL(*landed)->query(QUrl::FullyEncoded);
    EXPECT_TRUE(
        q.startsWith("qtype=gif&DEPAPNAME=New%20York&ARRAPNAME=London%20%26%20Co&"
                     "DEPAPLOC=40.6398,-73.7789&ARRAPLOC=51.4706,-0.461941&PCTCOMPLETE="))
        << q.toStdString();
    EXPECT_TRUE(q.endsWith("&imgwidth=320&imgheight=416"));
    // Airborne outside the United States and Canada: the coordinates form.
    EXPECT_TRUE(mapimage::imageURL(*imageFlight("A", "FR"))->query().contains("DEPAPLOC"));

    // Coordinates are read as numbers: text that is no coordinate fetches nothing.
    for (const char* bad : {"", "40.1&x=1", "abc", "95"}) {
        // A fresh flight each time leaves the latitude as the only bad field. "40.1&x=1" would add
        // a parameter if the text were copied through, and "95" is a number but lies beyond 90
        // degrees.
        auto f = imageFlight("L", "US");
        f->Latitude = bad;
        EXPECT_FALSE(mapimage::imageURL(*f).has_value()) << bad;
    }
    auto noCoords = imageFlight("L", "US");
    // One missing coordinate out of the four is enough to give no URL.
    noCoords->DLongitude = QString();
    EXPECT_FALSE(mapimage::imageURL(*noCoords).has_value());

    // The stand-in answers a 320 x 416 GIF for both forms.
    for (auto* f : {airborneUS.get(), landed.get()}) {
        QByteArray got;
        // A separate flag ends the wait even when the answer is empty, which `got` alone couldn't
        // show.
        bool done = false;
        mapimage::MapImageClient client;
        client.fetch(*mapimage::imageURL(*f), [&](const QByteArray& b) { got = b, done = true; });
        ASSERT_TRUE(runMainLoopUntil([&] { return done; }, 10));
        EXPECT_TRUE(got.startsWith("GIF8"));
        // A failed decode gives a null image of size 0 × 0, so the size check also proves that the
        // data is a readable GIF.
        const QImage img = QImage::fromData(got, "GIF");
        EXPECT_EQ(img.size(), QSize(320, 416));
    }
}
