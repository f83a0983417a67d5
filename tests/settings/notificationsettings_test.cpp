// The alert preferences screen against the alert server's stand-in.
#include <QTest>

#include "alertserver.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switch.h"
#include "platform/ui/window.h"
#include "services.h"
#include "services/alerts/apnsclients.h"
#include "settings/notificationsettings.h"
#include "settings/settings.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;
using Row = NotificationSettings::Row;

namespace {

// Runs the real screen in a window against a local alert server, with a defaults file of its own.
// The tests compare three things after a click: the switches shown, the values stored and what the
// server received.
class Preferences : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        useKeys();
        // Comes before any key is touched, so that the removals and the token below go to the
        // test's own file.
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
        // Absent is a state of its own here: a kind never stored is shown as on, which differs
        // from a stored "false".
        for (const char* k : {"DefaultNotification", "StausChange", "TimeChange", "TermChange",
                              "PreviousStausChange", "PreviousTimeChange", "PreviousTermChange"})
            UserDefaults::standard().removeObject(k);
        // With a token stored a change is sent to the server; the tests that need the other case
        // remove it again.
        UserDefaults::standard().setString("APNSDeviceToken", QString(64, QLatin1Char('b')));
    }
    void TearDown() override {
        ui::AlertView::dismissAll();
        // The window goes while the server is still up, and the deferred deletes are run at once
        // because no event loop would get to them before the next test.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        server.stop();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }

    // Shows the screen in a phone-sized window. What is stored at this moment decides the
    // switches, so a test writes its defaults first.
    NotificationSettings* open() {
        screen = new NotificationSettings(ui::TableView::Style::Grouped);
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
        nav = new ui::NavigationController(screen, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        QCoreApplication::processEvents();
        return screen;
    }
    // A Row is the index of a section holding a single row, hence the 0. The row is scrolled into
    // view first so that its switch is there to be clicked.
    void click(Row row) {
        screen->tableView()->scrollToRowAtIndexPath({int(row), 0},
                                                    ui::TableView::ScrollPosition::Middle, false);
        ui::Switch* sw = screen->switchAt(row);
        ASSERT_NE(sw, nullptr);
        ASSERT_FALSE(sw->isHidden()) << "a busy row hides its switch";
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(47, 13));
    }
    // Runs the main loop until the server's outcome has been handled; false means the row was
    // still busy at the time limit.
    bool waitIdle(Row row) {
        return runMainLoopUntil([&] { return !screen->isBusy(row); }, 5);
    }
    // The four switches as shown, "1" on and "0" off, the master first.
    QString switches() {
        QString out;
        for (Row r : {NotificationSettings::kAllRow, NotificationSettings::kStatusRow,
                      NotificationSettings::kTimeRow, NotificationSettings::kTermRow}) {
            screen->tableView()->scrollToRowAtIndexPath(
                {int(r), 0}, ui::TableView::ScrollPosition::Middle, false);
            ui::Switch* sw = screen->switchAt(r);
            out += !sw ? QLatin1Char('?') : sw->isOn() ? QLatin1Char('1') : QLatin1Char('0');
        }
        return out;
    }
    // Keeps a key that was never stored ("-") apart from one that holds a value.
    static QString value(const char* key) {
        return UserDefaults::standard().hasKey(key) ? UserDefaults::standard().stringForKey(key)
                                                    : QStringLiteral("-");
    }
    // StausChange, TimeChange, TermChange ("-" when absent).
    static QString kinds() {
        return value("StausChange") + "," + value("TimeChange") + "," + value("TermChange");
    }
    // The values the kinds had before their last change, in the same order as kinds().
    static QString previous() {
        return value("PreviousStausChange") + "," + value("PreviousTimeChange") + "," +
               value("PreviousTermChange");
    }
    standin::AlertServer& alerts() { return standin::AlertServer::on(server); }

    standin::Server server;
    std::unique_ptr<ui::Window> window;
    // The controllers go with the window, so nav and screen must not be used once window has been
    // reset.
    ui::NavigationController* nav = nullptr;
    NotificationSettings* screen = nullptr;
};

TEST_F(Preferences, AFreshInstallShowsEverySwitchOn) {
    open();
    EXPECT_EQ(screen->title(), "Notification Settings");
    EXPECT_EQ(screen->tableView()->style(), ui::TableView::Style::Grouped);
    EXPECT_EQ(switches(), "1111");
    EXPECT_EQ(screen->titleForHeaderInSection(screen->tableView(), 0), "Flight Notifications");
    const double heights[] = {35, 75, 60, 60};
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(screen->heightForFooterInSection(screen->tableView(), s), heights[s]);
    EXPECT_TRUE(server.requests().empty()) << "opening sends nothing";
}

