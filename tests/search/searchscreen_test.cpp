/*
 * Drives the flight search form through its view controllers with clicks and direct calls, using a
 * local server as the flight service, and checks which alert, screen, request or database row
 * results. SearchScreen is the fixture: open() shows the form for one kind of question, the test
 * fills query(), and search() presses Status and runs the event loop until the answer is routed.
 * The kind is held in the shared state.StatusQuery (0 by flight, 1 by airport pair, 2 by one
 * airport) and decides the form's sections and input checks. The status service is shared as well,
 * so a query held by another client blocks the form. Tests that send call startStandin() before
 * open().
 */
#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTimeZone>

#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/strings.h"
#include "platform/sqlite/statement.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screenkit/searchsupport.h"
#include "search/airportsearchviewcontroller.h"
#include "search/dateselectviewcontroller.h"
#include "search/qzlistflights.h"
#include "search/searchfixture.h"
#include "search/searchflightviewcontroller.h"
#include "shell/appdelegate.h"
#include "support/heldquery.h"
#include "trips/addtripviewcontroller.h"

using namespace jl;
using ui::IndexPath;

namespace {

// Builds one flight record as the service would send it. Airline, arrival time and the Status text
// are fixed, so the cases differ by number, StatusCode, airports and departure time. The default
// departure lies on 15 June 2011, the day the fixture's clock stands on.
QByteArray flight(const char* number, const char* status, const char* from = "JFK",
                  const char* to = "LAX", const char* dep = "2011-06-15T10:30:00") {
    return QByteArray("<FlightHistory FlightNumber=\"") + number + "\" StatusCode=\"" + status +
           "\" Status=\"x\" ScheduledGateDepartureDate=\"" + dep +
           "\" ScheduledGateArrivalDate=\"2011-06-15T13:45:00\"><Airline AirlineCode=\"AA\" "
           "Name=\"American\"/><Origin AirportCode=\"" +
           from + "\"/><Destination AirportCode=\"" + to + "\"/></FlightHistory>";
}

// Wraps records in the response's root element. An empty body gives a well-formed answer with no
// flights, which the screen reports as "NoFlightsFound" and not as a network failure.
QByteArray answer(const QByteArray& body) {
    return "<FlightHistoryGetRecordsResponse>" + body + "</FlightHistoryGetRecordsResponse>";
}

// Shared steps for the form tests. The helpers work on the screen last put up, so open() has to
// run before cell(), pressStatus() or search().
class SearchScreen : public SearchTest {
protected:
    // The kind is written before the controller is built, so the form comes up in that kind at
    // once. A second call replaces the screen that the other helpers work on.
    SearchFlightViewController* open(int kind) {
        state.StatusQuery = kind;
        screen = new SearchFlightViewController(services());
        show(screen);
        return screen;
    }
    // Fills the two fields the by-flight checks need, airline code and number. The airline's
    // description is fixed, so a "BA" query made here carries the same text; tests that care about
    // the name set it themselves.
    void byFlight(const char* airline, const char* number) {
        query().AirlineCode = airline;
        query().AirlineCodeDesc = QStringLiteral("American Airlines");
        query().FlightNumber = number;
    }
    // Each section has its content in row 0, so a section number is enough. The result can be
    // null, and callers check it; tests scroll to lower sections before asking for them.
    ui::TableViewCell* cell(int section) {
        return screen->flightTable()->cellForRowAtIndexPath({section, 0});
    }
    // Reads a label by its tag: in the airline and airport rows tag 1 is the code and tag 2 the
    // name or, in an empty row, the placeholder. A missing cell or label gives a marker text, so a
    // comparison fails with a readable message and no null is dereferenced.
    QString cellText(int section, int tag) {
        ui::TableViewCell* c = cell(section);
        if (!c) return QStringLiteral("<no cell>");
        auto* l = ui::viewWithTag<ui::Label>(c, tag);
        return l ? l->text() : QStringLiteral("<no label>");
    }
    // Presses the Status button as the user would.
    void pressStatus() {
        // The Status button follows the input rows. Kinds 0 and 1 have three of them (sections 0
        // to 2), so it is in section 3; kind 2 has the departure type row in section 3 as well,
        // which moves the button to 4. The reuse identifier is checked below, so a changed layout
        // fails here and does not press another button.
        const int section = state.StatusQuery == 1 ? 3 : (state.StatusQuery == 0 ? 3 : 4);
        ui::TableViewCell* c = cell(section);
        // A fatal check in a helper leaves only the helper; the calling test runs on after it.
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->reuseIdentifier(), "identButton");
        auto* button = ui::viewWithTag<ui::Button>(c, 1);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Presses Status and lets the query run until the answer is routed.
    void search() {
        pressStatus();
        // A press refused by the input checks never starts waiting, so the condition holds at once
        // and the loop ends without using its 10 seconds. The validation test relies on that for
        // its alert cases.
        runMainLoopUntil([&] { return !screen->statusQuery().isWaiting(); }, 10);
        // Lets events still queued after the answer was handed over run, so that callers look at
        // the settled screen.
        QCoreApplication::processEvents();
    }
    ui::ViewController* top() const { return nav->topViewController(); }
    // The form has no other use for the right side of its navigation bar in these tests, so an
    // item there is taken as the spinner.
    bool spinnerShown() const { return bool(screen->navigationItem().rightItem); }

    // Set by open(), or directly by the test that presents the form inside a navigation controller
    // of its own.
    SearchFlightViewController* screen = nullptr;
};

}  // namespace

