// The tablet's trips pane in the shell: its layout and size modes, its toolbar,
// its rows, the status lookup of a trip flight and deleting one.
#include "core/tripstore.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "screenkit/overlaybuilders.h"
#include "services/oauth/tqoauthapi.h"
#include "services/tripit/tripitclient.h"
#include "services/trips/triphooks.h"
#include "services/trips/tripsservice.h"
#include "support/cuttext.h"
#include "support/tabletfixture.h"
#include "support/widgetclicks.h"
#include "trips/tripsmapview.h"

using namespace jl;
using Mode = RightViewController::SizeMode;

namespace {

class TripsPane : public TabletTest {
protected:
    void SetUp() override {
        TabletTest::SetUp();
        ASSERT_TRUE(tripStore().tripsTableMigration());
        // The pane with its map, as the shell's watch leaves it on a reachable network
        // (TabletStart checks that through the real start).
        screens.IsNetWork = screens.IsNetWorkKnown = true;
        auto& alerts = trips::AlertHooks::shared();
        savedAlerts_ = alerts;
        alerts.isTracking = [this](const QString& id) { return tracked.contains(id); };
        alerts.deRegisterFlight = [this](const QString& id) { deRegistered << id; };
    }
    void TearDown() override {
        trips::AlertHooks::shared() = savedAlerts_;
        TabletTest::TearDown();
    }

    static std::shared_ptr<TripFlight> tripFlight(const QString& number, const QDateTime& departs,
                                                  const QString& from = "JFK",
                                                  const QString& to = "LAX") {
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = "AA";
        f->AirlineName = "American Airlines";
        f->FlightNumber = number;
        f->AirportCode = from;
        f->City = from == "JFK" ? "New York" : from;
        f->DAirportCode = to;
        f->DCity = to == "LAX" ? "Los Angeles" : to;
        f->DepartureDate = departs;
        f->ArrivalDate = departs.addSecs(5 * 3600);
        f->isDepartureTime = f->isArrivalTime = true;
        f->Status = kTripStatusAdded;
        return f;
    }
    // Today (the pinned day) at 16:00 plus `days`.
    static QDateTime day(int days) {
        return QDateTime(QDate(2011, 6, 15).addDays(days), QTime(16, 0), Qt::UTC);
    }
    std::shared_ptr<TripObject> storeTrip(const QString& name,
                                          const QList<std::shared_ptr<TripFlight>>& flights) {
        auto trip = std::make_shared<TripObject>();
        trip->tripName = name;
        trip->Status = kTripStatusAdded;
        trip->tripFlights = flights;
        TripStore::sortFlights(trip->tripFlights);
        trip->startdate = trip->tripFlights.first()->DepartureDate;
        tripStore().SaveTrip(trip);
        for (const auto& f : flights) tripStore().saveMyFlight(*f, trip);
        tripStore().populateTripList();
        return trip;
    }

    RightViewController* pane() const { return shell->rview(); }
    QRect frameOf(QWidget* w) const { return w ? w->geometry() : QRect(); }
    QStringList toolbarTitles() const {
        QStringList out;
        for (auto* item : pane()->toolbar()->items()) {
            if (item == pane()->leftPaneItem())
                out << "Jetlore";
            else if (item == pane()->refreshItem())
                out << "refresh";
            else if (pane()->loadingView() && item->customView() == pane()->loadingView())
                out << (pane()->loadingView()->isAnimating() ? "spinner" : "idle");
        }
        return out;
    }
    QString rowText(int section, int row, int tag) {
        auto* table = pane()->myTableView();
        table->scrollToRowAtIndexPath({section, row}, ui::TableView::ScrollPosition::Middle, false);
        auto* cell = table->cellForRowAtIndexPath({section, row});
        return cell ? ui::viewWithTag<ui::Label>(cell->contentView(), tag)->text() : "<no cell>";
    }
    void useFixture(const QByteArray& body) {
        if (!server) startStandin();
        flightData().setMode(standin::FlightDataService::Mode::Fixture);
        flightData().setFixture(body);
    }
    void tapAndWait(int section, int row) {
        clickCell(pane()->myTableView(), {section, row});
        runMainLoopUntil([&] { return !pane()->isCheckingStatus(); }, 10);
        settle();
    }
    // One scheduled flight of today in an answer of the flight-data service.
    static QByteArray leg(const char* number, const char* from, const char* to) {
        return "<FlightHistory FlightNumber=\"" + QByteArray(number) +
               "\" StatusCode=\"S\" Status=\"Scheduled\" "
               "ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
               "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\"><Airline AirlineCode=\"AA\" "
               "Name=\"American Airlines\"/><Origin AirportCode=\"" +
               from + "\" Name=\"Origin\"/><Destination AirportCode=\"" + to +
               "\" Name=\"Destination\"/></FlightHistory>";
    }
    static QByteArray answerXml(const QByteArray& body) {
        return "<FlightHistoryGetRecordsResponse>" + body + "</FlightHistoryGetRecordsResponse>";
    }

