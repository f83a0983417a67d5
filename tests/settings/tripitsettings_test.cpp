// The TripIt settings and information screens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QUrlQuery>
#include <optional>

#include "core/notificationnames.h"
#include "core/tripitsettings.h"
#include "oauthprovider.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/tripit/tripitclient.h"
#include "settings/tripitsettingview.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/desktopprograms.h"
#include "support/fakekeychain.h"
#include "support/fulldisk.h"
#include "support/widgetclicks.h"
#include "trips/tripsneighbour.h"

using namespace jl;

namespace {

class TripItScreens : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        useKeys();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        provider.installOn(server);
        ASSERT_GT(server.start(0, "127.0.0.2"), 0);
        Deployment::shared().set("tripit/webroot", server.baseUrl() + "/");
        setOpenURLHandler([this](const QUrl& u) {
            opened << u;
            return true;
        });
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
    }
    void TearDown() override {
        window.reset();
        setOpenURLHandler({});
        server.stop();
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    void show(ui::ViewController* screen) {
        nav = new ui::NavigationController(screen, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runMainLoopFor(0.05);
    }
    ui::TableViewCell* row(int r) { return settings->tripitTable()->cellForRowAtIndexPath({0, r}); }
    QString signInText() {
        if (!row(0)) return QStringLiteral("<no row>");
        auto* l =
            ui::viewWithTag<ui::Label>(row(0)->contentView(), TripitSettingView::kSignInLabelTag);
        return l ? l->text() : QStringLiteral("<none>");
    }
    bool spinning() {
        if (!row(0)) return false;
        auto* s = ui::viewWithTag<ui::ActivityIndicator>(row(0)->contentView(),
                                                         TripitSettingView::kSignInSpinnerTag);
        return s && s->isAnimating();
    }

    // Signed in is holding the four token items.
    void setSignedIn(bool in) {
        TripItClient& c = services().tripIt();
        c.createOAuthAPI();
        c.oauthAPI()->discardServerCredentials();
        if (!in) return;
        for (const char* n : {"oauth_token_request", "oauth_token_request_secret",
                              "oauth_token_access", "oauth_token_access_secret"})
            c.oauthAPI()->addToKeychainUsingName(QLatin1String(n), QStringLiteral("x"));
    }
    bool signedIn() { return services().tripIt().checkLoginStatus(); }
    static QStringList alertMessages() {
        QStringList out;
        for (auto* a : ui::AlertView::visibleAlerts()) out << a->message();
        return out;
    }
    // The browser opened TripIt's authorisation page.
    bool browserOpened() {
        return runMainLoopUntil([&] { return !opened.isEmpty(); }, 5) &&
               opened.last().path() == QLatin1String("/oauth/authorize");
    }

    standin::Server server;
    standin::OAuthProvider provider{"", tripit::consumerKey().toStdString(),
                                    tripit::consumerSecret().toStdString()};
    QList<QUrl> opened;
    std::unique_ptr<ui::Window> window;
    ui::NavigationController* nav = nullptr;
    TripitSettingView* settings = nullptr;
};

TEST_F(TripItScreens, SignInRowSignsOutAtOnceAndWaitsForASignIn) {
    setSignedIn(true);
    settings = new TripitSettingView(services());
    show(settings);
    EXPECT_EQ(settings->title(), "Tripit Settings");
    EXPECT_EQ(settings->tripitTable()->rectForRowAtIndexPath({0, 1}).height(), 122);
    EXPECT_EQ(signInText(), "Sign Out");

    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    EXPECT_FALSE(signedIn());
    EXPECT_EQ(signInText(), "Sign in");
    EXPECT_FALSE(spinning());

    // Signed out: the browser sign-in starts and the spinner, with how to cancel,
    // shows until the access token arrives.
    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    EXPECT_TRUE(spinning());
    EXPECT_EQ(signInText(), tr_("TripItSignInWaiting"));
    EXPECT_TRUE(browserOpened());
    setSignedIn(true);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kTripitLoginSuccessNotification));
    EXPECT_FALSE(settings->isLogintoTripit());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(signInText(), "Sign Out");
}