TEST_F(SearchScreen, ValidationAlertsComeInTheirOrderAndSendNothing) {
    struct Case {
        int kind;
        const char *airline, *number, *from, *to;
        const char* alert;  // nullptr: the query goes out
    };
    // Rows with several fields missing fix the order of the checks: with neither airline nor
    // number the airline is asked for first, and with neither airport the departure comes first.
    // "0", "000" and "abc" are refused but "12a" passes, so a number need not consist of digits
    // alone. Kind 2 needs the departure code only, and an arrival code does not stand in for it.
    const Case cases[] = {
        {0, "", "", "", "", "SelectAirline"},
        {0, "", "100", "", "", "SelectAirline"},
        {0, "AA", "", "", "", "EnterFlightNumber"},
        {0, "AA", "0", "", "", "Entervalidflightnumber"},
        {0, "AA", "abc", "", "", "Entervalidflightnumber"},
        {0, "AA", "000", "", "", "Entervalidflightnumber"},
        {0, "AA", "12a", "", "", nullptr},
        {1, "", "", "", "", "SelectDepartureAirport"},
        {1, "", "", "", "LAX", "SelectDepartureAirport"},
        {1, "", "", "JFK", "", "SelectArrivalAirport"},
        {1, "", "", "JFK", "LAX", nullptr},
        {2, "", "", "", "LAX", "SelectAirport"},
        {2, "", "", "JFK", "", nullptr},
    };
    startStandin();
    flightData().setMode(standin::FlightDataService::Mode::Fixture);
    // The three cases that pass ask different questions, so none can be answered from an earlier
    // one, and each has to add one request.
    flightData().setFixture(answer(""));
    open(0);
    StatusService& status = services().status();
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.airline << "/" << c.number << " "
                                        << c.from << "-" << c.to);
        ui::AlertView::dismissAll();
        // One screen serves all the cases, so the kind, the selected segment and the four query
        // fields are set anew each time; otherwise a value left from the case before could satisfy
        // a check.
        state.StatusQuery = c.kind;
        screen->segmentedControl()->setSelectedSegmentIndex(c.kind);
        screen->segmentAction();
        query().AirlineCode = c.airline;
        query().FlightNumber = c.number;
        query().DepartureCode = c.from;
        query().ArrivalCode = c.to;
        // A query answered before, its answer not collected: the service is Ready.
        StatusReply earlier;
        // An answer that nobody waits for must not block a valid press, and a refused press must
        // leave it alone. That is why the alert cases expect the state to be Ready still, and the
        // others expect their request to go out.
        earlier.outcome = QueryOutcome::OneFlight;
        status.setAnswer(earlier);
        const quint64 queries = status.queriesRun();
        search();
        if (c.alert) {
            EXPECT_EQ(alertMessages(), QStringList{c.alert});
            EXPECT_EQ(status.queriesRun(), queries) << "no query run";
            EXPECT_EQ(status.parsingState(), ParsingState::Ready);
            EXPECT_FALSE(screen->statusQuery().isWaiting());
            EXPECT_TRUE(screen->statusQuery().canSend()) << "the next press may send";
            EXPECT_FALSE(spinnerShown());
            EXPECT_EQ(flightRequests(), sent) << "nothing sent";
        } else {
            ++sent;
            EXPECT_EQ(flightRequests(), sent);
            EXPECT_EQ(alertMessages(), QStringList{"NoFlightsFound"}) << "the empty answer";
        }
    }
    // "12a" went out as it stands.
    const auto requests = server->requests();
    // The "12a" row is the first one that sends, so its request is at the front. The "&" in the
    // search text ends the value, so a longer number would not match.
    EXPECT_NE(QString::fromStdString(requests.front().query).indexOf("flightNumber=12a&"), -1);
}

// An airport's name stays clear of the row's arrow and readable: a name that
// fits is shown whole, a longer one shrinks a little and then ends in "…".
TEST_F(SearchScreen, AirportNamesStayClearOfTheArrowAndReadable) {
    query().DepartureCode = "LHR";
    query().DepartureCodeDesc = "London Heathrow Airport";
    query().ArrivalCode = "ATL";
    query().ArrivalCodeDesc = "Hartsfield Jackson Atlanta International Airport";
    // The names are put in the query before the form opens, so its first layout already has them.
    open(1);
    struct Case {
        int section;
        bool whole;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        ui::TableViewCell* row = cell(c.section);
        ASSERT_NE(row, nullptr);
        auto* name = ui::viewWithTag<ui::Label>(row, 2);
        ASSERT_NE(name, nullptr);
        // QRect::right() is the last pixel inside the rectangle, x + width - 1, so a label that
        // ends exactly at the edge of the content view has right() equal to width - 1 and still
        // passes.
        EXPECT_LE(name->geometry().right(), row->contentView()->width() - 1) << "under the arrow";
        // Shrinking has a floor of 14 pixels; a name that is still too long there has to be cut
        // instead.
        EXPECT_GE(name->font().pixelSize(), 14);
        // displayedText() is what is drawn and text() the full name, so the two differ just when
        // the name was shortened.
        EXPECT_EQ(name->displayedText() == name->text(), c.whole)
            << name->displayedText().toStdString();
    }
}

