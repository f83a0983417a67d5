// The airport map, its category bar and places search, the airport screen and the
// detail screen's maps, driven offscreen against the in-process stand-ins.
#include <httplib.h>

#include <QRegularExpression>
#include <QTest>

#include "airport/airportdetails.h"
#include "airport/infoscreens.h"
#include "airport/placedetails.h"
#include "airport/weatherscreens.h"
#include "core/answerrecords.h"
#include "core/recents.h"
#include "details/detailfixture.h"
#include "details/neighbourscreens.h"
#include "placesservice.h"
#include "platform/mapview/mapview.h"
#include "platform/sqlite/statement.h"
#include "platform/ui/imageview.h"
#include "platform/ui/transitions.h"
#include "screenkit/fullmapview.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/placeslistpane.h"
#include "support/widgetclicks.h"

using namespace jl;

namespace {

// Records what the map asks of its host.
struct Host : AirportMapHost {
    // One entry per call, in call order, so a test can compare the whole list or just its tail. A
    // bool argument prints as a digit: hiding the segment gives "resize:1", showing it "resize:0".
    QStringList calls;
    void resizeSegment(bool hide) override { calls << QStringLiteral("resize:%1").arg(hide); }
    void updateToolbar(int s) override { calls << QStringLiteral("toolbar:%1").arg(s); }
    void weatherButtonAction(const std::shared_ptr<const AggregatedAirport>& a) override {
        // A null record is written as "none", so a test can tell that a handler ran without an
        // airport from a handler that did not run.
        calls << "weather:" + (a ? a->AirportCode : QStringLiteral("none"));
    }
    void DelayInfoButtonAction(const std::shared_ptr<const AggregatedAirport>& a) override {
        calls << "delay:" + (a ? a->AirportCode : QStringLiteral("none"));
    }
    void airportInfoButtonAction(const std::shared_ptr<const AggregatedAirport>& a) override {
        calls << "info:" + (a ? a->AirportCode : QStringLiteral("none"));
    }
    void showTweets(const QString& lat, const QString& lon) override {
        calls << "tweets:" + lat + "," + lon;
    }
    void showAirlineDeatil() override { calls << QStringLiteral("airline"); }
    void showPlaceDeatail(const std::shared_ptr<PlaceMark>&) override { calls << "place"; }
};

class AirportMapTest : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        // The switch is static and so shared by every map in the process. TearDown() turns it on
        // again, or tests that run later would inherit it.
        map::MapView::setAnimationsEnabled(false);
        startStandin();
    }
    void TearDown() override {
        DetailTest::TearDown();
        map::MapView::setAnimationsEnabled(true);
    }

    // A flight from New York to London (or another pair of countries).
    static std::shared_ptr<FlightObject> flight(const char* c = "US", const char* d = "GB",
                                                const char* status = "A") {
        // The airports are JFK and LHR whatever the arguments say; only the country codes and the
        // status change. With "US", "US" London counts as an airport in the United States, which
        // gives both ends the same category row.
        auto f = std::make_shared<FlightObject>();
        f->StatusCode = status;
        f->AirlineCode = "AA";
        f->AirlineName = "American Airlines";
        f->FlightNumber = "100";
        f->AirportCode = "JFK";
        f->AirportName = "John F Kennedy International";
        f->City = "New York";
        f->CountryCode = c;
        f->Latitude = "40.63980103";
        f->Longitude = "-73.77890015";
        f->DAirportCode = "LHR";
        f->DAirportName = "London Heathrow";
        f->DCity = "London";
        f->DCountryCode = d;
        f->DLatitude = "51.4706";
        f->DLongitude = "-0.461941";
        return f;
    }

    // A map made the way the airport screen makes it, in a window of its own.
    FullMapView* makeMap(std::shared_ptr<FlightObject> f, int segment, bool modern = true) {
        // Assigning the new holder deletes the previous one together with the map inside it, so a
        // map pointer from an earlier call must not be used after this.
        holder = std::make_unique<QWidget>();
        holder->resize(320, 416);
        FullMapView* m = modern ? new FullMapView_4(QRect(0, 0, 320, 416), holder.get())
                                : new FullMapView(QRect(0, 0, 320, 416), holder.get());
        // Segment 0 is the departure airport, 1 the flight path and 2 the arrival airport.
        // Segment, host and flight are all set before the creat... calls, and comapareAirport()
        // comes last because it fills the category row that creatScrollBgView() has made.
        m->setSelectedSegment(segment);
        m->setTarget(&host);
        m->setQzObj(std::move(f));
        m->creatMap();
        m->creatUpperPart();
        m->creatScrollBgView();
        m->comapareAirport();
        // The list is an optional. Giving it an empty value lets the tests dereference it even
        // before a search has found anything.
        if (!m->ListOfPlaces()) m->setListOfPlaces(QList<QVariantMap>());
        holder->show();
        return m;
    }

    int placeRequests() const {
        // Counts since the server's record was last emptied, so the figures a test expects add up
        // over its taps: 1, then 2, then 3.
        int n = 0;
        for (const auto& r : server->requests())
            if (r.path == "/uds/GlocalSearch") ++n;
        return n;
    }
    // Gives nullptr when the row has no such category, as with "delay" in the eleven-button row.
    // tap() checks for that before it uses the button.
    static ActionView* button(FullMapView* m, const char* query) {
        for (ActionView* b : m->sView()->buttons())
            if (b->catgryObj().query == QLatin1String(query)) return b;
        return nullptr;
    }
    // Taps a category and waits for the search it starts to be answered.
    void tap(FullMapView* m, const char* query) {
        ActionView* b = button(m, query);
        ASSERT_NE(b, nullptr) << query;
        b->clickEvent();
        // Both conditions are needed for a search to count as finished: no answer being handled
        // and no request under way. A category that starts no search meets them at once, so tap()
        // also serves for those that open a screen.
        ASSERT_TRUE(runMainLoopUntil([&] { return !m->isParse() && !m->runningSearches(); }, 10));
    }
    // Counts place marks alone. The airports' own pins and the aircraft are annotations on the
    // same map and must not change the figure.
    static int pins(FullMapView* m) {
        int n = 0;
        for (const auto& a : m->map()->annotations())
            if (std::dynamic_pointer_cast<PlaceMark>(a)) ++n;
        return n;
    }

    Host host;
    // Declared after host, so it is destroyed first: the map inside it was given a pointer to host
    // and must not outlive it.
    std::unique_ptr<QWidget> holder;
};

}  // namespace

