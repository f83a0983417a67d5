/*
 * Checks the values a flight's detail card is built from, then the widgets that draw them. The
 * fixture parses a set of flights before each test and keys them by flight number; table-driven
 * tests take flights from there or build their own from XML, pass them to the details functions
 * and compare the words, strips, stamps and delays that come back. Many expected texts are string
 * keys, such as "DelayedFormat4 5", because the environment runs in keys mode; one test switches
 * to real texts, since it measures where they lie. Dates are judged against the pinned day,
 * 2011-06-15.
 */
#include "core/codelookups.h"
#include "core/flightcard.h"
#include "core/olderflight.h"
#include "core/tripmodel.h"
#include "details/detailfixture.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"
#include "support/cuttext.h"

using namespace jl;
using details::CardSide;
using Strip = CardSide::Strip;

namespace {

class Card : public DetailTest {
protected:
    // The base set-up has to come first: parse() runs the answer through the status service and
    // reads the query held in the state.
    void SetUp() override {
        DetailTest::SetUp();
        // A repeated flight number would replace the earlier flight here. The first test compares
        // the map's size with its case count, so a flight lost this way is noticed.
        for (const auto& f : parse(jltest::readData(QStringLiteral("details/card_cases.xml"))))
            byNumber[f->FlightNumber] = f;
    }
    std::map<QString, std::shared_ptr<FlightObject>> byNumber;
};

// What one side of the card, departure or arrival, should show. A null statusWord stands for a
// side with neither status word nor estimated time, on the plain background. With a null stamp the
// point in `at` is not looked at, so such rows leave it as {}.
struct SideCase {
    const char* statusWord;  // nullptr: none
    Strip strip;
    const char* stripText;
    const char* stamp;  // image, nullptr: none
    QPoint at;
    const char* delayLine;
};

// Expected values for one flight: its strip first, then both sides. The strip's delay goes with
// the arrival side in these rows: flight 70 expects 42 there, as on arrival, and not the 31 of its
// departure. A null delayWord means no word; delayTime is written as "" when no time is expected.
struct CardCase {
    const char* number;
    const char* name;
    const char* delayWord;
    const char* delayTime;
    const char* colour;
    bool redArrow;
    const char* status;
    SideCase dep, arr;
};

// A failed ASSERT in here ends this helper and not the test that called it, so the other side and
// the later cases are still checked.
void expectSide(const CardSide& c, const SideCase& e) {
    if (e.statusWord) {
        EXPECT_EQ(c.statusWord, e.statusWord);
        EXPECT_FALSE(c.estimated.isEmpty());
        EXPECT_EQ(c.backgroundImage(false), "schcell.png");
    } else {
        // isNull() is asked for because QString's == takes a null and an empty string as equal.
        // The comparisons of stripText and delayLine() below accept either.
        EXPECT_TRUE(c.statusWord.isNull());
        EXPECT_TRUE(c.estimated.isNull());
        EXPECT_EQ(c.backgroundImage(false), "detailCellbg.png");
    }
    EXPECT_EQ(c.strip, e.strip);
    EXPECT_EQ(c.stripText, e.stripText ? QString(e.stripText) : QString());
    if (e.stamp) {
        EXPECT_EQ(c.stampImage, e.stamp);
        // The optional must hold a point before the next line dereferences it.
        ASSERT_TRUE(c.stamp);
        EXPECT_EQ(*c.stamp, e.at);
    } else {
        EXPECT_FALSE(c.stamp);
    }
    EXPECT_EQ(c.delayLine(), e.delayLine ? QString(e.delayLine) : QString());
}

}  // namespace

