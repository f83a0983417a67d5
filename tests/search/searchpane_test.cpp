#include "support/tabletfixture.h"

#include <QUrlQuery>

#include "core/notificationnames.h"
#include "core/queryformat.h"
#include "platform/foundation/notifications.h"
#include "platform/ui/keyboardpanel.h"
#include "platform/ui/pendingtransition.h"
#include "platform/ui/textfield.h"
#include "screenkit/searchsupport.h"
#include "search/dateselectviewcontroller.h"

using namespace jl;
using ui::InterfaceOrientation;

namespace {

// Builds one flight record of the service's answer. Airline AA and the arrival time are fixed,
// while number, status, airports and departure vary. The arguments go into the attributes
// unescaped, so they must not contain quotes or markup.
QByteArray flightXml(const char* number, const char* status, const char* from = "JFK",
                     const char* to = "LAX", const char* dep = "2011-06-15T10:30:00") {
    return QByteArray("<FlightHistory FlightNumber=\"") + number + "\" StatusCode=\"" + status +
           "\" Status=\"x\" ScheduledGateDepartureDate=\"" + dep +
           "\" ScheduledGateArrivalDate=\"2011-06-15T13:45:00\"><Airline AirlineCode=\"AA\" "
           "Name=\"American\"/><Origin AirportCode=\"" +
           from + "\"/><Destination AirportCode=\"" + to + "\"/></FlightHistory>";
}
// With an empty body this is still a well-formed answer, one that holds no flights.
QByteArray answerXml(const QByteArray& body) {
    return "<FlightHistoryGetRecordsResponse>" + body + "</FlightHistoryGetRecordsResponse>";
}
// Two flights from JFK, enough to make the pane open a result list and a map where a single flight
// would open its details.
const QByteArray kTwo =
    answerXml(flightXml("100", "S") + flightXml("200", "L", "JFK", "SFO", "2011-06-15T11:00:00"));

class SearchPane : public TabletTest {
protected:
    // The service gives this body whatever the query asks for: the first test asks for flight 103
    // and gets a record numbered 100. Needs startStandin() first.
    void fixture(const QByteArray& body) {
        flightData().setMode(standin::FlightDataService::Mode::Fixture);
        flightData().setFixture(body);
    }
    // Fills the query directly, without going through the form. It does not switch the form to
    // flight search; a test that has used another kind calls kind(0) first.
    void byFlight(const char* number) {
        query().AirlineCode = QStringLiteral("AA");
        query().AirlineCodeDesc = QStringLiteral("American Airlines");
        query().FlightNumber = number;
        form()->flightTable()->reloadData();  // the field shows the query's number
    }
    // Sets the segment and calls its action by hand, the same pair of steps as for a tap on it.
    void kind(int k) {
        form()->segmentedControl()->setSelectedSegmentIndex(k);
        form()->segmentAction();
    }
    // The flight number the stand-in received last.
    QString sentFlightNumber() const {
        // Walks through all requests and lets the last match win; the result is empty if no flight
        // query was sent. The value is fully decoded because a # travels as %23 in a query, and
        // 12# would not compare equal otherwise.
        QString number;
        for (const auto& r : server->requests())
            if (r.path == "/development/xml")
                number =
                    QUrlQuery(QString::fromStdString(r.query))
                        .queryItemValue(QStringLiteral("info.specificationFlights[0].flightNumber"),
                                        QUrl::FullyDecoded);
        return number;
    }
    // The first overlay still visible in the container, or null. Finished overlays may remain as
    // hidden children, so they are skipped.
    static ui::TransitionOverlay* overlay(QWidget* container) {
        for (auto* o : container->findChildren<ui::TransitionOverlay*>())
            if (o->isVisible()) return o;
        return nullptr;
    }
    // Counts what overlay() would find, so that a test can demand exactly one running transition.
    static int playing(QWidget* container) {
        int n = 0;
        for (auto* o : container->findChildren<ui::TransitionOverlay*>())
            if (o->isVisible()) ++n;
        return n;
    }
    // The Status row is in section 3 for flight and route search and in section 4 for airport
    // search. It is looked up again on every call, so the button belongs to the table's present
    // cells. Null if the row has no cell.
    ui::Button* statusButton() {
        const int section = state.StatusQuery == 0 || state.StatusQuery == 1 ? 3 : 4;
        ui::TableViewCell* c = form()->flightTable()->cellForRowAtIndexPath({section, 0});
        return c ? ui::viewWithTag<ui::Button>(c, 1) : nullptr;
    }
};

}  // namespace