// Another screen's query runs: while it fetches, and once answered until its
// answer is handed over.
TEST_F(SearchScreen, StatusWhileAQueryRunsDoesNothing) {
    startStandin();
    open(0);
    byFlight("AA", "100");
    StatusService& status = services().status();
    // A second client on the service the screen uses. Its query can be kept on its way until
    // release(), which gives the test time to press Status in the middle of a fetch.
    jltest::HeldQuery other(status);
    // The press does nothing: no query, no alert, no spinner, nothing scheduled.
    auto pressChangesNothing = [&](int parsing) {
        const quint64 queries = status.queriesRun();
        pressStatus();
        EXPECT_EQ(status.queriesRun(), queries);
        EXPECT_EQ(status.parsingState(), parsing);
        EXPECT_TRUE(other.isWaiting());
        EXPECT_TRUE(alertMessages().isEmpty());
        EXPECT_FALSE(spinnerShown());
        EXPECT_FALSE(screen->statusQuery().isWaiting());
        // A deferred retry would change nothing visible now but could start a query later, so the
        // screen's query must have no pending call either.
        EXPECT_EQ(pendingPerforms(&screen->statusQuery()), 0);
    };

    ASSERT_TRUE(other.send());
    runMainLoopFor(0.05);
    ASSERT_TRUE(status.isFetching());
    pressChangesNothing(ParsingState::Started);
    // The second press comes after more turns of the loop, so it would notice work the first one
    // had left for later.
    runMainLoopFor(0.05);
    pressChangesNothing(ParsingState::Started);
    ASSERT_TRUE(other.release());
    EXPECT_EQ(other.replies(), 1);

    // Not an address: answered at once, handed over on a later turn of the loop.
    ASSERT_TRUE(other.client().send({QStringLiteral("no address"), false, 0, state.history}));
    // The press has to come before the loop runs again, because the next turn hands the answer
    // over and ends the Ready state.
    pressChangesNothing(ParsingState::Ready);
    runMainLoopFor(0.05);
    EXPECT_EQ(other.replies(), 2);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_FALSE(spinnerShown());
    // Neither the presses nor the other client's two questions count as a flight request at the
    // local server.
    EXPECT_EQ(flightRequests(), 0);
}

TEST_F(SearchScreen, AnswersAreRoutedToTheirAlertOrScreen) {
    struct Case {
        QByteArray body;
        double systemVersion;
        const char* alert;   // expected alert, or
        const char* screen;  // expected class of the pushed screen
        int flights;
    };
    // The number of flights picks the path: none gives an alert, one the detail screen, two a
    // list. The system version picks the list class, QZListFlights_4 for 4.0 and 4.2 and
    // QZListFlights for 3.1. A single flight with code "NO", "U" or "DN" gives an alert instead of
    // its detail screen. The last record has an airline and a status but no number, airports or
    // times; it is counted in the answer, yet the user is told "NoFlightsFound".
    const Case cases[] = {
        {answer(""), 4.2, "NoFlightsFound", nullptr, 0},
        {answer(flight("100", "A")), 4.2, nullptr, "jl::QZDetailStatusViewController", 1},
        {answer(flight("100", "S") + flight("200", "L", "JFK", "SFO", "2011-06-15T11:00:00")), 4.2,
         nullptr, "jl::QZListFlights_4", 2},
        {answer(flight("100", "S") + flight("200", "L", "JFK", "SFO", "2011-06-15T11:00:00")), 4.0,
         nullptr, "jl::QZListFlights_4", 2},
        {answer(flight("100", "S") + flight("200", "L", "JFK", "SFO", "2011-06-15T11:00:00")), 3.1,
         nullptr, "jl::QZListFlights", 2},
        {answer(flight("100", "NO")), 4.2, "notoperational", nullptr, 1},
        {answer(flight("100", "U")), 4.2, "Noavbflight", nullptr, 1},
        {answer(flight("100", "DN")), 4.2, "Noavbflight", nullptr, 1},
        {answer("<FlightHistory StatusCode=\"S\"><Airline AirlineCode=\"AA\"/></FlightHistory>"),
         4.2, "NoFlightsFound", nullptr, 1},
    };
    startStandin();
    flightData().setMode(standin::FlightDataService::Mode::Fixture);
    open(0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n << " " << c.body.left(120).constData());
        // Set before the search, since the list class is chosen when the answer is routed.
        DeviceProfile::current().systemVersion = c.systemVersion;
        ui::AlertView::dismissAll();
        // Takes away the screen pushed by the case before, so that the form is on top again and
        // top() shows what this case pushed.
        nav->popToRootViewControllerAnimated(false);
        state.selectedFlightObject.reset();
        // Starts as a non-null value so that the check for null below proves that the search
        // cleared it.
        state.selectedTripFlight = std::make_shared<TripFlight>();
        flightData().setFixture(c.body);
        byFlight("AA", QByteArray::number(100 + n++).constData());  // a new question each time
        search();
        EXPECT_FALSE(spinnerShown());
        EXPECT_EQ(services().status().parsingState(), ParsingState::Idle);
        EXPECT_EQ(state.selectedTripFlight, nullptr);
        // The service is Idle again by now but keeps its last answer, which the detail check below
        // also reads. A wrong count ends the test here, before first() could be called on an empty
        // list.
        ASSERT_EQ(services().status().answer().JetloreObjects->size(), c.flights);
        if (c.alert) {
            EXPECT_EQ(alertMessages(), QStringList{c.alert});
            EXPECT_EQ(top(), screen);
        } else {
            EXPECT_TRUE(alertMessages().isEmpty());
            EXPECT_STREQ(top()->metaObject()->className(), c.screen);
        }
        if (auto* detail = qobject_cast<QZDetailStatusViewController*>(top())) {
            EXPECT_EQ(detail->qzObj(), services().status().answer().JetloreObjects->first());
            EXPECT_FALSE(detail->isFromTripIt());
            // The title comes from the answer and not from the question: this case is the second,
            // so the query asked for AA 101, while the record sent back is flight 100.
            EXPECT_EQ(detail->title(), "AA 100");
        }
        // QZListFlights_4 is accepted by this cast too, so the check covers all three list cases.
        if (auto* list = qobject_cast<QZListFlights*>(top())) {
            EXPECT_EQ(list->flights().size(), 2);
            EXPECT_FALSE(list->isFromTrips());
            EXPECT_EQ(screen->navigationItem().backTitle, "Back");
        }
    }
    // "U" still leaves the flight selected.
    ui::AlertView::dismissAll();
    // A number not used by the loop, whose questions ran from 100 to 108, so the selected flight
    // can only come from this answer.
    flightData().setFixture(answer(flight("777", "U")));
    byFlight("AA", "777");
    search();
    ASSERT_NE(state.selectedFlightObject, nullptr);
    EXPECT_EQ(state.selectedFlightObject->FlightNumber, "777");
}

