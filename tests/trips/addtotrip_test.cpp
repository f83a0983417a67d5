/*
 * Tests filing a found flight into a trip, from the panel on the detail screen down to the rules
 * behind it. The panel tests parse a flight from a canned answer, open the panel, pick a trip or
 * type a name, call saveToTrip and compare its result with the alerts, the stored rows and the
 * screen. The AddToTrip tests call the filing functions directly. A trip type of 0 means an
 * existing trip and 1 a new one; the stored trips decide which the panel opens with, so they are
 * stored before it opens.
 */
#include <QApplication>

#include "details/addtripspopover.h"
#include "screenkit/addtripspanel.h"
#include "services/trips/tripfiling.h"
#include "services/trips/tripsservice.h"
#include "trips/tripscreenfixture.h"

using namespace jl;
using AddToTrip = TripScreenTest;

// A found flight of today between JFK and LAX, parsed as the query road leaves it.
class AddToTripPanel : public TripScreenTest {
protected:
    // The id ends up as the flight's FlightHistoryId. Two calls with the same id give separate
    // objects for the same flight, which the duplicate test relies on.
    std::shared_ptr<FlightObject> todays(const char* id = "501") {
        auto f = parseOne(answerXml(todaysFlight("S", id)));
        f->updateData();
        return f;
    }
    // The detail screen of `flight` with its panel open.
    AddTripsPanel* openPanel(const std::shared_ptr<FlightObject>& flight) {
        open(flight);
        detail->addTripAction();
        QCoreApplication::processEvents();
        return detail->addTripsPanel();
    }
};

TEST_F(AddToTripPanel, AnEmptyListOpensInNewModeAndExistingAsksForATrip) {
    auto* panel = openPanel(todays());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tripType(), 1);
    EXPECT_EQ(panel->segment()->selectedSegmentIndex(), 1);
    EXPECT_EQ(panel->tripView()->y(), 65);
    // An empty name is refused.
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::NoName);
    EXPECT_EQ(alertMessages(), QStringList{"Ptripname"});
    ui::AlertView::dismissAll();

    // Segment 0 is the side of the existing trips. There are none here, so the table has a footer
    // with a message, and saving without a selection is refused with a different result from the
    // missing name above.
    QTest::mouseClick(panel->segment(), Qt::LeftButton, {},
                      panel->segment()->rectForSegment(0).center());
    EXPECT_EQ(panel->tripType(), 0);
    panel->resetSelection();
    ASSERT_NE(panel->myTripsTableView()->tableFooterView(), nullptr);
    auto labels = panel->myTripsTableView()->tableFooterView()->findChildren<ui::Label*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), "No Existing Trips");
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::NoTrip);
    EXPECT_EQ(alertMessages(), QStringList{"Pleaseselectatrip"});
    EXPECT_EQ(objectRows(), 0);
}

TEST_F(AddToTripPanel, SavingIntoANewTripStoresBothAsAddedAndClosesThePanel) {
    UserDefaults::standard().setString("DefaultNotification", "YES");
    auto flight = todays();
    auto* panel = openPanel(flight);
    panel->tripName()->setText("  ");  // spaces are a name
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::Saved);
    EXPECT_TRUE(alertMessages().isEmpty());
    ASSERT_EQ(tripStore().tripList().size(), 1);
    const auto trip = tripStore().tripList().first();
    EXPECT_EQ(trip->tripName, "  ");
    EXPECT_EQ(status("PLENKOTRIPS", "TRIPID", trip->tripid), kTripStatusAdded);
    ASSERT_EQ(trip->tripFlights.size(), 1);
    const auto tf = trip->tripFlights.first();
    EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", tf->rowId), kTripStatusAdded);
    ASSERT_NE(tf->qzobj, nullptr);
    EXPECT_EQ(tf->qzobj->FlightHistoryId, "501");  // the answer is stored with the flight
    EXPECT_EQ(tf->DepartureDate, service::wallClock("2011-06-15 16:00:00"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "yes");
    // The entry is 100 although the flight's history id is 501, so it is not the id that is
    // recorded here.
    EXPECT_EQ(registered, QStringList{"100"});
    EXPECT_FALSE(detail->hasAddTripButton());
    EXPECT_EQ(detail->lastUpdatedTime()->text(), "FlightsAddedtoTrip");
    // Pending events run before the check, as the panel may still be closing when saveToTrip
    // returns.
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->tripView()->isVisible());
}

// Escape while the panel shows closes the panel and leaves the detail screen
// where it is; the next Escape goes back.
TEST_F(AddToTripPanel, EscapeClosesOnlyThePanel) {
    // A plain screen lies under the detail screen, so that the second Escape has somewhere to go
    // back to.
    show(new ui::ViewController);
    detail = new QZDetailStatusViewController(services());
    detail->setQzObj(todays());
    nav->pushViewController(detail, false);
    QCoreApplication::processEvents();
    detail->addTripAction();
    runMainLoopFor(0.4);
    AddTripsPanel* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    // The key goes where the user's typing goes: the name field, when it has focus.
    QWidget* typing = QApplication::focusWidget();
    QTest::keyClick(typing ? typing : window.get(), Qt::Key_Escape);
    runMainLoopFor(0.4);
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_FALSE(panel->tripView()->isVisible());
    EXPECT_EQ(objectRows(), 0);

    QTest::keyClick(window.get(), Qt::Key_Escape);
    runMainLoopFor(0.1);
    EXPECT_NE(nav->topViewController(), detail);
}