// Runs the fixture's flights through cardStrip() and cardSide(). The five-minute limit lies
// between two rows: labelled 300 s and 301 s late, both read 5 minutes (301 / 60 = 5, remainder 1)
// in orange, yet the first keeps Green strips and the second turns them Red. The printed minutes
// alone therefore don't tell which strip to expect.
TEST_F(Card, EachStatusShowsItsWordsStripsStampsAndArrow) {
    // Orange goes with the word Delay. The other rows are green, including cancelled and unknown
    // flights, which have no delay word.
    const char* green = "#33994C";
    const char* orange = "#FFA500";
    // Flight 80 shows that the sides are judged apart: the departure reads 2 minutes late and the
    // arrival 5 early, both within the Green limit, and the card's own strip follows the arrival.
    // Stamps go with the words Departed and Arrived. Cancelled and unknown flights have empty
    // sides and the red arrow.
    const CardCase cases[] = {
        {"10",
         "on time",
         "OnTime",
         "",
         green,
         false,
         "Scheduled",
         {"Departs", Strip::Green, "ON TIME", nullptr, {}, "OnTime"},
         {"Arrives", Strip::Green, "ON TIME", nullptr, {}, "OnTime"}},
        {"20",
         "5 min early",
         "Early",
         "EarlyFormat4 5",
         green,
         false,
         "Scheduled",
         {"Departs", Strip::Green, "ON TIME", nullptr, {}, "EarlyFormat4 5 Early"},
         {"Arrives", Strip::Green, "ON TIME", nullptr, {}, "EarlyFormat4 5 Early"}},
        {"30",
         "departed 300 s late",
         "Delay",
         "DelayedFormat4 5",
         orange,
         false,
         "EnRoute",
         {"Departed",
          Strip::Green,
          "ON TIME",
          "departedstamp.png",
          {158, 100},
          "DelayedFormat4 5 Delay"},
         {"Arrives", Strip::Green, "ON TIME", nullptr, {}, "DelayedFormat4 5 Delay"}},
        {"40",
         "301 s late",
         "Delay",
         "DelayedFormat4 5",
         orange,
         false,
         "Scheduled",
         {"Departs", Strip::Red, "DELAYED", nullptr, {}, "DelayedFormat4 5 Delay"},
         {"Arrives", Strip::Red, "DELAYED", nullptr, {}, "DelayedFormat4 5 Delay"}},
        {"50",
         "cancelled",
         nullptr,
         "",
         green,
         true,
         "Cancelled",
         {nullptr, Strip::None, nullptr, nullptr, {}, nullptr},
         {nullptr, Strip::None, nullptr, nullptr, {}, nullptr}},
        {"60",
         "unknown",
         nullptr,
         "",
         green,
         true,
         "Unknown",
         {nullptr, Strip::None, nullptr, nullptr, {}, nullptr},
         {nullptr, Strip::None, nullptr, nullptr, {}, nullptr}},
        {"70",
         "landed",
         "Delay",
         "DelayedFormat4 42",
         orange,
         false,
         "Arrived",
         {"Departed",
          Strip::Red,
          "DELAYED",
          "departedstamp.png",
          {158, 100},
          "DelayedFormat4 31 Delay"},
         {"Arrived",
          Strip::Red,
          "DELAYED",
          "arrivedstamp.png",
          {128, 100},
          "DelayedFormat4 42 Delay"}},
        {"80",
         "overnight, airborne",
         "Early",
         "EarlyFormat4 5",
         green,
         false,
         "EnRoute",
         {"Departed",
          Strip::Green,
          "ON TIME",
          "departedstamp.png",
          {225, 65},
          "DelayedFormat4 2 Delay"},
         {"Arrives", Strip::Green, "ON TIME", nullptr, {}, "EarlyFormat4 5 Early"}},
        {"90",
         "half-hour zone",
         "OnTime",
         "",
         green,
         false,
         "Scheduled",
         {"Departs", Strip::Green, "ON TIME", nullptr, {}, "OnTime"},
         {"Arrives", Strip::Green, "ON TIME", nullptr, {}, "OnTime"}},
    };
    // Ties the table to the data file: a flight added there without a case here shows up as a size
    // mismatch before the loop starts.
    ASSERT_EQ(byNumber.size(), std::size(cases));
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlightObject& f = *byNumber.at(QLatin1String(c.number));
        const details::CardStrip s = details::cardStrip(f);
        EXPECT_EQ(s.delayWord, c.delayWord ? QString(c.delayWord) : QString());
        // Asked separately because the comparison on the next line would also pass for a string
        // that is empty but not null.
        EXPECT_EQ(s.delayTime.isNull(), QByteArray(c.delayTime).isEmpty());
        EXPECT_EQ(s.delayTime, c.delayTime);
        // QColor::name() gives lower-case hex digits, while the table writes them in upper case.
        EXPECT_EQ(s.delayColour.name().toUpper(), c.colour);
        EXPECT_EQ(s.arrowImage(), c.redArrow ? "redarrow.png" : "bluearrow.png");
        EXPECT_EQ(s.statusText, c.status);
        // The flag picks the side: true for departure, false for arrival.
        expectSide(details::cardSide(f, true), c.dep);
        expectSide(details::cardSide(f, false), c.arr);
    }
}

