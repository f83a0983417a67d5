// A flight received over Wi-Fi as the shell offers it: the prompt naming the
// sender, and "Accept" opening the received-flight screen.
#include <gtest/gtest.h>

#include "core/flightobject.h"
#include "details/wificontroller.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/alerts/alertservices.h"
#include "services/wifi/wifiexchange.h"
#include "shell/appdelegate.h"
#include "shell/wifiprompt.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

class WifiPrompt : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        delegate = std::make_unique<AppDelegate_iPhone>();
        details = std::make_shared<AppDetailServices>();
        delegate->setDetailServices(details);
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
    std::unique_ptr<AppDelegate_iPhone> delegate;
    std::shared_ptr<AppDetailServices> details;
    std::unique_ptr<ui::Window> window;
    ui::NavigationController* nav = nullptr;
};

TEST_F(WifiPrompt, AcceptOpensTheReceivedFlightScreen) {
    wifi::WifiExchange& receiver = delegate->services().wifi();
    ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
    AppDelegateState senderState;
    wifi::WifiExchange sender(senderState);
    auto f = std::make_shared<FlightObject>();
    f->AirlineCode = "AA";
    f->FlightNumber = "100";
    senderState.selectedFlightObject = f;
    sender.setWifiOwnName("Kim's phone");
    sender.didResolveInstance("127.0.0.1", receiver.port());

    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 5));
    ui::AlertView* prompt = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(prompt->title(), "");
    EXPECT_EQ(prompt->message(),
              "Kim's phone (127.0.0.1) wants to share flight information with you. Do you want "
              "to save this flight?");
    EXPECT_EQ(prompt->buttonTitles(), QStringList({"Accept", "Ignore"}));
    prompt->press("Accept");
    ASSERT_TRUE(runMainLoopUntil([this] { return nav->modalViewController() != nullptr; }, 3));
    auto* wifiNav = qobject_cast<ui::NavigationController*>(nav->modalViewController());
    ASSERT_NE(wifiNav, nullptr);
    auto* screen = qobject_cast<WiFiController*>(wifiNav->topViewController());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->flight());
    EXPECT_EQ(screen->flight()->FlightNumber, "100");
    EXPECT_EQ(screen->flight()->wifiSenderName, "Kim's phone");
}

}  // namespace
