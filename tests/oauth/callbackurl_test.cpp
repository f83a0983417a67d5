// How the TripIt callback reaches a running application.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/appdelegate.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"
#include "platform/foundation/runloop.h"
#include "platform/services/urlreceiver.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

TEST(URLReceiver, ASecondStartHandsItsURLToTheRunningInstance) {
    QTemporaryDir folder, other;
    URLReceiver running(folder.path());
    ASSERT_TRUE(running.listen());
    QList<QUrl> got;
    running.setHandler([&](const QUrl& u) { got << u; });

    // Both receivers live in this process, so the second start is played by another object on the
    // same folder. Its listen() has to fail while the first holds the channel, and the forwarded
    // URL reaches the handler only once the main loop runs.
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

// Replaces the real trip services with counters, so a resumed authorisation shows as a number and
// no OAuth exchange starts.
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

}  // namespace
