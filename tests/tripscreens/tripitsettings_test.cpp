// The TripIt settings and information screens.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/neighbourservices.h"
#include "core/notificationnames.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/appfixture.h"
#include "trips/tripitsettingview.h"

using namespace jl;

namespace {

// Records sign-in calls in order. A logout takes effect at once, but a login leaves signedIn
// false, so a sign-in stays pending until the test sets the flag and posts the notification
// itself.
class FakeTripIt : public TripServices {
public:
    bool checkLoginStatus() override { return signedIn; }
    void loginToTripIt() override { calls << "login"; }
    void logoutFromTripit() override {
        calls << "logout";
        signedIn = false;
    }
    bool signedIn = false;
    QStringList calls;
};

// Shows one settings screen at a time in a phone window, with user defaults in a file of the
// test's own. The screens get a pointer to tripIt, a member that outlives TearDown and therefore
// the window destroyed there.
class TripItScreens : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        useKeys();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
    }
    // The window goes first, then the deletions its screens may have left for later are delivered
    // by hand, as no event loop is running to do it. Only after that does the defaults path change
    // back, so no screen is left that could read or write the wrong file.
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    // Builds a new navigation controller on every call, so nav refers to the latest screen, and
    // runs the loop briefly to let the table lay out its rows.
    void show(ui::ViewController* screen) {
        nav = new ui::NavigationController(screen, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runMainLoopFor(0.05);
    }
    ui::TableViewCell* row(int r) { return settings->tripitTable()->cellForRowAtIndexPath({0, r}); }
    // A missing row and a missing label give texts of their own, so an empty result means that the
    // label is there and blank, as it is during a sign-in.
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

    FakeTripIt tripIt;
    std::unique_ptr<ui::Window> window;
    ui::NavigationController* nav = nullptr;
    TripitSettingView* settings = nullptr;
};

TEST_F(TripItScreens, SignInRowSignsOutAtOnceAndWaitsForASignIn) {
    tripIt.signedIn = true;
    settings = new TripitSettingView(&tripIt);
    show(settings);
    EXPECT_EQ(settings->title(), "Tripit Settings");
    EXPECT_EQ(settings->tripitTable()->rectForRowAtIndexPath({0, 1}).height(), 122);
    EXPECT_EQ(signInText(), "Sign Out");

    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    EXPECT_EQ(tripIt.calls, QStringList({"logout"}));
    EXPECT_EQ(signInText(), "Sign in");
    EXPECT_FALSE(spinning());

    // Signed out: the browser sign-in starts and only the spinner shows until the
    // access token arrives.
    tripIt.calls.clear();
    settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 0});
    // Signing in logs out first, even though the account is already signed out here.
    EXPECT_EQ(tripIt.calls, QStringList({"logout", "login"}));
    EXPECT_TRUE(spinning());
    EXPECT_EQ(signInText(), "");
    // The flag is set before the notification is posted, so a handler that asks for the login
    // status already sees the account signed in.
    tripIt.signedIn = true;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kTripitLoginSuccessNotification));
    EXPECT_FALSE(settings->isLogintoTripit());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(signInText(), "Sign Out");
}

TEST_F(TripItScreens, PastTripsSwitchShowsAndStoresTheSetting) {
    struct Case {
        // Just the exact text YES turns the switch on: lower-case yes counts as off, like a
        // missing value.
        const char* stored;
        bool on;
    } cases[] = {{"YES", true}, {"NO", false}, {nullptr, false}, {"yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // The key has to be removed for the null case, because the pass before it stored NO.
        if (c.stored)
            UserDefaults::standard().setString("DownloadOlderTrips", c.stored);
        else
            UserDefaults::standard().removeObject("DownloadOlderTrips");
        settings = new TripitSettingView(&tripIt);
        show(settings);
        ASSERT_NE(row(2), nullptr);
        auto* sw = row(2)->contentView()->findChild<ui::Switch*>();
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->isOn(), c.on);
    }
    auto* sw = row(2)->contentView()->findChild<ui::Switch*>();
    sw->setOn(true);
    // The action is called directly with the value, so these lines check the stored text: true
    // becomes YES and false becomes NO.
    settings->downloadOlderTrips(true);
    EXPECT_EQ(UserDefaults::standard().stringForKey("DownloadOlderTrips"), "YES");
    settings->downloadOlderTrips(false);
    EXPECT_EQ(UserDefaults::standard().stringForKey("DownloadOlderTrips"), "NO");
}

TEST_F(TripItScreens, LearnMoreOpensTheInfoPageWithASignInButtonWhenSignedOut) {
    // The signed-out pass checks the button and the sign-in; the signed-in pass ends once the
    // button is found to be absent.
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        tripIt.signedIn = signedIn;
        tripIt.calls.clear();
        settings = new TripitSettingView(&tripIt);
        show(settings);
        settings->didSelectRowAtIndexPath(settings->tripitTable(), {0, 3});
        // Gives the push time to finish before the top screen is read.
        runMainLoopFor(0.6);
        auto* info = dynamic_cast<TripitInfoViewController*>(nav->topViewController());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->title(), "TripIt Info");
        auto* signIn = info->navigationItem().rightItem.data();
        EXPECT_EQ(signIn != nullptr, !signedIn);
        if (!signIn) continue;
        EXPECT_EQ(signIn->title(), "Sign in");
        info->login();
        EXPECT_EQ(tripIt.calls, QStringList({"logout", "login"}));
        // The right item is fetched again because signIn points at the one shown before login(),
        // which may have been replaced.
        ASSERT_TRUE(info->navigationItem().rightItem);
        EXPECT_EQ(info->navigationItem().rightItem->kind(), ui::BarButtonItem::Kind::Custom);
    }
}

}  // namespace
