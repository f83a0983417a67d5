// Flights received over Wi-Fi in the application started as `main` starts it:
// one at a time, from its prompt until the screen that files it has gone.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QSignalSpy>

#include "core/flightobject.h"
#include "details/sharing/wificontroller.h"
#include "services/wifi/wifiexchange.h"
#include "support/startedapp.h"

using namespace jl;

namespace {

class WifiOnTheStartedApp : public jltest::StartedAppTest {
protected:
    // Sends a flight to the application's exchange over loopback, as `claimed`
    // names its sender, and waits until the application has taken it whole
    // (the sender's pause after the header waits on the pinned clock).
    std::unique_ptr<wifi::WifiExchange> send(const QString& number, const QString& claimed) {
        auto sender = std::make_unique<wifi::WifiExchange>();
        auto f = std::make_shared<FlightObject>();
        f->AirlineCode = QStringLiteral("AA");
        f->FlightNumber = number;
        sender->setWifiOwnName(claimed);
        sender->sendFlight(f, QStringLiteral("127.0.0.1"), receiver().port());
        return sender;
    }
    // Once the application has the sender's header, moves the clock past the
    // sender's pause after it, for its payload.
    void payloadDue(wifi::WifiExchange& sender) {
        ASSERT_TRUE(runMainLoopUntil([&] { return receiver().receivedBytes() > 0; }, 10));
        Clock::advance(1);
        sender.checkStalls();
    }
    wifi::WifiExchange& receiver() { return delegate().services().wifi(); }
    // The screen that files a received flight, when one shows.
    WiFiController* filingScreen() const {
        auto* nav = qobject_cast<ui::NavigationController*>(
            window->rootViewController()->modalViewController());
        return nav ? qobject_cast<WiFiController*>(nav->topViewController()) : nullptr;
    }
    // The button of that title a person's click reaches in the window.
    QAbstractButton* button(const QString& title) const {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->text() == title && jltest::clickReaches(b)) return b;
        return nullptr;
    }
};

// While the screen that files an accepted flight is open, another peer's flight
// is refused as busy: its sender is told the send failed, and no prompt comes
// over the screen (whose "Accept" would open nothing). Once that screen is
// closed, the next flight is taken, prompted and opened on its own screen.
TEST_F(WifiOnTheStartedApp, AnotherFlightIsRefusedWhileTheFirstIsBeingFiled) {
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Tablet ? "tablet" : "phone");
        startApp(family);
        // Where no DNS-SD daemon runs, the start publishes nothing and so listens
        // nowhere: the exchange listens on loopback, where these peers reach it.
        if (!receiver().hasServer()) {
            ASSERT_TRUE(receiver().listen(QStringLiteral("127.0.0.1"), 0));
        }
        QSignalSpy refused(&receiver(), &wifi::WifiExchange::connectionRefused);

        auto first = send(QStringLiteral("100"), QStringLiteral("Kim's phone"));
        payloadDue(*first);
        ASSERT_TRUE(runMainLoopUntil([&] { return button(QStringLiteral("Accept")); }, 10));
        jltest::clickInWindow(button(QStringLiteral("Accept")));
        ASSERT_TRUE(runMainLoopUntil([&] { return filingScreen() != nullptr; }, 5));
        ASSERT_TRUE(filingScreen()->flight());
        EXPECT_EQ(filingScreen()->flight()->FlightNumber, "100");

        auto second = send(QStringLiteral("200"), QStringLiteral("Lee's phone"));
        QSignalSpy secondFailed(second.get(), &wifi::WifiExchange::sendFailed);
        ASSERT_TRUE(runMainLoopUntil([&] { return !secondFailed.isEmpty(); }, 10));
        settle();
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused.first().at(1).toString(), "busy");
        EXPECT_EQ(alertMessages(), QStringList()) << "no prompt over the screen";
        EXPECT_EQ(receiver().wifiFlightObject()->FlightNumber, "100");
        ASSERT_NE(filingScreen(), nullptr);

        // Closed: the next sender's flight is taken and has a screen of its own.
        jltest::clickInWindow(button(QStringLiteral("Close")));
        ASSERT_TRUE(runMainLoopUntil([&] { return filingScreen() == nullptr; }, 5));
        auto third = send(QStringLiteral("300"), QStringLiteral("Lee's phone"));
        payloadDue(*third);
        ASSERT_TRUE(runMainLoopUntil([&] { return button(QStringLiteral("Accept")); }, 10));
        jltest::clickInWindow(button(QStringLiteral("Accept")));
        ASSERT_TRUE(runMainLoopUntil([&] { return filingScreen() != nullptr; }, 5));
        ASSERT_TRUE(filingScreen()->flight());
        EXPECT_EQ(filingScreen()->flight()->FlightNumber, "300");
        EXPECT_EQ(refused.size(), 1);

        // Ignored: the next one is taken at once.
        jltest::clickInWindow(button(QStringLiteral("Close")));
        ASSERT_TRUE(runMainLoopUntil([&] { return filingScreen() == nullptr; }, 5));
        auto fourth = send(QStringLiteral("400"), QStringLiteral("Kim's phone"));
        payloadDue(*fourth);
        ASSERT_TRUE(runMainLoopUntil([&] { return button(QStringLiteral("Ignore")); }, 10));
        jltest::clickInWindow(button(QStringLiteral("Ignore")));
        auto fifth = send(QStringLiteral("500"), QStringLiteral("Lee's phone"));
        payloadDue(*fifth);
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return receiver().wifiFlightObject()->FlightNumber == "500"; }, 10));
        EXPECT_EQ(refused.size(), 1);
        ui::AlertView::dismissAll();
        endApp();
    }
}

}  // namespace