// The row depends on the country of the airport the segment shows: the departure's on segment 0,
// the arrival's on segment 2. The United States gives twelve buttons with "delay" second, other
// countries eleven with "hotel" second. So US to GB has 12 on segment 0 and 11 on segment 2, and
// GB to US the reverse.
TEST_F(AirportMapTest, TheCategoryBarFollowsTheAirportsCountries) {
    struct Case {
        const char *c, *d;
        int segment;
        int buttons;
    } cases[] = {
        {"US", "US", 0, 12}, {"US", "US", 2, 12}, {"GB", "FR", 0, 11}, {"US", "GB", 0, 12},
        {"US", "GB", 2, 11}, {"GB", "US", 0, 11}, {"GB", "US", 2, 12},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.c) + "-" + k.d + " " + std::to_string(k.segment));
        FullMapView* m = makeMap(flight(k.c, k.d), k.segment);
        const QList<ActionView*> buttons = m->sView()->buttons();
        ASSERT_EQ(buttons.size(), k.buttons);
        for (int i = 0; i < buttons.size(); ++i) {
            // Buttons are 64 wide and start at 10, so the third one (i = 2) stands at x = 138.
            // Tags count from 1, not 0.
            EXPECT_EQ(buttons[i]->geometry(), QRect(10 + 64 * i, 5, 64, 50));
            EXPECT_EQ(ui::tag(buttons[i]), i + 1);
        }
        EXPECT_EQ(m->sView()->contentSize().width(), 64 * k.buttons);
        EXPECT_EQ(buttons[1]->catgryObj().query, k.buttons == 12 ? "delay" : "hotel");
    }
    // Exactly one side in the United States: the row is empty until an airport fills it.
    holder = std::make_unique<QWidget>();
    // Built by hand because makeMap() also calls comapareAirport(), and this checks the row before
    // that step. The map is a local with holder as its parent: it is destroyed at the end of the
    // test, before holder, so the parent does not delete it a second time.
    FullMapView bare(QRect(0, 0, 320, 416), holder.get());
    bare.setQzObj(flight("US", "GB"));
    bare.setSelectedSegment(1);
    bare.creatMap();
    bare.creatUpperPart();
    bare.creatScrollBgView();
    EXPECT_TRUE(bare.sView()->buttons().isEmpty());
}

TEST_F(AirportMapTest, TheMarkFollowsTheTapAndTheRowSnaps) {
    FullMapView* m = makeMap(flight("US", "US"), 0);
    // With no category chosen the mark is parked far to the left of the row, out of sight. The
    // same rectangle is expected again after the segment change below.
    ASSERT_EQ(m->flashImage()->geometry(), QRect(-254, 48, 15, 15));
    // 416 is the height of the map's view, so the bar starts just below its lower edge. Slid up it
    // stands at 336, with 80 points showing.
    EXPECT_EQ(m->bottomBar()->y(), 416);
    runMainLoopFor(0.05);                       // the zoom has ended
    EXPECT_EQ(m->bottomBar()->y(), 336);        // slid up on the airport segment
    m->sView()->buttons().at(2)->clickEvent();  // x 138: "hotel" on the US table
    // The mark sits 21 points to the right of its button's left edge: 138 + 21 = 159.
    EXPECT_EQ(m->flashImage()->x(), 159);
    ASSERT_TRUE(runMainLoopUntil([&] { return !m->isParse(); }, 10));
    // The row settles on a multiple of the button width, 64. 100 is 36 past 64, more than half a
    // button, and goes on to 128. 96 is exactly half way and falls back to 64. An offset before
    // the start returns to 0.
    for (auto [x, settled] : {std::pair{100.0, 128.0}, {96.0, 64.0}, {-10.0, 0.0}}) {
        m->sView()->setContentOffset(x);
        m->sView()->decisionMake();
        EXPECT_DOUBLE_EQ(m->sView()->contentOffset(), settled);
    }
    // A segment change puts the mark away and slides the bar down on the path.
    m->segmentedControl()->setSelectedSegmentIndex(1);
    // The action takes no argument, so the control's index has to be set before the call; the
    // other tests keep the same order.
    m->airportsegmentAction();
    EXPECT_EQ(m->flashImage()->geometry(), QRect(-254, 48, 15, 15));
    EXPECT_EQ(m->bottomBar()->y(), 416);
    // Compares the last two calls alone, because the hotel tap earlier in this test has left
    // entries of its own.
    EXPECT_EQ(host.calls.mid(host.calls.size() - 2), QStringList({"resize:1", "toolbar:1"}));
}

