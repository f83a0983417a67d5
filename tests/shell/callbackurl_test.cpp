// How the TripIt callback reaches a running application.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/notificationnames.h"
#include "core/tripitsettings.h"
#include "oauthprovider.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/services/openurl.h"
#include "platform/services/secretstore.h"
#include "platform/services/urlreceiver.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "shell/appdelegate.h"
#include "standin.h"
#include "support/appfixture.h"
#include "trips/tripservices.h"

using namespace jl;

namespace {

TEST(URLReceiver, ASecondStartHandsItsURLToTheRunningInstance) {
    QTemporaryDir folder, other;
    URLReceiver running(folder.path());
    ASSERT_TRUE(running.listen());
    QList<QUrl> got;
    running.setHandler([&](const QUrl& u) { got << u; });

    URLReceiver second(folder.path());
    EXPECT_FALSE(second.listen()) << "one instance per data folder listens";
    ASSERT_TRUE(second.forward(QUrl("jetlore://TripItSync?oauth_token=abc")));
    ASSERT_TRUE(runMainLoopUntil([&] { return !got.isEmpty(); }, 5));
    EXPECT_EQ(got.first(), QUrl("jetlore://TripItSync?oauth_token=abc"));

    // Another data folder is another channel: nothing runs there.
    URLReceiver elsewhere(other.path());
    EXPECT_NE(elsewhere.channelName(), running.channelName());
    EXPECT_FALSE(elsewhere.forward(QUrl("jetlore://TripItSync")));
}

class CountingTrips : public TripServices {
public:
    void createOAuthAPI() override { ++created; }
    void authenticate() override { ++resumed; }
    int created = 0, resumed = 0;
};

class OpenURL : public jltest::AppTest {};

TEST_F(OpenURL, OnlyTheApplicationsOwnCallbackResumesTheAuthorisation) {
    struct Case {
        const char* url;
        bool resumes;
    } cases[] = {
        {"jetlore://TripItSync?oauth_token=t", true},
        {"jetlorepro://TripItSync?oauth_token=t", true},
        {"jetlore://Other?oauth_token=t", false},
        {"https://evil.example/TripItSync", false},
    };
    for (const auto& c : cases) {
        AppDelegate_iPhone delegate;
        auto trips = std::make_shared<CountingTrips>();
        delegate.setTripServices(trips);
        delegate.handleOpenURL(QUrl(c.url));
        EXPECT_EQ(trips->resumed, c.resumes ? 1 : 0) << c.url;
    }
}

TEST_F(OpenURL, TheDelegateTakesOnlyTheTripItClientsOwnTokens) {
    struct TokenTrips : TripServices {
        const void* oauthClient() const override { return &client; }
        void requestTokenReceived() override { ++requests; }
        void accessTokenReceived() override { ++accesses; }
        int client = 0, requests = 0, accesses = 0;
    };
    struct Delegate : AppDelegate_iPhone {
        using AppDelegate::subscribeToOAuthNotifications;
    };
    Delegate delegate;
    auto trips = std::make_shared<TokenTrips>();
    delegate.setTripServices(trips);
    delegate.subscribeToOAuthNotifications();
    int tripSync = 0;
    struct Case {
        const void* sender;
        int counted;
    } cases[] = {{&tripSync, 0}, {nullptr, 0}, {&trips->client, 1}};
    auto& center = NotificationCenter::defaultCenter();
    for (const auto& c : cases) {
        trips->requests = trips->accesses = 0;
        center.post(QString::fromLatin1(kRequestTokenReceivedNotification), c.sender, {});
        center.post(QString::fromLatin1(kAccessTokenReceivedNotification), c.sender, {});
        EXPECT_EQ(trips->requests, c.counted);
        EXPECT_EQ(trips->accesses, c.counted);
    }
    center.removeObserver(&delegate);
}

TEST_F(OpenURL, TheTripItCallbackResumesOnlyThePendingSignIn) {
    UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
    SecretStore::shared().setBackend(SecretStore::Backend::File);
    standin::Server server;
    standin::OAuthProvider provider("", tripit::consumerKey().toStdString(),
                                    tripit::consumerSecret().toStdString());
    provider.installOn(server);
    ASSERT_GT(server.start(0, "127.0.0.2"), 0);
    Deployment::shared().set("tripit/webroot", server.baseUrl() + "/");
    QList<QUrl> opened;
    setOpenURLHandler([&](const QUrl& u) {
        opened << u;
        return true;
    });

    AppDelegate_iPhone delegate;
    auto trips = std::make_shared<AppTripServices>(delegate.services());
    delegate.setTripServices(trips);
    trips->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    EXPECT_TRUE(opened.first()
                    .toString(QUrl::FullyEncoded)
                    .contains("oauth_callback=jetlore%3A%2F%2FTripItSync"));
    const std::string token = provider.lastRequestToken();
    ASSERT_TRUE(provider.approve(token));

    delegate.handleOpenURL(QUrl("jetlore://TripItSync?oauth_token=forged"));
    runMainLoopFor(0.2);
    EXPECT_EQ(provider.accessTokensIssued(), 0);
    EXPECT_FALSE(trips->checkLoginStatus());

    delegate.handleOpenURL(
        QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + token)));
    ASSERT_TRUE(runMainLoopUntil([&] { return trips->oauthAPI()->authenticationState() == 4; }, 5));
    EXPECT_TRUE(trips->checkLoginStatus());
    // Signed in, the same callback again starts nothing.
    EXPECT_FALSE(trips->acceptsCallbackURL(
        QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + token))));

    setOpenURLHandler({});
    server.stop();
    UserDefaults::setStandardPath({});
    SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
}

}  // namespace
