// The TripIt settings and information screens.
#include <gtest/gtest.h>

#include <QCoreApplication>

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

    // Signed out: the browser sign-in starts and only the spinner shows until the
    // access token arrives.
    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    EXPECT_TRUE(spinning());
    EXPECT_EQ(signInText(), "");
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
        ASSERT_TRUE(info->navigationItem().rightItem);
        EXPECT_EQ(info->navigationItem().rightItem->kind(), ui::BarButtonItem::Kind::Custom);
    }
}

}  // namespace