// No flight, a flight that does not operate and one without information end in an alert, and both
// stacks stay as they were. One usable flight opens its details on the right; two open the list on
// the left and a map on the right.
TEST_F(SearchPane, AnswersGoToTheirAlertOrPane) {
    struct Case {
        QByteArray body;
        double version;
        // The expected message key, or null when the answer leads to new screens.
        const char* alert;
        QStringList left, right;
    };
    const QStringList onlyForm{"LeftViewController"};
    const QStringList trips{"RightViewController"};
    // The last two cases differ just in the system version, which selects the map class:
    // ByFlightMapView_4 for 4.2 and ByFlightMapView for 3.1.
    const Case cases[] = {
        {answerXml(""), 4.2, "NoFlightsFound", onlyForm, trips},
        {answerXml(flightXml("100", "NO")), 4.2, "notoperational", onlyForm, trips},
        {answerXml(flightXml("100", "U")), 4.2, "Noavbflight", onlyForm, trips},
        {answerXml(flightXml("100", "A")),
         4.2,
         nullptr,
         onlyForm,
         {"RightViewController", "JetloreDetails"}},
        {kTwo,
         4.2,
         nullptr,
         {"LeftViewController", "QZListFlightsIPad"},
         {"RightViewController", "ByFlightMapView_4"}},
        {kTwo,
         3.1,
         nullptr,
         {"LeftViewController", "QZListFlightsIPad"},
         {"RightViewController", "ByFlightMapView"}},
    };
    startStandin();
    openShell();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        DeviceProfile::current().systemVersion = c.version;
        ui::AlertView::dismissAll();
        // Both panes go back to their first screen, since the expected stacks are written from the
        // root up.
        left()->popToRootViewControllerAnimated(false);
        right()->popToRootViewControllerAnimated(false);
        settle();
        // Plants the traces of an earlier visit from the trips pane. A search that brings up
        // screens has to clear them, or the details would be taken for a trip's flight.
        state.selectedTripFlight = std::make_shared<TripFlight>();
        state.isFromTrips = true;
        fixture(c.body);
        // The cases ask for the numbers 100 to 105, so each search is a new question.
        byFlight(QByteArray::number(100 + n++).constData());
        search();
        // Whatever the answer was, the pane must be ready for the next search: not checking,
        // spinner stopped, service idle.
        EXPECT_FALSE(form()->isCheckingStatus());
        EXPECT_FALSE(form()->activityView()->isAnimating());
        EXPECT_EQ(services().status().parsingState(), ParsingState::Idle);
        EXPECT_EQ(alertMessages(), c.alert ? QStringList{c.alert} : QStringList());
        EXPECT_EQ(stack(left()), c.left);
        EXPECT_EQ(stack(right()), c.right);
        if (!c.alert) {
            EXPECT_FALSE(state.isFromTrips);
        }
        // Applies to the two cases with a map. The shell keeps maps by kind of query, and slot 0
        // belongs to the search by flight.
        if (auto* map = qobject_cast<TabletMapScreen*>(right()->topViewController())) {
            EXPECT_EQ(map->flightObjects().size(), 2);
            EXPECT_EQ(shell->storedMap(0), map);
            EXPECT_EQ(form()->navigationItem().backTitle, "Back");
        }
        // Details opened from a search belong to the selected flight, and the trip flight planted
        // above must be gone.
        if (auto* details = qobject_cast<JetloreDetails*>(right()->topViewController())) {
            EXPECT_EQ(details->flight(), state.selectedFlightObject);
            EXPECT_EQ(state.selectedTripFlight, nullptr);
        }
    }
}

// The pane's tool-bar title is 300 points wide.
TEST_F(SearchPane, TheToolbarTitleIsThreeHundredPointsWide) {
    openShell();
    ASSERT_NE(form()->toolbar(), nullptr);
    ui::Label* title = nullptr;
    // The tool bar may hold several labels, so the title is found by its text.
    for (auto* l : form()->toolbar()->findChildren<ui::Label*>())
        if (l->text() == "Jetlore") title = l;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->width(), 300);
}

