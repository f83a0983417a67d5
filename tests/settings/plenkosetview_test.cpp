// The trip-sync account screen and the sign-up offer.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <optional>

#include "core/tripstore.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/secretstore.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/trips/plenkoobject.h"
#include "settings/plenkosetview.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/fakekeychain.h"
#include "support/testsupport.h"
#include "support/widgetclicks.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/tripsneighbour.h"
#include "tripsyncservice.h"

using namespace jl;

namespace {

TEST(PlenkoEmailCheck, Table) {
    struct Case {
        const char* address;
        bool ok;
    } cases[] = {
        {"ann@example.com", true},
        {"ann lee@example.com", true},  // a space in the local part passes
        {"ann!@example.com", false},
        {"ann+trips@example.com", true},  // "+" passes in the local part...
        {"ann@ex+ample.com", false},      // ...and fails in the domain label
        {"ann@example.co", true},
        {"ann@example.abcdefg", false},  // seven letters
        {"ann@example.c0m", false},
        {"ann@example.co.uk", true},
        {"ann@example.co.ukxyz", false},  // nine characters after the first dot
        {"ann@b@example.com", false},
        {"@example.com", false},
        {"ann@.com", false},
        {"ann@example", false},
        {"ann.example.com", false},
        {"o'hara@example.com", true},  // the plain apostrophe is allowed
        {"o\u2019hara@example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlenkoSetView::CheckForValidation(QString::fromUtf8(c.address)), c.ok)
            << c.address;
}

class AccountScreen : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        ASSERT_TRUE(tripStore().tripsTableMigration());
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        service.oauth().addAccount("ann@example.com", "pw");
        service.installOn(server);
        ASSERT_GT(server.start(0, "127.0.0.3"), 0);
        Deployment::shared().set("tripsync/apiroot", server.baseUrl() + "/api");
        Deployment::shared().set("tripsync/consumer_key", "k");
        Deployment::shared().set("tripsync/consumer_secret", "s");
        PlenkoObject::sharedPlenkoObject().reset();
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlenkoObject::sharedPlenkoObject().reset();
        server.stop();
        UserDefaults::setStandardPath({});
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        AppTest::TearDown();
    }
    PlenkoSetView* open() {
        screen = new PlenkoSetView(services());
        nav = new ui::NavigationController(screen, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runMainLoopFor(0.05);
        return screen;
    }
    static void type(ui::TextField* f, const QString& text) {
        ASSERT_NE(f, nullptr);
        f->setFocus();
        QTest::keyClicks(f, text);
    }
    static QStringList alerts() {
        QStringList out;
        for (auto* a : ui::AlertView::visibleAlerts()) out << a->message();
        return out;
    }
    // The field of a row, scrolled into view first (rows out of view have no cell).
    ui::TextField* fieldIn(int section, int row, const char* name) {
        screen->tableView()->scrollToRowAtIndexPath({section, row},
                                                    ui::TableView::ScrollPosition::Middle, false);
        return screen->field(name);
    }
    QPushButton* button(const char* name) { return screen->view()->findChild<QPushButton*>(name); }
    bool waitUntilSignOutShows() {
        return runMainLoopUntil([&] { return screen->isLogin && !screen->isBusy(); }, 5);
    }

    standin::Server server;
    standin::TripSyncService service{"k", "s"};
    std::unique_ptr<ui::Window> window;
    ui::NavigationController* nav = nullptr;
    PlenkoSetView* screen = nullptr;
};

TEST_F(AccountScreen, SignedOutOpensTheFormAndPreparesASignIn) {
    open();
    EXPECT_EQ(screen->tableView()->numberOfSections(), 7);
    // A logout and a request token go out before the user types anything.
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    QStringList paths;
    for (const auto& r : server.requests()) paths << QString::fromStdString(r.path);
    EXPECT_TRUE(paths.contains("/api/oauth/request_token")) << paths.join(",").toStdString();
}

TEST_F(AccountScreen, LocalChecksComeInTheirOrder) {
    open();
    struct Case {
        const char *email, *pw, *confirm, *name;
        QString alert;
    } cases[] = {
        {"", "a", "a", "N", "Please enter  email address"},
        {"x@y.com", "", "a", "N", "Please enter  password"},
        {"x@y.com", "a", "", "N", "Please enter  confirm password"},
        {"x@y.com", "a", "a", "", "Please enter  name"},
        {"bad", "a", "b", "N", "Please enter the correct password"},  // before the e-mail check
        {"bad", "a", "a", "N", "The email id entered is not correct"},
    };
    for (const auto& c : cases) {
        fieldIn(2, 0, "email_creat")->setText(c.email);
        fieldIn(3, 0, "passwd_creat")->setText(c.pw);
        fieldIn(4, 0, "cpasswd_creat")->setText(c.confirm);
        fieldIn(5, 0, "userName_creat")->setText(c.name);
        screen->createAccount();
        EXPECT_EQ(alerts(), QStringList{c.alert});
        EXPECT_FALSE(screen->isBusy());
        ui::AlertView::dismissAll();
    }
}

TEST_F(AccountScreen, SignInRemovesServiceTripsThenSyncsASecondLater) {
    // A trip the service had sent before, and one made on this device only.
    TripStore& trips = tripStore();
    auto local = std::make_shared<TripObject>();
    local->tripName = "Mine";
    local->Status = kTripStatusAdded;
    trips.SaveTrip(local);
    auto synced = std::make_shared<TripObject>();
    synced->tripName = "Theirs";
    synced->plenkoid = "T-1";
    trips.SaveTrip(synced);

    open();
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    type(screen->field("Login"), "ann@example.com");
    type(screen->field("passwd"), "pw");
    QTest::keyClick(screen->field("passwd"), Qt::Key_Return);  // Return signs in
    EXPECT_TRUE(screen->isBusy());
    ASSERT_TRUE(waitUntilSignOutShows())
        << alerts().join("|").toStdString()
        << " login=" << screen->field("Login")->text().toStdString() << [&] {
               std::string out;
               for (const auto& r : server.requests())
                   out += " " + r.method + " " + r.path + "?" + r.query + " -> " +
                          std::to_string(r.status) + "\n";
               return out;
           }();
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
    EXPECT_TRUE(trips.isTripExist("T-1") == false);
    EXPECT_EQ(service.syncCount(), 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return service.syncCount() == 1; }, 3));
    EXPECT_NE(service.lastSyncBody().find("Mine"), std::string::npos);
    EXPECT_EQ(screen->field("passwd")->text(), "");