// Terminal and gate are set alike on both sides, so a difference between the two positions comes
// from the baggage claim, which concerns the arrival. With a terminal or gate shown the stamp sits
// at {158, 100}, and a claim beside them moves the arrival stamp to {128, 100}. With neither shown
// both stamps go to {225, 65}, claim or not.
TEST_F(Card, StampsMoveWhereTheRowHasNoTerminalGateOrClaim) {
    struct Case {
        const char *terminal, *gate, *claim;
        QPoint dep, arr;
    };
    const Case cases[] = {
        {"4", "47A", "C7", {158, 100}, {128, 100}},
        {"4", nullptr, nullptr, {158, 100}, {158, 100}},
        {nullptr, "47A", nullptr, {158, 100}, {158, 100}},
        {nullptr, nullptr, "C7", {225, 65}, {225, 65}},
        {"", "", nullptr, {225, 65}, {225, 65}},  // empty values are not shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.terminal ? c.terminal : "-") << "/" << (c.gate ? c.gate : "-") << "/"
                     << (c.claim ? c.claim : "-"));
        // Status code L gives both sides a stamp; the checks below read it straight out of the
        // optional.
        auto f = parseOne(answerXml(
            flightXml("StatusCode=\"L\" ScheduledGateDepartureDate=\"2011-06-15T06:00:00\" "
                      "ScheduledGateArrivalDate=\"2011-06-15T09:10:00\"")));
        // Written over the parsed record so that the empty strings of the last row reach
        // cardSide() as empty, non-null values.
        f->DepartureTerminal = f->ArrivalTerminal = c.terminal ? QString(c.terminal) : QString();
        f->DepartureGate = f->ArrivalGate = c.gate ? QString(c.gate) : QString();
        f->BaggageClaim = c.claim ? QString(c.claim) : QString();
        EXPECT_EQ(*details::cardSide(*f, true).stamp, c.dep);
        EXPECT_EQ(*details::cardSide(*f, false).stamp, c.arr);
    }
}

// The departed and arrived stamps of the detail screen's cards lie over no text
// of their card (terminal, gate, times, baggage), whatever the card shows.
TEST_F(Card, StampsCoverNoTextOfTheirCard) {
    StringTable::shared().setKeysMode(false);  // the texts a person reads
    struct Case {
        const char *terminal, *gate, *claim;
    };
    const Case cases[] = {
        {"4", "47A", "C7"},   {"4", "47A", nullptr},    {nullptr, "47A", "C7"},
        {"4", nullptr, "C7"}, {nullptr, nullptr, "C7"}, {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.terminal ? c.terminal : "-") << "/" << (c.gate ? c.gate : "-") << "/"
                     << (c.claim ? c.claim : "-"));
        // Scheduled, actual and estimated times are given for both ends, so the cards have time
        // texts that a stamp could cover.
        QByteArray attrs =
            "StatusCode=\"L\" Status=\"Landed\" ScheduledGateDepartureDate=\"2011-06-15T06:00:00\" "
            "ScheduledGateArrivalDate=\"2011-06-15T09:10:00\" "
            "ActualGateDepartureDate=\"2011-06-15T06:04:00\" "
            "ActualGateArrivalDate=\"2011-06-15T09:02:00\" "
            "EstimatedGateDepartureDate=\"2011-06-15T06:04:00\" "
            "EstimatedGateArrivalDate=\"2011-06-15T09:02:00\"";
        // A null value leaves the attribute out of the XML, so here absence passes through the
        // parser as well, unlike in the test above, which sets the fields by hand.
        if (c.terminal)
            attrs += QByteArray(" DepartureTerminal=\"") + c.terminal + "\" ArrivalTerminal=\"" +
                     c.terminal + "\"";
        if (c.gate)
            attrs += QByteArray(" DepartureGate=\"") + c.gate + "\" ArrivalGate=\"" + c.gate + "\"";
        if (c.claim) attrs += QByteArray(" BaggageClaim=\"") + c.claim + "\"";
        open(parseOne(answerXml(flightXml(attrs))));
        // Counted because a card with no visible stamp would pass the overlap check without
        // testing anything.
        int stamps = 0;
        for (int section : {0, 1}) {
            ui::TableViewCell* cell = detail->tableView()->cellForRowAtIndexPath({section, 0});
            ASSERT_NE(cell, nullptr);
            // findChildren() searches the whole tree below the cell, so backgrounds, strips and
            // hidden stamps turn up too and have to be skipped.
            for (auto* image : cell->findChildren<ui::ImageView*>()) {
                if (!image->isVisible() || !image->imageName().contains(QLatin1String("stamp")))
                    continue;
                ++stamps;
                EXPECT_EQ(jltest::textsUnder(image, cell), QStringList())
                    << image->imageName().toStdString();
            }
        }
        EXPECT_EQ(stamps, 2);
    }
}