TEST_F(AirportMapTest, PlacesSearchSendsTheRequestPinsListsAndKeepsOrClears) {
    FullMapView* m = makeMap(flight("US", "US"), 0);
    tap(m, "hotel");
    ASSERT_EQ(placeRequests(), 1);
    // This takes the last request of any kind, so it has to be read right after the tap. The
    // pattern leaves the digits after the sixth decimal open, since the centre is worked out by
    // the map and need not match the flight's text to the last place.
    const auto r = server->requests().back();
    // The centre of the map, zoomed on the airport, as the number's standard text.
    EXPECT_TRUE(
        QRegularExpression("^key=[*]{3}&v=1[.]0&rsz=large&sll=40[.]639801\\d*,-73[.]778900\\d*&"
                           "sspn=0[.]020472,0[.]021458&q=hotel&lssrc=gb2&lscstyle=final&start=0$")
            .match(QString::fromStdString(r.query))
            .hasMatch())
        << r.query;
    ASSERT_EQ(m->ListOfPlaces()->size(), 8);
    EXPECT_EQ(pins(m), 8);
    EXPECT_TRUE(m->badge()->isVisible());
    EXPECT_EQ(m->badgeLabel()->text(), "Hotels");
    // Found places bring the host's segment out ("resize:0"). The categories that open a screen
    // hide it again, as the end of this test shows.
    EXPECT_EQ(host.calls.last(), "resize:0");
    QStringList titles;
    for (const auto& p : *m->ListOfPlaces()) titles << places::placeTitle(p);
    // The expected order is that of QString's own comparison, by character code and with regard to
    // case.
    QStringList sorted = titles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(titles, sorted);

    // The same category again at the same centre: the same places, nothing doubled.
    tap(m, "hotel");
    // A repeated tap does ask the server again, so the list is no cache. What must hold is that
    // the second answer does not add its eight places to the eight already there.
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_EQ(m->ListOfPlaces()->size(), 8);
    EXPECT_EQ(pins(m), 8);

    // Another category empties the list and the pins before its own answer.
    tap(m, "coffee");
    EXPECT_EQ(placeRequests(), 3);
    EXPECT_EQ(m->badgeLabel()->text(), "Coffee");
    // Eight and not sixteen: the hotels' pins went before the coffee places came in.
    EXPECT_EQ(pins(m), 8);
    for (const auto& p : *m->ListOfPlaces())
        EXPECT_TRUE(places::placeTitle(p).contains("Coffee"))
            << places::placeTitle(p).toStdString();

    // The categories that open a screen send nothing.
    host.calls.clear();
    // Each of these hides the segment first and then calls its handler, hence the pairs in the
    // expected list. The records are "none" because this map was given no airport records. Tweets
    // get the map's own latitude and longitude text, not the flight's.
    for (const char* q : {"weather", "delay", "info", "Tweets"}) tap(m, q);
    EXPECT_EQ(placeRequests(), 3);
    EXPECT_EQ(host.calls, QStringList({"resize:1", "weather:none", "resize:1", "delay:none",
                                       "resize:1", "info:none", "resize:1",
                                       "tweets:" + m->latitude() + "," + m->longitude()}));
    EXPECT_FALSE(m->badge()->isVisible());
}

TEST_F(AirportMapTest, APanSearchesAgainOnlyBeyondThreeHundredthsOfADegree) {
    FullMapView* m = makeMap(flight("US", "US"), 0);
    tap(m, "parking");
    ASSERT_FALSE(m->ListOfPlaces()->isEmpty());
    // The distance is measured from the last place in the list, not from the centre of the search
    // before. The longitude is kept the same in both moves, so the latitude alone decides: 0.02
    // degrees away stays quiet, 0.04 is beyond the limit of 0.03 and searches.
    const double last = places::placeLatitude(m->ListOfPlaces()->last());
    const double lon = m->map()->centerCoordinate().longitude;
    m->map()->setCenterCoordinate({last + 0.02, lon});
    // Gives an unwanted search time to start and reach the server before the count is checked.
    runMainLoopFor(0.1);
    EXPECT_EQ(placeRequests(), 1);
    EXPECT_EQ(m->runningSearches(), 0);
    m->map()->setCenterCoordinate({last + 0.04, lon});
    // The search starts inside the call that moves the centre, so it is already counted here
    // without running the main loop.
    EXPECT_EQ(m->runningSearches(), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return m->runningSearches() == 0; }, 10));
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_NEAR(m->latitude().toDouble(), last + 0.04, 1e-4);
}

TEST_F(AirportMapTest, AFailedSearchAlertsOnceAndKeepsThePlaces) {
    FullMapView* m = makeMap(flight("US", "US"), 2);
    tap(m, "car");
    const QList<QVariantMap> before = *m->ListOfPlaces();
    ASSERT_FALSE(before.isEmpty());
    // Switched to failing only after a first search has succeeded, so that there are places to
    // keep. The second tap uses the same category on purpose, since another one would empty the
    // list before its answer.
    standin::PlacesService::on(*server).setMode(standin::PlacesService::Mode::Http500);
    tap(m, "car");
    EXPECT_EQ(alertMessages(), QStringList({"Network Unavailable"}));
    EXPECT_EQ(*m->ListOfPlaces(), before);
    EXPECT_FALSE(m->isParse());  // a later tap works again
}

TEST_F(AirportMapTest, AnAnswerAfterTheScreenIsGoneReachesNothing) {
    auto& svc = standin::PlacesService::on(*server);
    svc.setDelaySeconds(1.0);
    svc.setMode(standin::PlacesService::Mode::Slow);
    FullMapView* m = makeMap(flight("US", "US"), 0);
    // Clicked directly rather than through tap(), which would wait for the answer this test needs
    // to be still on its way.
    button(m, "hotel")->clickEvent();
    // The request has reached the stand-in (a loaded machine may take a while).
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.arrivals() == 1; }, 5000));
    ASSERT_EQ(m->runningSearches(), 1);
    // Deletes the map while its search is running. The loop then runs for 1.5 seconds, longer than
    // the server's delay of 1.0, so the late answer falls due with the map already gone.
    holder.reset();
    runMainLoopFor(1.5);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(placeRequests(), 1);
}

TEST_F(AirportMapTest, ATouchOnTheRouteWithinTwentyPointsOfTheAircraftOpensTheAirline) {
    FullMapView* m = makeMap(flight("US", "GB"), 1, /*modern=*/false);
    ASSERT_NE(m->route(), nullptr);
    auto plane = std::make_shared<FlightAnotation>();
    plane->setCoordinate({45, -40});
    // The aircraft is put into the shared screens state, where the map looks for it when it is
    // touched; it does not have to be added to the map as an annotation.
    screens.selectedFlightAnotation = plane;
    const QPointF at = m->map()->convertCoordinate(plane->coordinate());
    struct Case {
        QPointF offset;
        bool opens;
    } cases[] = {{{20, 20}, true}, {{20, -20}, true}, {{21, 0}, false}, {{0, 21}, false}};
    // The limit holds for each axis by itself, so the area is a square and not a circle. (20, 20)
    // is about 28 points away and still opens the airline, while (21, 0) is nearer but too far
    // along x.
    for (const auto& c : cases) {
        host.calls.clear();
        m->returnToRootView(at + c.offset);
        EXPECT_EQ(host.calls.contains("airline"), c.opens) << c.offset.x() << "," << c.offset.y();
    }
}