// getJetlore() checks the form before it sends anything, and the first missing or unusable field
// names the alert. A number of 0 is refused like a lone #, whereas 12# is sent in the next test.
TEST_F(SearchPane, ValidationAlertsAsOnThePhone) {
    struct Case {
        int kind;
        const char *airline, *number, *from, *to;
        const char* alert;
    };
    const Case cases[] = {
        {0, "", "100", "", "", "SelectAirline"},
        {0, "AA", "", "", "", "EnterFlightNumber"},
        {0, "AA", "0", "", "", "Entervalidflightnumber"},
        {0, "AA", "#", "", "", "Entervalidflightnumber"},
        {1, "", "", "", "LAX", "SelectDepartureAirport"},
        {1, "", "", "JFK", "", "SelectArrivalAirport"},
        {2, "", "", "", "", "SelectAirport"},
    };
    // The service has to run although no query should reach it: flightRequests() returns 0 without
    // a server, and the final check would then prove nothing.
    startStandin();
    openShell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        ui::AlertView::dismissAll();
        kind(c.kind);
        query().AirlineCode = c.airline;
        query().FlightNumber = c.number;
        query().DepartureCode = c.from;
        query().ArrivalCode = c.to;
        form()->flightTable()->reloadData();
        // Called directly, since a refused form sends no query and there is no answer to wait for.
        form()->getJetlore();
        settle();
        EXPECT_EQ(alertMessages(), QStringList{c.alert});
        EXPECT_FALSE(form()->isCheckingStatus());
    }
    EXPECT_EQ(flightRequests(), 0);
}

// A number sent during the edit goes out character by character as typed, leading zeros included.
// Ending the edit is what turns it into a value, so 0042 becomes 42.
TEST_F(SearchPane, FlightNumberReachesTheServiceAsTyped) {
    startStandin();
    // With an empty answer a search ends in the NoFlightsFound alert, which shows that the query
    // made the full round trip.
    fixture(answerXml(""));
    openShell();
    kind(0);
    byFlight("");
    form()->flightTable()->reloadData();
    ui::TextField* field = form()->flightNumber();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::PhonePad);
    struct Case {
        const char* typed;
        bool byKeys;  // typed on the keys (the phone pad lets only digits, + * # through)
        const char* sent;
    };
    // 12a cannot be typed on the phone pad and is put into the field directly. It shows that the
    // sending side does not strip letters either.
    const Case cases[] = {
        {"007", true, "007"},
        {"12#", true, "12#"},
        {"1+2*", true, "1+2*"},
        {"12a", false, "12a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui::AlertView::dismissAll();
        field->setFocus();
        // Starts the edit; the Status press below must find the field still being edited.
        field->becomeFirstResponder();
        field->clear();
        if (c.byKeys)
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
        else
            field->setText(QString::fromLatin1(c.typed));
        // Makes sure that the keys let the text through, so that a later mismatch can be put down
        // to the sending.
        ASSERT_EQ(field->text(), c.typed);
        // Status, pressed while the field is being edited, leaves the edit alone.
        ui::Button* status = statusButton();
        ASSERT_NE(status, nullptr);
        QTest::mouseClick(status, Qt::LeftButton);
        // Waits for the answer itself, with a limit of ten seconds, before the request and the
        // alert are read.
        runMainLoopUntil([&] { return !form()->statusQuery().isWaiting(); }, 10);
        settle();
        EXPECT_EQ(sentFlightNumber(), c.sent);
        EXPECT_EQ(alertMessages(), QStringList{"NoFlightsFound"});
    }
    // Ending the edit on its own writes the number's value.
    field->setFocus();
    field->becomeFirstResponder();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("0042"));
    // No Status press this time: the end of the edit alone has to write the number into the query
    // and back into the field.
    field->resignFirstResponder();
    settle();
    EXPECT_EQ(query().FlightNumber, "42");
    EXPECT_EQ(field->text(), "42");
}

// Return in the flight-number field (the keyboard's Done) ends the entry and
// sends the query, as Status does.
TEST_F(SearchPane, ReturnInTheFlightNumberSendsTheQuery) {
    startStandin();
    fixture(answerXml(""));
    openShell();
    kind(0);
    byFlight("");
    form()->flightTable()->reloadData();
    ui::TextField* field = form()->flightNumber();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->becomeFirstResponder();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("42"));
    QTest::keyClick(field, Qt::Key_Return);
    // The alert is the sign that Return has sent the query and the answer has come back. If it
    // does not come, the wait runs out and the checks below fail.
    runMainLoopUntil([&] { return !alertMessages().isEmpty(); }, 10);
    settle();
    EXPECT_EQ(sentFlightNumber(), "42");
    EXPECT_EQ(alertMessages(), QStringList{"NoFlightsFound"});
}

