#include <gtest/gtest.h>
#include <QSignalSpy>

#include "core/flightobject.h"
#include "platform/foundation/runloop.h"
#include "services/wifi/wifiexchange.h"
#include "support/appfixture.h"

using jl::wifi::WifiExchange;

namespace {

// Publishing, browsing and resolving for real: needs an Avahi daemon, which
// scripts/private-mdns starts in a network namespace of its own (ctest's
// wifi.mdns runs this suite there).
class WifiDnssd : public jltest::AppTest {};

TEST_F(WifiDnssd, TwoInstancesListEachOtherAndAChosenPeerGetsTheFlight) {
    WifiExchange a, b;
    QSignalSpy alerts(&a, &WifiExchange::serverAlert);
    a.setupWifi();
    if (!alerts.isEmpty() && qEnvironmentVariableIsEmpty("PRIVATE_MDNS_INSIDE"))
        GTEST_SKIP() << "no Avahi daemon runs here (scripts/private-mdns runs this with one)";
    ASSERT_TRUE(alerts.isEmpty()) << alerts.at(0).at(0).toString().toStdString();
    // Published first: the second instance meets a name the daemon knows is taken.
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return !a.wifiOwnName().isEmpty(); }, 10));
    b.setupWifi();
    ASSERT_TRUE(jl::runMainLoopUntil(
        [&] { return !a.wifiOwnName().isEmpty() && !b.wifiOwnName().isEmpty(); }, 10));
    EXPECT_NE(a.wifiOwnName(), b.wifiOwnName());

    a.startBrowser();
    b.startBrowser();
    ASSERT_TRUE(jl::runMainLoopUntil(
        [&] { return a.peers().contains(b.wifiOwnName()) && b.peers().contains(a.wifiOwnName()); },
        10))
        << a.peers().join(",").toStdString() << " / " << b.peers().join(",").toStdString();
    EXPECT_FALSE(a.peers().contains(a.wifiOwnName()));
    EXPECT_FALSE(b.peers().contains(b.wifiOwnName()));

    auto f = std::make_shared<jl::FlightObject>();
    f->AirlineCode = "AA";
    f->FlightNumber = "100";
    QSignalSpy prompts(&b, &WifiExchange::flightReceived);
    a.browser()->selectServiceAtIndex(b.wifiOwnName(), f);
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return !prompts.isEmpty(); }, 12));
    ASSERT_TRUE(b.wifiFlightObject());
    EXPECT_EQ(b.wifiFlightObject()->FlightNumber, "100");
    EXPECT_EQ(b.wifiFlightObject()->wifiSenderName, a.wifiOwnName());
    EXPECT_EQ(b.senderDescription(), a.wifiOwnName());

    // A sender that claims another name is shown under the name its address
    // published.
    b.promptAnswered();
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return !a.hasBrowser(); }, 5));
    a.startBrowser();
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return a.peers().contains(b.wifiOwnName()); }, 10));
    a.browser()->setOwnName("Boss (192.168.1.20)");
    a.browser()->selectServiceAtIndex(b.wifiOwnName(), f);
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return prompts.size() == 2; }, 12));
    EXPECT_EQ(b.wifiFlightObject()->wifiSenderName, "Boss (192.168.1.20)");
    EXPECT_EQ(b.senderDescription(), a.wifiOwnName());
}

}  // namespace
