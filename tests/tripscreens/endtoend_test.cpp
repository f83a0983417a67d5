#include "search/searchflightviewcontroller.h"
#include "trips/addtripspanel.h"
#include "tripscreenfixture.h"

using namespace jl;
using EndToEnd = TripScreenTest;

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
    search->getJetlore();
    runMainLoopUntil([&] { return !search->statusQuery().isWaiting(); }, 10);
    QCoreApplication::processEvents();
    auto* detail = qobject_cast<QZDetailStatusViewController*>(searchNav->topViewController());
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->hasAddTripButton());

    // Filed into a new trip.
    detail->addTripAction();
    auto* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    panel->tripName()->setText("New York");
    ASSERT_EQ(panel->saveToTrip(), trips::FileResult::Saved);
    ASSERT_EQ(objectRows(), 1);

    // Back on the trips screen.
    trips->dismissModalViewControllerAnimated(false);
    trips->viewWillAppear(false);
    ASSERT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(trips->titleForHeaderInSection(trips->tripsTableView(), 0), "New York");
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kAirlineTag), "American Airlines 100");
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kDepTimeTag), "4:00 PM");

    // Its status.
    state.updateWithOutCache = true;
    tapAndWait(0, 0);
    auto* shown = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->qzObj()->FlightHistoryId, "501");
    EXPECT_TRUE(flightQueries().last().contains("flightNumber=100&"))
        << flightQueries().last().toStdString();
    EXPECT_FALSE(shown->hasAddTripButton());

    // Deleted.
    nav->popToRootViewControllerAnimated(false);
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    EXPECT_TRUE(state.TripList.isEmpty());
    EXPECT_EQ(objectRows(), 0);
    state.tripStore().populateTripList();
    EXPECT_TRUE(state.TripList.isEmpty());
}