TEST_F(AirportMapTest, TheModernPathIsDrawnOnceAfterAirportAndCategoryVisits) {
    FullMapView* m = makeMap(flight("US", "US"), 1);
    auto* modern = static_cast<FullMapView_4*>(m);
    // The number drawn at the start is the yardstick: after the visit to the airport and the
    // category the count has to be the same, neither doubled nor lost.
    const int overlays = int(m->map()->overlays().size());
    ASSERT_GT(overlays, 0);
    m->segmentedControl()->setSelectedSegmentIndex(0);
    m->airportsegmentAction();
    EXPECT_NEAR(m->map()->centerCoordinate().latitude, 40.6398, 1e-3);
    tap(m, "hotel");  // the path stays under the places
    EXPECT_EQ(m->map()->overlays().size(), overlays);
    m->segmentedControl()->setSelectedSegmentIndex(1);
    m->airportsegmentAction();
    EXPECT_EQ(m->map()->overlays().size(), overlays);
    int aircraft = 0;
    for (const auto& a : m->map()->annotations())
        if (std::dynamic_pointer_cast<FlightAnotation>(a)) ++aircraft;
    // One annotation for each flight en route in the overlay data. The limit of one below also
    // holds when that data has no flight, so this test does not demand an aircraft.
    EXPECT_EQ(aircraft, int(modern->overlay_map()->EnrouteFlights.size()));
    EXPECT_LE(aircraft, 1);
}

// ---------------------------------------------------------------- the airport screen

TEST_F(AirportMapTest, TheStarSavesAtTheNextRowOrderAndRemovesAgain) {
    // Two favourites read at start: the star saves at row order 3.
    for (const char* code : {"SFO", "OAK"}) {
        RecentAirports fav;
        fav.AirportCode = code;
        recents.saveFavesAirport(fav, 1);
    }
    recents.loadFavsAirport();
    auto* screen = new AirportDetails(services());
    // The record is empty, so the airport that the star saves comes from the flight: on segment 2
    // that is the arrival, LHR, which the query below looks for.
    screen->setRecent(std::make_shared<AggregatedAirport>());
    screen->setQzObject(flight());
    screen->setSelectedSegment(2);
    show(screen);
    ASSERT_NE(screen->starButton(), nullptr);
    EXPECT_EQ(screen->starButton()->objectName(), "whitestar.png");
    QTest::mouseClick(screen->starButton(), Qt::LeftButton);
    EXPECT_EQ(screen->flag(), 1);
    EXPECT_EQ(screen->starButton()->objectName(), "star1.png");
    // Reads the table itself rather than the recents object, so the row is known to have reached
    // the database. Columns count from 0, which makes integer(1) the row order.
    sql::Statement s(store.database(),
                     "select airportcode, roworder from favsairports where airportcode='LHR'");
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(1), 3);
    QTest::mouseClick(screen->starButton(), Qt::LeftButton);
    EXPECT_EQ(screen->flag(), 0);
    EXPECT_EQ(screen->starButton()->objectName(), "whitestar.png");
    // The flight path shows no star; an airport segment its own.
    screen->mapView()->segmentedControl()->setSelectedSegmentIndex(1);
    screen->mapView()->airportsegmentAction();
    // On the path segment neither airport is the shown one, so the navigation bar has no item on
    // the right.
    EXPECT_FALSE(screen->navigationItem().rightItem);
}

TEST_F(AirportMapTest, TheMapListSwitchComesWithPlacesAndShowsTheShownAirport) {
    auto* screen = new AirportDetails(services());
    screen->setRecent(std::make_shared<AggregatedAirport>());
    screen->setQzObject(flight("US", "US"));
    screen->setSelectedSegment(2);
    show(screen);
    // The switch does not exist until a search has found places; the tap below creates it.
    EXPECT_EQ(screen->mySegController(), nullptr);
    tap(screen->mapView(), "'taxi' OR 'cab'");
    ASSERT_NE(screen->mySegController(), nullptr);
    screen->mySegController()->setSelectedSegmentIndex(1);
    screen->segmentAction();
    PlacesListPane* list = screen->listPane();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(screen->mapView()->isVisible());
    // The heading follows the segment: 2 is the arrival, so the name and code are those of the
    // flight's D fields.
    EXPECT_EQ(list->nameLabel()->text(), "London Heathrow");
    EXPECT_EQ(list->codeLabel()->text(), "LHR");
    EXPECT_EQ(list->placeTable()->numberOfRowsInSection(0), 8);
    EXPECT_TRUE(list->badge()->isVisible());
    // A row opens the place's details.
    clickCell(list->placeTable(), {0, 0});
    auto* details = qobject_cast<DisplayViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->dict(), screen->mapView()->ListOfPlaces()->at(0));
    EXPECT_EQ(details->selectedImageName(), "Taxi.png");
}