TEST_F(SearchScreen, ARefusedConnectionSaysNetworkUnavailable) {
    startStandin();
    // The server has to be listening before it is stopped, so the test waits up to 5 seconds for
    // it; the address the screen will use is already set up by then.
    runMainLoopUntil([&] { return server->raw().is_running(); }, 5);
    server->stop();  // nobody listens on the port any more
    open(0);
    byFlight("AA", "100");
    search();
    EXPECT_EQ(alertMessages(), QStringList{"NetworkUnavailable"});
    EXPECT_EQ(top(), screen);
    EXPECT_FALSE(spinnerShown());
    EXPECT_EQ(services().status().parsingState(), ParsingState::Idle);
}

TEST_F(SearchScreen, SpinnerWhileTheQueryIsOnItsWay) {
    startStandin();
    open(2);
    query().DepartureCode = QStringLiteral("JFK");
    // pressStatus() and not search(), which would run the loop until the answer was routed and so
    // miss the state in between.
    pressStatus();
    EXPECT_TRUE(spinnerShown()) << "put up in the press itself";
    EXPECT_TRUE(screen->statusQuery().isWaiting()) << "the answer comes later, not in the press";
    EXPECT_TRUE(services().status().isFetching()) << "the fetch runs off the window's thread";
    // Waits for the spinner itself to go, then checks that the query ended with it, so the two
    // cannot come apart unnoticed.
    runMainLoopUntil([&] { return !spinnerShown(); }, 10);
    EXPECT_FALSE(screen->statusQuery().isWaiting());
    EXPECT_EQ(flightRequests(), 1);
}

TEST_F(SearchScreen, LiveScenarioAnswersAnAirportSearchWithAList) {
    startStandin();
    // Taken from the scenario and not written down here, so that the search is sure to have
    // several flights to list whatever the scenario holds.
    const QString busiest = flightData().scenario()->busiestAirport();
    open(2);
    query().DepartureCode = busiest;
    query().QueryTimePeriod = 5;
    search();
    ASSERT_TRUE(alertMessages().isEmpty()) << alertMessages().join(",").toStdString();
    auto* list = qobject_cast<QZListFlights_4*>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->flights().size(), 1);
    for (const auto& f : list->flights()) EXPECT_EQ(f->AirportCode, busiest);
    // The airport went to the recent airports.
    recents.loadRecentAirports();
    ASSERT_FALSE(recents.recentAirports().isEmpty());
    EXPECT_EQ(recents.recentAirports().first().AirportCode, busiest);
    window->grab().save(QCoreApplication::applicationDirPath() + "/search-live-list.png");
}

TEST_F(SearchScreen, LiveScenarioAnswersAFlightSearchWithItsDetailScreen) {
    startStandin();
    const auto scenario = flightData().scenario();
    // The flight is picked for the fixture's day, and the query below asks for search::today(),
    // which has to be the same day for the service to find it.
    const auto today = scenario->allDepartingOn(QDate(2011, 6, 15), Clock::now());
    ASSERT_FALSE(today.empty());
    const standin::ScenarioFlight& f = today.front();
    open(0);
    // f.airline is an index into the scenario's airline table, not a code, so both the code and
    // the name are looked up through it.
    query().AirlineCode = scenario->airlines()[size_t(f.airline)].code;
    query().AirlineCodeDesc = scenario->airlines()[size_t(f.airline)].name;
    query().FlightNumber = f.number;
    query().DepartureDate = search::today();
    search();
    ASSERT_TRUE(alertMessages().isEmpty()) << alertMessages().join(",").toStdString();
    auto* detail = qobject_cast<QZDetailStatusViewController*>(top());
    ASSERT_NE(detail, nullptr) << top()->metaObject()->className();
    EXPECT_EQ(detail->qzObj()->FlightNumber, f.number);
    // Compares pointers: the detail screen shows the very object selected in the shared state, not
    // an equal copy.
    EXPECT_EQ(state.selectedFlightObject, detail->qzObj());
    window->grab().save(QCoreApplication::applicationDirPath() + "/search-live-detail.png");
}

