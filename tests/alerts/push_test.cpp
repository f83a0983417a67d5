// The push channel and the delegate's push steps.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "alertserver.h"
#include "core/servicevalues.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/services/push.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"
#include "services.h"
#include "services/alerts/alertservices.h"
#include "shell/appdelegate.h"
#include "standin.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

// The defaults, the deployment and the push service are shared objects, so SetUp points them at
// this fixture's file and server. TearDown unregisters and clears the defaults path before the
// base class cleans up.
class Push : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        standin::installServices(server);
        // The deployment is told the port after the start, because start(0) asks for any free port
        // and the number is not known earlier.
        ASSERT_GT(server.start(0), 0);
        Deployment::shared().useStandinPort(server.port());
    }
    void TearDown() override {
        // Unregister while the server still runs, so that no registration outlives its peer.
        PushService::shared().unregister();
        ui::AlertView::dismissAll();
        server.stop();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    standin::Server server;
};

TEST_F(Push, TheChannelHandsOutATokenAndDeliversOnlyWellShapedPayloads) {
    QByteArray token;
    QList<QVariantMap> received;
    PushService::Handlers h;
    h.didRegister = [&](const QByteArray& t) { token = t; };
    h.didReceive = [&](const QVariantMap& p) { received << p; };
    QString failure;
    h.didFail = [&](const QString& e) { failure = e; };
    PushService::shared().registerForRemoteNotifications(h);
    // Waits for either outcome, so a refused registration ends the wait at once and the next line
    // can print its reason.
    ASSERT_TRUE(runMainLoopUntil([&] { return !token.isEmpty() || !failure.isEmpty(); }, 5));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(token.size(), 32);
    auto& alerts = standin::AlertServer::on(server);
    // The server knows a connected device by the hex form of its token, 64 digits for 32 bytes.
    const std::string hex = token.toHex().toStdString();
    ASSERT_EQ(alerts.connectedTokens().count(hex), 1u);

    // In turn: an array as root, text that is no JSON, an object without aps, and an aps that is a
    // string. The push itself succeeds for these, so the dropping happens on the receiving side.
    for (const char* bad : {"[1,2]", "not json", R"({"trackingid":"x"})", R"({"aps":"text"})"})
        ASSERT_TRUE(alerts.push(hex, bad));
    // Sent last, so that its arrival is the sign to start counting what came through.
    ASSERT_TRUE(alerts.push(hex, R"({"aps":{"alert":"Gate changed"},"trackingid":"AA,1,x"})"));
    ASSERT_TRUE(runMainLoopUntil([&] { return !received.isEmpty(); }, 5));
    // A little more running lets a wrongly accepted payload show up before the count.
    runMainLoopFor(0.1);
    ASSERT_EQ(received.size(), 1) << "the malformed payloads were dropped";
    EXPECT_EQ(received[0].value("trackingid").toString(), "AA,1,x");
    EXPECT_FALSE(alerts.push("0000", "{}")) << "no such device";
}

TEST_F(Push, TheTokenIsStoredAsLowercaseHexAndAnnounced) {
    AppDetailServices services;
    // The first two bytes are chosen for the hex conversion: 0x0a must keep its leading zero, and
    // 0xff must give two lowercase digits even where char is signed.
    QByteArray bytes(32, '\x11');
    bytes[0] = '\x0a';
    bytes[1] = '\xff';
    services.didRegisterForRemoteNotificationsWithDeviceToken(bytes);
    const QString stored = UserDefaults::standard().stringForKey("APNSDeviceToken");
    EXPECT_TRUE(stored.startsWith("0aff1111")) << stored.toStdString();
    EXPECT_EQ(stored.size(), 64);
    auto& alerts = standin::AlertServer::on(server);
    // The announcement reaches the server while the main loop runs, so its fields can be read only
    // after this wait.
    ASSERT_TRUE(runMainLoopUntil([&] { return !alerts.lastUsers().isEmpty(); }, 5));
    EXPECT_EQ(alerts.lastUsers().value("device_token").toString(), stored);
    EXPECT_EQ(alerts.lastUsers().value("status_change").toString(), "true");

    // A failed registration removes the stored token altogether; the key must not remain with an
    // old value.
    services.didFailToRegisterForRemoteNotificationsWithError("no service");
    EXPECT_FALSE(UserDefaults::standard().hasKey("APNSDeviceToken"));
}