TEST_F(Preferences, MasterOffThenOnBringsTheKindsBack) {
    // One kind of each sort, off, on and never stored, so that turning the master off and on has
    // to handle all three.
    UserDefaults::standard().setString("TimeChange", "false");  // StausChange never set
    UserDefaults::standard().setString("TermChange", "true");
    open();
    EXPECT_EQ(switches(), "1101");

    click(NotificationSettings::kAllRow);
    // Checked before the main loop runs again: the click itself makes the row busy, not the reply.
    EXPECT_TRUE(screen->isBusy(NotificationSettings::kAllRow));
    EXPECT_TRUE(screen->switchAt(NotificationSettings::kAllRow)->isHidden());
    EXPECT_FALSE(screen->spinnerAt(NotificationSettings::kAllRow)->isHidden());
    ASSERT_TRUE(waitIdle(NotificationSettings::kAllRow));
    EXPECT_EQ(value("DefaultNotification"), "NO");
    EXPECT_EQ(kinds(), "false,false,false");
    // Turning the master off copies the kinds aside before setting them to "false"; the kind never
    // stored stays absent in the copy too.
    EXPECT_EQ(previous(), "-,false,true");
    EXPECT_EQ(alerts().lastUsers().value("time_change").toString(), "false");
    EXPECT_EQ(alerts().lastUsers().value("status_change").toString(), "false");
    EXPECT_EQ(switches(), "0000");

    click(NotificationSettings::kAllRow);
    ASSERT_TRUE(waitIdle(NotificationSettings::kAllRow));
    EXPECT_EQ(value("DefaultNotification"), "YES");
    EXPECT_EQ(kinds(), "true,false,true") << "a kind never set comes back on";
    EXPECT_EQ(alerts().lastUsers().value("status_change").toString(), "true");
    EXPECT_EQ(switches(), "1101");
    EXPECT_EQ(screen->client(NotificationSettings::kAllRow), nullptr) << "the client is let go";
}

TEST_F(Preferences, MasterOnWithEveryEarlierValueOffEndsOff) {
    // With every earlier value off there is nothing to bring back: the master is turned on, the
    // kinds return as "false", and with no kind on the master goes off again.
    for (const char* k : {"PreviousStausChange", "PreviousTimeChange", "PreviousTermChange",
                          "StausChange", "TimeChange", "TermChange"})
        UserDefaults::standard().setString(k, "false");
    UserDefaults::standard().setString("DefaultNotification", "NO");
    open();
    EXPECT_EQ(switches(), "0000");
    click(NotificationSettings::kAllRow);
    ASSERT_TRUE(waitIdle(NotificationSettings::kAllRow));
    EXPECT_EQ(kinds(), "false,false,false");
    EXPECT_EQ(value("DefaultNotification"), "NO");
    EXPECT_EQ(switches(), "0000");
}

TEST_F(Preferences, EveryKindOffTurnsAlertsOffAndOneBackTurnsThemOn) {
    open();
    const Row kindRows[] = {NotificationSettings::kStatusRow, NotificationSettings::kTimeRow,
                            NotificationSettings::kTermRow};
    for (Row r : kindRows) {
        click(r);
        ASSERT_TRUE(waitIdle(r));
    }
    EXPECT_EQ(kinds(), "false,false,false");
    // Changed from its own row, a kind records "true" as its earlier value even though it was
    // never stored, where the master leaves it absent.
    EXPECT_EQ(previous(), "true,true,true");
    EXPECT_EQ(value("DefaultNotification"), "NO");
    EXPECT_EQ(switches(), "0000");

    // Only the kind that was clicked comes back, and the master with it; the earlier "true" values
    // of the other two are not restored.
    click(NotificationSettings::kTimeRow);
    ASSERT_TRUE(waitIdle(NotificationSettings::kTimeRow));
    EXPECT_EQ(value("DefaultNotification"), "YES");
    EXPECT_EQ(switches(), "1010");
}

TEST_F(Preferences, RowsWaitForTheirOwnClients) {
    open();
    click(NotificationSettings::kStatusRow);
    // Clicked without waiting for the first reply: each row has a client of its own, so one
    // outcome cannot end the other row's wait.
    click(NotificationSettings::kTermRow);
    EXPECT_TRUE(screen->isBusy(NotificationSettings::kStatusRow));
    EXPECT_TRUE(screen->isBusy(NotificationSettings::kTermRow));
    EXPECT_NE(screen->client(NotificationSettings::kStatusRow),
              screen->client(NotificationSettings::kTermRow));
    ASSERT_TRUE(waitIdle(NotificationSettings::kStatusRow));
    ASSERT_TRUE(waitIdle(NotificationSettings::kTermRow));
    // The time kind was never touched and stays absent. It still counts as on, which keeps the
    // master on.
    EXPECT_EQ(kinds(), "false,-,false");
    EXPECT_EQ(switches(), "1010");
}

