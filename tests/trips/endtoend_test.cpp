#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <functional>

#include "details/addtripspopover.h"
#include "details/jetloredetails.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/mapview/mapview.h"
#include "platform/sqlite/statement.h"
#include "platform/system/secretstore.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/transitions.h"
#include "screenkit/addtripspanel.h"
#include "screenkit/markers.h"
#include "screenkit/noteseditors.h"
#include "screenkit/screenmakers.h"
#include "search/leftviewcontroller.h"
#include "search/qzlistflights.h"
#include "search/qzlistflightsipad.h"
#include "search/searchflightviewcontroller.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/tripsservice.h"
#include "settings/plenkosetview.h"
#include "settings/settings.h"
#include "shell/appdelegate.h"
#include "shell/mainviewcontroller.h"
#include "standin.h"
#include "support/fulldisk.h"
#include "support/startedapp.h"
#include "support/syncdevice.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"
#include "trips/tripscreenfixture.h"
#include "trips/tripsmapview.h"
#include "tripsyncservice.h"

using namespace jl;
using EndToEnd = TripScreenTest;

namespace {

// The row of a list's first flight that operates (scheduled, in the air or
// landed), or -1.
int firstOperatingRow(const FlightList& shown) {
    for (int r = 0; r < shown.size(); ++r) {
        const QString& code = shown.at(r)->StatusCode;
        if (code == "S" || code == "A" || code == "L") return r;
    }
    return -1;
}

}  // namespace

// A user finds a flight, files it into a new trip, sees it on the trips screen,
// taps it for its status and deletes it; the store holds what the screen shows.
TEST_F(EndToEnd, FindFileListTapAndDelete) {
    useFixture(answerXml(todaysFlight("S", "501")));
    openTrips();
    auto* searchNav = trips->addNavigationController();
    ASSERT_NE(searchNav, nullptr) << "no current flight: the search opens";
    auto* search = qobject_cast<SearchFlightViewController*>(searchNav->topViewController());
    ASSERT_NE(search, nullptr);

    // The search: by flight, today.
    query().AirlineCode = "AA";
    query().AirlineCodeDesc = "American Airlines";
    query().FlightNumber = "100";
    ui::TableView* form = search->flightTable();
    form->reloadData();
    form->scrollToRowAtIndexPath({form->numberOfSections() - 1, 0},
                                 ui::TableView::ScrollPosition::Middle, false);
    QAbstractButton* status = jltest::reachableButton(window.get(), "Status");
    ASSERT_NE(status, nullptr);
    jltest::clickInWindow(status);
    runMainLoopUntil([&] { return !search->statusQuery().isWaiting(); }, 10);
    QCoreApplication::processEvents();
    auto* detail = qobject_cast<QZDetailStatusViewController*>(searchNav->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->hasAddTripButton());

    // Filed into a new trip.
    QAbstractButton* add = jltest::reachableButton(window.get(), "AddtoTrip");
    ASSERT_NE(add, nullptr);
    jltest::clickInWindow(add);
    runMainLoopFor(0.1);
    auto* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    QTest::keyClicks(panel->tripName(), "New York");
    QAbstractButton* done = jltest::reachableButton(window.get(), "Done");
    ASSERT_NE(done, nullptr);
    jltest::clickInWindow(done);
    runMainLoopFor(0.1);
    ASSERT_EQ(objectRows(), 1);

    // Back on the trips screen: the form's way back, then its Trips button.
    while (searchNav->topViewController() != search) {
        ASSERT_NE(searchNav->navigationBar()->backButton(), nullptr);
        jltest::clickInWindow(searchNav->navigationBar()->backButton());
        runMainLoopFor(0.05);
    }
    QAbstractButton* back = jltest::reachableButton(window.get(), "Trips");
    ASSERT_NE(back, nullptr);
    jltest::clickInWindow(back);
    runMainLoopFor(0.1);
    EXPECT_EQ(trips->modalViewController(), nullptr);
    ASSERT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(trips->titleForHeaderInSection(trips->tripsTableView(), 0), "New York");
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kAirlineTag), "American Airlines 100");
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kDepTimeTag), "4:00 PM");

    // Its status.
    services().status().bypassCacheOnce();
    jltest::clickRowInWindow(trips->tripsTableView(), {0, 0});
    waitForLookup();
    auto* shown = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->qzObj()->FlightHistoryId, "501");
    EXPECT_TRUE(flightQueries().last().contains("flightNumber=100&"))
        << flightQueries().last().toStdString();
    EXPECT_FALSE(shown->hasAddTripButton());

    // Deleted: back to the trips, the row swiped and its Delete button clicked.
    ASSERT_NE(nav->navigationBar()->backButton(), nullptr);
    jltest::clickInWindow(nav->navigationBar()->backButton());
    runMainLoopFor(0.05);
    ASSERT_EQ(nav->topViewController(), trips);
    jltest::swipeRowInWindow(trips->tripsTableView(), {0, 0});
    QPushButton* remove = trips->tripsTableView()->deleteConfirmationButton();
    ASSERT_NE(remove, nullptr) << "the swipe offered no Delete button";
    jltest::clickInWindow(remove);
    runMainLoopFor(0.05);
    EXPECT_TRUE(tripStore().tripList().isEmpty());
    EXPECT_EQ(objectRows(), 0);
    tripStore().populateTripList();
    EXPECT_TRUE(tripStore().tripList().isEmpty());
}

namespace {

using jltest::reachableButton;

void clickSegment(ui::SegmentedControl* control, int index) {
    jltest::clickSegmentInWindow(control, index);
}

}  // namespace