    // Selecting "Sign Out" signs out and shows the form again.
    screen->didSelectRowAtIndexPath(screen->tableView(), {0, 0});
    EXPECT_FALSE(screen->isLogin);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 7);
}

// The account the README offers signs in through the screen against the
// stand-in as `scripts/run` starts it: typed into the fields, Return pressed.
TEST_F(AccountScreen, TheReadmesDemoAccountSignsIn) {
    QFile readme(jltest::dataPath(QStringLiteral("../../README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    static const QRegularExpression account(
        QStringLiteral("serves\\s+`([^`]+)`\\s+with the password\\s+`([^`]+)`"));
    const QRegularExpressionMatch m = account.match(text);
    ASSERT_TRUE(m.hasMatch()) << "the README names no demo account";
    const QString email = m.captured(1), password = m.captured(2);
    EXPECT_EQ(email, QString::fromLatin1(standin::kDemoEmail)) << "the stand-in serves another";
    EXPECT_EQ(password, QString::fromLatin1(standin::kDemoPassword));
    service.oauth().addAccount(standin::kDemoEmail, standin::kDemoPassword);

    open();
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    type(screen->field("Login"), email);
    type(screen->field("passwd"), password);
    QTest::keyClick(screen->field("passwd"), Qt::Key_Return);
    ASSERT_TRUE(waitUntilSignOutShows()) << alerts().join("|").toStdString();
    EXPECT_TRUE(alerts().isEmpty()) << alerts().join("|").toStdString();
    EXPECT_TRUE(PlenkoObject::sharedPlenkoObject().checkLoginStatus_plenko());
}

// The service forgets the sign-in (a stand-in started afresh, a session ended at
// the service): the next sync pass is refused with 401, the user is told in an
// alert (as the shell wires it) and the screen offers the sign-in again.
TEST_F(AccountScreen, ASyncRefusedWith401SaysSoAndOffersTheSignInAgain) {
    AppTripsNeighbour shell(services());
    service.oauth().addAccount(standin::kDemoEmail, standin::kDemoPassword);
    open();
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    type(screen->field("Login"), standin::kDemoEmail);
    type(screen->field("passwd"), standin::kDemoPassword);
    QTest::keyClick(screen->field("passwd"), Qt::Key_Return);
    ASSERT_TRUE(waitUntilSignOutShows());
    PlenkoObject& client = PlenkoObject::sharedPlenkoObject();
    ASSERT_TRUE(runMainLoopUntil([&] { return service.syncCount() == 1 && !client.isSync; }, 3));

    service.oauth().rejectTokens(true);
    client.syncPlenkoData();
    ASSERT_TRUE(runMainLoopUntil([&] { return !client.isSync; }, 5));
    EXPECT_EQ(alerts(), QStringList{tr_("PlenkoLoginExpired")});
    EXPECT_FALSE(client.checkLoginStatus_plenko());
    EXPECT_FALSE(screen->isLogin);
    EXPECT_EQ(screen->tableView()->numberOfSections(), 7);
}

// The Sign In and Create Account buttons fill their rows, on the tablet's wide
// table as on the phone's.
TEST_F(AccountScreen, TheButtonsFillTheirRows) {
    for (const QSize size : {ui::Window::phoneSize(), ui::Window::tabletSize()}) {
        SCOPED_TRACE(size.width());
        window = std::make_unique<ui::Window>(size);
        open();
        for (const auto& [section, name] : {std::pair{1, "SignIn"}, std::pair{6, "Create"}}) {
            // The window's first layout may still be on its way on a busy machine.
            ui::TableViewCell* cell = nullptr;
            runMainLoopUntil(
                [&] {
                    screen->tableView()->scrollToRowAtIndexPath(
                        {section, 0}, ui::TableView::ScrollPosition::Middle, false);
                    cell = screen->tableView()->cellForRowAtIndexPath({section, 0});
                    return cell != nullptr;
                },
                5);
            ASSERT_NE(cell, nullptr);
            QPushButton* b = cell->findChild<QPushButton*>(name);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->geometry(), cell->contentView()->rect()) << name;
            EXPECT_GT(b->width(), size.width() / 2) << name;
        }
    }
}

TEST_F(AccountScreen, AWrongPasswordStopsTheSpinnerWithTheServicesWord) {
    open();
    ASSERT_TRUE(runMainLoopUntil(
        [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); }, 5));
    screen->field("Login")->setText("ann@example.com");
    screen->field("passwd")->setText("nope");
    screen->doLogIn();
    ASSERT_TRUE(runMainLoopUntil([&] { return !screen->isBusy(); }, 5));
    EXPECT_EQ(alerts(), QStringList{"Login failed"});
    EXPECT_FALSE(screen->isLogin);
}