TEST_F(AirportMapTest, WeatherRuleAndTheAirlineWithoutCargoSeatguruOrEmptyContacts) {
    auto us = std::make_shared<AggregatedAirport>();
    us->AirportCode = "JFK";
    us->CountryCode = "US";
    auto gb = std::make_shared<AggregatedAirport>();
    gb->AirportCode = "LHR";
    gb->CountryCode = "GB";
    StatusReply answer;
    *answer.AggregatedAirportObjects = {us, gb};
    auto airline = std::make_shared<AirlineDetail>();
    airline->AirlineCode = "AA";
    auto contact = [](const char* name, bool points) {
        auto c = std::make_shared<AirlineContact>();
        c->Name = name;
        // Without points the list member is left unset, which is the case that "Empty" stands for.
        if (points)
            c->AirlineContactPtObj =
                AirlineContactPointList{std::make_shared<AirlineContactPoint>()};
        return c;
    };
    // One contact of the five is kept. Cargo appears in two spellings to show that case does not
    // matter, SeatGuru goes by its name, and "Empty" goes because it has no contact points.
    airline->AirlineContactObj = AirlineContactList{
        contact("Cargo", true), contact("CARGO", true), contact("SeatGuru", true),
        contact("Empty", false), contact("Reservations", true)};
    *answer.AirlineDetailObjects = {airline};
    services().status().setAnswer(answer);

    auto* screen = new AirportDetails(services());
    // The shown airport is LHR while the handler below is given JFK. Using two different airports
    // shows which of them a weather screen was opened for.
    screen->setRecent(gb);
    screen->setQzObject(flight("US", "GB"));
    screen->setSelectedSegment(2);
    show(screen);
    auto top = [&]() -> QString {
        ui::ViewController* s = nav->topViewController();
        if (auto* w = qobject_cast<WeatherInfo*>(s))
            return "WeatherInfo:" + w->airport()->AirportCode;
        if (auto* t = qobject_cast<TWeatherInfo*>(s))
            return "TWeatherInfo:" + t->rec()->AirportCode;
        return {};
    };
    screen->weatherButtonAction(us);  // US without forecast days: the feed's, for the shown airport
    EXPECT_EQ(top(), "TWeatherInfo:LHR");
    nav->popViewControllerAnimated(false);
    // With one forecast day the record is enough by itself, so the same call now opens WeatherInfo
    // for the airport handed in, JFK, and no longer the feed's screen for LHR.
    us->WeatherDayForecast = WeatherDayForecastList{std::make_shared<WeatherDayForecast>()};
    screen->weatherButtonAction(us);
    EXPECT_EQ(top(), "WeatherInfo:JFK");
    nav->popViewControllerAnimated(false);

    screen->showAirlineDeatil();
    auto* info = qobject_cast<AirlineInfo*>(nav->topViewController());
    ASSERT_NE(info, nullptr);
    // The answer's airline is the shortened one from now on, for later screens too;
    // the record it replaced (which the memory of answers may share) is unchanged.
    const auto shortened = services().status().answer().AirlineDetailObjects->value(0);
    EXPECT_EQ(info->airline(), shortened);
    EXPECT_EQ(info->myTable()->numberOfSections(), 1);
    ASSERT_TRUE(shortened && shortened->AirlineContactObj);
    EXPECT_EQ(shortened->AirlineContactObj->value(0)->Name, "Reservations");
    EXPECT_EQ(shortened->AirlineContactObj->size(), 1);
    EXPECT_EQ(shortened->AirlineCode, "AA");
    // The airline set into the answer at the start still has its five contacts: shortening works
    // on a new record and does not touch the shared one.
    EXPECT_EQ(airline->AirlineContactObj->size(), 5);
}

// ---------------------------------------------------------------- the detail screen

TEST_F(AirportMapTest, MapListDetailsKeepOnePaneAndListComesBackWithTheNextSearch) {
    ui::animations::ScopedZeroDuration instant;
    open(flight("US", "US"));
    ui::SegmentedControl* seg = detail->segCntl();
    // The action reads the control it is given, so the index is set first. processEvents() lets
    // queued work run before the next check.
    auto press = [&](int i) {
        seg->setSelectedSegmentIndex(i);
        detail->MapflipAction(seg);
        QCoreApplication::processEvents();
    };
    // The second round catches leftovers of the first: a second map pane next to the old one, or a
    // "List" segment that does not come back after Details has removed it.
    for (int round = 0; round < 2; ++round) {
        press(1);
        FullMapView* pane = detail->fMapView();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(detail->view()->findChildren<FullMapView*>().size(), 1);
        EXPECT_EQ(seg->numberOfSegments(), 2);
        pane->segmentedControl()->setSelectedSegmentIndex(0);
        pane->airportsegmentAction();
        tap(pane, "hotel");
        ASSERT_EQ(seg->numberOfSegments(), 3);
        EXPECT_EQ(seg->titleForSegmentAtIndex(2), "List");
        press(2);
        ASSERT_NE(detail->listBgView(), nullptr);
        EXPECT_TRUE(detail->listBgView()->isVisible());
        EXPECT_EQ(detail->listBgView()->placeTable()->numberOfRowsInSection(0), 8);
        press(0);
        EXPECT_EQ(seg->numberOfSegments(), 2);
        EXPECT_FALSE(pane->isVisible());
        // Details takes the value away altogether, which differs from an empty list. The pane also
        // returns to the path segment, which is why each round has to choose the airport again
        // before it taps.
        EXPECT_FALSE(pane->ListOfPlaces().has_value());
        EXPECT_EQ(pane->segmentedControl()->selectedSegmentIndex(), 1);
    }
}

