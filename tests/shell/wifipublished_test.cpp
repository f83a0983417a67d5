// The Wi-Fi exchange's service as the started application keeps it: published
// while the window is on screen, whichever window has the keyboard (a second
// instance beside it, another application), and withdrawn while the window is
// minimised or hidden. Needs an Avahi daemon: scripts/private-mdns runs this
// with one (ctest's wifi.mdns-shell).
#include <gtest/gtest.h>
#include <QApplication>

#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"
#include "services/alerts/detailsneighbour.h"
#include "services/services.h"
#include "services/wifi/wifiexchange.h"
#include "shell/appdelegate.h"
#include "shell/wifiprompt.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

class WifiPublishedWhileOnScreen : public jltest::AppTest {
protected:
    void TearDown() override {
        ui::AlertView::dismissAll();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
};

TEST_F(WifiPublishedWhileOnScreen, FocusElsewhereKeepsItMinimisingOrHidingWithdrawsIt) {
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        const bool tablet = family == DeviceFamily::Tablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        DeviceProfile::current().family = family;
        UserDefaults::setStandardPath(dir.filePath(tablet ? "tablet.ini" : "phone.ini"));

        // The start as the application makes it.
        ui::Window window(tablet ? ui::Window::tabletSize() : ui::Window::phoneSize());
        std::unique_ptr<AppDelegate> delegate;
        if (tablet)
            delegate = std::make_unique<AppDelegate_iPad>();
        else
            delegate = std::make_unique<AppDelegate_iPhone>();
        delegate->setWindow(&window);
        auto details = std::make_shared<AppDetailsNeighbour>();
        delegate->setDetailsNeighbour(details);
        connectWifiExchange(*delegate, *details, [&window] { return window.rootViewController(); });
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions({}));
        wifi::WifiExchange& exchange = delegate->services().wifi();

        const bool published = runMainLoopUntil([&] { return exchange.isPublished(); }, 10);
        if (!published && qEnvironmentVariableIsEmpty("PRIVATE_MDNS_INSIDE"))
            GTEST_SKIP() << "no Avahi daemon runs here (scripts/private-mdns runs this with one)";
        ASSERT_TRUE(published);
        const QString name = exchange.wifiOwnName();

        // Another device on the network lists it.
        wifi::WifiExchange other;
        other.startBrowser();
        ASSERT_TRUE(runMainLoopUntil([&] { return other.peers().contains(name); }, 10));

        // The keyboard goes to another window.
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return elsewhere.isActiveWindow() && !window.isActiveWindow(); }, 5));
        QCoreApplication::processEvents();
        EXPECT_TRUE(exchange.isPublished());
        // Still listed once a service published after that has been seen.
        wifi::WifiExchange marker;
        marker.setupWifi();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                return !marker.wifiOwnName().isEmpty() &&
                       other.peers().contains(marker.wifiOwnName());
            },
            10));
        EXPECT_TRUE(other.peers().contains(name)) << other.peers().join(", ").toStdString();
        marker.stopServer();

        // Minimised: withdrawn; shown again: published again.
        window.showMinimized();
        EXPECT_FALSE(exchange.hasServer());
        EXPECT_TRUE(runMainLoopUntil([&] { return !other.peers().contains(name); }, 10));
        window.showNormal();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                return exchange.isPublished() && other.peers().contains(exchange.wifiOwnName());
            },
            10));

        // Hidden: withdrawn.
        const QString again = exchange.wifiOwnName();
        window.hide();
        EXPECT_FALSE(exchange.hasServer());
        EXPECT_TRUE(runMainLoopUntil([&] { return !other.peers().contains(again); }, 10));
        ui::AlertView::dismissAll();
    }
}

}  // namespace