// A newcomer's road through the widgets against the stand-ins: an airport search
// on the live scenario, its list and map, a flight's details, filed into a new
// trip, seen in the trips list, then the README's account signed in and the trip
// sent up by the sync.
TEST_F(EndToEnd, ANewcomersRoadThroughTheWidgets) {
    startStandin();
    standin::TripSyncService sync("k", "s");
    sync.oauth().addAccount(standin::kDemoEmail, standin::kDemoPassword);
    standin::Server syncServer;
    sync.installOn(syncServer);
    ASSERT_GT(syncServer.start(0, "127.0.0.3"), 0);
    Deployment::shared().set("tripsync/apiroot", syncServer.baseUrl() + "/api");
    Deployment::shared().set("tripsync/consumer_key", "k");
    Deployment::shared().set("tripsync/consumer_secret", "s");
    UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
    SecretStore::shared().setBackend(SecretStore::Backend::File);
    PlenkoObject::sharedPlenkoObject().reset();
    struct Restore {
        ~Restore() {
            PlenkoObject::sharedPlenkoObject().reset();
            UserDefaults::setStandardPath({});
            SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        }
    } restore;
    // Times in the neutral locale, as on a machine without a language set.
    QLocale::setDefault(QLocale::c());
    struct RestoreLocale {
        ~RestoreLocale() { QLocale::setDefault(QLocale::system()); }
    } restoreLocale;
    static const QRegularExpression shortTime(QStringLiteral("^\\d{1,2}:\\d\\d [AP]M$"));

    // No trips: the search form opens over the trips screen.
    openTrips();
    auto* searchNav = trips->addNavigationController();
    ASSERT_NE(searchNav, nullptr);
    auto* search = qobject_cast<SearchFlightViewController*>(searchNav->topViewController());
    ASSERT_NE(search, nullptr);

    // By airport: the busiest airport of the scenario, in its busiest window.
    clickSegment(search->segmentedControl(), 2);
    ASSERT_EQ(state.StatusQuery, 2);
    const QString airport = flightData().scenario()->busiestAirport();
    query().DepartureCode = airport;
    query().DepartureCodeDesc = airport;
    query().QueryTimePeriod = 6;
    search->flightTable()->scrollToRowAtIndexPath({4, 0}, ui::TableView::ScrollPosition::Middle,
                                                  false);
    QAbstractButton* status = reachableButton(window.get(), "Status");
    ASSERT_NE(status, nullptr);
    jltest::clickInWindow(status);
    ASSERT_TRUE(runMainLoopUntil([&] { return searchNav->topViewController() != search; }, 10))
        << alertMessages().join(",").toStdString();
    auto* list = qobject_cast<QZListFlights*>(searchNav->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->myTableView()->numberOfRowsInSection(0), 1);

    // Live times read as hours and minutes.
    auto* firstRow = list->myTableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(firstRow, nullptr);
    EXPECT_TRUE(
        shortTime.match(ui::viewWithTag<ui::Label>(firstRow->contentView(), 5)->text()).hasMatch())
        << ui::viewWithTag<ui::Label>(firstRow->contentView(), 5)->text().toStdString();

    // The map side and back.
    clickSegment(list->titleSegment(), 1);
    runMainLoopFor(0.1);
    ASSERT_NE(list->mapView(), nullptr);
    EXPECT_TRUE(list->mapView()->isVisible());
    clickSegment(list->titleSegment(), 0);
    runMainLoopFor(0.1);
    EXPECT_TRUE(list->mview()->isVisible());

    // A flight that operates opens its details.
    const int target = firstOperatingRow(list->flightObjects());
    ASSERT_GE(target, 0);
    jltest::clickRowInWindow(list->myTableView(), {0, target});
    auto* detail = qobject_cast<QZDetailStatusViewController*>(searchNav->topViewController());
    ASSERT_NE(detail, nullptr);
    const QString number = detail->qzObj()->FlightNumber;

    // Filed into a new trip through the panel.
    QAbstractButton* add = reachableButton(window.get(), "AddtoTrip");
    ASSERT_NE(add, nullptr);
    jltest::clickInWindow(add);
    runMainLoopFor(0.1);
    auto* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
    QTest::keyClicks(panel->tripName(), "Weekend");
    QAbstractButton* done = reachableButton(window.get(), "Done");
    ASSERT_NE(done, nullptr);
    jltest::clickInWindow(done);
    runMainLoopFor(0.1);
    EXPECT_EQ(objectRows(), 1);
    EXPECT_FALSE(detail->hasAddTripButton());

    // Back to the form and to the trips: the new trip is listed at once.
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(searchNav->navigationBar()->backButton(), nullptr);
        jltest::clickInWindow(searchNav->navigationBar()->backButton());
        runMainLoopFor(0.05);
    }
    ASSERT_EQ(searchNav->topViewController(), search);
    QAbstractButton* back = reachableButton(window.get(), "Trips");
    ASSERT_NE(back, nullptr);
    jltest::clickInWindow(back);
    runMainLoopFor(0.1);
    EXPECT_EQ(trips->modalViewController(), nullptr);
    ASSERT_EQ(trips->tripsTableView()->numberOfSections(), 1);
    ASSERT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(trips->titleForHeaderInSection(trips->tripsTableView(), 0), "Weekend");
    EXPECT_TRUE(cellText(0, 0, JetloreViewController::kAirlineTag).endsWith(" " + number));
    const QString departs = cellText(0, 0, JetloreViewController::kDepTimeTag);
    EXPECT_TRUE(shortTime.match(departs).hasMatch()) << departs.toStdString();

    // The README's account signs in from the settings, and the trip goes up.
    ui::Button* settingsButton = nullptr;
    for (auto* b : trips->toolbar()->findChildren<ui::Button*>())
        if (b->isVisible()) settingsButton = b;
    ASSERT_NE(settingsButton, nullptr);
    jltest::clickInWindow(settingsButton);
    runMainLoopFor(0.05);
    auto* settings = qobject_cast<Settings*>(nav->topViewController());
    ASSERT_NE(settings, nullptr);
    // The data-sync section: first, or second below the alert entry.
    jltest::clickRowInWindow(settings->tableView(), {settings->sectionId(0) == "0" ? 0 : 1, 0});
    auto* account = qobject_cast<PlenkoSetView*>(nav->topViewController());
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    jltest::clickInWindow(account->field("Login"));
    QTest::keyClicks(account->field("Login"), standin::kDemoEmail);
    jltest::clickInWindow(account->field("passwd"));
    QTest::keyClicks(account->field("passwd"), standin::kDemoPassword);
    QTest::keyClick(account->field("passwd"), Qt::Key_Return);
    ASSERT_TRUE(runMainLoopUntil([&] { return account->isLogin && !account->isBusy(); }, 10))
        << alertMessages().join("|").toStdString();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            const QJsonObject held = sync.snapshot(standin::kDemoEmail);
            return QJsonDocument(held).toJson().contains("Weekend");
        },
        10))
        << QJsonDocument(sync.snapshot(standin::kDemoEmail)).toJson().toStdString();
}

namespace {

// Clicks a row of `table` where a person does: scrolled into view, in its cell.
void clickRow(ui::TableView* table, const ui::IndexPath& p) {
    table->scrollToRowAtIndexPath(p, ui::TableView::ScrollPosition::Middle, false);
    ui::TableViewCell* cell = table->cellForRowAtIndexPath(p);
    ASSERT_NE(cell, nullptr) << "row " << p.section << "/" << p.row;
    jltest::clickInWindow(cell, QPoint(150, 20));
}

// On the phone's detail screen at the top of `nav`: the notes row, the editor it
// opens, `text` typed into it and its Save button.
void writeNote(ui::NavigationController* nav, const QString& text) {
    auto* detail = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        clickRow(detail->tableView(), {detail->tableView()->numberOfSections() - 1, 0}));
    auto* editor = qobject_cast<NotesEditViewController*>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->notes(), text);
    jltest::clickInWindow(nav->navigationBar()->rightView());
    QCoreApplication::processEvents();
    ASSERT_EQ(nav->topViewController(), detail);
}

}  // namespace