// The title control of a screen opened from a list stays clear of the bar's
// buttons ("Back", "Add to Trip") and shows its segments' titles whole: with
// "List" once a category found places, and again with two segments after
// Weather, Back and Details.
TEST_F(AirportMapTest, TheTitleControlKeepsClearOfTheBarsButtons) {
    ui::animations::ScopedZeroDuration instant;
    // A plain screen goes underneath first, so that the detail screen is pushed on top of
    // something and the bar shows a Back button.
    show(new ui::ViewController);
    detail = new QZDetailStatusViewController(services());
    detail->setQzObj(flight("US", "US"));
    nav->pushViewController(detail, false);
    QCoreApplication::processEvents();
    ui::SegmentedControl* seg = detail->segCntl();
    ASSERT_NE(seg, nullptr);
    auto expectClear = [&](int segments) {
        ASSERT_TRUE(jltest::transitionsEnded(window.get()));
        ASSERT_EQ(seg->numberOfSegments(), segments);
        QWidget* bar = seg->parentWidget();
        int buttons = 0;
        for (auto* b : bar->findChildren<QAbstractButton*>()) {
            // The control's own segments may be buttons too, so whatever lies inside it is left
            // out. Hidden buttons take no room and are skipped.
            if (!b->isVisible() || seg->isAncestorOf(b)) continue;
            ++buttons;
            EXPECT_FALSE(b->geometry().intersects(seg->geometry())) << b->text().toStdString();
        }
        EXPECT_EQ(buttons, 2);  // Back and Add to Trip
        // Each title, measured in the font its segment really uses, must fit with 8 points to
        // spare, so that it is not cut short.
        for (int i = 0; i < segments; ++i)
            EXPECT_LE(QFontMetrics(seg->fontForSegment(i))
                          .horizontalAdvance(seg->titleForSegmentAtIndex(i)),
                      seg->rectForSegment(i).width() - 8)
                << seg->titleForSegmentAtIndex(i).toStdString();
    };
    expectClear(2);
    jltest::clickSegmentInWindow(seg, 1);  // Map
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    FullMapView* pane = detail->fMapView();
    ASSERT_NE(pane, nullptr);
    jltest::clickSegmentInWindow(pane->segmentedControl(), 0);  // the departure airport
    ActionView* hotels = button(pane, "hotel");
    ASSERT_NE(hotels, nullptr);
    jltest::clickInWindow(hotels);
    ASSERT_TRUE(runMainLoopUntil([&] { return !pane->isParse() && !pane->runningSearches(); }, 10));
    {
        SCOPED_TRACE("List");
        expectClear(3);
    }
    ActionView* weather = button(pane, "weather");
    ASSERT_NE(weather, nullptr);
    jltest::clickInWindow(weather);
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_NE(nav->topViewController(), detail);
    QAbstractButton* back = nullptr;
    QStringList titles;
    for (auto* b : nav->navigationBar()->findChildren<QAbstractButton*>())
        if (b->isVisible()) {
            titles << b->text();
            // Keeps the first visible button as Back. The titles of all visible ones are collected
            // for the failure message.
            if (!back) back = b;
        }
    ASSERT_NE(back, nullptr) << titles.join('|').toStdString();
    jltest::clickInWindow(back);
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_EQ(nav->topViewController(), detail);
    jltest::clickSegmentInWindow(seg, 0);  // Details
    {
        SCOPED_TRACE("Details");
        expectClear(2);
    }
}

TEST_F(AirportMapTest, TheImageMapAsksByFlightOrByPlaceAndRefreshesAfterTwoMinutes) {
    // Style 4 makes the detail screen show a fetched image in place of the drawn map. It has to be
    // set before the screen opens.
    UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 4);
    auto imageRequests = [&] {
        QStringList q;
        for (const auto& r : server->requests())
            if (r.path == "/QuilloryMaps/RouteMapImage.exe") q << QString::fromStdString(r.query);
        return q;
    };
    struct Case {
        const char* status;
        const char* country;
        bool coordinates;
        const char* starts;  // "" when nothing is fetched
    } cases[] = {
        {"A", "US", true, "qtype=gif&acid=AA100&arrap=LHR&depap=JFK&"},
        {"L", "US", true, "qtype=gif&DEPAPNAME=New%20York&ARRAPNAME=London&DEPAPLOC=40.63980103"},
        {"L", "US", false, ""},
    };
    // Status "A" asks by airline and number (AA100) with both airport codes. Status "L" asks by
    // city names and coordinates, and without the departure's latitude it asks for nothing. The
    // refresh time is set in all three cases, even where no image is fetched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.starts);
        server->clearRequests();
        auto f = flight(c.country, "GB", c.status);
        if (!c.coordinates) f->Latitude = QString();
        open(f);
        detail->segCntl()->setSelectedSegmentIndex(1);
        detail->showHideMapAction(detail->segCntl());
        ASSERT_NE(detail->mapView(), nullptr);
        EXPECT_TRUE(detail->refreshMaptime().isValid());
        ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isLoadingMap(); }, 10));
        const QStringList asked = imageRequests();
        if (!*c.starts) {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_TRUE(detail->mapImageView()->image().isNull());  // "Loading..." stays
            continue;
        }
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked.first().startsWith(c.starts)) << asked.first().toStdString();
        EXPECT_TRUE(asked.first().endsWith("&imgwidth=320&imgheight=416"));
        EXPECT_EQ(detail->mapImageView()->image().size(), QSize(320, 416));
    }

    // The refresh fetches again only once the image is older than 120 seconds.
    auto f = flight("US", "GB", "A");
    f->FlightHistoryId = "77";
    StatusReply answer;
    *answer.JetloreObjects = {f};
    services().status().setAnswer(answer);
    server->clearRequests();
    open(f);
    detail->segCntl()->setSelectedSegmentIndex(1);
    detail->showHideMapAction(detail->segCntl());
    ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isLoadingMap(); }, 10));
    const QDateTime start = Clock::now();
    // Both times count from the same start, and the requests add up. At 100 seconds the image is
    // still fresh and the total stays 1. At 121 it has passed the limit of 120 and a second fetch
    // is made.
    for (auto [after, fetches] : {std::pair{100, 1}, {121, 2}}) {
        pinNow(start.addSecs(after));
        detail->updateAfterAnswer(f);
        ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isLoadingMap(); }, 10));
        EXPECT_EQ(imageRequests().size(), fetches) << after;
    }
}