    QStringList tracked, deRegistered;
    trips::AlertHooks savedAlerts_;
};

// The frames of every size mode in both orientations; the buttons that lead out
// of an enlarged mode; rotating keeps the mode.
TEST_F(TripsPane, HandleSwitchesTheThreeSizeModesInBothOrientations) {
    storeTrip("West", {tripFlight("1", day(0))});
    struct Case {
        bool portrait;
        Mode mode;
        QRect map, table;
        QPoint handle;
    };
    const Case cases[] = {
        {false, Mode::Normal, {0, 44, 654, 321}, {25, 380, 604, 316}, {558, 274}},
        {false, Mode::TableEnlarged, {0, 44, 654, 53}, {25, 122, 604, 572}, {558, 5}},
        {false, Mode::MapEnlarged, {0, 44, 654, 657}, {25, 697, 604, 0}, {558, 606}},
        {true, Mode::Normal, {0, 44, 726, 449}, {25, 508, 676, 444}, {630, 402}},
        {true, Mode::TableEnlarged, {0, 44, 726, 53}, {25, 122, 676, 828}, {630, 5}},
        {true, Mode::MapEnlarged, {0, 44, 726, 913}, {25, 943, 676, 0}, {630, 861}},
    };
    openShell();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.portrait << " " << int(c.mode));
        turn(c.portrait ? ui::InterfaceOrientation::Portrait
                        : ui::InterfaceOrientation::LandscapeLeft);
        // Back to normal, then into the mode.
        if (pane()->sizeMode() == Mode::TableEnlarged) pane()->downAction();
        if (pane()->sizeMode() == Mode::MapEnlarged) pane()->upAction();
        if (c.mode == Mode::TableEnlarged) QTest::mouseClick(pane()->upButton(), Qt::LeftButton);
        if (c.mode == Mode::MapEnlarged) QTest::mouseClick(pane()->downButton(), Qt::LeftButton);
        settle();
        ASSERT_EQ(pane()->sizeMode(), c.mode);
        EXPECT_EQ(frameOf(pane()->tripsMap()), c.map);
        EXPECT_EQ(pane()->tripsMap()->TripsMap()->size(), c.map.size());
        EXPECT_EQ(frameOf(pane()->TableBg()), c.table);
        EXPECT_EQ(pane()->myTableView()->height(), c.table.height());
        EXPECT_EQ(frameOf(pane()->handle()), QRect(c.handle, QSize(103, 39)));
        // Only the opposite button leaves an enlarged mode.
        EXPECT_EQ(pane()->upButton()->isEnabled(), c.mode != Mode::TableEnlarged);
        EXPECT_EQ(pane()->downButton()->isEnabled(), c.mode != Mode::MapEnlarged);
    }
    // Rotating in map-enlarged mode keeps it, with the landscape heights.
    turn(ui::InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(pane()->sizeMode(), Mode::MapEnlarged);
    EXPECT_EQ(frameOf(pane()->tripsMap()).height(), 657);
}