// Notes written before the first upload, while signed out of trip sync: one on a
// trip flight opened from the trips list, one typed right after a found flight
// was filed from its details. Signed in, both flights go up with their notes, and
// a second device of the account lists them with their notes.
TEST_F(EndToEnd, NotesWrittenBeforeTheFirstUploadReachTheAccountAndASecondDevice) {
    standin::TripSyncService sync("k", "s");
    sync.oauth().addAccount(standin::kDemoEmail, standin::kDemoPassword);
    standin::Server syncServer;
    sync.installOn(syncServer);
    ASSERT_GT(syncServer.start(0, "127.0.0.3"), 0);
    Deployment::shared().set("tripsync/apiroot", syncServer.baseUrl() + "/api");
    Deployment::shared().set("tripsync/consumer_key", "k");
    Deployment::shared().set("tripsync/consumer_secret", "s");
    const QString defaults = dir.filePath("defaults.ini");
    UserDefaults::setStandardPath(defaults);
    SecretStore::shared().setBackend(SecretStore::Backend::File);
    PlenkoObject::sharedPlenkoObject().reset();
    struct Restore {
        ~Restore() {
            PlenkoObject::sharedPlenkoObject().reset();
            UserDefaults::setStandardPath({});
            SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        }
    } restore;
    jltest::SyncDevice second(dir.filePath("second"));

    // The flight-data service's answers name the flights' airports.
    const QByteArray airports =
        "<AggregatedAirport AirportCode=\"JFK\" Name=\"John F Kennedy Intl\" City=\"New York\"/>"
        "<AggregatedAirport AirportCode=\"LAX\" Name=\"Los Angeles Intl\" City=\"Los Angeles\"/>";

    // A trip filed before, its flight opened from the trips list and noted.
    storeTrip("Spring", {tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00")});
    useFixture(answerXml(todaysFlight("S", "501"), airports));
    openTrips();
    if (trips->modalViewController()) trips->dismissModalViewControllerAnimated(false);
    ASSERT_NO_FATAL_FAILURE(clickRow(trips->tripsTableView(), {0, 0}));
    waitForLookup();
    ASSERT_NO_FATAL_FAILURE(writeNote(nav, "keep me"));
    nav->popToRootViewControllerAnimated(false);

    // DL 1997 found, filed into a new trip "T" from its details, then noted.
    useFixture(answerXml(flightXml("FlightHistoryId=\"1997\" StatusCode=\"S\" Status=\"Scheduled\" "
                                   "ScheduledGateDepartureDate=\"2011-06-15T18:00:00\" "
                                   "ScheduledGateArrivalDate=\"2011-06-15T21:00:00\"",
                                   "JFK", "LAX", "1997", "DL"),
                         airports));
    jltest::clickInWindow(nav->navigationBar()->rightView());  // "+"
    runMainLoopFor(0.1);
    auto* searchNav = trips->addNavigationController();
    ASSERT_NE(searchNav, nullptr);
    auto* search = qobject_cast<SearchFlightViewController*>(searchNav->topViewController());
    ASSERT_NE(search, nullptr);
    query().AirlineCode = "DL";
    query().AirlineCodeDesc = "Delta Air Lines";
    query().FlightNumber = "1997";
    search->flightTable()->reloadData();
    search->flightTable()->scrollToRowAtIndexPath({4, 0}, ui::TableView::ScrollPosition::Middle,
                                                  false);
    jltest::clickInWindow(reachableButton(window.get(), "Status"));
    ASSERT_TRUE(runMainLoopUntil([&] { return searchNav->topViewController() != search; }, 10))
        << alertMessages().join(",").toStdString();
    jltest::clickInWindow(reachableButton(window.get(), "AddtoTrip"));
    runMainLoopFor(0.1);
    auto* detail = qobject_cast<QZDetailStatusViewController*>(searchNav->topViewController());
    ASSERT_NE(detail, nullptr);
    AddTripsPanel* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 0) << "Spring is there to pick";
    jltest::clickInWindow(panel->segment(), panel->segment()->rectForSegment(1).center());  // New
    ASSERT_EQ(panel->tripType(), 1);
    // The name typed and confirmed with the keyboard's Return (the on-screen
    // keyboard stands over the panel's own Done here).
    QTest::keyClicks(panel->tripName(), "T");
    QTest::keyClick(panel->tripName(), Qt::Key_Return);
    runMainLoopFor(0.1);
    ASSERT_FALSE(detail->hasAddTripButton()) << "not filed";
    ASSERT_NO_FATAL_FAILURE(writeNote(searchNav, "keep me"));

    // Both notes are stored with their flights.
    const QStringList both{"Spring: AA100 (keep me)", "T: DL1997 (keep me)"};
    auto stored = [&] {
        tripStore().populateTripList();
        QStringList out;
        for (const auto& t : tripStore().tripList())
            for (const auto& f : t->tripFlights)
                out << t->tripName + ": " + f->AirlineCode + f->FlightNumber + " (" +
                           f->ConfNumber + ")";
        out.sort();
        return out;
    };
    EXPECT_EQ(stored(), both);

    // Signed in from the settings: both go up, notes and all.
    trips->dismissModalViewControllerAnimated(false);
    ui::Button* settingsButton = nullptr;
    for (auto* b : trips->toolbar()->findChildren<ui::Button*>())
        if (b->isVisible()) settingsButton = b;
    ASSERT_NE(settingsButton, nullptr);
    jltest::clickInWindow(settingsButton);
    runMainLoopFor(0.05);
    auto* settings = qobject_cast<Settings*>(nav->topViewController());
    ASSERT_NE(settings, nullptr);
    ASSERT_NO_FATAL_FAILURE(
        clickRow(settings->tableView(), {settings->sectionId(0) == "0" ? 0 : 1, 0}));
    auto* account = qobject_cast<PlenkoSetView*>(nav->topViewController());
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    account->field("Login")->setFocus();
    QTest::keyClicks(account->field("Login"), standin::kDemoEmail);
    account->field("passwd")->setFocus();
    QTest::keyClicks(account->field("passwd"), standin::kDemoPassword);
    QTest::keyClick(account->field("passwd"), Qt::Key_Return);
    auto held = [&] {
        QStringList out;
        const QJsonObject snapshot = sync.snapshot(standin::kDemoEmail);
        for (auto t = snapshot.begin(); t != snapshot.end(); ++t)
            for (const QJsonValue& f : t.value().toArray())
                out << t.key() + ": " + f["operating_airlinecode"].toString() +
                           f["operating_flightnumber"].toString() + " (" + f["notes"].toString() +
                           ")";
        out.sort();
        return out;
    };
    EXPECT_TRUE(runMainLoopUntil([&] { return held() == both; }, 10))
        << held().join("|").toStdString();
    ASSERT_TRUE(runMainLoopUntil([] { return !PlenkoObject::sharedPlenkoObject().isSync; }, 5));
    EXPECT_EQ(stored(), both);

    // A second device of the account.
    second.use(defaults);
    ASSERT_NO_FATAL_FAILURE(second.signIn(standin::kDemoEmail, standin::kDemoPassword));
    ASSERT_NO_FATAL_FAILURE(second.sync());
    EXPECT_EQ(second.listed(), both);
}

// The tablet started as `main` starts it (the real delegate, services and shell),
// on the stand-ins' live timetable.
using TabletEndToEnd = jltest::StartedAppTest;

// A newcomer's road through the tablet's widgets, started as `main` starts it:
// the trips pane with its map, an airport search with its list, its map and an
// aircraft's status card, a flight filed into a new trip from its details, that
// flight on the trips pane's map, opened from there, and one of its legs' status
// card on the map of its legs.
TEST_F(TabletEndToEnd, ANewcomersRoadThroughTheTabletShell) {
    newcomer = true;
    startApp(DeviceFamily::Tablet);
    MainViewController* root = shell();
    ASSERT_NE(root, nullptr);
    RightViewController* pane = root->rview();
    ASSERT_NE(pane, nullptr);
    AppDelegateState& app = appDelegate();

    // The trip-sync service offers its sign-up on the first activation: "Later".
    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 5));
    ASSERT_EQ(alertMessages(), QStringList{tr_("PlenkoRegOffer")});
    QAbstractButton* later = reachableButton(window.get(), tr_("Later"));
    ASSERT_NE(later, nullptr);
    jltest::clickInWindow(later);
    settle();

    // The trips pane shows its map and the handle that resizes it.
    EXPECT_NE(pane->tripsMap(), nullptr) << "the local network is reachable";
    EXPECT_TRUE(pane->handle() && pane->handle()->isVisible());

    // By airport: the busiest airport of the scenario, in the time window with
    // the most of its departures in the air now.
    LeftViewController* form = root->lview();
    clickSegment(form->segmentedControl(), 2);
    ASSERT_EQ(app.StatusQuery, 2);
    const auto scenario = flightData().scenario();
    const QString airport = scenario->busiestAirport();
    int window3h = 0, airborne = 0;
    for (int w = 1; w <= 8; ++w) {
        const QDateTime from(QDate(2011, 6, 15), QTime(3 * (w - 1), 0));
        int n = 0;
        for (const auto& f :
             scenario->departures(airport, from, from.addSecs(3 * 3600 - 1), Clock::now()))
            if (f.actDep.isValid() && !f.actArr.isValid()) ++n;
        if (n > airborne) window3h = w, airborne = n;
    }
    ASSERT_GT(airborne, 0);
    app.history->DepartureCode = airport;
    app.history->DepartureCodeDesc = airport;
    app.history->QueryTimePeriod = window3h;
    form->flightTable()->reloadData();
    form->flightTable()->scrollToRowAtIndexPath({4, 0}, ui::TableView::ScrollPosition::Middle,
                                                false);
    QAbstractButton* status = reachableButton(window.get(), tr_("Status"));
    ASSERT_NE(status, nullptr) << alertMessages().join(",").toStdString();
    jltest::clickInWindow(status);
    ASSERT_TRUE(
        runMainLoopUntil([&] { return root->leftNavbar()->topViewController() != form; }, 10))
        << alertMessages().join(",").toStdString();
    settle();
    auto* list = qobject_cast<QZListFlightsIPad*>(root->leftNavbar()->topViewController());
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->myTableView()->numberOfRowsInSection(0), 1);

    // The list's map beside it: an aircraft opens its flight's status card.
    auto* resultMap = qobject_cast<TabletMapScreen*>(root->rightNavbar()->topViewController());
    ASSERT_NE(resultMap, nullptr) << stack(root->rightNavbar()).join(",").toStdString();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_TRUE(jltest::clickAircraft(
        resultMap->FMap(), [](const FlightAnotation& a) { return a.flightObj != nullptr; }));
    ASSERT_NE(resultMap->airLinePop(), nullptr);
    EXPECT_TRUE(resultMap->airLinePop()->isPopoverVisible());
    // A tap beside the card closes it.
    // The card goes once closed: held so that its going is seen, not used after it.
    QPointer<ui::PopoverController> card = resultMap->airLinePop();
    QWidget* outside = card->panel()->parentWidget();
    ASSERT_NE(outside, nullptr);
    QPoint beside(8, outside->height() - 8);
    if (card->panel()->geometry().contains(beside)) beside.setX(outside->width() - 8);
    jltest::clickInWindow(outside, beside);
    settle();
    EXPECT_TRUE(!card || !card->isPopoverVisible());
    EXPECT_EQ(resultMap->airLinePop(), nullptr);

    // A flight that operates opens its details on the right pane.
    const int target = firstOperatingRow(list->flightObjects());
    ASSERT_GE(target, 0);
    jltest::clickRowInWindow(list->myTableView(), {0, target});
    settle();
    auto* details = qobject_cast<JetloreDetails*>(root->rightNavbar()->topViewController());
    ASSERT_NE(details, nullptr) << stack(root->rightNavbar()).join(",").toStdString();
    const std::shared_ptr<FlightObject> filed = details->flight();

    // Filed into a new trip through the add-to-trip popover.
    ui::BarButtonItem* addItem = nullptr;
    for (auto* item : details->toolBar()->items())
        if (item->title() == tr_("AddtoTrip")) addItem = item;
    ASSERT_NE(addItem, nullptr) << details->toolbarItemNames().join(",").toStdString();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    jltest::clickInWindow(details->toolBar()->viewForItem(addItem));
    settle();
    ASSERT_NE(details->popview(), nullptr);
    auto* popover = qobject_cast<AddTripsPopOver*>(details->popview()->contentViewController());
    ASSERT_NE(popover, nullptr);
    AddTripsPanel* panel = popover->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
    QTest::keyClicks(panel->tripName(), "Weekend");
    ui::BarButtonItem* save = nullptr;
    for (auto* item : panel->toolbar()->items())
        if (item->title() == tr_("Save")) save = item;
    ASSERT_NE(save, nullptr);
    jltest::clickInWindow(panel->toolbar()->viewForItem(save));
    settle();
    runMainLoopFor(0.1);

    // Back on the trips pane: the trip's row, and the flight on the map.
    EXPECT_EQ(stack(root->rightNavbar()), QStringList{"RightViewController"});
    ASSERT_EQ(pane->myTableView()->numberOfSections(), 1);
    ASSERT_EQ(pane->myTableView()->numberOfRowsInSection(0), 1);
    TripsMapBase* tripsMap = pane->tripsMap();
    ASSERT_NE(tripsMap, nullptr) << "the trips pane has no map";

    // Opened from the map: the service now answers the flight's number with two
    // legs that together fly the filed route, neither of them alone, so their
    // list and map open.
    const QString number = filed->FlightNumber;
    const QByteArray from = filed->AirportCode.toLatin1(), to = filed->DAirportCode.toLatin1();
    const char* via = from == "ORD" || to == "ORD" ? "DEN" : "ORD";
    serviceAnswers(answerXml(airborneLeg(filed->AirlineCode, number, from.constData(), via) +
                             airborneLeg(filed->AirlineCode, number, via, to.constData(),
                                         "2011-06-15T11:00:00", "2011-06-15T15:30:00")));
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_TRUE(jltest::clickAircraft(tripsMap->TripsMap(),
                                      [](const FlightAnotation& a) { return a.tfObj != nullptr; }));
    ASSERT_TRUE(runMainLoopUntil([&] { return !pane->isCheckingStatus(); }, 10));
    settle();
    ASSERT_EQ(alertMessages(), QStringList());
    auto* legsMap = qobject_cast<TabletMapScreen*>(root->rightNavbar()->topViewController());
    ASSERT_NE(legsMap, nullptr) << stack(root->rightNavbar()).join(",").toStdString();
    EXPECT_EQ(legsMap->kind(), TabletMapScreen::ByFlight);
    EXPECT_EQ(screenClassName(root->leftNavbar()->topViewController()), "QZListFlightsIPad");

    // A leg's aircraft opens that leg's status card.
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_TRUE(jltest::clickAircraft(
        legsMap->FMap(), [](const FlightAnotation& a) { return a.flightObj != nullptr; }));
    ASSERT_NE(legsMap->airLinePop(), nullptr) << "the leg's status card did not open";
    EXPECT_TRUE(legsMap->airLinePop()->isPopoverVisible());
}