// The pane shares the status service with other clients but must react just to its own queries.
// Two flights are the telling answer: had the pane taken it, a list and a map would have appeared.
TEST_F(SearchPane, AnswersOfOtherScreensLeaveThePaneAlone) {
    startStandin();
    fixture(kTwo);
    openShell();
    // The trips pane's lookup: a query the search pane did not send.
    int heard = 0;
    StatusQueryClient trips(services().status(), [&](const StatusReply&) { ++heard; });
    ASSERT_TRUE(trips.send({query::byFlightURL("AA", "100", QDate(2011, 6, 15)), false,
                            state.StatusQuery, state.history}));
    runMainLoopUntil([&] { return heard > 0; }, 10);
    // Gives the pane time to react wrongly; without this the checks could pass because nothing had
    // happened yet.
    settle();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(stack(left()), QStringList{"LeftViewController"});
    EXPECT_EQ(stack(right()), QStringList{"RightViewController"});
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_FALSE(form()->activityView()->isAnimating());
}

// With one airport missing the swap does nothing, so JFK is not moved into the arrival field. Once
// both are set they change places.
TEST_F(SearchPane, SwapNeedsBothAirports) {
    openShell();
    kind(1);
    query().DepartureCode = QStringLiteral("JFK");
    form()->exchangeButtonAction();
    EXPECT_EQ(query().DepartureCode, "JFK");
    EXPECT_EQ(query().ArrivalCode, "");
    query().ArrivalCode = QStringLiteral("LAX");
    form()->exchangeButtonAction();
    EXPECT_EQ(query().DepartureCode, "LAX");
    EXPECT_EQ(query().ArrivalCode, "JFK");
}

TEST_F(SearchPane, PickersGoOnThePaneWithACurlAndComeBackWithOne) {
    openShell();
    // Transitions normally end at once in these tests. With real durations the overlay lives long
    // enough to be looked at, and finish() ends it without waiting.
    ui::animations::setZeroDuration(false);
    kind(2);
    auto overlays = [&] { return playing(left()->view()); };
    // The airport row: the picker goes on without a slide, a curl up covers the change.
    clickCell(form()->flightTable(), {0, 0});
    ASSERT_STREQ(left()->topViewController()->metaObject()->className(),
                 "jl::AirportSearchViewIPad");
    // The overlay is looked for after the pending events have run, not straight after the tap.
    QCoreApplication::processEvents();
    ASSERT_EQ(overlays(), 1);
    EXPECT_EQ(overlay(left()->view())->kind(), ui::ViewAnimationTransition::CurlUp);
    overlay(left()->view())->finish();
    // Back: a curl down, at whose end the tapped row is deselected.
    ASSERT_TRUE(form()->flightTable()->indexPathForSelectedRow().isValid());
    left()->popViewControllerAnimated(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(overlays(), 1);
    auto* down = overlay(left()->view());
    EXPECT_EQ(down->kind(), ui::ViewAnimationTransition::CurlDown);
    // The end of the curl, not the pop itself, triggers the deselection that is checked below.
    down->finish();
    settle();
    EXPECT_FALSE(form()->flightTable()->indexPathForSelectedRow().isValid());
    ui::animations::setZeroDuration(true);
}

// In portrait the change to the result list is made without a curl, by a flag that holds for one
// change. The loop compares it with landscape, where the curl plays.
TEST_F(SearchPane, PortraitSkipsOneCurlForTheResultList) {
    startStandin();
    fixture(kTwo);
    for (bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        openShell(portrait);
        ui::animations::setZeroDuration(false);
        byFlight("100");
        search();
        ASSERT_EQ(stack(left()), (QStringList{"LeftViewController", "QZListFlightsIPad"}));
        EXPECT_EQ(playing(left()->view()), portrait ? 0 : 1);
        // The flag must be down after the search in both orientations, or the change back would
        // lose its curl as well.
        EXPECT_FALSE(form()->ignoresNextAnimation());
        // Ends what is still playing, so that the next count sees just the overlay of the change
        // back.
        for (auto* o : left()->view()->findChildren<ui::TransitionOverlay*>()) o->finish();
        // The next change curls again, also in portrait (the skip was for once).
        left()->popViewControllerAnimated(false);
        QCoreApplication::processEvents();
        // In portrait the left pane may be out of sight after the pop, and the curl is checked
        // there just when the pane is visible.
        if (!portrait || left()->view()->isVisible()) {
            EXPECT_EQ(playing(left()->view()), 1);
        }
        for (auto* o : left()->view()->findChildren<ui::TransitionOverlay*>()) o->finish();
        ui::animations::setZeroDuration(true);
        // The shell goes away with its window, so the second orientation starts from a new one.
        window.reset();
        settle();
    }
}

// Maps are kept by kind of query: slot 0 for flights, slot 1 for routes. A new route search may
// release the old route map but must leave the flight map alone, even though that one is no longer
// on the right stack.
TEST_F(SearchPane, ASecondRouteSearchReplacesOnlyTheRouteMap) {
    startStandin();
    fixture(kTwo);
    openShell();
    byFlight("100");
    search();
    TabletMapScreen* flightMap = shell->storedMap(0);
    ASSERT_NE(flightMap, nullptr);
    kind(1);
    query().DepartureCode = QStringLiteral("JFK");
    query().ArrivalCode = QStringLiteral("LAX");
    search();
    // A QPointer turns null when its object is destroyed, so the release can be checked without
    // touching a dead map.
    QPointer<TabletMapScreen> firstRoute = shell->storedMap(1);
    ASSERT_NE(firstRoute, nullptr);
    query().DepartureDate = search::dayOffset(search::today(), 1);  // another question
    search();
    // Lets pending deletions run before the old map is expected to be gone.
    settle();
    ASSERT_NE(shell->storedMap(1), nullptr);
    EXPECT_EQ(firstRoute, nullptr) << "the earlier route map is released";
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "ByRouteMapView_4"}));
    EXPECT_EQ(shell->storedMap(0), flightMap);
}