// Service times are the airports' own clock readings: the device's zone changes
// neither the overnight badge nor the older-flight test.
TEST_F(Card, OvernightAndOlderCompareTheAirportsDaysWhateverTheDeviceZone) {
    struct Case {
        const char *dep, *arr;
        bool overnight, older;
    };
    // With 2011-06-15 pinned as today, older begins before yesterday: a departure at 00:10 on the
    // 14th is not older, one at 23:50 on the 13th, twenty minutes earlier, is. Overnight depends
    // on the arrival falling on a later date, not on duration: 23:30 to 01:10 is 100 minutes and
    // counts.
    const Case cases[] = {
        {"2011-06-14T23:30:00", "2011-06-15T01:10:00", true, false},
        {"2011-06-15T14:00:00", "2011-06-15T16:00:00", false, false},
        {"2011-06-14T00:10:00", "2011-06-14T02:00:00", false, false},  // yesterday
        {"2011-06-13T23:50:00", "2011-06-14T02:00:00", true, true},    // the day before
    };
    // The zones lie on both sides of UTC, so a reading wrongly converted to device time would
    // change its date in some round: 00:10 on the 14th taken as UTC is 14:10 on the 13th in
    // Honolulu.
    for (const char* zone :
         {"UTC", "America/New_York", "Pacific/Honolulu", "Asia/Tokyo", "Asia/Kolkata"}) {
        // Set before parsing, so that reading the XML dates runs under this zone too, not just the
        // comparisons.
        jltest::ScopedTimeZone tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << zone << " " << c.dep << " - " << c.arr);
            auto f = parseOne(
                answerXml(flightXml(QByteArray("StatusCode=\"S\" ScheduledGateDepartureDate=\"") +
                                    c.dep + "\" ScheduledGateArrivalDate=\"" + c.arr + "\"")));
            EXPECT_EQ(details::isOvernight(*f), c.overnight);
            EXPECT_EQ(details::cardSide(*f, false).overnight, c.overnight);
            EXPECT_EQ(details::isOlderFlight(*f, Clock::now()), c.older);
            // A trip flight of the same departure goes by the same rule.
            TripFlight trip;
            trip.DepartureDate = f->depDate();
            EXPECT_EQ(jl::isOlderFlight(trip), c.older);
        }
    }
    // A flight without a departure time is not older.
    FlightObject none;
    EXPECT_FALSE(details::isOlderFlight(none, Clock::now()));
    EXPECT_FALSE(details::isOvernight(none));
}

// The plain fields and the D fields describe two airports that are completed independently, so an
// unknown code on one must not keep the other from being filled.
TEST_F(Card, AirportCompletionFillsOnlyWhatIsAbsent) {
    AirportCodes jfk(state.staticdatabase());
    // The expected values come from this record, so the test stops here if the table has no such
    // airport; blank values could match fields that were left unfilled.
    ASSERT_TRUE(jfk.getAirportDetails(QStringLiteral("JFK")));

    // A code the reference table lacks changes nothing that was there.
    auto f = std::make_shared<FlightObject>();
    f->AirportCode = QStringLiteral("JFK");
    f->DAirportCode = QStringLiteral("QQQ");
    f->CountryCode = QStringLiteral("XX");
    f->DCity = QStringLiteral("Somewhere");
    f->DLatitude = QStringLiteral("1.5");
    // JFK's city and coordinates are missing, so the lookup runs, but it fills field by field: the
    // country code XX stays although the table row was read.
    details::updateAirportData(*f, state.staticdatabase());
    EXPECT_EQ(f->City, jfk.city());
    EXPECT_EQ(f->CountryCode, "XX");  // present: kept
    EXPECT_EQ(f->Latitude, jfk.latitude());
    EXPECT_EQ(f->Longitude, jfk.longitude());
    EXPECT_EQ(f->DCity, "Somewhere");
    EXPECT_EQ(f->DLatitude, "1.5");
    EXPECT_TRUE(f->DCountryCode.isNull());

    // A city and a coordinate: nothing is looked up.
    auto g = std::make_shared<FlightObject>();
    // A city with one coordinate is enough to skip the lookup, so the missing latitude and country
    // stay null even though JFK is in the table.
    g->AirportCode = QStringLiteral("JFK");
    g->City = QStringLiteral("Gotham");
    g->Longitude = QStringLiteral("-1");
    details::updateAirportData(*g, state.staticdatabase());
    EXPECT_TRUE(g->Latitude.isNull());
    EXPECT_TRUE(g->CountryCode.isNull());
}