// Filing a found flight into a new trip while the disk is full, on either
// family started as `main` starts it: the window says the flight was not added
// and shows no trip (nor "Flight added Successfully!"), and the store holds
// nothing; with room again, the same Save files it.
using FullDiskEndToEnd = jltest::StartedAppTest;

TEST_F(FullDiskEndToEnd, AFlightFiledOnAFullDiskIsSaidNotAddedAndNothingIsShown) {
    ui::animations::ScopedZeroDuration instant;
    // Whether a label of the list shows that text.
    const auto showsText = [](QWidget* list, const QString& text) {
        for (auto* label : list->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        const bool tablet = family == DeviceFamily::Tablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        Paths::setDocuments(dir.filePath(tablet ? "tablet" : "phone"));
        startApp(family);
        auto rows = [&] {
            sql::Statement s(delegate().store->database(), "select count(*) from PLENKOOBJECTS");
            return s.next() ? s.integer(0) : -1;
        };
        auto pressAlerts = [] {
            for (auto* box : ui::AlertView::visibleAlerts()) box->press(0);
            settle();
        };
        // The flight a search found.
        StatusService& status = delegate().services().status();
        const FlightList found = status.runOnAnswer(
            answerXml(airborneLeg("AA", "100", "JFK", "LAX")),
            {QString(), false, appDelegate().StatusQuery, appDelegate().history});
        ASSERT_EQ(found.size(), 1);

        // Its screen, "Add to Trip", a new trip's name, and the button that saves.
        QWidget* saveButton = nullptr;
        std::function<bool()> shownAsFiled;
        std::function<bool()> tripsShown;
        QPointer<ui::ViewController> screen;
        if (tablet) {
            appDelegate().selectedFlightObject = found.first();
            shell()->loadFlightDetails();
            settle();
            auto* details =
                qobject_cast<JetloreDetails*>(shell()->rightNavbar()->topViewController());
            ASSERT_NE(details, nullptr);
            screen = details;
            ui::BarButtonItem* addItem = nullptr;
            for (auto* item : details->toolBar()->items())
                if (item->title() == tr_("AddtoTrip")) addItem = item;
            ASSERT_NE(addItem, nullptr);
            jltest::clickInWindow(details->toolBar()->viewForItem(addItem));
            settle();
            ASSERT_NE(details->popview(), nullptr);
            auto* popover =
                qobject_cast<AddTripsPopOver*>(details->popview()->contentViewController());
            ASSERT_NE(popover, nullptr);
            AddTripsPanel* panel = popover->panel();
            ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
            QTest::keyClicks(panel->tripName(), "Weekend");
            for (auto* item : panel->toolbar()->items())
                if (item->title() == tr_("Save")) saveButton = panel->toolbar()->viewForItem(item);
            shownAsFiled = [details = QPointer<JetloreDetails>(details)] {
                return !details ||
                       details->lastUpdatedTime()->text() == tr_("Flight added Successfully!");
            };
            tripsShown = [this, showsText] {
                return showsText(shell()->rview()->myTableView(), "Weekend");
            };
        } else {
            auto* nav = qobject_cast<ui::NavigationController*>(window->rootViewController());
            ASSERT_NE(nav, nullptr);
            auto* trips = qobject_cast<JetloreViewController*>(nav->viewControllers().value(0));
            ASSERT_NE(trips, nullptr);
            // No trips yet: the search form is over the trips screen.
            ui::NavigationController* host =
                trips->addNavigationController() ? trips->addNavigationController() : nav;
            auto* detail = qobject_cast<QZDetailStatusViewController*>(
                screens::makeFlightStatus(delegate().services(), found.first(), false));
            ASSERT_NE(detail, nullptr);
            host->pushViewController(detail, false);
            settle();
            screen = detail;
            QAbstractButton* add = reachableButton(window.get(), tr_("AddtoTrip"));
            ASSERT_NE(add, nullptr);
            jltest::clickInWindow(add);
            settle();
            AddTripsPanel* panel = detail->addTripsPanel();
            ASSERT_NE(panel, nullptr);
            ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
            QTest::keyClicks(panel->tripName(), "Weekend");
            for (auto* item : panel->toolbar()->items())
                if (item->title() == tr_("Done")) saveButton = panel->toolbar()->viewForItem(item);
            shownAsFiled = [detail = QPointer<QZDetailStatusViewController>(detail)] {
                return !detail || !detail->hasAddTripButton();
            };
            // The trips screen lies under the search form: what its list would show.
            tripsShown = [trips] {
                auto* table = trips->tripsTableView();
                for (int s = 0; s < trips->numberOfSectionsInTableView(table); ++s)
                    if (trips->titleForHeaderInSection(table, s) == "Weekend") return true;
                return false;
            };
        }
        ASSERT_NE(saveButton, nullptr);

        {
            jltest::FullDisk full;
            jltest::clickInWindow(saveButton);
            settle();
        }
        EXPECT_EQ(alertMessages(), QStringList{tr_("TripNotStored")});
        EXPECT_EQ(rows(), 0);
        EXPECT_FALSE(shownAsFiled());
        EXPECT_FALSE(tripsShown());
        EXPECT_TRUE(delegate().services().trips().trips().isEmpty());
        pressAlerts();

        // With room again the same button files it.
        ASSERT_TRUE(screen);
        jltest::clickInWindow(saveButton);
        settle();
        EXPECT_EQ(alertMessages(), QStringList());
        EXPECT_EQ(rows(), 1);
        EXPECT_TRUE(shownAsFiled());
        EXPECT_TRUE(tripsShown());
        pressAlerts();
        endApp();
    }
}

// The phone started as `main` starts it, over a data folder that an earlier start
// made and that holds trips since: one build of the trip list gives the trips
// screen every trip by start date and each trip's flights by departure, each
// flight with the status answer stored with it (whose airports' offsets decide
// whether its path crosses the 180th meridian).
using PhoneEndToEnd = jltest::StartedAppTest;

TEST_F(PhoneEndToEnd, AStartBuildsTheTripListOnceAndShowsEveryTripAndFlight) {
    startApp(DeviceFamily::Phone);
    // Trips and flights stored out of order (days from today); every other
    // flight keeps the answer a search gave it.
    const struct {
        const char* name;
        QList<int> days;
    } stored[] = {{"Later", {20, 18, 19}}, {"Soon", {3, 1}}, {"Past", {-30, -31, -29, -28}}};
    const QDate today(2011, 6, 15);
    QHash<QString, QString> answered;  // flight number -> its answer's status
    {
        TripStore& store = delegate().services().trips().store();
        int n = 0;
        for (const auto& t : stored) {
            auto trip = std::make_shared<TripObject>();
            trip->tripName = t.name;
            trip->Status = kTripStatusAdded;
            for (const int day : t.days) {
                auto f = std::make_shared<TripFlight>();
                f->AirlineCode = "AA";
                f->AirlineName = "American Airlines";
                f->FlightNumber = QString::number(100 + day + 40);
                f->AirportCode = "JFK";
                f->DAirportCode = "LAX";
                f->DepartureDate = QDateTime(today.addDays(day), QTime(8, 0), Qt::UTC);
                f->ArrivalDate = QDateTime(today.addDays(day), QTime(11, 30), Qt::UTC);
                f->isDepartureTime = f->isArrivalTime = true;
                f->Status = kTripStatusAdded;
                f->updateTrackingId();
                if (n++ % 2 == 0) {
                    auto answer = std::make_shared<FlightObject>();
                    answer->AirlineCode = "AA";
                    answer->FlightNumber = f->FlightNumber;
                    answer->Status = QStringLiteral("Scheduled %1").arg(f->FlightNumber);
                    // Offsets that put the path across the 180th meridian,
                    // which the airports' own clocks do not.
                    answer->DepartureAirportTimeZoneOffset = "-10";
                    answer->ArrivalAirportTimeZoneOffset = "9";
                    answer->setTrackingId(f->trackingId);
                    f->qzobj = answer;
                    answered.insert(f->FlightNumber, answer->Status);
                }
                trip->tripFlights << f;
            }
            trip->startdate = trip->tripFlights.first()->DepartureDate;
            store.SaveTrip(trip);
            for (const auto& f : trip->tripFlights) store.saveMyFlight(*f, trip);
        }
    }
    endApp();

    startApp(DeviceFamily::Phone);
    TripStore& store = delegate().services().trips().store();
    EXPECT_EQ(store.listBuilds(), 1);
    auto* phone = dynamic_cast<AppDelegate_iPhone*>(&delegate());
    ASSERT_NE(phone, nullptr);
    auto* screen = qobject_cast<JetloreViewController*>(phone->viewController.data());
    ASSERT_NE(screen, nullptr);
    ui::TableView* table = screen->tripsTableView();
    const struct {
        const char* name;
        QList<int> days;
    } shown[] = {{"Past", {-31, -30, -29, -28}}, {"Soon", {1, 3}}, {"Later", {18, 19, 20}}};
    ASSERT_EQ(table->numberOfSections(), 3);
    ASSERT_EQ(store.tripList().size(), 3);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(shown[s].name);
        EXPECT_EQ(screen->titleForHeaderInSection(table, s), shown[s].name);
        ASSERT_EQ(table->numberOfRowsInSection(s), shown[s].days.size());
        for (int r = 0; r < shown[s].days.size(); ++r) {
            const QString number = QString::number(100 + shown[s].days[r] + 40);
            table->scrollToRowAtIndexPath({s, r}, ui::TableView::ScrollPosition::Middle, false);
            ui::TableViewCell* cell = table->cellForRowAtIndexPath({s, r});
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(
                ui::viewWithTag<ui::Label>(cell->contentView(), JetloreViewController::kAirlineTag)
                    ->text(),
                "American Airlines " + number);
            const auto& flight = store.tripList()[s]->tripFlights[r];
            EXPECT_EQ(flight->FlightNumber, number);
            EXPECT_EQ(flight->qzobj ? flight->qzobj->Status : QString(), answered.value(number));
            EXPECT_EQ(flight->isTimeStamp, answered.contains(number));
        }
    }
}