TEST_F(AccountScreen, TheOfferOpensTheAccountScreenWithAClose) {
    // The phone's trips screen answers the offer (over the search form it
    // opens by itself when no flight is current).
    // The window owns it: its timers must not outlive this test.
    auto* root = new JetloreViewController(services());
    root->setParent(window.get());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    AppTripsNeighbour tripsNeighbour(services());
    tripsNeighbour.setOfferAnswerer([root]() -> ui::AlertViewDelegate* { return root; });
    useKeys();
    tripsNeighbour.showPlenkoRegDialog();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView* offer = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(offer->message(), "PlenkoRegOffer");
    EXPECT_EQ(offer->buttonTitles(), (QStringList{"Yes", "Later"}));
    offer->press("Yes");
    // The search form closes first, then the account screen comes up.
    ASSERT_TRUE(runMainLoopUntil(
        [root] {
            auto* nav = qobject_cast<ui::NavigationController*>(root->modalViewController());
            return nav && qobject_cast<PlenkoSetView*>(nav->topViewController());
        },
        5));
    auto* modal = qobject_cast<ui::NavigationController*>(root->modalViewController());
    ASSERT_NE(modal, nullptr);
    auto* account = qobject_cast<PlenkoSetView*>(modal->topViewController());
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(account->navigationItem().leftItem);
    EXPECT_EQ(account->navigationItem().leftItem->title(), "Close");
    account->navigationItem().leftItem->trigger();
    EXPECT_TRUE(runMainLoopUntil([root] { return root->modalViewController() == nullptr; }, 5));
}

}  // namespace

