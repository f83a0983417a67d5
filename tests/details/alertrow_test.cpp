// The detail screen's alert row: its switch against the alert server's stand-in.
#include <QPushButton>
#include <QTest>

#include "alertserver.h"
#include "core/tripstore.h"
#include "details/detailfixture.h"
#include "details/neighbourscreens.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/switch.h"
#include "platform/ui/toolbar.h"
#include "services/alerts/apnsclients.h"
#include "services/alerts/apnstracking.h"

using namespace jl;
using Kind = QZDetailStatusViewController::RowKind;

namespace {

class AlertRow : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        store.migrationforAddingPushNotifications();  // as the start-up does
        startStandin();
        alertsOn();
    }
    void TearDown() override {
        DetailTest::TearDown();
        UserDefaults::setStandardPath({});
    }
    standin::AlertServer& alerts() { return standin::AlertServer::on(*server); }
    int alertRequests(const char* path) const {
        int n = 0;
        for (const auto& r : server->requests())
            if (r.path == path) ++n;
        return n;
    }

    // A flight of today opened from its trip.
    std::shared_ptr<TripFlight> openFromTrip(const char* code = "S") {
        auto flight = parseOne(answerXml(todaysFlight(code)));
        auto tf = tripFlightFor(flight);
        state.selectedTripFlight = tf;
        state.isFromTrips = true;
        open(flight, true);
        return tf;
    }

    // Brings the row into view and clicks its switch, which must be showing.
    void clickSwitch() {
        ASSERT_EQ(kinds().front(), Kind::kAlertRow);
        detail->tableView()->scrollToRowAtIndexPath({2, 0}, ui::TableView::ScrollPosition::Bottom,
                                                    false);
        ui::Switch* sw = detail->alertSwitch();
        ASSERT_NE(sw, nullptr);
        ASSERT_TRUE(sw->isVisible());
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(47, 13));
    }
    // What the row shows: the switch (and its state), or the turning spinner.
    enum class Shows { On, Off, Busy };
    Shows shows() {
        ui::Switch* sw = detail->alertSwitch();
        ui::ActivityIndicator* spinner = detail->alertSpinner();
        EXPECT_TRUE(sw && spinner);
        if (!sw || !spinner) return Shows::Busy;
        // (isHidden: the screen itself may be under the add-to-trip panel)
        EXPECT_NE(sw->isHidden(), spinner->isHidden()) << "the spinner stands in for the switch";
        if (!spinner->isHidden()) {
            EXPECT_TRUE(spinner->isAnimating());
            return Shows::Busy;
        }
        EXPECT_EQ(sw->isOn(), detail->isAlertSwitchOn());
        return sw->isOn() ? Shows::On : Shows::Off;
    }
    bool waitIdle() {
        return runMainLoopUntil([&] { return !detail->isRegisteringFlight(); }, 5);
    }
};

TEST_F(AlertRow, TheSwitchRegistersAndWithdrawsTheTripFlightAtTheServer) {
    auto tf = openFromTrip();
    const std::string id = tf->trackingId.toStdString();
    EXPECT_EQ(shows(), Shows::Off);

    clickSwitch();
    EXPECT_TRUE(detail->isRegisteringFlight());
    EXPECT_EQ(shows(), Shows::Busy);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(alerts().registered(), std::set<std::string>{id});
    EXPECT_TRUE(APNSTracking::sharedAPNSTracking().isTracking(tf->trackingId));
    EXPECT_EQ(shows(), Shows::On);
    EXPECT_EQ(RegisterForAPNS::sharedRegisterForAPNS().delegate(), nullptr)
        << "the row left the client";

    clickSwitch();
    EXPECT_EQ(shows(), Shows::Busy);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(alerts().registered().empty());
    EXPECT_FALSE(APNSTracking::sharedAPNSTracking().isTracking(tf->trackingId));
    EXPECT_EQ(shows(), Shows::Off);
    EXPECT_EQ(DeleteAPNSFlight::sharedDeleteAPNSFlight().delegate(), nullptr);
}

TEST_F(AlertRow, ARefusedChangeShowsTheSwitchAsItWas) {
    struct Case {
        const char* reply;
        int http;
    } refusals[] = {
        {R"({"status":3,"trackingid":"$TRACKING"})", 200}, {"<html>busy</html>", 200}, {"", 503}};
    auto tf = openFromTrip();
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.reply);
        // Switching on is refused: off again.
        alerts().setReply("/QZAlerts/registerflight", c.http == 200 ? c.reply : "{}", c.http);
        clickSwitch();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(shows(), Shows::Off);
        // Switching off is refused: on again.
        alerts().clearReplies();
        APNSTracking::sharedAPNSTracking().addTracking(tf->trackingId);
        detail->tableView()->reloadData();
        ASSERT_EQ(shows(), Shows::On);
        alerts().setReply("/QZAlerts/deleteflight", c.http == 200 ? c.reply : "{}", c.http);
        clickSwitch();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(shows(), Shows::On);
        EXPECT_TRUE(APNSTracking::sharedAPNSTracking().isTracking(tf->trackingId));
        alerts().clearReplies();
        APNSTracking::sharedAPNSTracking().delTracking(tf->trackingId);
        detail->tableView()->reloadData();
    }
}