// Neither family's first frame shows whether a trip flight's path crosses the
// 180th meridian (the phone shows its trips table; the tablet's trips map comes
// once the local network watch has looked, after that frame): a start builds the
// list once and leaves each flight's flag to its first reading. Read later, each
// flag is what the flight's stored answer, or else its airports' zones, give.
using StartEndToEnd = jltest::StartedAppTest;

TEST_F(StartEndToEnd, TheFirstFrameLeavesEveryTripFlightsDateLineFlagUnread) {
    startApp(DeviceFamily::Phone);
    const struct {
        const char* number;
        const char* from;
        const char* to;
        const char* answerOffsets[2];  // none: no answer stored
        bool crosses;
    } stored[] = {
        {"101", "JFK", "LAX", {"-10", "9"}, true},  // by its answer
        {"102", "JFK", "LAX", {}, false},           // by the zones, -4 and -7
        {"103", "NRT", "LAX", {}, true},            // by the zones, +9 and -7
        {"104", "NRT", "LAX", {"9", "9"}, false},   // by its answer
    };
    const QDate today(2011, 6, 15);
    {
        TripStore& store = delegate().services().trips().store();
        auto trip = std::make_shared<TripObject>();
        trip->tripName = "Pacific";
        trip->Status = kTripStatusAdded;
        int day = 0;
        for (const auto& s : stored) {
            auto f = std::make_shared<TripFlight>();
            f->AirlineCode = "AA";
            f->AirlineName = "American Airlines";
            f->FlightNumber = s.number;
            f->AirportCode = s.from;
            f->DAirportCode = s.to;
            f->DepartureDate = QDateTime(today.addDays(++day), QTime(8, 0), Qt::UTC);
            f->ArrivalDate = QDateTime(today.addDays(day), QTime(11, 30), Qt::UTC);
            f->isDepartureTime = f->isArrivalTime = true;
            f->Status = kTripStatusAdded;
            f->updateTrackingId();
            if (s.answerOffsets[0]) {
                auto answer = std::make_shared<FlightObject>();
                answer->AirlineCode = "AA";
                answer->FlightNumber = f->FlightNumber;
                answer->DepartureAirportTimeZoneOffset = s.answerOffsets[0];
                answer->ArrivalAirportTimeZoneOffset = s.answerOffsets[1];
                answer->setTrackingId(f->trackingId);
                f->qzobj = answer;
            }
            trip->tripFlights << f;
        }
        trip->startdate = trip->tripFlights.first()->DepartureDate;
        store.SaveTrip(trip);
        for (const auto& f : trip->tripFlights) store.saveMyFlight(*f, trip);
    }

    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Phone ? "phone" : "tablet");
        endApp();
        int builds = -1, listed = -1, unread = -1;  // as the first frame left them
        bool waiting = false;
        startAppSeeingFirstFrame(family, [&](AppDelegate& d) {
            const TripStore& store = d.services().trips().store();
            // The list waits to be made; read now, it is made.
            waiting = store.isListWaiting();
            builds = store.listBuilds();
            listed = unread = 0;
            for (const auto& t : store.tripList())
                for (const auto& f : t->tripFlights) {
                    ++listed;
                    unread += f->isTimeStamp.isUnread() ? 1 : 0;
                }
        });
        EXPECT_TRUE(waiting);
        EXPECT_EQ(builds, 0);
        EXPECT_EQ(listed, 4);
        EXPECT_EQ(unread, 4);

        const TripStore& store = delegate().services().trips().store();
        EXPECT_EQ(store.listBuilds(), 1);
        ASSERT_EQ(store.tripList().size(), 1);
        const TripFlightList& shown = store.tripList().at(0)->tripFlights;
        ASSERT_EQ(shown.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(shown[i]->FlightNumber, stored[i].number);
            EXPECT_EQ(bool(shown[i]->isTimeStamp), stored[i].crosses) << stored[i].number;
        }
    }
}