TEST_F(SearchScreen, RecentsSavedOnSend) {
    startStandin();
    flightData().setMode(standin::FlightDataService::Mode::Fixture);
    // An empty answer shows that recents are kept for what was asked, whatever the service finds.
    flightData().setFixture(answer(""));
    open(1);
    query().DepartureCode = "JFK";
    query().DepartureCodeDesc = "John F Kennedy";
    query().ArrivalCode = "LAX";
    query().ArrivalCodeDesc = "Los Angeles";
    search();
    screen->segmentedControl()->setSelectedSegmentIndex(0);
    screen->segmentAction();
    byFlight("BA", "117");
    search();
    recents.loadRecentAirports();
    recents.loadRecentAirlines();
    QStringList airports;
    for (const auto& a : recents.recentAirports()) airports << a.AirportCode;
    // The by-flight search that followed added no airport, although the query object was used for
    // both searches. The order of the two is left open, so membership is checked and not position.
    EXPECT_EQ(airports.size(), 2);
    EXPECT_TRUE(airports.contains("JFK") && airports.contains("LAX"));
    ASSERT_EQ(recents.recentAirlines().size(), 1);
    EXPECT_EQ(recents.recentAirlines().first().AirlineCode, "BA");
}

TEST_F(SearchScreen, FormsHaveTheirSectionsAndRows) {
    open(0);
    auto* table = screen->flightTable();
    EXPECT_EQ(screen->title(), "Jetlore");
    struct Form {
        int kind;
        QStringList idents;
        QStringList titles;
    };
    // Titles are listed for the first three sections only; the sections after them have a header
    // of height 0. Section 3 differs by kind: the Status button for 0 and 1, the departure type
    // for 2.
    const Form forms[] = {
        {0,
         {"ImageCodeAndText", "FlightNo", "ImageAndText", "identButton", "identButton2"},
         {"Airline", "FlightNo", "DepartureDate"}},
        {1,
         {"ImageCodeAndText", "ImageCodeAndText", "ImageAndText", "identButton"},
         {"DepartureAirport", "ArrivalAirport", "DepartureDate"}},
        {2,
         {"ImageCodeAndText", "ImageAndText", "ImageAndText", "Jetloreseg", "identButton"},
         {"Airport", "TimePeriod", "Date"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.kind);
        // A real click on the segment, so the path from the control to the kind and the table
        // reload is covered too, unlike in tests that call segmentAction() themselves.
        QTest::mouseClick(screen->segmentedControl(), Qt::LeftButton, {},
                          screen->segmentedControl()->rectForSegment(f.kind).center());
        EXPECT_EQ(state.StatusQuery, f.kind);
        ASSERT_EQ(table->numberOfSections(), f.idents.size());
        for (int s = 0; s < f.idents.size(); ++s) {
            // Brings the row into view before its cell is asked for, as the lower sections may lie
            // outside the visible part.
            table->scrollToRowAtIndexPath({s, 0}, ui::TableView::ScrollPosition::Middle, false);
            ASSERT_NE(cell(s), nullptr);
            EXPECT_EQ(cell(s)->reuseIdentifier(), f.idents[s]);
            EXPECT_EQ(table->rectForRowAtIndexPath({s, 0}).height(), 44);
            QWidget* header = table->headerViewForSection(s);
            EXPECT_EQ(table->rectForHeaderInSection(s).height(), s <= 2 ? 32 : 0);
            if (s <= 2) {
                ASSERT_NE(header, nullptr);
                QStringList texts;
                for (auto* l : header->findChildren<ui::Label*>()) texts << l->text();
                EXPECT_TRUE(texts.contains(f.titles[s])) << texts.join(",").toStdString();
                auto* swap = ui::viewWithTag(header, SearchFlightViewController::kSwapButtonTag);
                ASSERT_NE(swap, nullptr);
                // Each of the three headers has the button and hides it where it has no use; only
                // the arrival header of kind 1, between the two airports, shows it.
                EXPECT_EQ(swap->isHidden(), !(f.kind == 1 && s == 1));
            }
        }
    }
    // Placeholders of empty rows; the window row text.
    table->scrollToRowAtIndexPath({0, 0}, ui::TableView::ScrollPosition::Top, false);
    // The loop ended with kind 2, so these rows belong to the one-airport form.
    EXPECT_EQ(cellText(0, 2), "SelectAirport");
    EXPECT_EQ(cellText(1, 2), "listTime" + QString::number(query().QueryTimePeriod));
}

// The form is presented by the trips screen inside a navigation controller of its
// own; its "Trips" button takes it away again.
TEST_F(SearchScreen, TripsButtonReturnsToTheTripsScreen) {
    auto* trips = new ui::ViewController;
    show(trips);
    screen = new SearchFlightViewController(services());
    auto* formNav = new ui::NavigationController(screen);
    trips->presentModalViewController(formNav, false);
    ASSERT_EQ(trips->modalViewController(), formNav);
    // Lets the presented form lay itself out, so that the button is in place for the click.
    QCoreApplication::processEvents();
    auto* button = qobject_cast<QPushButton*>(formNav->navigationBar()->leftView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Trips");
    QTest::mouseClick(button, Qt::LeftButton);
    // The form may need some turns of the loop to go away, so the test waits for up to 5 seconds
    // and then checks the result on its own.
    runMainLoopUntil([&] { return trips->modalViewController() == nullptr; }, 5);
    EXPECT_EQ(trips->modalViewController(), nullptr);
    EXPECT_EQ(top(), trips);
}

// The two faults a user met: an answer that broke off after its first flight
// opened that flight's detail screen, and a damaged history row answered
// "NoFlightsFound" without asking the service.
TEST_F(SearchScreen, ACutAnswerAndADamagedCacheRowAsTheUserMeetsThem) {
    startStandin();
    flightData().setMode(standin::FlightDataService::Mode::Fixture);
    const QByteArray whole = answer(flight("100", "A") + flight("100", "A", "JFK", "SFO"));
    // The closing tag is 16 characters long, so 20 keeps the first flight complete plus the first
    // 4 characters of the second, "<Fli". The reader thus has one usable flight in hand when the
    // text ends in the middle of a tag.
    flightData().setFixture(whole.left(whole.indexOf("</FlightHistory>") + 20));
    open(0);
    byFlight("AA", "100");
    search();
    EXPECT_EQ(alertMessages(), QStringList{"NetworkUnavailable"});
    EXPECT_EQ(top(), screen) << "no detail screen for what was read before the cut";
    EXPECT_EQ(services().status().parsingState(), ParsingState::Idle);
    {
        sql::Statement count(store.database(), "select count(*) from history");
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.integer(0), 0) << "nothing cached";
    }

    // A whole answer is cached; then its row's flights are damaged on disk.
    ui::AlertView::dismissAll();
    // The same question as before the cut. It can be answered by the service because the broken
    // answer left no row behind.
    flightData().setFixture(answer(flight("100", "A")));
    search();
    ASSERT_STREQ(top()->metaObject()->className(), "jl::QZDetailStatusViewController");
    nav->popToRootViewControllerAnimated(false);
    {
        sql::Statement damage(store.database(), "update history set STATUS=?");
        damage.bindBlob(1, QByteArray("bplist00 not an archive"));
        ASSERT_TRUE(damage.run());
    }
    // A row is met damaged in a later run: the user database is opened again, and
    // this run's memory of the answer is gone with it.
    store.close();
    store.initializeDatabase();
    ASSERT_TRUE(store.database());
    // With only 10 seconds gone a sound row would still be used, so the extra request counted
    // below is owed to the damage and not to age.
    Clock::advance(10);  // well within the 180 s
    const int before = flightRequests();
    search();
    EXPECT_EQ(flightRequests(), before + 1) << "the damaged row is no answer: fetched";
    EXPECT_TRUE(alertMessages().isEmpty()) << alertMessages().join(",").toStdString();
    EXPECT_STREQ(top()->metaObject()->className(), "jl::QZDetailStatusViewController");
    sql::Statement rows(store.database(), "select count(*) from history");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.integer(0), 1) << "the damaged row replaced by the new answer";
}