TEST_F(SearchPane, ShakeResetsTheFormEvenUnderAnotherScreen) {
    openShell();
    kind(0);
    byFlight("100");
    EXPECT_EQ(form()->flightNumber()->text(), "100");
    // A picker covers the form; the shake still reaches it.
    left()->pushViewController(new DateSelectViewControllerIPad, false);
    // The shake is acted out by hand: the application's query is replaced by a new object and then
    // the notification is posted. The form has to take over the new object, or it would go on
    // editing the old one.
    state.history = std::make_shared<HistoryObj>();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kClearHistoryDataNotification));
    EXPECT_EQ(form()->history(), state.history);
    EXPECT_EQ(query().DepartureDate, search::today());
    // The field is checked too, because a new query object alone would leave the old 100 on
    // screen.
    EXPECT_EQ(form()->flightNumber()->text(), "");
}

TEST_F(SearchPane, ClosingTheTripEditorByATapOutsideDropsIt) {
    openShell();
    form()->AddTrip();
    ASSERT_NE(form()->popCont(), nullptr);
    // Takes the widget that really lies at this point of the window, which may be a cover above
    // the panes, and sends it the click in its own coordinates, as a real tap would arrive.
    QWidget* outside = window->childAt(QPoint(900, 700));
    ASSERT_NE(outside, nullptr);
    QTest::mouseClick(outside, Qt::LeftButton, {},
                      outside->mapFrom(window.get(), QPoint(900, 700)));
    settle();
    EXPECT_EQ(form()->popCont(), nullptr);
    // A new editor opens again afterwards.
    form()->AddTrip();
    // Had the first editor not been dropped, the form could hold on to the closed one; the second
    // must exist and be visible.
    ASSERT_NE(form()->popCont(), nullptr);
    EXPECT_TRUE(form()->popCont()->isPopoverVisible());
}