// Without the local network at load there is no map and no handle, for good.
TEST_F(TripsPane, WithoutTheNetworkAtLoadTheTableFillsThePane) {
    screens.IsNetWork = false;
    storeTrip("West", {tripFlight("1", day(0))});
    openShell();
    EXPECT_EQ(pane()->tripsMap(), nullptr);
    EXPECT_EQ(pane()->handle(), nullptr);
    EXPECT_EQ(frameOf(pane()->TableBg()), QRect(25, 44, 604, 651));
    screens.IsNetWork = true;
    turn(ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(pane()->tripsMap(), nullptr);
    EXPECT_EQ(frameOf(pane()->TableBg()), QRect(25, 44, 676, 907));
}

// Portrait starts with the search pane's button; signed in, the refresh button;
// while a sync runs, the spinner instead of it.
TEST_F(TripsPane, ToolbarFollowsOrientationSignInAndSyncs) {
    openShell();
    EXPECT_EQ(toolbarTitles(), QStringList{});
    turn(ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(toolbarTitles(), QStringList{"Jetlore"});
    // The button opens the search pane; landscape closes it.
    QTest::mouseClick(pane()->toolbar()->viewForItem(pane()->leftPaneItem()), Qt::LeftButton);
    ASSERT_NE(pane()->leftPopover(), nullptr);
    EXPECT_TRUE(pane()->leftPopover()->isPopoverVisible());
    turn(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_FALSE(pane()->leftPopover()->isPopoverVisible());

    screens.isTripitSyncing = true;
    pane()->updateToolBar();
    EXPECT_EQ(toolbarTitles(), QStringList{"spinner"});
    // Signed in to TripIt: the refresh button, unless a sync runs.
    TripItClient& tripIt = services().tripIt();
    tripIt.createOAuthAPI();
    for (const char* n : {"oauth_token_request", "oauth_token_request_secret", "oauth_token_access",
                          "oauth_token_access_secret"})
        tripIt.oauthAPI()->addToKeychainUsingName(QLatin1String(n), QStringLiteral("x"));
    screens.isTripitSyncing = false;
    pane()->updateToolBar();
    EXPECT_EQ(toolbarTitles(), QStringList{}) << "the sign-in is not read yet";
    // Read as the start reads it once the first frame is painted.
    bool read = false;
    tripIt.readStoredTokens([&] { read = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return read; }, 5));
    screens.isTripitSyncing = true;
    pane()->updateToolBar();
    EXPECT_EQ(toolbarTitles(), QStringList{"spinner"});
    screens.isTripitSyncing = false;
    pane()->updateToolBar();
    EXPECT_EQ(toolbarTitles(), QStringList{"refresh"});
    tripIt.oauthAPI()->discardServerCredentials();
    // Settings: one popover at a time, 320 x 416 under its button.
    pane()->settingsAction();
    ui::PopoverController* settings = pane()->settingsPop();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->popoverContentSize(), QSize(320, 416));
    EXPECT_EQ(settings->arrowDirection(), ui::PopoverArrowDirectionUp);
    pane()->settingsAction();
    EXPECT_EQ(pane()->settingsPop(), settings);
    // The sign-up offer's account screen takes the settings popover's place.
    pane()->showPlenkoSetView();
    ASSERT_NE(pane()->settingsPop(), nullptr);
    EXPECT_EQ(screenClassName(pane()->settingsNav()->topViewController()), "PlenkoSetView");
    EXPECT_EQ(ui::PopoverController::visiblePopovers().size(), 1);
    pane()->dismissAllPopOvers();
    EXPECT_EQ(pane()->settingsPop(), nullptr);
}

// Rows handed out again as the table scrolls show their own flight's colours,
// whatever the flight they were made or last filled for.
TEST_F(TripsPane, ReusedRowsShowTheirOwnFlightsColours) {
    QList<std::shared_ptr<TripFlight>> flights;
    for (int i = 0; i < 24; ++i)
        flights << tripFlight(QString::number(100 + i), day(i < 12 ? i - 30 : i));
    storeTrip("Long", flights);
    openShell();
    auto* table = pane()->myTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 24);
    const QColor grey(140, 140, 140), black(Qt::black);
    QList<int> order;
    for (int r = 0; r < 24; ++r) order << r;
    for (int r = 23; r >= 0; --r) order << r;
    for (int r : order) {
        SCOPED_TRACE(r);
        table->scrollToRowAtIndexPath({0, r}, ui::TableView::ScrollPosition::Middle, false);
        auto* cell = table->cellForRowAtIndexPath({0, r});
        ASSERT_NE(cell, nullptr);
        const bool older = r < 12;
        const auto colour = [cell](int tag) {
            return ui::viewWithTag<ui::Label>(cell->contentView(), tag)->textColor();
        };
        EXPECT_EQ(colour(RightViewController::kRouteTag),
                  older ? grey : QColor::fromRgbF(0.147f, 0.341f, 0.714f));
        for (int tag : {RightViewController::kAirlineTag, RightViewController::kDayTag,
                        RightViewController::kDepTimeTag, RightViewController::kArrTimeTag})
            EXPECT_EQ(colour(tag), older ? grey : black) << tag;
    }
    EXPECT_LT(table->cellWidgetCount(), 24) << "rows are handed out again";
}