// A by-flight question three days ahead goes to the schedule-verify service, and
// its answer is read by the schedule-verify reader.
TEST_F(SearchScreen, AFarFutureFlightAsksTheScheduleVerifyService) {
    startStandin();
    flightData().setMode(standin::FlightDataService::Mode::Fixture);
    flightData().setFixture(
        "<EMSFlightMonitorVerifyResponse><VerificationResult FlightNumber=\"100\" "
        "DepartureDate=\"2011-06-18T08:15:00\" ArrivalDate=\"2011-06-18T11:40:00\">"
        "<Airline AirlineCode=\"AA\" Name=\"American\"/>"
        "<DepartureAirport AirportCode=\"JFK\"/><ArrivalAirport AirportCode=\"LAX\"/>"
        "</VerificationResult></EMSFlightMonitorVerifyResponse>");
    open(0);
    byFlight("AA", "100");
    // Exactly three days ahead already counts: with the clock on 15 June the query is for 18 June,
    // the date expected in the request, and aboveThreeDays is set.
    query().DepartureDate = search::dayOffset(search::today(), 3);
    search();
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    const QString sent = QString::fromStdString(requests.front().query);
    EXPECT_TRUE(sent.contains("EMSFlightMonitorVerifyService")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("2011-06-18")) << sent.toStdString();
    EXPECT_TRUE(services().status().answer().request.aboveThreeDays);
    ASSERT_TRUE(alertMessages().isEmpty()) << alertMessages().join(",").toStdString();
    auto* detail = qobject_cast<QZDetailStatusViewController*>(top());
    ASSERT_NE(detail, nullptr) << top()->metaObject()->className();
    EXPECT_EQ(detail->qzObj()->FlightNumber, "100");
    // DAirportCode holds the arrival side here: the answer's DepartureAirport is JFK and its
    // ArrivalAirport is LAX.
    EXPECT_EQ(detail->qzObj()->DAirportCode, "LAX");
    // The same question an hour later (well past 180 s) comes from the cache.
    nav->popToRootViewControllerAnimated(false);
    Clock::advance(3600);
    search();
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_NE(qobject_cast<QZDetailStatusViewController*>(top()), nullptr);
}

TEST_F(SearchScreen, SwapMovesTheAirportsAndNeedsOne) {
    open(1);
    screen->exchangeButtonAction();
    // isNull() and not isEmpty(): with no airport given, the swap must not write even an empty
    // string to the fields.
    EXPECT_TRUE(query().DepartureCode.isNull() && query().ArrivalCode.isNull());
    query().DepartureCode = "JFK";
    query().DepartureCodeDesc = "Kennedy";
    auto* header = screen->flightTable()->headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    auto* swap = qobject_cast<ui::Button*>(
        ui::viewWithTag(header, SearchFlightViewController::kSwapButtonTag));
    ASSERT_NE(swap, nullptr);
    QTest::mouseClick(swap, Qt::LeftButton);
    EXPECT_TRUE(query().DepartureCode.isEmpty());
    EXPECT_TRUE(query().DepartureCodeDesc.isEmpty());
    EXPECT_EQ(query().ArrivalCode, "JFK");
    EXPECT_EQ(query().ArrivalCodeDesc, "Kennedy");
    // The table has to be refreshed by the swap itself, as nothing here reloads it. The code moved
    // to the arrival row, and the departure row is back to its placeholder.
    EXPECT_EQ(cellText(1, 1), "JFK");
    EXPECT_EQ(cellText(0, 2), "SelectDepartureAirport");
}