// A route image that declares 5700 x 5700 pixels in 22 KB is refused before it is
// decoded: "Loading..." stays, nothing stays with the flight, and the process does
// not grow by more than a few MB. An image of the view's size still shows, and
// one kept with the flight is decoded away from the window's thread (it shows
// only once the worker is done).
TEST_F(AirportMapTest, ARouteImageFarLargerThanItsViewIsRefusedAndTheWindowNeverDecodes) {
    UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 4);
    standin::Server images;
    const QByteArray crafted = jltest::declaredSizeGif(5700, 5700);
    // 5700 x 5700 is about 32.5 million pixels, or some 130 MB at four bytes each, so a full
    // decode would go far beyond the 6 MB allowed below although the data itself is tiny.
    ASSERT_LT(crafted.size(), 32 * 1024);
    // The handler refers to crafted without copying it, so the bytes must stay alive as long as
    // this server answers.
    images.get("/QuilloryMaps/RouteMapImage.exe",
               [&](const httplib::Request&, httplib::Response& res) {
                   res.set_content(crafted.constData(), size_t(crafted.size()), "image/gif");
               });
    ASSERT_GT(images.start(0), 0);
    // The image service (with the others) on a server that answers the crafted image.
    Deployment::shared().useStandinPort(images.port());
    // Within this test the name hides the fixture's show(): this one opens a flight on the detail
    // screen and goes straight to its image map.
    auto show = [&](std::shared_ptr<FlightObject> f) {
        open(std::move(f));
        detail->segCntl()->setSelectedSegmentIndex(1);
        detail->showHideMapAction(detail->segCntl());
    };

    // The steps of show() are written out here so that the peak can be reset between them.
    // Building the screen is then left out of the figure, and what is measured is the fetch and
    // the handling of the image.
    auto hostile = flight();
    open(hostile);
    detail->segCntl()->setSelectedSegmentIndex(1);
    if (!jltest::resetPeakResident()) GTEST_SKIP() << "the peak memory cannot be reset here";
    const qint64 before = jltest::peakResidentBytes();
    detail->showHideMapAction(detail->segCntl());
    ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isLoadingMap(); }, 30));
    int asked = 0;
    for (const auto& r : images.requests()) asked += r.path == "/QuilloryMaps/RouteMapImage.exe";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(detail->mapImageView()->image().isNull());  // "Loading..." stays
    // A refused image must not be stored with the flight, or the next screen for the same flight
    // would start from it.
    EXPECT_TRUE(hostile->imgData.isEmpty());
    EXPECT_LT(jltest::peakResidentBytes() - before, qint64(6) << 20);
    images.stop();

    // The stand-in's image of the view's size.
    Deployment::shared().useStandinPort(server->port());
    auto good = flight();
    show(good);
    ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isLoadingMap(); }, 30));
    EXPECT_EQ(detail->mapImageView()->image().size(), QSize(320, 416));
    ASSERT_FALSE(good->imgData.isEmpty());
    // Kept with the flight: a new screen shows it once a worker has decoded it.
    show(good);
    // Checked before the main loop runs again: the screen says it is still loading and has no
    // image, so the stored data was not decoded during the call that opened it.
    EXPECT_TRUE(detail->isLoadingMap());
    EXPECT_TRUE(detail->mapImageView()->image().isNull());
    ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isLoadingMap(); }, 30));
    EXPECT_EQ(detail->mapImageView()->image().size(), QSize(320, 416));
}

TEST_F(AirportMapTest, AnAirportWithoutARecordOpensItsScreensWithoutInformation) {
    // The answer holds neither airport: the categories hand over none, and the
    // screens they open show that there is nothing to show.
    auto* screen = new AirportDetails(services());
    screen->setRecent(std::make_shared<AggregatedAirport>());
    screen->setQzObject(flight("GB", "FR"));
    screen->setSelectedSegment(0);
    show(screen);
    // Taken after the screen is up, so any requests made while opening it do not count. Neither
    // category may add one.
    const int before = int(server->requests().size());
    for (const char* q : {"weather", "info"}) {
        SCOPED_TRACE(q);
        tap(screen->mapView(), q);
        ui::ViewController* opened = nav->topViewController();
        ASSERT_NE(opened, screen);
        auto* none = opened->view()->findChild<QWidget*>(QStringLiteral("Noinfoavailable"));
        ASSERT_NE(none, nullptr);
        // isHidden() asks about the widget's own flag. isVisible() would also depend on whether
        // its parents are already on show.
        EXPECT_FALSE(none->isHidden());
        nav->popViewControllerAnimated(false);
    }
    EXPECT_EQ(int(server->requests().size()), before);
}

