// A flight received over Wi-Fi as the shell offers it: the prompt naming the
// sender, and "Accept" opening the received-flight screen.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "core/flightobject.h"
#include "details/sharing/wificontroller.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/alerts/detailsneighbour.h"
#include "services/wifi/wifiexchange.h"
#include "shell/appdelegate.h"
#include "shell/wifiprompt.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

// The phone's delegate, whose delayed calls wait until the test runs them.
class HeldCalls : public AppDelegate_iPhone {
public:
    std::vector<std::function<void()>> held;

protected:
    void schedule(const char*, double, std::function<void()> fn) override {
        held.push_back(std::move(fn));
    }
};

class WifiPrompt : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        delegate = std::make_unique<HeldCalls>();
        details = std::make_shared<AppDetailsNeighbour>();
        delegate->setDetailsNeighbour(details);
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
        nav = new ui::NavigationController(new ui::ViewController, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        connectWifiExchange(*delegate, *details, [this] { return nav; });
    }
    void TearDown() override {
        ui::AlertView::dismissAll();
        window.reset();
        details.reset();
        delegate.reset();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    // Sends a flight to the delegate's receiver over loopback, as `sender` claims.
    std::unique_ptr<wifi::WifiExchange> send(const QString& number, const QString& claimed) {
        auto sender = std::make_unique<wifi::WifiExchange>();
        auto f = std::make_shared<FlightObject>();
        f->AirlineCode = "AA";
        f->FlightNumber = number;
        sender->setWifiOwnName(claimed);
        sender->sendFlight(f, "127.0.0.1", delegate->services().wifi().port());
        return sender;
    }
    void runHeld() {
        auto calls = std::move(delegate->held);
        delegate->held.clear();
        for (auto& c : calls) c();
    }
    WiFiController* receivedScreen() {
        auto* wifiNav = qobject_cast<ui::NavigationController*>(nav->modalViewController());
        return wifiNav ? qobject_cast<WiFiController*>(wifiNav->topViewController()) : nullptr;
    }

    std::unique_ptr<HeldCalls> delegate;
    std::shared_ptr<AppDetailsNeighbour> details;
    std::unique_ptr<ui::Window> window;
    ui::NavigationController* nav = nullptr;
};

TEST_F(WifiPrompt, AcceptOpensTheReceivedFlightScreen) {
    wifi::WifiExchange& receiver = delegate->services().wifi();
    ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
    wifi::WifiExchange sender;
    auto f = std::make_shared<FlightObject>();
    f->AirlineCode = "AA";
    f->FlightNumber = "100";
    sender.setWifiOwnName("Kim's phone");
    sender.sendFlight(f, "127.0.0.1", receiver.port());

    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 5));
    ui::AlertView* prompt = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(prompt->title(), "");
    EXPECT_EQ(prompt->message(),
              "Kim's phone (127.0.0.1) wants to share flight information with you. Do you want "
              "to save this flight?");
    EXPECT_EQ(prompt->buttonTitles(), QStringList({"Accept", "Ignore"}));
    prompt->press("Accept");
    runHeld();
    ASSERT_TRUE(runMainLoopUntil([this] { return nav->modalViewController() != nullptr; }, 3));
    auto* wifiNav = qobject_cast<ui::NavigationController*>(nav->modalViewController());
    ASSERT_NE(wifiNav, nullptr);
    auto* screen = qobject_cast<WiFiController*>(wifiNav->topViewController());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->flight());
    EXPECT_EQ(screen->flight()->FlightNumber, "100");
    EXPECT_EQ(screen->flight()->wifiSenderName, "Kim's phone");
}

// One prompt at a time, each with its own flight: a sender that comes while it
// is open, or once it is accepted and before its screen has opened, is refused
// (and told), and "Accept" files the flight it asked about.
TEST_F(WifiPrompt, EachPromptFilesItsOwnFlightAndOthersAreRefusedMeanwhile) {
    wifi::WifiExchange& receiver = delegate->services().wifi();
    ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
    auto first = send("100", "Office phone (192.168.1.20)");
    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 5));
    ui::AlertView* prompt = ui::AlertView::visibleAlerts().first();
    // The claimed name loses its brackets: only the address the frame came from
    // is bracketed.
    EXPECT_EQ(prompt->message(),
              "Office phone 192.168.1.20 (127.0.0.1) wants to share flight information with "
              "you. Do you want to save this flight?");

    auto second = send("200", "Second");
    QSignalSpy secondFailed(second.get(), &wifi::WifiExchange::sendFailed);
    ASSERT_TRUE(runMainLoopUntil([&] { return !secondFailed.isEmpty(); }, 5));
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1);

    prompt->press("Accept");
    // Another sender before the received-flight screen opens.
    auto third = send("300", "Third");
    QSignalSpy thirdFailed(third.get(), &wifi::WifiExchange::sendFailed);
    ASSERT_TRUE(runMainLoopUntil([&] { return !thirdFailed.isEmpty(); }, 5));
    EXPECT_EQ(receiver.wifiFlightObject()->FlightNumber, "100");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    runHeld();
    ASSERT_TRUE(runMainLoopUntil([this] { return receivedScreen() != nullptr; }, 3));
    ASSERT_TRUE(receivedScreen()->flight());
    EXPECT_EQ(receivedScreen()->flight()->FlightNumber, "100");
}

}  // namespace