// The date rules count calendar days: on the autumn clock change day in London
// (25 hours long), the day after tomorrow is 49 hours after midnight, and it must
// still count as the day after tomorrow.
TEST_F(SearchScreen, DateRulesKeepYesterdayToTheDayAfterTomorrow) {
    for (const char* tz : {"UTC", "Europe/London"}) {
        // The zone is set before the dates are made, because startOfDay() uses the local zone. The
        // UTC round has no clock changes and gives the plain result for the same days.
        jltest::ScopedTimeZone zone(tz);
        // An ordinary day, the 25-hour autumn day and the 23-hour spring day. On the last one in
        // London the day after tomorrow starts 47 hours after midnight, so counting in hours would
        // go wrong in the other direction.
        for (QDate day : {QDate(2011, 6, 15), QDate(2011, 10, 30), QDate(2011, 3, 27)}) {
            jltest::ScopedNow at(QDateTime(day, QTime(12, 0), QTimeZone(QByteArray(tz))));
            const QDateTime today = day.startOfDay();
            struct Case {
                int kind, offset;
                bool kept;
            };
            // Yesterday is the lower limit for all kinds. Kind 0 has no upper limit in these cases
            // (200 days are kept), while kinds 1 and 2 stop at the day after tomorrow: 2 is kept,
            // 3 and 7 go back to today.
            const Case cases[] = {
                {0, -2, false}, {0, -1, true},  {0, 0, true},  {0, 2, true},  {0, 3, true},
                {0, 200, true}, {1, -2, false}, {1, -1, true}, {1, 2, true},  {1, 3, false},
                {2, -3, false}, {2, 1, true},   {2, 2, true},  {2, 7, false},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << tz << " " << day.toString().toStdString()
                                                << " kind " << c.kind << " day " << c.offset);
                HistoryObj h;
                h.DepartureDate = day.addDays(c.offset).startOfDay();
                search::applyDateRules(h, c.kind);
                // A date that is kept must come back unchanged, and one that is refused becomes
                // today, not the nearest allowed day.
                EXPECT_EQ(h.DepartureDate, c.kept ? day.addDays(c.offset).startOfDay() : today);
            }
            HistoryObj none;
            // A query without a date gets today.
            search::applyDateRules(none, 1);
            EXPECT_EQ(none.DepartureDate, today);
        }
    }
}

TEST_F(SearchScreen, KindChangeAndAppearanceApplyTheDateRules) {
    open(0);
    query().DepartureDate = search::dayOffset(search::today(), 7);
    screen->viewWillAppear(false);
    EXPECT_EQ(query().DepartureDate, search::dayOffset(search::today(), 7)) << "by flight keeps it";
    QTest::mouseClick(screen->segmentedControl(), Qt::LeftButton, {},
                      screen->segmentedControl()->rectForSegment(1).center());
    // Kind 1 does not allow a date seven days ahead, so the switch itself resets it. Going back to
    // kind 0 does not bring the old date back, as it was overwritten in the query.
    EXPECT_EQ(query().DepartureDate, search::today());
    QTest::mouseClick(screen->segmentedControl(), Qt::LeftButton, {},
                      screen->segmentedControl()->rectForSegment(0).center());
    EXPECT_EQ(query().DepartureDate, search::today());
    // A day before yesterday goes back to today when the screen appears again.
    query().DepartureDate = search::dayOffset(search::today(), -2);
    auto* picker = new DateSelectViewController;
    // Covering the form and uncovering it again is what makes it appear, so the rules run by the
    // normal route and not by a direct call as above.
    nav->pushViewController(picker, false);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(query().DepartureDate, search::today());
    EXPECT_EQ(cellText(2, 2), "Today");
}

TEST_F(SearchScreen, DefaultWindowIsTheHourAtTheDepartureAirport) {
    // 12:00 UTC: 08:00 in New York, 22:00 in Sydney, 13:00 in London.
    struct Case {
        const char* airport;
        int window;
    };
    // The hour at the airport picks the window: 8 gives 3, 13 gives 5 and 22 gives 8. An empty or
    // unknown code falls back to the device's hour, here 12 in UTC, which gives 5.
    const Case cases[] = {{"JFK", 3}, {"SYD", 8}, {"LHR", 5}, {"", 5}, {"QQQ", 5}};
    jltest::ScopedTimeZone device("UTC");
    const QByteArray utc = QTimeZone::systemTimeZoneId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.airport);
        state.history = std::make_shared<HistoryObj>();
        query().DepartureCode = c.airport;
        // None of the expected windows is 1, so the value found after open() must have been worked
        // out there.
        query().QueryTimePeriod = 1;
        open(2);
        EXPECT_EQ(query().QueryTimePeriod, c.window);
        EXPECT_EQ(QTimeZone::systemTimeZoneId(), utc) << "the process zone is left alone";
    }
    // A device in Tokyo (21:00) without an airport: the device's hour.
    jltest::ScopedTimeZone tokyo("Asia/Tokyo");
    state.history = std::make_shared<HistoryObj>();
    open(2);
    EXPECT_EQ(query().QueryTimePeriod, 8);
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), "Asia/Tokyo");
}

