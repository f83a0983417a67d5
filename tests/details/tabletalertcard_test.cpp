// The tablet detail screen's alert card against the alert server's stand-in.
#include <QTest>

#include "alertserver.h"
#include "details/addtripspopover.h"
#include "details/pushnotificationcell.h"
#include "details/tabletdetailsfixture.h"
#include "services/alerts/apnsclients.h"
#include "services/alerts/apnstracking.h"

using namespace jl;

namespace {

class TabletAlertCard : public TabletDetailsTest {
protected:
    void SetUp() override {
        TabletDetailsTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        store.migrationforAddingPushNotifications();
        startStandin();
        alertsOn();
    }
    void TearDown() override {
        // The base teardown runs while the defaults still point at the test's file; the path is
        // cleared last so the next test does not inherit it.
        TabletDetailsTest::TearDown();
        UserDefaults::setStandardPath({});
    }
    standin::AlertServer& alerts() { return standin::AlertServer::on(*server); }
    PushNotificationCell* card() { return details->pushCellInfo(); }
    // Sends a real mouse event at a point inside the switch. The switch is hidden while a
    // registration runs, so a second click must wait for waitIdle() or the assertion here fails.
    void clickSwitch() {
        ui::Switch* sw = card()->alertSwitch();
        ASSERT_TRUE(sw && sw->isVisible());
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(47, 13));
    }
    // Returns false when the registration has not ended within the limit, so callers assert the
    // result before they look at the server.
    bool waitIdle() {
        return runMainLoopUntil([&] { return !card()->isRegisteringFlight(); }, 5);
    }
};

}  // namespace

TEST_F(TabletAlertCard, ATripFlightIsRegisteredAndWithdrawn) {
    const auto f = parse(todays()).first();
    auto tf = fromTrips(f);
    show(f);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->height(), 93);
    EXPECT_FALSE(card()->alertSwitch()->isOn());

    clickSwitch();
    EXPECT_TRUE(card()->isRegisteringFlight());
    EXPECT_FALSE(card()->alertSwitch()->isVisible());
    EXPECT_TRUE(card()->spinner()->isAnimating());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(alerts().registered(), std::set<std::string>{tf->trackingId.toStdString()});
    EXPECT_TRUE(card()->alertSwitch()->isOn());

    clickSwitch();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(alerts().registered().empty());
    EXPECT_FALSE(card()->alertSwitch()->isOn());
    // Both clients are shared objects that outlive the card, so neither may keep it as delegate
    // once its request has ended.
    EXPECT_EQ(RegisterForAPNS::sharedRegisterForAPNS().delegate(), nullptr);
    EXPECT_EQ(DeleteAPNSFlight::sharedDeleteAPNSFlight().delegate(), nullptr);
}

TEST_F(TabletAlertCard, ASearchedFlightIsFiledFirstThroughThePopoverAtTheSwitch) {
    const auto f = parse(todays()).first();
    show(f, true);
    ASSERT_NE(card(), nullptr);

    // Cancelled: the switch is back, off.
    clickSwitch();
    // A searched flight is in no trip yet, so the switch opens the save popover where a trip
    // flight would register at once.
    ASSERT_TRUE(card()->popview());
    EXPECT_TRUE(card()->popview()->isPopoverVisible());
    EXPECT_EQ(card()->popview()->popoverContentSize(), QSize(320, 480));
    card()->cancelSaveTrip();
    EXPECT_FALSE(card()->popview());
    EXPECT_FALSE(card()->isRegisteringFlight());
    EXPECT_TRUE(card()->alertSwitch()->isVisible());
    EXPECT_FALSE(card()->alertSwitch()->isOn());

    // A turn while it is open: the popover is anchored at the switch again.
    clickSwitch();
    ui::PopoverController* popover = card()->popview();
    ASSERT_TRUE(popover);
    const QRect before = popover->anchorRect();
    turn(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(details->pushCellInfo(), card());
    ASSERT_TRUE(runMainLoopUntil([&] { return popover->anchorRect() != before; }, 2));
    EXPECT_TRUE(popover->isPopoverVisible());

    // Saved: the flight now works from its trip and is registered.
    state.isFromTrips = false;
    card()->savedToTrips("Trip");
    EXPECT_TRUE(state.isFromTrips);
    EXPECT_FALSE(card()->popview());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(alerts().registered(), std::set<std::string>{f->trackingId().toStdString()});
    EXPECT_TRUE(card()->alertSwitch()->isOn());
}
