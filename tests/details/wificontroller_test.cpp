// The received-flight screens: filing a flight that came over Wi-Fi.
#include <QApplication>

#include "details/sharing/wificontroller.h"
#include "services/wifi/wififrame.h"
#include "trips/tripscreenfixture.h"

using namespace jl;

namespace {

// Drives the screen that files a flight received over Wi-Fi into a new or an existing trip, and
// checks the alerts, the stored rows and the selected trip that result. A test builds a flight
// with received(), which archives and decodes it so that the screen gets what a receiver would
// read, then passes it to openScreen(), which presents the screen modally on the shared nav. The
// tests then work the panel's segment, table or name field and let the main loop run before they
// ask presented() whether the screen has closed.
class ReceivedFlight : public TripScreenTest {
protected:
    // A flight as it arrives: archived by the sender, read by the receiver.
    std::shared_ptr<FlightObject> received(const char* id = "501") {
        auto sent = parseOne(answerXml(todaysFlight("S", id)));
        sent->wifiSenderName = "Kim's phone";
        return wifi::decodeFlight(wifi::archiveFlight(*sent));
    }
    WiFiController* openScreen(std::shared_ptr<FlightObject> flight, bool tablet = false) {
        // A test may open the screen several times; the window is built on the first call and
        // later calls present on the same nav.
        if (!window) show(new ui::ViewController);
        auto* wifiNav = WiFiController::present(nav, services(), std::move(flight), tablet);
        runMainLoopFor(0.1);
        return wifiNav ? qobject_cast<WiFiController*>(wifiNav->topViewController()) : nullptr;
    }
    bool presented() const { return nav->modalViewController() != nullptr; }
};

TEST_F(ReceivedFlight, WithoutTripsItStartsOnNewAndExistingWithoutARowAsksForATrip) {
    state.selTrip = std::make_shared<TripObject>();  // chosen elsewhere before
    auto* screen = openScreen(received());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->navigationItem().titleView, screen->panel()->segment());
    EXPECT_EQ(screen->panel()->tripType(), 1);
    // The trip set before opening is gone, so a choice made elsewhere cannot become the target of
    // this flight.
    EXPECT_FALSE(state.selTrip);
    ui::SegmentedControl* segment = screen->panel()->segment();
    // Segment 0 stands for existing trips and segment 1 for a new one, the same numbers tripType()
    // returns.
    QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rectForSegment(0).center());
    EXPECT_EQ(screen->panel()->tripType(), 0);
    auto labels =
        screen->panel()->myTripsTableView()->tableFooterView()->findChildren<ui::Label*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first()->text(), "No Existing Trips");
    screen->navigationItem().rightItem->trigger();  // Done
    EXPECT_EQ(alertMessages(), QStringList{"Pleaseselectatrip"});
    EXPECT_EQ(objectRows(), 0);
    EXPECT_TRUE(presented());
}

// What each family does after filing into a new trip with the name field's Return.
TEST_F(ReceivedFlight, ANewTripIsStoredAndEachFamilyFollowsItsOwnSteps) {
    const struct {
        bool tablet;
        QStringList registered;
    } cases[] = {{false, {}}, {true, {"100"}}};
    for (const auto& c : cases) {
        // Emptied on each pass, so the tablet's expected "100" comes from that pass alone.
        registered.clear();
        alertsOn();
        auto* screen = openScreen(received(c.tablet ? "502" : "501"), c.tablet);
        ASSERT_NE(screen, nullptr);
        const QString name = c.tablet ? "Tablet trip" : "Phone trip";
        ui::SegmentedControl* segment = screen->panel()->segment();
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rectForSegment(1).center());
        screen->panel()->tripName()->setText(name);
        QTest::keyClick(screen->panel()->tripName(), Qt::Key_Return);
        runMainLoopFor(0.5);
        EXPECT_TRUE(alertMessages().isEmpty()) << c.tablet;
        EXPECT_FALSE(presented()) << c.tablet;
        ASSERT_TRUE(state.selTrip) << c.tablet;
        EXPECT_EQ(state.selTrip->tripName, name);
        ASSERT_EQ(state.selTrip->tripFlights.size(), 1);
        const auto tf = state.selTrip->tripFlights.first();
        EXPECT_EQ(tf->FlightNumber, "100");
        EXPECT_EQ(tf->qzobj, nullptr) << "the received answer is not kept";
        EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", tf->rowId), kTripStatusAdded);
        EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "yes");
        EXPECT_EQ(registered, c.registered) << c.tablet;
        // Removed so that the second pass can find "yes" only if its own filing wrote it.
        UserDefaults::standard().removeObject("isDatabaseQuery");
    }
    // One row from each pass: flight 501 on the phone and 502 on the tablet.
    EXPECT_EQ(objectRows(), 2);
}

TEST_F(ReceivedFlight, TheSameFlightTwiceInOneTripIsRefusedAndTheScreenCloses) {
    // With a trip in the store the screen opens on type 0, not on 1 as it does without trips.
    storeTrip("Work", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    for (int round = 0; round < 2; ++round) {
        auto* screen = openScreen(received());
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->panel()->tripType(), 0);
        clickCell(screen->panel()->myTripsTableView(), ui::IndexPath::forRow(0, 0));
        EXPECT_EQ(state.selTrip->tripName, "Work");
        screen->saveToTrip();
        // Both rounds file flight 501 into "Work", so the second is the duplicate. The alert and
        // the missing right item are checked before the main loop runs, while the screen is still
        // up.
        if (round == 1) {
            EXPECT_EQ(alertMessages(), QStringList{"Alreadyaddedtrip"});
            EXPECT_EQ(screen->navigationItem().rightItem, nullptr);
        }
        runMainLoopFor(0.5);
        EXPECT_FALSE(presented()) << round;
    }
    // The stored flight "7" and the one filed in round 0 make two; the refused round adds none.
    EXPECT_EQ(objectRows(), 2);
}

}  // namespace