// The places list flips in over the map (a real transition, whose pictures are
// taken while the list is first shown): every row is painted, title and all, as
// a user sees the window afterwards.
TEST_F(AirportMapTest, ThePlacesListPaintsEveryRowAfterItFlipsIn) {
    struct Case {
        const char* host;
        // Opens the screen, finds the places and gives back the list, or nullptr when a step
        // fails. The functions return a value, so they cannot use the ASSERT macros and leave that
        // check to the loop.
        std::function<PlacesListPane*()> openList;
    };
    const Case cases[] = {
        {"airport screen",
         [&]() -> PlacesListPane* {
             auto* screen = new AirportDetails(services());
             screen->setRecent(std::make_shared<AggregatedAirport>());
             screen->setQzObject(flight("US", "US"));
             screen->setSelectedSegment(2);
             show(screen);
             tap(screen->mapView(), "hotel");
             if (!screen->mySegController()) return nullptr;
             screen->mySegController()->setSelectedSegmentIndex(1);
             screen->segmentAction();
             return screen->listPane();
         }},
        {"detail screen",
         [&]() -> PlacesListPane* {
             open(flight("US", "US"));
             ui::SegmentedControl* seg = detail->segCntl();
             seg->setSelectedSegmentIndex(1);
             detail->MapflipAction(seg);
             // Waits for the flip to the map to end, so that the flip to the list starts from a
             // settled window.
             runMainLoopUntil([&] { return !window->findChild<ui::TransitionOverlay*>(); }, 10);
             FullMapView* pane = detail->fMapView();
             if (!pane) return nullptr;
             pane->segmentedControl()->setSelectedSegmentIndex(0);
             pane->airportsegmentAction();
             tap(pane, "hotel");
             if (seg->numberOfSegments() != 3) return nullptr;
             seg->setSelectedSegmentIndex(2);
             detail->MapflipAction(seg);
             return detail->listBgView();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        PlacesListPane* list = c.openList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(
            runMainLoopUntil([&] { return !window->findChild<ui::TransitionOverlay*>(); }, 10));
        ui::TableView* table = list->placeTable();
        const int rows = table->numberOfRowsInSection(0);
        ASSERT_EQ(rows, 8);
        const QImage shot = window->grab().toImage();
        // Rows are 44 points high and the title's box starts 8 points into its row: row 0 is
        // sampled from y = 8, row 7 from 7 * 44 + 8 = 316.
        for (int row = 0; row < rows; ++row) {
            // The title's dark letters, left of the badge's column.
            const QRect title(table->viewport()->mapTo(window.get(), QPoint(10, row * 44 + 8)),
                              QSize(190, 28));
            int dark = 0;
            for (int y = title.top(); y <= title.bottom(); ++y)
                for (int x = title.left(); x <= title.right(); ++x)
                    if (qGray(shot.pixel(x, y)) < 90) ++dark;
            // The box holds 190 x 28 = 5320 pixels. Some 40 dark ones are enough for a title,
            // while a blank row has none.
            EXPECT_GT(dark, 40) << "row " << row << " is not painted";
        }
        // Drops the window with its screens, so the second case does not find a transition or a
        // list left by the first.
        window.reset();
    }
}

// The airport screen's close-up shows the airport's pin and its end of the path
// from the start, and keeps them through category taps, the screens they open
// and a change of airport; only the places' pins come and go.
TEST_F(AirportMapTest, TheCloseUpKeepsTheAirportsPinAndThePathThroughCategories) {
    // The pin of the airport on segment `segment` and the path, on the map and in view.
    auto showsAirport = [](FullMapView* m, int segment) -> testing::AssertionResult {
        map::MapView* map = m->map();
        const bool departure = segment == 0;
        std::shared_ptr<map::Annotation> pin;
        // Accepts either form of the airport's pin: a Circle that is not drawn and stands for the
        // right end, or a SourcePin or DestPin. One check then serves both system versions the
        // test runs with.
        for (const auto& a : map->annotations()) {
            if (auto c = std::dynamic_pointer_cast<Circle>(a);
                c && !c->isToDraw && c->isSource == departure)
                pin = a;
            if ((departure && std::dynamic_pointer_cast<SourcePin>(a)) ||
                (!departure && std::dynamic_pointer_cast<DestPin>(a)))
                pin = a;
        }
        if (!pin) return testing::AssertionFailure() << "no pin of the airport";
        // Being among the annotations is not enough: the pin needs a view, and its point must lie
        // inside the map's rectangle.
        if (!map->viewForAnnotation(pin) ||
            !QRectF(map->rect()).contains(map->convertCoordinate(pin->coordinate())))
            return testing::AssertionFailure() << "the pin is not in view";
        // The path may be drawn as overlays or as layers; one of the two is enough.
        const bool path = !map->overlays().isEmpty() || !map->layers().isEmpty();
        if (!path) return testing::AssertionFailure() << "no path";
        return testing::AssertionSuccess();
    };
    for (double version : {3.1, 4.2}) {
        SCOPED_TRACE(version);
        // Set before the screen is made, so that the screen and its map are built for this
        // version.
        DeviceProfile::current().systemVersion = version;
        auto* screen = new AirportDetails(services());
        screen->setRecent(std::make_shared<AggregatedAirport>());
        screen->setQzObject(flight("US", "US"));
        screen->setSelectedSegment(0);
        show(screen);
        FullMapView* m = screen->mapView();
        EXPECT_TRUE(showsAirport(m, 0)) << "opened";
        tap(m, "hotel");
        EXPECT_EQ(pins(m), 8);
        EXPECT_TRUE(showsAirport(m, 0)) << "hotels";
        for (const char* q : {"weather", "Tweets"}) {
            tap(m, q);
            ASSERT_NE(nav->topViewController(), screen) << q;
            nav->popViewControllerAnimated(false);
            // Opening another screen clears the places, so after coming back no place pin is left
            // while the airport's pin and the path remain.
            EXPECT_EQ(pins(m), 0) << q;
            EXPECT_TRUE(showsAirport(m, 0)) << "back from " << q;
        }
        tap(m, "coffee");
        ASSERT_GT(pins(m), 0);
        m->segmentedControl()->setSelectedSegmentIndex(2);
        m->airportsegmentAction();
        EXPECT_EQ(pins(m), 0);
        EXPECT_TRUE(showsAirport(m, 2)) << "the other airport";
        window.reset();
    }
}

// A place's callout on the airport close-up stays inside the map between the
// badge at its top and the category bar at its bottom, wherever the pin stands.
TEST_F(AirportMapTest, APlacesCalloutStaysBetweenTheBadgeAndTheCategoryBar) {
    FullMapView* m = makeMap(flight("US", "US"), 0);
    tap(m, "hotel");
    map::MapView* map = m->map();
    // The sum below relies on this position. The map's own coordinates start 55 points lower, so
    // the badge ends at 81 - 55 = 26 and the bar begins at 336 - 55 = 281, which leaves a free
    // band 255 points high.
    ASSERT_EQ(m->bottomBar()->y(), 336);
    // In the map's coordinates: below the badge, above the bar.
    const QRectF free(0, 81 - 55, 320, 336 - 55 - (81 - 55));
    // The points lie near the edges on purpose. (315, 275) is 5 points from the right side and 6
    // above the bar, so a callout simply centred over its pin would stick out.
    for (QPointF at : {QPointF(300, 40), QPointF(10, 60), QPointF(160, 270), QPointF(315, 275)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        QVariantMap place;
        const map::Coordinate c = map->convertPoint(at);
        // Twelve significant digits keep the position exact enough that the pin lands on the
        // chosen point again once the text is read back.
        place["lat"] = QString::number(c.latitude, 'g', 12);
        place["lng"] = QString::number(c.longitude, 'g', 12);
        place["titleNoFormatting"] = "Harbour View Airport Hotel";
        place["streetAddress"] = "1 Terminal Road";
        m->placePins({place});
        // The newest pin is the last annotation. It is removed at the end of each round, so the
        // callout of one point does not affect the next.
        auto pin = map->annotations().last();
        map->selectAnnotation(pin);
        const QRectF callout = map->calloutFrame();
        ASSERT_FALSE(callout.isEmpty());
        EXPECT_TRUE(free.contains(callout)) << callout.x() << "," << callout.y() << " "
                                            << callout.width() << "x" << callout.height();
        map->removeAnnotation(pin);
    }
}