// The start fills each trip row its first frame shows once: the tablet's pane,
// offered the window's orientation once its screens show, keeps the rows it
// filled for that orientation (a turn fills them again, for the other one).
TEST_F(StartEndToEnd, TheFirstFrameFillsEachTripRowItShowsOnce) {
    startApp(DeviceFamily::Phone);
    {
        TripStore& store = delegate().services().trips().store();
        auto trip = std::make_shared<TripObject>();
        trip->tripName = "Long";
        trip->Status = kTripStatusAdded;
        const QDate first(2011, 6, 20);
        for (int i = 0; i < 12; ++i) {
            auto f = std::make_shared<TripFlight>();
            f->AirlineCode = "AA";
            f->AirlineName = "American Airlines";
            f->FlightNumber = QString::number(100 + i);
            f->AirportCode = "JFK";
            f->City = "New York";
            f->DAirportCode = "LAX";
            f->DCity = "Los Angeles";
            f->DepartureDate = QDateTime(first.addDays(i), QTime(8, 0), Qt::UTC);
            f->ArrivalDate = QDateTime(first.addDays(i), QTime(11, 30), Qt::UTC);
            f->isDepartureTime = f->isArrivalTime = true;
            f->Status = kTripStatusAdded;
            f->updateTrackingId();
            trip->tripFlights << f;
        }
        trip->startdate = trip->tripFlights.first()->DepartureDate;
        store.SaveTrip(trip);
        for (const auto& f : trip->tripFlights) store.saveMyFlight(*f, trip);
    }
    const auto tripsTable = [this]() -> ui::TableView* {
        for (ui::TableView* t : window->findChildren<ui::TableView*>())
            if (dynamic_cast<JetloreViewController*>(t->dataSource()) ||
                dynamic_cast<RightViewController*>(t->dataSource()))
                return t;
        return nullptr;
    };
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Phone ? "phone" : "tablet");
        endApp();
        int requests = -1, shown = -1;  // as the first frame left them
        startAppSeeingFirstFrame(family, [&](AppDelegate&) {
            if (ui::TableView* t = tripsTable()) {
                requests = t->cellRequests();
                shown = int(t->indexPathsForVisibleRows().size());
            }
        });
        EXPECT_GT(shown, 2);
        EXPECT_EQ(requests, shown);
        if (family != DeviceFamily::Tablet) continue;
        ui::TableView* table = tripsTable();
        ASSERT_NE(table, nullptr);
        auto ruleWidth = [&] {
            ui::TableViewCell* row = table->cellForRowAtIndexPath({0, 0});
            QWidget* rule =
                row ? ui::viewWithTag(row->contentView(), RightViewController::kRuleTag) : nullptr;
            return rule ? rule->width() : -1;
        };
        const int landscape = ruleWidth();
        const int before = table->cellRequests();
        ui::rotate(window.get());
        EXPECT_GT(table->cellRequests(), before) << "a turn fills the rows again";
        EXPECT_NE(ruleWidth(), landscape);
    }
}