TEST_F(Preferences, ARefusedChangeIsUndone) {
    struct Case {
        const char* name;
        bool transportError;
        // The alert texts expected: a refusal by the server is undone silently, and only a failed
        // connection is reported.
        QStringList messages;
    } cases[] = {
        {"refused", false, {}},
        {"not reached", true, {"NetworkUnavailable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh server and defaults. The test framework has already called
        // SetUp() and will call TearDown() once more at the end, so both must stand being run
        // twice in a row.
        SetUp();
        // A stored "false" with an earlier "true" shows whether undoing a change brings back the
        // present value or the older one.
        UserDefaults::standard().setString("TermChange", "false");
        UserDefaults::standard().setString("PreviousTermChange", "true");
        open();
        if (c.transportError)
            server.stop();
        else
            alerts().setReply("/QZAlerts/users", R"({"status":1})");

        // A kind: back to what it was.
        click(NotificationSettings::kTimeRow);
        ASSERT_TRUE(waitIdle(NotificationSettings::kTimeRow));
        // The undo writes the time kind's shown state, so a key that was absent now holds "true";
        // the other two keys are as they were.
        EXPECT_EQ(kinds(), "-,true,false") << "(StausChange never set)";
        EXPECT_EQ(switches(), "1110");
        QStringList messages;
        for (auto* a : ui::AlertView::visibleAlerts()) messages << a->message();
        EXPECT_EQ(messages, c.messages);
        ui::AlertView::dismissAll();

        // The master: off refused, so on again with the kinds as they were.
        click(NotificationSettings::kAllRow);
        ASSERT_TRUE(waitIdle(NotificationSettings::kAllRow));
        EXPECT_EQ(value("DefaultNotification"), "YES");
        // Term comes back as "false", the value it had at the click, not the "true" stored as its
        // earlier value at the start.
        EXPECT_EQ(kinds(), "true,true,false");
        EXPECT_EQ(switches(), "1110");
        TearDown();
    }
}

TEST_F(Preferences, WithoutADeviceTokenAChangeIsKeptAndTheRowStaysIdle) {
    // Nothing can be sent, so no outcome would ever end a busy row.
    UserDefaults::standard().removeObject("APNSDeviceToken");
    open();
    click(NotificationSettings::kTimeRow);
    EXPECT_FALSE(screen->isBusy(NotificationSettings::kTimeRow));
    EXPECT_EQ(kinds(), "-,false,-");
    EXPECT_EQ(switches(), "1101");
    // Gives a request sent by mistake the time to reach the server before its list is checked.
    runMainLoopFor(0.1);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Preferences, TheScreenLetsItsClientsGoWhenItGoes) {
    open();
    click(NotificationSettings::kStatusRow);
    APNSSettings* client = screen->client(NotificationSettings::kStatusRow);
    ASSERT_NE(client, nullptr);
    // The client reports to the screen, so it must be cut off from it before the screen is
    // deleted.
    EXPECT_EQ(client->delegate(), screen);
    window.reset();  // the screen goes with its window
    // The main loop has not run since the click, so the screen is gone before a reply can be
    // handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runMainLoopFor(0.2);  // a reply that still comes finds nobody
    EXPECT_EQ(value("StausChange"), "false") << "the change stays stored";
}

TEST_F(Preferences, TheSettingsScreenOffersThemOnlyWithADeviceToken) {
    auto* settings = new Settings(services());
    window = std::make_unique<ui::Window>(ui::Window::phoneSize());
    nav = new ui::NavigationController(settings, window.get());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    QCoreApplication::processEvents();
    ASSERT_EQ(settings->tableView()->numberOfRowsInSection(0), 1);
    ui::TableViewCell* cell = settings->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(100, 20));
    // Gives null when the click pushed nothing or another kind of screen, which the next check
    // catches.
    auto* pushed = qobject_cast<NotificationSettings*>(nav->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->tableView()->style(), ui::TableView::Style::Grouped);

    nav->popViewControllerAnimated(false);
    UserDefaults::standard().removeObject("APNSDeviceToken");
    // The pop came before the token was removed, so the screen is told by hand that it appears
    // again and works out its sections anew.
    settings->viewWillAppear(false);
    // Without the token the alert entry is gone: the data-sync section comes first.
    EXPECT_EQ(settings->sectionId(0), "0");
    EXPECT_EQ(settings->titleForHeaderInSection(settings->tableView(), 0), "Data Sync");
}

}  // namespace