TEST_F(AddToTripPanel, ANameOfAnImportedTripIsRefused) {
    // The imported trip is the one trip in the store, and the panel still opens in New mode as if
    // there were none. Its name counts as taken all the same.
    tripItTrip("Lisbon", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    auto* panel = openPanel(todays());
    EXPECT_EQ(panel->tripType(), 1) << "imported trips are not offered";
    panel->tripName()->setText("Lisbon");
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::NameTaken);
    EXPECT_EQ(alertMessages(), QStringList{"Trip already exists"});
    EXPECT_EQ(objectRows(), 0);
    EXPECT_TRUE(detail->hasAddTripButton());
}

TEST_F(AddToTripPanel, AnExistingTripKeepsItsPendingStateAndADuplicateIsRefused) {
    storeTrip("Work", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")},
              kTripStatusAdded);
    auto* panel = openPanel(todays());
    // One stored trip is enough for the panel to open on the existing side, where it sits at y 200
    // and not at the 65 of New mode.
    ASSERT_EQ(panel->tripType(), 0);
    EXPECT_EQ(panel->tripView()->y(), 200);
    ASSERT_EQ(panel->triplist().size(), 1);
    clickCell(panel->myTripsTableView(), {0, 0});
    ASSERT_NE(panel->selectedTrip(), nullptr);
    EXPECT_EQ(panel->myTripsTableView()->cellForRowAtIndexPath({0, 0})->accessoryType(),
              ui::TableViewCell::AccessoryType::Checkmark);
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::Saved);
    const auto trip = tripStore().tripList().first();
    EXPECT_EQ(trip->tripFlights.size(), 2);
    // The found flight leaves on 15 June and the stored one on 20 June, so the new one goes to the
    // front and the trip's start date moves back to its departure.
    EXPECT_EQ(trip->tripFlights.first()->FlightNumber, "100") << "the earlier flight comes first";
    EXPECT_EQ(trip->startdate, service::wallClock("2011-06-15 16:00:00"));
    EXPECT_EQ(status("PLENKOTRIPS", "TRIPID", trip->tripid), kTripStatusAdded)
        << "still to be sent";

    // The same flight again, from a fresh answer.
    ui::AlertView::dismissAll();
    auto* again = openPanel(todays());
    clickCell(again->myTripsTableView(), {0, 0});
    EXPECT_EQ(again->saveToTrip(), trips::FileResult::Duplicate);
    EXPECT_EQ(alertMessages(), QStringList{"Alreadyaddedtrip"});
    // Still the two rows from before: the stored flight and the one saved first. The add button
    // goes all the same, as it does after a successful save.
    EXPECT_EQ(objectRows(), 2);
    EXPECT_FALSE(detail->hasAddTripButton());
}