namespace {

constexpr int kManyTrips = 30;

// Stores kManyTrips trips named "Trip 0" ... in the order the list shows them, two
// one-flight bookings each, a week apart from one trip to the next: "Trip 25"
// departs today, the five last ones are ahead. Saved latest first, each trip's
// later flight first. Answers the tracking id of "Trip 12"'s first flight.
QString storeManyTrips(TripStore& store) {
    const QDate today(2011, 6, 15);
    QString twelve;
    for (int t = kManyTrips - 1; t >= 0; --t) {
        auto trip = std::make_shared<TripObject>();
        trip->tripName = QStringLiteral("Trip %1").arg(t);
        trip->Status = kTripStatusAdded;
        store.SaveTrip(trip);
        for (int i = 1; i >= 0; --i) {
            auto f = std::make_shared<TripFlight>();
            f->AirlineCode = "AA";
            f->AirlineName = "American Airlines";
            f->FlightNumber = QString::number(100 * t + i);
            f->AirportCode = "JFK";
            f->City = "New York";
            f->DAirportCode = "LAX";
            f->DCity = "Los Angeles";
            const QDate day = today.addDays((t - 25) * 7 + i);
            f->DepartureDate = QDateTime(day, QTime(8, 0), Qt::UTC);
            f->ArrivalDate = QDateTime(day, QTime(11, 30), Qt::UTC);
            f->isDepartureTime = f->isArrivalTime = true;
            f->Status = kTripStatusAdded;
            f->updateTrackingId();
            store.saveMyFlight(*f, trip);
            if (t == 12 && i == 0) twelve = f->trackingId;
        }
    }
    return twelve;
}

ui::TableView* tripsTableIn(QWidget* window) {
    for (ui::TableView* t : window->findChildren<ui::TableView*>())
        if (dynamic_cast<JetloreViewController*>(t->dataSource()) ||
            dynamic_cast<RightViewController*>(t->dataSource()))
            return t;
    return nullptr;
}

}  // namespace

