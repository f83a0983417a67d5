// A push alert opened on the real screens of both families: the trips screen
// (the tablet's trips pane) comes forward and looks the alert's trip flight up,
// which opens its detail screen; an alert for a flight in no trip opens nothing
// and leaves everything as it was.
#include "details/qzdetailstatusviewcontroller.h"
#include "services/alerts/detailsneighbour.h"
#include "shell/alertopener.h"
#include "support/tabletfixture.h"
#include "trips/tripscreenfixture.h"

using namespace jl;

namespace {

QVariantMap alertFor(const QString& trackingId) {
    return {{"aps", QVariantMap{{"alert", "Gate changed to B7"}}}, {"trackingid", trackingId}};
}

// The tracking id of a flight of the same number and airports that no trip holds.
const char* kUnknownFlight = "AA,999,2011-06-15T16:00,JFK,LAX,2011-06-15T19:10";

// The services as the application wires them: opened at once (the window is
// not the active one), through the opener over the window's root screen.
template <typename Fixture>
class AlertOpens : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        alerts.setIsActive([] { return false; });  // PushOnTheStartedApp: the real start's
        alerts.setTrips(&this->services().trips());
        // An alert's lookup skips the stored answers (PushOnTheStartedApp checks it
        // through the real start).
        alerts.setStatus(&this->services().status());
        alerts.setTripFlightOpener(alertTripFlightOpener([this]() -> ui::ViewController* {
            return this->window ? this->window->rootViewController() : nullptr;
        }));
    }
    // The tracking id of the first trip's first flight, as the alert server knows it.
    QString firstTrackingId() {
        auto f = this->tripStore().tripList().value(0)->tripFlights.value(0);
        f->updateTrackingId();
        return f->trackingId;
    }
    // What the trips hold: "trip: number ..." for each trip.
    QStringList tripsShown() {
        QStringList out;
        for (const auto& t : this->tripStore().tripList()) {
            QStringList numbers;
            for (const auto& f : t->tripFlights) numbers << f->FlightNumber;
            out << t->tripName + ": " + numbers.join(' ');
        }
        return out;
    }
    AppDetailsNeighbour alerts;
};

// ---- tablet

class TabletAlert : public AlertOpens<TabletTest> {
protected:
    void SetUp() override {
        AlertOpens::SetUp();
        ASSERT_TRUE(tripStore().tripsTableMigration());
        // The pane with its map, as the shell's watch leaves it on a reachable network
        // (TabletStart checks that through the real start).
        screens.IsNetWork = screens.IsNetWorkKnown = true;
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = "AA";
        f->AirlineName = "American Airlines";
        f->FlightNumber = "100";
        f->AirportCode = "JFK";
        f->DAirportCode = "LAX";
        f->DepartureDate = QDateTime(QDate(2011, 6, 15), QTime(16, 0), Qt::UTC);
        f->ArrivalDate = QDateTime(QDate(2011, 6, 15), QTime(19, 10), Qt::UTC);
        f->isDepartureTime = f->isArrivalTime = true;
        f->Status = kTripStatusAdded;
        auto trip = std::make_shared<TripObject>();
        trip->tripName = "West";
        trip->Status = kTripStatusAdded;
        trip->tripFlights << f;
        trip->startdate = f->DepartureDate;
        tripStore().SaveTrip(trip);
        tripStore().saveMyFlight(*f, trip);
        tripStore().populateTripList();
        if (!server) startStandin();
        flightData().setMode(standin::FlightDataService::Mode::Fixture);
        flightData().setFixture(DetailTest::answerXml(DetailTest::todaysFlight()));
    }
    RightViewController* pane() const { return shell->rview(); }
    // The right pane's screens and the popovers on screen at once (the lookup
    // then running), before the answer.
    void receive(const QString& trackingId) {
        alerts.didReceiveRemoteNotification(alertFor(trackingId));
        atOnce = stack(right());
        popoversAtOnce = int(ui::PopoverController::visiblePopovers().size());
        runMainLoopUntil([&] { return !pane()->isCheckingStatus(); }, 10);
        settle();
    }
    QStringList atOnce;
    int popoversAtOnce = 0;
};

TEST_F(TabletAlert, OpensTheFlightsDetailOnTheRightPaneFromWhereverItStands) {
    openShell();
    const QString id = firstTrackingId();
    const QStringList trips = tripsShown();

    // The trips pane on top with its settings popover open.
    pane()->settingsAction();
    settle();
    ASSERT_NE(pane()->settingsPop(), nullptr);
    state.isFromTrips = state.isFlightSelected = false;
    receive(id);
    EXPECT_EQ(atOnce, QStringList{"RightViewController"});
    EXPECT_EQ(popoversAtOnce, 0) << "the popover closed first";
    EXPECT_EQ(flightRequests(), 1);
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "JetloreDetails"}));
    EXPECT_EQ(pane()->settingsPop(), nullptr);
    EXPECT_TRUE(state.isFromTrips);
    EXPECT_TRUE(state.isFlightSelected);
    EXPECT_EQ(state.selectedTripFlight->FlightNumber, "100");
    EXPECT_TRUE(state.viewTrackingId.isEmpty());

    // Another screen above the pane: it goes, and the flight opens again.
    right()->pushViewController(new ui::ViewController, false);
    settle();
    receive(id);
    EXPECT_EQ(atOnce, QStringList{"RightViewController"});
    EXPECT_EQ(flightRequests(), 2);
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "JetloreDetails"}));

    // A flight in no trip: nothing moves, nothing is asked, nothing is lost.
    receive(kUnknownFlight);
    EXPECT_EQ(atOnce, (QStringList{"RightViewController", "JetloreDetails"}));
    EXPECT_EQ(flightRequests(), 2);
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "JetloreDetails"}));
    EXPECT_TRUE(state.viewTrackingId.isEmpty());
    EXPECT_EQ(tripsShown(), trips);
    tripStore().populateTripList();
    EXPECT_EQ(tripsShown(), trips) << "the stored trips too";
}

// ---- phone

class PhoneAlert : public AlertOpens<TripScreenTest> {
protected:
    void receive(const QString& trackingId) {
        alerts.didReceiveRemoteNotification(alertFor(trackingId));
        waitForLookup();
    }
};

TEST_F(PhoneAlert, OpensTheFlightFromTheTripsScreenBroughtForward) {
    storeTrip("West", {tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00")});
    useFixture(answerXml(todaysFlight()));
    openTrips();
    const QString id = firstTrackingId();
    const QStringList trips = tripsShown();

    // A screen above the trips screen, and the search form over the trips screen.
    nav->pushViewController(new ui::ViewController, false);
    this->trips->presentModalViewController(new ui::ViewController, false);
    QCoreApplication::processEvents();
    receive(id);
    EXPECT_EQ(flightQueries().size(), 1);
    EXPECT_EQ(this->trips->modalViewController(), nullptr);
    ASSERT_EQ(nav->viewControllers().size(), 2);
    EXPECT_EQ(nav->viewControllers().first(), this->trips);
    auto* detail = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->qzObj()->FlightNumber, "100");

    // A flight in no trip: the detail screen stays, no query, the trips as they were.
    receive(kUnknownFlight);
    EXPECT_EQ(flightQueries().size(), 1);
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(tripsShown(), trips);
}

}  // namespace