TEST_F(AlertRow, TheBusyStateEndsWhenNothingWasSentAndWhenTheServerDropsTheRequest) {
    // A trip flight without its destination cannot be registered: nothing goes
    // out, and the row is idle again at once.
    auto tf = openFromTrip();
    tf->DAirportCode.clear();
    clickSwitch();
    EXPECT_FALSE(detail->isRegisteringFlight());
    EXPECT_EQ(shows(), Shows::Off);
    EXPECT_EQ(alertRequests("/QZAlerts/registerflight"), 0);
    EXPECT_EQ(RegisterForAPNS::sharedRegisterForAPNS().delegate(), nullptr);

    // Status 5: no outcome, the alert list untouched, the busy state over.
    tf->DAirportCode = QStringLiteral("LAX");
    alerts().setReply("/QZAlerts/registerflight", R"({"status":5,"trackingid":"$TRACKING"})");
    clickSwitch();
    EXPECT_EQ(shows(), Shows::Busy);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(alertRequests("/QZAlerts/registerflight"), 1);
    EXPECT_FALSE(APNSTracking::sharedAPNSTracking().isTracking(tf->trackingId));
    EXPECT_EQ(shows(), Shows::Off);
}

TEST_F(AlertRow, AFlightFromASearchGoesThroughTheAddToTripPanelAndShowsOff) {
    auto flight = parseOne(answerXml(todaysFlight()));
    open(flight);
    // Even a tracked flight shows off: the screen has no trip flight.
    APNSTracking::sharedAPNSTracking().addTracking(flight->trackingId());
    detail->tableView()->reloadData();
    EXPECT_EQ(shows(), Shows::Off);
    APNSTracking::sharedAPNSTracking().delTracking(flight->trackingId());

    // On: the add-to-trip panel opens and the row is busy; leaving it unsaved
    // ends the step.
    clickSwitch();
    EXPECT_TRUE(detail->isRegisteringFlight());
    AddTripsPanel* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->tripView(), nullptr);
    EXPECT_TRUE(panel->tripView()->isVisible());
    EXPECT_EQ(alertRequests("/QZAlerts/registerflight"), 0);
    ASSERT_TRUE(panel->onCancel);
    panel->onCancel();
    EXPECT_FALSE(detail->isRegisteringFlight());
    EXPECT_EQ(shows(), Shows::Off);

    // On again, and the panel saves: the flight record is registered, the screen
    // being the delegate, and the row waits for the outcome.
    clickSwitch();
    detail->addToTripSaved();
    EXPECT_NE(RegisterForAPNS::sharedRegisterForAPNS().delegate(), nullptr);
    EXPECT_EQ(shows(), Shows::Busy);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(alertRequests("/QZAlerts/registerflight"), 1);
    EXPECT_TRUE(APNSTracking::sharedAPNSTracking().isTracking(flight->trackingId()));
}

// The switch of a searched flight files it through the panel, as the user
// does it; once the server has it, the switch reads on: the screen now shows
// that trip's flight.
TEST_F(AlertRow, ASearchedFlightFiledFromTheSwitchReadsOnOnceRegistered) {
    ASSERT_TRUE(tripStore().tripsTableMigration());
    auto flight = parseOne(answerXml(todaysFlight()));
    open(flight);
    clickSwitch();
    AddTripsPanel* panel = detail->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 1);
    QTest::keyClicks(panel->tripName(), "Weekend");
    QPushButton* done = nullptr;
    for (auto* b : panel->toolbar()->findChildren<QPushButton*>())
        if (b->text() == "Done") done = b;
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(alertRequests("/QZAlerts/registerflight"), 1);
    EXPECT_TRUE(APNSTracking::sharedAPNSTracking().isTracking(flight->trackingId()));
    EXPECT_EQ(shows(), Shows::On);
    ASSERT_TRUE(state.selectedTripFlight);
    EXPECT_EQ(state.selTrip->tripName, "Weekend");
}

TEST_F(AlertRow, ASaveRegistersOnlyWhenTheSwitchAskedOrAlertsAreOn) {
    struct Case {
        const char* name;
        bool switchAsked;
        const char* defaultNotification;
        int requests;
    } cases[] = {
        {"switch, alerts on", true, "YES", 1},
        {"button, alerts on", false, "YES", 1},
        {"button, alerts off", false, "NO", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        open(parseOne(answerXml(todaysFlight())));
        if (c.switchAsked) clickSwitch();
        UserDefaults::standard().setString("DefaultNotification", c.defaultNotification);
        detail->addToTripSaved();
        runMainLoopUntil([&] { return alertRequests("/QZAlerts/registerflight") > 0; },
                         c.requests ? 5 : 0.2);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(alertRequests("/QZAlerts/registerflight"), c.requests);
        TearDown();
    }
}

TEST_F(AlertRow, NoRowWhileAlertsAreSwitchedOff) {
    UserDefaults::standard().setString("DefaultNotification", "NO");
    open(parseOne(answerXml(todaysFlight())));
    EXPECT_EQ(kinds(), std::vector<int>{Kind::kNotesRow});
}

TEST_F(AlertRow, TheScreenLeavesBothClientsWhenItGoes) {
    openFromTrip();
    clickSwitch();
    ASSERT_NE(RegisterForAPNS::sharedRegisterForAPNS().delegate(), nullptr);
    DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(nullptr);
    delete detail;
    detail = nullptr;
    EXPECT_EQ(RegisterForAPNS::sharedRegisterForAPNS().delegate(), nullptr);
    // The outcome that still comes finds no screen.
    ASSERT_TRUE(
        runMainLoopUntil([&] { return alertRequests("/QZAlerts/registerflight") == 1; }, 5));
    runMainLoopFor(0.1);
}

}  // namespace