TEST_F(AddToTrip, TripStatusAfterAddingAFlight) {
    // A changed row turns a trip that is in step into a changed one. A trip marked as added keeps
    // that mark whether or not its row changed, because it is still to be sent as a new trip.
    struct Case {
        int before;
        bool rowChanged;
        int after;
    } cases[] = {
        {kTripStatusInStep, false, kTripStatusInStep},
        {kTripStatusInStep, true, kTripStatusChanged},
        {kTripStatusAdded, true, kTripStatusAdded},
        {kTripStatusAdded, false, kTripStatusAdded},
        {kTripStatusChanged, false, kTripStatusChanged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trips::statusAfterAddingFlight(c.before, c.rowChanged), c.after)
            << c.before << " " << c.rowChanged;
}

TEST_F(AddToTrip, DuplicatesByIdTrackingOrAllFiveFields) {
    // The stored flight has history id 501, and so does the candidate until a case alters it. The
    // id alone is enough for a duplicate: in the second case the departure moves from 16:00 to
    // 18:00 and the flight is still refused.
    auto stored = tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00");
    stored->FlightHistoryId = "501";
    TripObject trip;
    trip.tripFlights << stored;
    struct Case {
        const char* name;
        std::function<void(TripFlight&)> change;
        bool duplicate;
    } cases[] = {
        {"same flight", [](TripFlight&) {}, true},
        {"same history id, new times",
         [](TripFlight& f) { f.DepartureDate = service::wallClock("2011-06-15 18:00:00"); }, true},
        {"other day, no id",
         [](TripFlight& f) {
             // With the history id gone the other fields have to decide, and a departure one day
             // later makes it another flight.
             f.FlightHistoryId.clear();
             f.DepartureDate = service::wallClock("2011-06-16 16:00:00");
             f.ArrivalDate = service::wallClock("2011-06-16 19:10:00");
         },
         false},
        {"same instant, other number, no id",
         [](TripFlight& f) {
             f.FlightHistoryId.clear();
             // The times agree to the second here, so it is the flight number alone that tells the
             // two apart.
             f.FlightNumber = "200";
         },
         false},
        {"same five fields, other arrival, no id",
         [](TripFlight& f) {
             f.FlightHistoryId.clear();
             // The arrival moves from 19:10 to 20:00 and the flight is still a duplicate, so the
             // arrival time is not among the five fields compared.
             f.ArrivalDate = service::wallClock("2011-06-15 20:00:00");
         },
         true},
        {"other history id, same tracking", [](TripFlight& f) { f.FlightHistoryId = "502"; }, true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one case's change does not reach the next.
        auto candidate = tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00");
        candidate->FlightHistoryId = "501";
        c.change(*candidate);
        candidate->trackingId.clear();
        EXPECT_EQ(trips::isDuplicateIn(*candidate, trip), c.duplicate) << c.name;
    }
}

TEST_F(AddToTrip, DateLineFlagFromTheOffsets) {
    // The cases pin the limit on the departure offset minus the arrival offset: 5 - (-10) = 15
    // sets the flag, while 5 - (-9) = 14 does not. Going from 2 to 12 gives -10 and leaves it
    // unset too.
    struct Case {
        const char *dep, *arr;
        bool crosses;
    } cases[] = {{"5", "-10", true},
                 {"5", "-9", false},
                 {"2", "12", false},
                 {"0", "-15", true},
                 {"-3", "-12", false}};
    for (const Case& c : cases) {
        auto f = parseOne(answerXml(todaysFlight()));
        f->DepartureAirportTimeZoneOffset = c.dep;
        f->ArrivalAirportTimeZoneOffset = c.arr;
        auto tf = trips::tripFlightFromFlight(f, state.staticdatabase());
        EXPECT_EQ(tf->isTimeStamp, c.crosses) << c.dep << " " << c.arr;
        EXPECT_EQ(tf->qzobj, f);
        EXPECT_EQ(tf->Status, kTripStatusAdded);
    }
}

TEST_F(AddToTrip, ServiceIdOfTheTripGoesWithTheFlight) {
    auto trip = storeTrip("Synced", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")},
                          kTripStatusInStep);
    for (const char* plenkoid : {"", "trip-9"}) {
        trip->plenkoid = plenkoid;
        // The empty id takes flight 9 and the other one flight 8, so the second save is not
        // refused as a duplicate of the first, which is in the same trip by then.
        auto tf = tripFlight(plenkoid[0] ? "8" : "9", "2011-06-21 08:00:00", "2011-06-21 11:00:00");
        ASSERT_EQ(services().trips().fileIntoExistingTrip(trip, tf), trips::FileResult::Saved);
        EXPECT_EQ(tf->PlenkoTripId, QString(plenkoid).isEmpty() ? QString() : QString(plenkoid));
    }
    EXPECT_EQ(trip->Status, kTripStatusInStep)
        << "later flights leave the trip's own row as it was";
}

namespace {
// Keeps both callbacks in one list, so that a test can check their order as well as their number.
struct PopOverListener : AddTripsPopOverDelegate {
    QStringList heard;
    void savedToTrips(const QString& name) override { heard << "saved " + name; }
    void cancelSaveTrip() override { heard << "cancel"; }
};
}  // namespace

TEST_F(AddToTripPanel, ThePopOverTellsItsDelegateAndRegistersOnlyNewTrips) {
    storeTrip("Work", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    UserDefaults::standard().setString("DefaultNotification", "YES");
    PopOverListener listener;
    auto* pop = new AddTripsPopOver(services(), todays(), true);
    pop->setDelegate(&listener);
    show(pop);
    QCoreApplication::processEvents();
    EXPECT_EQ(pop->preferredSize(), QSize(320, 450));
    AddTripsPanel* panel = pop->panel();
    ASSERT_EQ(panel->tripType(), 0);
    clickCell(panel->myTripsTableView(), {0, 0});
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::Saved);
    EXPECT_TRUE(registered.isEmpty())
        << "its delegate registers after a save into an existing trip";

    // The switch to New takes two calls when made from code: one moves the segment, the other
    // shows the panel's fields for a new trip.
    panel->segment()->setSelectedSegmentIndex(1);
    panel->showRecentNew();
    // The same panel goes on with another flight, id 777. The save into Work registered nothing,
    // so the single entry expected below comes from this save into a new trip.
    panel->setQzObj(parseOne(answerXml(todaysFlight("S", "777"))));
    panel->tripName()->setText("Holiday");
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::Saved);
    EXPECT_EQ(registered, QStringList{"100"});
    panel->cancelAddToTrip();
    EXPECT_EQ(listener.heard, (QStringList{"saved Work", "saved Holiday", "cancel"}));
}