// showSourceFor() gives true for the scheduled flight, false for those airborne or landed, and no
// value for the cancelled one, where the screen must leave the shared flag as it found it.
TEST_F(Card, MapSourceFlagFollowsTheStatusText) {
    struct Case {
        const char* number;
        std::optional<bool> flag;
    };
    const Case cases[] = {{"10", true}, {"30", false}, {"70", false}, {"50", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(details::showSourceFor(*byNumber.at(QLatin1String(c.number))), c.flag);
        // Starts as true so that a false from flights 30 and 70 is seen to be written, while
        // flight 50 has to leave the true in place.
        screens.showSource = true;
        auto* screen = new QZDetailStatusViewController(services());
        screen->setQzObj(byNumber.at(QLatin1String(c.number)));
        screen->view();
        EXPECT_EQ(screens.showSource, c.flag.value_or(true));
        screens.showSource = false;
        screen->setQzObj(byNumber.at(QLatin1String(c.number)));
        // The screen was not handed to a navigation controller or window, so the test frees it
        // itself.
        delete screen;
    }
}

// What the screen draws is what the card says.
TEST_F(Card, TheScreenDrawsTheStripAndRows) {
    // Flight 40 is late enough for red strips and has not departed, so one screen shows a delay
    // text, a DELAYED strip and a card without a stamp.
    open(byNumber.at(QStringLiteral("40")));
    QWidget* strip = detail->strip();
    auto text = [strip](int tag) { return ui::viewWithTag<ui::Label>(strip, tag)->text(); };
    EXPECT_EQ(text(200), "New York To Los Angeles");  // cities from the reference table
    EXPECT_EQ(text(201), "American Airlines 40");
    EXPECT_EQ(text(202), "Delay");
    EXPECT_EQ(text(203), "DelayedFormat4 5");
    EXPECT_EQ(text(205), "Scheduled");
    EXPECT_EQ(ui::viewWithTag<ui::ImageView>(strip, 204)->imageName(), "bluearrow.png");
    const QRect word = ui::viewWithTag<ui::Label>(strip, 202)->geometry();
    const QRect time = ui::viewWithTag<ui::Label>(strip, 203)->geometry();
    // The two labels are laid out from the right: the word ends at 305 and the time ends 3 pixels
    // before the word begins. A word 40 wide would start at 265 and the time end at 262. The edge
    // is summed as x + width because QRect::right() is one less.
    EXPECT_EQ(word.x() + word.width(), 305);
    EXPECT_EQ(time.x() + time.width(), word.x() - 3);
    EXPECT_EQ(ui::viewWithTag<ui::Label>(strip, 202)->textColor(), QColor(0xFF, 0xA5, 0x00));

    ui::TableViewCell* dep = detail->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(dep, nullptr);
    QStringList images, labels;
    // isVisibleTo(dep) asks whether the view would show if its cell did, so hidden views of the
    // card are left out whatever the state of the cell's own parents.
    for (auto* iv : dep->findChildren<ui::ImageView*>())
        if (iv->isVisibleTo(dep)) images << iv->imageName();
    for (auto* l : dep->findChildren<ui::Label*>())
        if (l->isVisibleTo(dep)) labels << l->text();
    EXPECT_TRUE(images.contains("schcell.png"));
    EXPECT_TRUE(images.contains("redstrip.png"));
    EXPECT_FALSE(images.contains("departedstamp.png"));
    EXPECT_TRUE(labels.contains("DELAYED"));
    EXPECT_TRUE(labels.contains("Departs"));
    EXPECT_TRUE(labels.contains("Departure"));
    EXPECT_EQ(detail->lastUpdatedTime()->text(), state.LUTime);
    EXPECT_TRUE(state.LUTime.startsWith("lastupdated "));
}