TEST_F(TripItScreens, PastTripsSwitchShowsAndStoresTheSetting) {
    struct Case {
        const char* stored;
        bool on;
    } cases[] = {{"YES", true}, {"NO", false}, {nullptr, false}, {"yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        if (c.stored)
            UserDefaults::standard().setString("DownloadOlderTrips", c.stored);
        else
            UserDefaults::standard().removeObject("DownloadOlderTrips");
        settings = new TripitSettingView(services());
        show(settings);
        ASSERT_NE(row(2), nullptr);
        auto* sw = row(2)->contentView()->findChild<ui::Switch*>();
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->isOn(), c.on);
    }
    auto* sw = row(2)->contentView()->findChild<ui::Switch*>();
    sw->setOn(true);
    settings->downloadOlderTrips(true);
    EXPECT_EQ(UserDefaults::standard().stringForKey("DownloadOlderTrips"), "YES");
    settings->downloadOlderTrips(false);
    EXPECT_EQ(UserDefaults::standard().stringForKey("DownloadOlderTrips"), "NO");
}

// A desktop with no browser for TripIt's sign-in page (the opener refuses it):
// the sign-in stops with an alert that says so, on the settings row and on the
// info page alike, instead of spinning for ever.
TEST_F(TripItScreens, ASignInWithNoBrowserSaysSoAndStopsSpinning) {
    AppTripsNeighbour shell(services());  // as the start wires the TripIt alerts
    int offered = 0;
    setOpenURLHandler([&](const QUrl&) {
        ++offered;
        return false;
    });
    auto alertShown = [] {
        return runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 5);
    };
    auto dismissAlert = [] {
        const auto alerts = ui::AlertView::visibleAlerts();
        EXPECT_EQ(alerts.size(), 1);
        if (alerts.isEmpty()) return QString();
        const QString text = alerts.first()->message();
        alerts.first()->press(alerts.first()->buttonTitles().value(0));
        return text;
    };
    setSignedIn(false);
    settings = new TripitSettingView(services());
    show(settings);
    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    EXPECT_TRUE(spinning());
    ASSERT_TRUE(alertShown());
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(dismissAlert(), tr_("NoBrowserForSignIn"));
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(settings->isLogintoTripit());
    EXPECT_EQ(signInText(), "Sign in");

    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 3});
    runMainLoopFor(0.6);
    auto* info = dynamic_cast<TripitInfoViewController*>(nav->topViewController());
    ASSERT_NE(info, nullptr);
    info->login();
    ASSERT_TRUE(alertShown());
    EXPECT_EQ(dismissAlert(), tr_("NoBrowserForSignIn"));
    ASSERT_TRUE(info->navigationItem().rightItem);
    EXPECT_EQ(info->navigationItem().rightItem->title(), "Sign in");
}

TEST_F(TripItScreens, LearnMoreOpensTheInfoPageWithASignInButtonWhenSignedOut) {
    for (bool in : {false, true}) {
        SCOPED_TRACE(in);
        setSignedIn(in);
        opened.clear();
        settings = new TripitSettingView(services());
        show(settings);
        settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 3});
        runMainLoopFor(0.6);
        auto* info = dynamic_cast<TripitInfoViewController*>(nav->topViewController());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->title(), "TripIt Info");
        auto* signIn = info->navigationItem().rightItem.data();
        EXPECT_EQ(signIn != nullptr, !in);
        if (!signIn) continue;
        EXPECT_EQ(signIn->title(), "Sign in");
        info->login();
        EXPECT_TRUE(browserOpened());
        // While it waits for the browser, the sign-in can be cancelled.
        ASSERT_TRUE(info->navigationItem().rightItem);
        EXPECT_EQ(info->navigationItem().rightItem->title(), "Cancel");
    }
}