TEST_F(SearchPane, RowsShowTheTabletLook) {
    openShell();
    kind(0);
    // With the three fields empty the rows fall back to their placeholders.
    query().AirlineCode.clear();
    query().AirlineCodeDesc.clear();
    query().FlightNumber.clear();
    form()->flightTable()->reloadData();
    ui::TableViewCell* airline = form()->flightTable()->cellForRowAtIndexPath({0, 0});
    auto* name = ui::viewWithTag<ui::Label>(airline, 2);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "SelectAirline");
    EXPECT_EQ(name->textColor(), QColor(170, 170, 170)) << "light grey placeholder";
    airline->setHighlighted(true);
    // textColor() is the colour that was set; the palette holds the one used for drawing, which is
    // where a highlight would show.
    EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(170, 170, 170))
        << "keeps its colour while highlighted";
    airline->setHighlighted(false);
    // The flight number is a field in the row, with the airline's code beside it.
    ui::TableViewCell* number = form()->flightTable()->cellForRowAtIndexPath({1, 0});
    EXPECT_EQ(number->reuseIdentifier(), "FlightNo");
    EXPECT_EQ(number->accessoryType(), ui::TableViewCell::AccessoryType::None);
    // The field sits inside the row's content, so the number is edited in place and no further
    // screen is needed.
    EXPECT_EQ(form()->flightNumber()->parentWidget(), number->contentView());
    EXPECT_EQ(form()->flightNumber()->placeholder(), "EnterFlightNumber");
    query().AirlineCode = QStringLiteral("UA");
    form()->flightTable()->reloadData();
    // Fetched again, because reloadData() may have put another cell in the row.
    number = form()->flightTable()->cellForRowAtIndexPath({1, 0});
    EXPECT_EQ(ui::viewWithTag<ui::Label>(number->contentView(), 4)->text(), "UA");
    // Tapping it opens nothing.
    clickCell(form()->flightTable(), {1, 0}, QPoint(20, 20));
    EXPECT_EQ(stack(left()), QStringList{"LeftViewController"});
    // Section titles and heights.
    EXPECT_EQ(form()->heightForHeaderInSection(form()->flightTable(), 2), 32);
    EXPECT_EQ(form()->heightForHeaderInSection(form()->flightTable(), 3), 20);
    EXPECT_EQ(form()->flightTable()->cellForRowAtIndexPath({4, 0})->reuseIdentifier(), "AddToTrip");
}

// The keyboard of the flight-number field covers the Status button; Escape or a
// tap outside the field and the keyboard gives the window back (the number stays),
// in both orientations. A tap on the field or the keyboard keeps it.
TEST_F(SearchPane, TheKeyboardGoesOnEscapeOrATapElsewhere) {
    startStandin();
    fixture(answerXml(flightXml("100", "S")));
    struct Case {
        const char* what;
        // Run inside the loop, after openShell(). The lambdas call form() and shell at that
        // moment, so they reach the shell of the current case and not one from before the loop.
        std::function<void()> act;
        // True if the keyboard and the edit should survive the action.
        bool stays;
    };
    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(form()->flightNumber(), Qt::Key_Escape); }, false},
        {"a tap on the trips pane",
         [&] { QTest::mouseClick(shell->rview()->view(), Qt::LeftButton, {}, QPoint(300, 300)); },
         false},
        {"a tap on the form's header",
         [&] { QTest::mouseClick(form()->view(), Qt::LeftButton, {}, QPoint(160, 10)); }, false},
        {"a tap on the field", [&] { QTest::mouseClick(form()->flightNumber(), Qt::LeftButton); },
         true},
        {"a key of the keyboard",
         [&] {
             ui::KeyboardPanel* keys = window->keyboardPanel();
             // Taps the 5 at the centre of its drawn key. This may add a digit to the field, which
             // is why the final check asks for a text that starts with 12.
             QTest::mouseClick(keys, Qt::LeftButton, {}, keys->keyRect("5").center());
         },
         true},
    };
    for (const bool portrait : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (portrait ? ", portrait" : ", landscape"));
            openShell(portrait);
            byFlight("");
            // Remembered so that the tap on the trips pane can be shown to close the keyboard and
            // to do nothing else there.
            const QStringList right = stack(shell->rightNavbar());
            QTest::mouseClick(form()->flightNumber(), Qt::LeftButton);
            QTest::keyClicks(form()->flightNumber(), "12");
            settle();
            // Without a keyboard on screen the closing cases would pass for nothing, so this is
            // asserted before the action.
            ASSERT_TRUE(window->isKeyboardShown());
            EXPECT_GE(window->keyboardPanel()->height(), 264);
            c.act();
            settle();
            EXPECT_EQ(window->isKeyboardShown(), c.stays);
            EXPECT_EQ(form()->flightNumber()->isFirstResponder(), c.stays);
            EXPECT_EQ(stack(shell->rightNavbar()), right) << "the right pane stays";
            EXPECT_TRUE(form()->flightNumber()->text().startsWith("12"));
        }
    }
}