// Incoming alerts against a trip list, with the application's own delegate
// answering the alert box's buttons.
class IncomingAlert : public Push {
protected:
    void SetUp() override {
        Push::SetUp();
        useKeys();
        // The services take a raw pointer to the delegate, so the delegate has to exist first.
        delegate = std::make_unique<AppDelegate_iPhone>();
        services = std::make_shared<AppDetailServices>();
        services->setAlertDelegate(delegate.get());
        // The state is asked for through a callback, so a test can flip active after the set-up.
        services->setIsActive([this] { return active; });
        services->setTripFlightOpener([this](const auto& trip, const auto& f) {
            opened << trip->tripName + ":" + f->FlightNumber;
        });
        delegate->setDetailServices(services);
        auto trip = std::make_shared<TripObject>();
        trip->tripName = "Spring";
        // The id uses the list's size before the append, giving O-0, O-1 and O-2. The first and
        // third flights agree in number, airports and times, so one tracking id fits both and the
        // object id alone tells them apart.
        for (const char* n : {"100", "200", "100"}) {
            auto f = std::make_shared<TripFlight>();
            f->AirlineCode = "AA";
            f->FlightNumber = n;
            f->AirportCode = "JFK";
            f->DAirportCode = "LAX";
            f->DepartureDate = service::wallClock("2011-06-15 10:30:00");
            f->ArrivalDate = service::wallClock("2011-06-15 13:45:00");
            f->flightPlenkoid = QString("O-%1").arg(trip->tripFlights.size());
            trip->tripFlights << f;
        }
        delegate->TripList << trip;
    }
    void TearDown() override {
        // Boxes go first, because their buttons are answered by the delegate destroyed below.
        ui::AlertView::dismissAll();
        services.reset();
        delegate.reset();
        Push::TearDown();
    }
    static QVariantMap payload(const char* json) {
        return QJsonDocument::fromJson(json).object().toVariantMap();
    }

    std::unique_ptr<AppDelegate_iPhone> delegate;
    std::shared_ptr<AppDetailServices> services;
    bool active = true;
    QStringList opened;
};

TEST_F(IncomingAlert, ActiveOffersTheFlightAndViewOpensByObjectThenTrackingId) {
    // The two ids point at different flights on purpose: O-1 is flight 200, while the tracking id
    // describes flight 100.
    services->didReceiveRemoteNotification(payload(
        R"({"aps":{"alert":"Gate changed to B7"},"objectid":"O-1","trackingid":"AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"})"));
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView* box = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(box->title(), "Jetlore");
    EXPECT_EQ(box->message(), "Gate changed to B7");
    EXPECT_EQ(box->buttonTitles(), (QStringList{"Close", "View"}));
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens before View";
    box->press("View");
    // The object id first, then the first flight of that tracking id in trip order.
    EXPECT_EQ(opened, (QStringList{"Spring:200", "Spring:100"}));
    EXPECT_TRUE(delegate->viewTrackingId.isEmpty());
    EXPECT_TRUE(delegate->flightobjectid.isEmpty());
    EXPECT_TRUE(delegate->updateWithOutCache);
    // The tracking id is handled last, so its match stays selected: index 0, not the equal flight
    // at index 2.
    EXPECT_EQ(delegate->selectedTripFlight, delegate->TripList[0]->tripFlights[0]);
}

TEST_F(IncomingAlert, InactiveOpensAtOnceAndUnknownOrMissingIdsOpenNothing) {
    active = false;
    // O-2 is the third flight, whose number is 100 as well.
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"x"},"objectid":"O-2"})"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(opened, QStringList{"Spring:100"});

    opened.clear();
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"x"},"objectid":"O-99"})"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(delegate->flightobjectid.isEmpty()) << "cleared all the same";

    active = true;
    // Without a usable id there is nothing to view, so no box appears even when active. A tracking
    // id that is a number, here 7, counts as missing.
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"no ids"}})"));
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"odd"},"trackingid":7})"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