// Rows: the route, airline and times in their colours, older flights in grey with
// the grey logo; the trip's name above its rows; 200 flights on the table and map.
TEST_F(TripsPane, RowsShowTheFlightsAndTheMapDrawsEveryOne) {
    auto older = tripFlight("7", day(-2));
    storeTrip("West", {tripFlight("1", day(0)), older});
    openShell();
    auto* table = pane()->myTableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowText(0, 0, RightViewController::kRouteTag), "New York To Los Angeles");
    EXPECT_EQ(rowText(0, 1, RightViewController::kAirlineTag), "American Airlines 1");
    EXPECT_EQ(rowText(0, 1, RightViewController::kDayTag), "Today");
    auto* grey = table->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(ui::viewWithTag<ui::Label>(grey->contentView(), RightViewController::kRouteTag)
                  ->textColor(),
              QColor(140, 140, 140));
    EXPECT_EQ(ui::viewWithTag<ui::ImageView>(grey->contentView(), RightViewController::kIconTag)
                  ->imageName(),
              "flighticongray.png");
    // The last row of a trip has no rule under it.
    EXPECT_FALSE(ui::viewWithTag(table->cellForRowAtIndexPath({0, 1})->contentView(),
                                 RightViewController::kRuleTag)
                     ->isVisible());
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 90);

    // 200 flights: every one is a row and a path of the map.
    QList<std::shared_ptr<TripFlight>> many;
    for (int i = 0; i < 200; ++i) many << tripFlight(QString::number(100 + i), day(i % 30));
    storeTrip("Many", many);
    services().trips().reload();
    settle();
    int rows = 0;
    for (int s = 0; s < table->numberOfSections(); ++s) rows += table->numberOfRowsInSection(s);
    EXPECT_EQ(rows, 202);
    auto* map = qobject_cast<TripsMapView_4*>(pane()->tripsMap());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->overlay_map()->_points.size(), 202);
}

// A row's day shows whole beside the arrow, in both orientations and with the
// table in its usual size or enlarged, whatever the month's name takes; the
// rows keep one order in every size.
TEST_F(TripsPane, DaysShowWholeInBothOrientationsAndEverySize) {
    const QDateTime days[] = {
        QDateTime(QDate(2011, 12, 21), QTime(9, 0), Qt::UTC),
        QDateTime(QDate(2011, 11, 28), QTime(9, 0), Qt::UTC),
        QDateTime(QDate(2011, 9, 30), QTime(9, 0), Qt::UTC),
        QDateTime(QDate(2011, 6, 12), QTime(9, 0), Qt::UTC),
        QDateTime(QDate(2026, 12, 25), QTime(9, 0), Qt::UTC),
        QDateTime(QDate(2026, 12, 25), QTime(7, 0), Qt::UTC),
    };
    QList<std::shared_ptr<TripFlight>> flights;
    for (const QDateTime& d : days) flights << tripFlight(QString::number(flights.size() + 1), d);
    storeTrip("West", flights);
    const QStringList order{"Jun 12, 2011", "Sep 30, 2011", "Nov 28, 2011",
                            "Dec 21, 2011", "Dec 25, 2026", "Dec 25, 2026"};
    const QStringList numbers{"4", "3", "2", "1", "6", "5"};
    for (const bool portrait : {false, true}) {
        for (const Mode mode : {Mode::Normal, Mode::TableEnlarged}) {
            SCOPED_TRACE(testing::Message() << (portrait ? "portrait " : "landscape ")
                                            << (mode == Mode::Normal ? "usual" : "enlarged"));
            openShell(portrait);
            if (mode == Mode::TableEnlarged) jltest::clickInWindow(pane()->upButton());
            settle();
            ASSERT_EQ(pane()->sizeMode(), mode);
            QStringList shown, shownNumbers;
            for (int row = 0; row < int(std::size(days)); ++row) {
                shown << rowText(0, row, RightViewController::kDayTag);
                shownNumbers << rowText(0, row, RightViewController::kAirlineTag).section(' ', -1);
                const QStringList cut = jltest::cutTexts(pane()->myTableView());
                EXPECT_FALSE(cut.contains(shown.last()))
                    << shown.last().toStdString() << " cut: " << cut.join('|').toStdString();
            }
            EXPECT_EQ(shown, order);
            EXPECT_EQ(shownNumbers, numbers);
        }
    }
}