namespace {

// The desktop's secret store instead of the file: one of the test's own.
class AccountScreenWithAStore : public AccountScreen {
protected:
    // The screen's one row while it cannot offer a sign-in, or nothing.
    QString storeRowText() {
        if (screen->storeState() == PlenkoSetView::StoreState::Known) return {};
        ui::TableViewCell* cell = screen->tableView()->cellForRowAtIndexPath({0, 0});
        return cell ? cell->textLabel()->text() : QStringLiteral("<no row>");
    }
    // The screen shows the sign-in form.
    bool offersSignIn() { return button("SignIn") != nullptr && button("SignIn")->isVisible(); }
    void signIn() {
        ASSERT_TRUE(runMainLoopUntil(
            [] { return !PlenkoObject::sharedPlenkoObject().oauthAPI()->url_plenko().isEmpty(); },
            5));
        type(screen->field("Login"), "ann@example.com");
        type(screen->field("passwd"), "pw");
        jltest::clickInWindow(button("SignIn"));
        ASSERT_TRUE(waitUntilSignOutShows()) << alerts().join("|").toStdString();
    }
    // The screen as a later start of the application opens it: nothing of the
    // store in memory.
    void reopen() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PlenkoObject::sharedPlenkoObject().reset();
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
        open();
    }
};

}  // namespace

// A wallet that waits for its password at a later start: the screen says it waits
// for the store (it offers no sign-in, which would keep a second copy of the
// tokens) and shows the sign-in once the store answers. A store that does not
// answer in time is said too, and a tap asks it again. The tokens are only ever in
// the store: no file is written while a store runs.
TEST_F(AccountScreenWithAStore, ASlowStoreIsWaitedForAndNeverStoodInForByTheFile) {
    jltest::FakeKeychain store;
    open();
    signIn();
    const QJsonObject kept = store.applicationEntry();
    ASSERT_FALSE(kept.isEmpty());

    struct Case {
        const char* what;
        std::optional<KeychainModule::Error> failure;
    } cases[] = {
        {"the store answers late", std::nullopt},
        {"the store does not answer in time", KeychainModule::Error::Other},
        {"the store refuses", KeychainModule::Error::AccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.setSlow(true);
        store.failReadsWith(c.failure);
        reopen();
        EXPECT_EQ(storeRowText(), tr_("SecretStoreWaiting"));
        EXPECT_TRUE(screen->isBusy());
        EXPECT_FALSE(offersSignIn());
        ASSERT_TRUE(runMainLoopUntil([&] { return store.heldReads() > 0; }, 5));
        store.answerReads();
        if (c.failure) {
            ASSERT_TRUE(runMainLoopUntil(
                [&] { return screen->storeState() == PlenkoSetView::StoreState::NoAnswer; }, 5));
            EXPECT_EQ(storeRowText(), tr_("SecretStoreNoAnswer"));
            EXPECT_FALSE(screen->isBusy());
            EXPECT_FALSE(offersSignIn());
            // The store answers now: a tap on the row asks it again.
            store.setSlow(false);
            store.failReadsWith(std::nullopt);
            jltest::clickRowInWindow(screen->tableView(), {0, 0});
        }
        ASSERT_TRUE(waitUntilSignOutShows());
        EXPECT_EQ(storeRowText(), QString());
        EXPECT_TRUE(screen->isLogin);
        EXPECT_EQ(store.applicationEntry(), kept);
        EXPECT_FALSE(QFile::exists(SecretStore::filePath()));
    }
}