// A sign-in that stops says why in one alert, and the row stops spinning and offers
// the sign-in again: a desktop without a browser or whose browser fails (xdg-open's
// 3 and 4), TripIt refusing the request token (401), a secret store that cannot
// keep the token (writes fail, as on a full disk).
TEST_F(TripItScreens, ASignInThatStopsSaysWhyAndStopsSpinning) {
    AppTripsNeighbour shell(services());  // as the start wires the TripIt alerts
    struct Case {
        const char* what;
        int desktopStatus;  // what xdg-open answers
        bool refused;       // TripIt refuses the request token
        bool writesFail;
        QString alert;
        bool pageOffered;
    } cases[] = {
        {"no browser", 3, false, false, tr_("NoBrowserForSignIn"), true},
        {"the browser fails", 4, false, false, tr_("SignInPageFailed"), true},
        {"the request token refused", 0, true, false,
         trf("SignInRefused", QStringLiteral("HTTP 401")), false},
        {"the request token not kept", 0, false, true, tr_("SignInNotKept"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setOpenURLHandler({});  // the desktop's programs
        jltest::FakeDesktopPrograms desktop(c.desktopStatus);
        provider.refuseRequestTokens(c.refused);
        setSignedIn(false);
        settings = new TripitSettingView(services());
        show(settings);
        {
            std::optional<jltest::FullDisk> full;
            if (c.writesFail) full.emplace();
            jltest::clickRowInWindow(settings->tripitTable(), {0, 0});
            EXPECT_TRUE(
                runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 10));
        }
        EXPECT_EQ(alertMessages(), QStringList{c.alert});
        EXPECT_EQ(desktop.calls().size(), c.pageOffered ? 1 : 0)
            << desktop.calls().join('|').toStdString();
        EXPECT_FALSE(spinning());
        EXPECT_FALSE(settings->isLogintoTripit());
        EXPECT_EQ(signInText(), "Sign in");
        ui::AlertView::dismissAll();
    }
}

// The disk fills while the sign-in waits for the person in the browser: the access
// token that comes with the callback cannot be kept, which is said, and the row
// stops spinning and offers the sign-in again.
TEST_F(TripItScreens, AnAccessTokenThatCannotBeKeptIsSaidAndStopsTheSpinner) {
    AppTripsNeighbour shell(services());  // as the start wires the TripIt alerts
    setSignedIn(false);
    settings = new TripitSettingView(services());
    show(settings);
    jltest::clickRowInWindow(settings->tripitTable(), {0, 0});
    ASSERT_TRUE(browserOpened());
    const QString token = QUrlQuery(opened.last()).queryItemValue("oauth_token");
    ASSERT_TRUE(provider.approve(token.toStdString()));
    {
        jltest::FullDisk full;
        // What the application does with TripIt's callback.
        ASSERT_TRUE(shell.acceptsCallbackURL(QUrl("jetlore://TripItSync?oauth_token=" + token)));
        shell.authenticate();
        EXPECT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 10));
    }
    EXPECT_EQ(alertMessages(), QStringList{tr_("SignInNotKept")});
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(settings->isLogintoTripit());
    EXPECT_EQ(signInText(), "Sign in");
    EXPECT_FALSE(signedIn());
    ui::AlertView::dismissAll();
}