TEST_F(SearchScreen, ShakeResetsTheFormToTheNewEmptyQuery) {
    open(0);
    byFlight("AA", "100");
    query().DepartureDate = search::dayOffset(search::today(), 1);
    screen->flightTable()->reloadData();
    EXPECT_EQ(cellText(0, 1), "AA");
    // What the application does on a shake.
    state.history = std::make_shared<HistoryObj>();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kClearHistoryDataNotification));
    EXPECT_EQ(screen->history(), state.history);
    EXPECT_EQ(query().DepartureDate, search::today());
    EXPECT_EQ(cellText(0, 1), "");
    EXPECT_EQ(cellText(0, 2), "SelectAirline");
    EXPECT_EQ(cellText(2, 2), "Today");

    // Not while another screen covers it.
    nav->pushViewController(new DateSelectViewController, false);
    auto before = state.history;
    state.history = std::make_shared<HistoryObj>();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kClearHistoryDataNotification));
    // The covered form ignores the notification and stays on its former query, though the shared
    // state has moved on to a new one.
    EXPECT_EQ(screen->history(), before);
}

TEST_F(SearchScreen, RowsOpenTheirPickers) {
    struct Case {
        int kind, section;
        const char* picker;
    };
    const Case cases[] = {
        {0, 0, "jl::FlightSearchViewController"},  {0, 1, "jl::FlightNoViewController"},
        {0, 2, "jl::DateSelectViewController"},    {1, 0, "jl::AirportSearchViewController"},
        {1, 1, "jl::AirportSearchViewController"}, {1, 2, "jl::DateSelectViewController"},
        {2, 0, "jl::AirportSearchViewController"}, {2, 1, "jl::TimeSelectViewController"},
    };
    open(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.section);
        // The kind is changed directly in the state and the table reloaded, so the rows are tested
        // without the segmented control.
        state.StatusQuery = c.kind;
        screen->flightTable()->reloadData();
        clickCell(screen->flightTable(), {c.section, 0});
        EXPECT_STREQ(top()->metaObject()->className(), c.picker);
        EXPECT_EQ(nav->navigationBar()->backButton()->text(), "Back");
        if (auto* a = qobject_cast<AirportSearchViewController*>(top())) {
            // The airport picker is shared by both ends of the route: 1 stands for the arrival row
            // of kind 1, and 0 for the departure row and for kind 2.
            EXPECT_EQ(a->AirportType(), c.kind == 1 && c.section == 1 ? 1 : 0);
        }
        if (auto* d = qobject_cast<DateSelectViewController*>(top())) {
            // Only the by-flight form offers more dates, in line with the date rules, which reset
            // far dates for kinds 1 and 2.
            EXPECT_EQ(d->isShowMoreDates(), c.kind == 0);
        }
        nav->popViewControllerAnimated(false);
        EXPECT_EQ(top(), screen);
    }
}

TEST_F(SearchScreen, DepartureTypeSegmentWritesTheQuery) {
    open(2);
    // Section 3 is the departure type row only in kind 2; the other kinds have the Status button
    // there.
    auto* seg = ui::viewWithTag<ui::SegmentedControl>(cell(3), 1);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->selectedSegmentIndex(), 0);
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(1).center());
    EXPECT_EQ(query().DepartureType, 1);
}

TEST_F(SearchScreen, AddToTripPresentsTheTripEditorAndDismissCloses) {
    open(0);
    ui::TableViewCell* c = nullptr;
    // The button is in the last section of the by-flight form, so the row is scrolled into view
    // before its cell is fetched and clicked.
    screen->flightTable()->scrollToRowAtIndexPath({4, 0}, ui::TableView::ScrollPosition::Bottom,
                                                  false);
    c = cell(4);
    ASSERT_NE(c, nullptr);
    QTest::mouseClick(ui::viewWithTag<ui::Button>(c, 1), Qt::LeftButton);
    auto* modal = qobject_cast<ui::NavigationController*>(screen->modalViewController());
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->navigationBar()->tint(), QColor(39, 92, 176));
    auto* editor = qobject_cast<AddTripViewController*>(modal->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->style(), ui::TableView::Style::Grouped);
    // The editor reports back to its target, which has to be the screen that presented it for
    // done() to close the right one.
    EXPECT_EQ(editor->target(), screen);
    editor->done();
    // Checked with no turn of the loop in between, so the editor must be dismissed within done()
    // itself.
    EXPECT_EQ(screen->modalViewController(), nullptr);
}

TEST_F(SearchScreen, ScreenshotOfThePhoneSearchScreen) {
    query().AirlineCode = "BA";
    query().AirlineCodeDesc = "British Airways";
    query().FlightNumber = "117";
    open(0);
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QString file = QCoreApplication::applicationDirPath() + "/search-screen-phone.png";
    // Saved before the size and colour checks, so the picture is there to look at when one of them
    // fails.
    ASSERT_TRUE(shot.save(file)) << file.toStdString();
    ASSERT_EQ(shot.size(), QSize(320, 480));
    const QColor bar = shot.pixelColor(160, 20 + 30);
    EXPECT_GT(bar.blue(), bar.red() + 60) << "tinted bar";
    // The first section's row sits under its title, white on the grouped background.
    const QRect row = screen->flightTable()->rectForRowAtIndexPath({0, 0});
    // The pixels are read from a picture of the whole window, so the row's position has to be
    // mapped from the table's viewport to the window first.
    const int rowTop = screen->flightTable()->viewport()->mapTo(window.get(), row.topLeft()).y();
    // Near the right end and 2 pixels below the row's top edge, away from the text in the row.
    const QColor rowColor = shot.pixelColor(300, rowTop + 2);
    EXPECT_GT(rowColor.lightness(), 230);
    // A point 20 pixels above the row lies within the section's header, which is 32 high, and x =
    // 2 keeps it clear of the title. The gap between the limits 220 and 230 makes sure that row
    // and background really differ.
    const QColor background = shot.pixelColor(2, rowTop - 20);
    EXPECT_LT(background.lightness(), 220);
}