// A start over many trips reads their rows once and, before its first frame, makes
// only the trips that frame shows (their bookings decoded; the other trips' order
// and counts come from the departures stored beside the bookings). The whole list
// is made once, after that frame, with the trips the screens were handed, each
// booking decoded once. The phone then scrolls to its first current flight.
TEST_F(StartEndToEnd, TheFirstFrameMakesOnlyTheTripsItShowsAndTheListIsMadeOnceAfterIt) {
    startApp(DeviceFamily::Phone);
    storeManyTrips(delegate().services().trips().store());
    // The departures are stored once a start has made its list.
    endApp();
    startApp(DeviceFamily::Phone);
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Phone ? "phone" : "tablet");
        endApp();
        int builds = -1, decoded = -1, read = -1, sections = -1;  // as the first frame left them
        bool waiting = false;
        startAppSeeingFirstFrame(family, [&](AppDelegate& d) {
            const TripStore& store = d.services().trips().store();
            waiting = store.isListWaiting();
            builds = store.listBuilds();
            decoded = store.bookingsDecoded();
            read = store.archivesRead();
            QSet<int> shown;
            if (ui::TableView* t = tripsTableIn(window.get()))
                for (const ui::IndexPath& p : t->indexPathsForVisibleRows())
                    shown.insert(p.section);
            sections = int(shown.size());
        });
        TripStore& store = delegate().services().trips().store();
        ui::TableView* table = tripsTableIn(window.get());
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(waiting);
        EXPECT_EQ(builds, 0);
        EXPECT_GT(sections, 0);
        EXPECT_LE(decoded, 2 * sections) << "bookings decoded before the first frame";
        EXPECT_LE(read, 2 * sections) << "archives read before the first frame";
        EXPECT_EQ(store.listBuilds(), 1);
        EXPECT_FALSE(store.isListWaiting());
        EXPECT_EQ(store.bookingsDecoded(), 2 * kManyTrips) << "each booking decoded once";
        EXPECT_EQ(store.archivesRead(), 2 * kManyTrips) << "each archive read once";
        const TripObjectList& list = store.tripList();
        ASSERT_EQ(list.size(), kManyTrips);
        ASSERT_EQ(table->numberOfSections(), kManyTrips);
        for (int t = 0; t < kManyTrips; ++t) {
            EXPECT_EQ(list[t]->tripName, QStringLiteral("Trip %1").arg(t));
            ASSERT_EQ(list[t]->tripFlights.size(), 2);
            EXPECT_EQ(list[t]->tripFlights[0]->FlightNumber, QString::number(100 * t));
            EXPECT_EQ(table->numberOfRowsInSection(t), 2);
        }
        if (family != DeviceFamily::Phone) continue;
        auto* phone = dynamic_cast<AppDelegate_iPhone*>(&delegate());
        ASSERT_NE(phone, nullptr);
        auto* screen = qobject_cast<JetloreViewController*>(phone->viewController.data());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->todaypath().has_value());
        EXPECT_EQ(*screen->todaypath(), (ui::IndexPath{25, 0}));
        ASSERT_TRUE(runMainLoopUntil([&] { return table->contentOffset().y() > 0; }, 5));
        QCoreApplication::processEvents();
        const QRect row = table->rectForRowAtIndexPath({25, 0}).translated(-table->contentOffset());
        EXPECT_GE(row.top(), 0);
        EXPECT_LE(row.bottom(), table->viewport()->height() - 1);
        EXPECT_TRUE(table->indexPathsForVisibleRows().contains(ui::IndexPath{25, 0}));
    }
}

// Another connection's write after the start's read of the rows and before the
// list is made (after the first frame): the list is the store's as it is then,
// and the screens, shown the trips of the earlier read, show it.
TEST_F(StartEndToEnd, AWriteBeforeTheListIsMadeIsWhatTheScreensShowAfterIt) {
    startApp(DeviceFamily::Phone);
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Phone ? "phone" : "tablet");
        {
            TripStore& store = delegate().services().trips().store();
            ASSERT_TRUE(sql::execScript(store.userDatabase(),
                                        "delete from PLENKOOBJECTS; delete from PLENKOTRIPS"));
            storeManyTrips(store);
        }
        endApp();
        startApp(DeviceFamily::Phone);  // the departures are stored
        endApp();
        int sections = -1;  // as the first frame showed them
        startAppSeeingFirstFrame(family, [&](AppDelegate&) {
            if (ui::TableView* t = tripsTableIn(window.get())) sections = t->numberOfSections();
            // The first trip, which the first frame shows, loses its bookings;
            // the second is renamed.
            sql::Connection other = sql::Connection::open(LocalStore::userDatabasePath());
            sql::Statement drop(other.handle(), "delete from PLENKOOBJECTS where Localtripid=?");
            ASSERT_TRUE(drop.ok());
            TripStore& store = delegate().services().trips().store();
            drop.bindInt(1, store.shownTrip(0)->tripid);
            EXPECT_EQ(drop.step(), SQLITE_DONE);
            TripObject renamed;
            renamed.tripName = QStringLiteral("Renamed");
            sql::Statement rename(other.handle(),
                                  "update PLENKOTRIPS set Tripdata=? where TRIPID=?");
            rename
                .bindBlob(
                    1, KeyedArchiver::archivedData(TripStore::tripDataDictionary(renamed, false)))
                .bindInt(2, store.shownTrip(1)->tripid);
            EXPECT_EQ(rename.step(), SQLITE_DONE);
        });
        EXPECT_EQ(sections, kManyTrips);
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return tripsTableIn(window.get())->numberOfSections() != kManyTrips; }, 5));
        TripStore& store = delegate().services().trips().store();
        EXPECT_EQ(store.listBuilds(), 1);
        const TripObjectList& list = store.tripList();
        ASSERT_EQ(list.size(), kManyTrips - 1);
        EXPECT_EQ(list[0]->tripName, "Renamed");
        ui::TableView* table = tripsTableIn(window.get());
        ASSERT_EQ(table->numberOfSections(), kManyTrips - 1);
        for (int t = 0; t < kManyTrips - 1; ++t) {
            if (t > 0) {
                EXPECT_EQ(list[t]->tripName, QStringLiteral("Trip %1").arg(t + 1));
            }
            ASSERT_EQ(list[t]->tripFlights.size(), 2);
            EXPECT_EQ(list[t]->tripFlights[0]->FlightNumber, QString::number(100 * (t + 1)));
            EXPECT_EQ(table->numberOfRowsInSection(t), 2);
            EXPECT_EQ(store.shownTripName(t), list[t]->tripName);
        }
    }
}

// A reader of the list before the first frame gets the whole list: a push that
// launched the application opens its flight, of a trip the first frame does not
// show, from the list, which the start then does not make again.
TEST_F(StartEndToEnd, APushLaunchOpensItsFlightFromTheWholeList) {
    startApp(DeviceFamily::Phone);
    const QString pushed = storeManyTrips(delegate().services().trips().store());
    ASSERT_FALSE(pushed.isEmpty());
    for (const DeviceFamily family :
         {DeviceFamily::Phone, DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Phone ? "phone" : "tablet");
        endApp();
        const LaunchOptions push(
            QVariantMap{{QString::fromLatin1(LaunchOptions::kRemoteNotificationKey),
                         QVariantMap{{QStringLiteral("trackingid"), pushed}}}});
        startApp(family, 4.2, false, push);
        TripStore& store = delegate().services().trips().store();
        const auto opened = delegate().selectedTripFlight;
        ASSERT_NE(opened, nullptr) << "the pushed flight was not opened";
        EXPECT_EQ(opened->trackingId, pushed);
        ASSERT_NE(delegate().selTrip, nullptr);
        EXPECT_EQ(delegate().selTrip->tripName, "Trip 12");
        const TripObjectList& list = store.tripList();
        ASSERT_EQ(list.size(), kManyTrips);
        EXPECT_TRUE(list[12]->tripFlights.contains(opened)) << "opened from another list";
        EXPECT_EQ(store.listBuilds(), 1);
        EXPECT_EQ(store.bookingsDecoded(), 2 * kManyTrips);
    }
}