// While the sign-in waits for the person in the browser, the row says how to end
// it, and a tap ends it: the spinner stops, the row offers the sign-in again, and
// the browser's late callback is no longer taken. The info page's "Cancel" does the
// same.
TEST_F(TripItScreens, ASignInWaitingForTheBrowserSaysHowToCancelAndCancels) {
    setSignedIn(false);
    settings = new TripitSettingView(services());
    show(settings);
    jltest::clickRowInWindow(settings->tripitTable(), {0, 0});
    ASSERT_TRUE(browserOpened());
    const QString token = QUrlQuery(opened.last()).queryItemValue("oauth_token");
    ASSERT_FALSE(token.isEmpty());
    EXPECT_TRUE(spinning());
    EXPECT_EQ(signInText(), tr_("TripItSignInWaiting"));

    jltest::clickRowInWindow(settings->tripitTable(), {0, 0});
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(settings->isLogintoTripit());
    EXPECT_EQ(signInText(), "Sign in");
    TQOAuthAPI* api = services().tripIt().oauthAPI();
    EXPECT_EQ(api->authenticationState(), 0);
    EXPECT_FALSE(api->findValueFromKeychainUsingName("oauth_token_request").has_value());
    EXPECT_FALSE(
        services().tripIt().acceptsCallbackURL(QUrl("jetlore://TripItSync?oauth_token=" + token)));

    jltest::clickRowInWindow(settings->tripitTable(), {0, 3});
    runMainLoopFor(0.6);
    auto* info = dynamic_cast<TripitInfoViewController*>(nav->topViewController());
    ASSERT_NE(info, nullptr);
    jltest::clickInWindow(nav->navigationBar()->rightView());  // "Sign in"
    ASSERT_TRUE(runMainLoopUntil([&] { return opened.size() == 2; }, 5));
    ASSERT_TRUE(info->navigationItem().rightItem);
    ASSERT_EQ(info->navigationItem().rightItem->title(), "Cancel");
    runMainLoopFor(0.05);
    jltest::clickInWindow(nav->navigationBar()->rightView());  // "Cancel"
    runMainLoopFor(0.05);
    ASSERT_TRUE(info->navigationItem().rightItem);
    EXPECT_EQ(info->navigationItem().rightItem->title(), "Sign in");
    EXPECT_EQ(api->authenticationState(), 0);
    EXPECT_FALSE(api->findValueFromKeychainUsingName("oauth_token_request").has_value());
}

}  // namespace

namespace {

// The desktop's secret store instead of the file: one of the test's own.
TEST_F(TripItScreens, ASlowSecretStoreIsWaitedForAndSaidSo) {
    jltest::FakeKeychain store;
    // A sign-in kept in the store at an earlier run.
    const QString owner =
        QStringLiteral("jetlore:%1|%1|%2").arg(tripit::webRoot().host()).arg(0x6f617574);
    store.putApplicationEntry({{owner + "|oauth_token_access", "token"},
                               {owner + "|oauth_token_access_secret", "secret"}});
    UserDefaults::standard().setString(QLatin1String(SecretStore::kMarkerKey), owner);
    UserDefaults::standard().setDouble(kTripItExpiryDefault, 1e9);
    store.setSlow(true);
    store.failReadsWith(KeychainModule::Error::Other);

    settings = new TripitSettingView(services());
    show(settings);
    EXPECT_EQ(signInText(), tr_("TripItStoreWaiting"));
    EXPECT_TRUE(spinning());
    jltest::clickRowInWindow(settings->tripitTable(), {0, 0});  // no sign-in starts meanwhile
    EXPECT_EQ(signInText(), tr_("TripItStoreWaiting"));
    ASSERT_TRUE(runMainLoopUntil([&] { return store.heldReads() > 0; }, 5));
    EXPECT_EQ(store.reads(), 1);

    // It did not answer in time: the row says so, and a tap asks it again.
    store.answerReads();
    ASSERT_TRUE(runMainLoopUntil([&] { return signInText() == tr_("TripItStoreNoAnswer"); }, 5));
    EXPECT_FALSE(spinning());
    store.setSlow(false);
    store.failReadsWith(std::nullopt);
    jltest::clickRowInWindow(settings->tripitTable(), {0, 0});
    ASSERT_TRUE(runMainLoopUntil([&] { return signInText() == "Sign Out"; }, 5));
    EXPECT_FALSE(spinning());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFile::exists(SecretStore::filePath()));
}

}  // namespace