// A tap looks the flight up; the pane acts only on its own answer, and a tap while
// its lookup runs does nothing. One leg opens the detail screen over the pane;
// several legs without the trip's airports open their list and map.
TEST_F(TripsPane, LookupOpensTheDetailOrTheLegsAndIgnoresOtherAnswers) {
    storeTrip("West", {tripFlight("100", day(0))});
    useFixture(answerXml(leg("100", "JFK", "LAX")));
    openShell();
    // An answer to the search pane's query does not reach the pane.
    state.history->AirlineCode = "AA";
    state.history->AirlineCodeDesc = "American Airlines";
    state.history->FlightNumber = "100";
    form()->flightTable()->reloadData();
    search();
    ASSERT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "JetloreDetails"}));
    EXPECT_FALSE(state.isFromTrips);
    right()->popToRootViewControllerAnimated(false);
    settle();

    services().status().bypassCacheOnce();
    const int sent = int(flightRequests());
    clickCell(pane()->myTableView(), {0, 0});
    EXPECT_TRUE(pane()->isCheckingStatus());
    EXPECT_TRUE(pane()->loadingView()->isAnimating());
    clickCell(pane()->myTableView(), {0, 0});  // ignored while the lookup runs
    runMainLoopUntil([&] { return !pane()->isCheckingStatus(); }, 10);
    settle();
    EXPECT_EQ(flightRequests(), sent + 1);
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "JetloreDetails"}));
    EXPECT_TRUE(state.isFromTrips);
    EXPECT_TRUE(pane()->isShowingMaps());
    EXPECT_EQ(pane()->loadingView(), nullptr);
    EXPECT_FALSE(pane()->selectedIndexPath().has_value());
    // The answer was written into the trip flight.
    EXPECT_NE(tripStore().tripList().first()->tripFlights.first()->qzobj, nullptr);
    // Back on the pane: nothing selected, the pane no longer above a detail.
    right()->popToRootViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(pane()->isShowingMaps());
    EXPECT_FALSE(pane()->myTableView()->indexPathForSelectedRow().isValid());

    // Two legs, neither between the trip flight's airports nor together its
    // route: another flight of the number, nothing of it is taken.
    auto t = tripStore().tripList().first()->tripFlights.first();
    useFixture(answerXml(leg("100", "BOS", "ORD") + leg("100", "ORD", "SFO")));
    services().status().bypassCacheOnce();
    tapAndWait(0, 0);
    EXPECT_EQ(alertMessages(), QStringList{"NoFlightsFound"});
    EXPECT_EQ(stack(right()), QStringList{"RightViewController"});
    EXPECT_EQ(t->AirportCode, "JFK");
    EXPECT_EQ(t->DAirportCode, "LAX");
    ui::AlertView::dismissAll();

    // Two legs that together fly its route: their list and map open.
    useFixture(answerXml(leg("100", "JFK", "ORD") + leg("100", "ORD", "LAX")));
    services().status().bypassCacheOnce();
    tapAndWait(0, 0);
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "ByFlightMapView_4"}));
    EXPECT_EQ(screenClassName(left()->topViewController()), "QZListFlightsIPad");
    EXPECT_EQ(t->AirportCode, "JFK");
    EXPECT_EQ(t->DAirportCode, "LAX");
}

// A flight registered for alerts is deleted after "Yes" and loses its alerts; an
// unregistered one goes at once; the last flight of a trip takes the trip along
// and the map follows.
TEST_F(TripsPane, SwipeDeleteAsksForTrackedFlightsAndRedrawsTheMap) {
    auto tracked1 = tripFlight("1", day(1));
    tracked1->updateTrackingId();
    tracked << tracked1->trackingId;
    storeTrip("West", {tracked1, tripFlight("2", day(2))});
    openShell();
    auto* table = pane()->myTableView();
    auto* map = qobject_cast<TripsMapView_4*>(pane()->tripsMap());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->overlay_map()->_points.size(), 2);

    pane()->commitEditingStyle(table, ui::EditingStyle::Delete, {0, 0});
    ASSERT_EQ(alertMessages().size(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2) << "nothing goes before the answer";
    ui::AlertView::visibleAlerts().first()->press(0);
    settle();
    EXPECT_EQ(deRegistered, QStringList{tracked1->trackingId});
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(map->overlay_map()->_points.size(), 1);

    pane()->commitEditingStyle(table, ui::EditingStyle::Delete, {0, 0});
    settle();
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(tripStore().tripList().isEmpty());
    EXPECT_EQ(map->overlay_map()->_points.size(), 0);
    tripStore().populateTripList();
    EXPECT_TRUE(tripStore().tripList().isEmpty()) << "the trip is gone from the store too";
}

}  // namespace
