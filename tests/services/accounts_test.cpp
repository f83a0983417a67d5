#include "services/sharing/accounts.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/secretstore.h"
#include "platform/system/shareforms.h"
#include "platform/system/sharekit.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "sharingservices.h"
#include "standin.h"
#include "support/appfixture.h"

namespace {

using jl::share::AccountSharer;

class AccountsTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        useKeys();
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
        // Names left from an earlier run would spoil the checks that a refused sign-in stores
        // nothing.
        for (const char* k : {"username", "facebookusername"})
            jl::UserDefaults::standard().removeObject(QLatin1String(k));
        showWindow(jl::ui::Window::phoneSize());
        // The presenter reads root when it is called, so a later showWindow needs no new
        // presenter.
        jl::share::SharingServices::setPresenter([this] { return root; });
    }
    void TearDown() override {
        // Cleared first, because the presenter captures this fixture and would otherwise hand out
        // a deleted root.
        jl::share::SharingServices::setPresenter({});
        delete root;  // the window shows it and does not own it
        window.reset();
        AppTest::TearDown();
    }
    // A window of `size` with an empty screen of the test's own as its root.
    void showWindow(const QSize& size) {
        // Null on the first call, where delete does nothing; later calls replace the screen of the
        // window before.
        delete root;
        window = std::make_unique<jl::ui::Window>(size);
        root = new jl::ui::ViewController;
        window->setRootViewController(root);
        window->show();
    }
    // Gives null when nothing is presented and also when a different kind of form is on top, so a
    // non-null result proves which step the sharer has reached.
    template <typename Form>
    Form* form() {
        auto* nav = qobject_cast<jl::ui::NavigationController*>(root->modalViewController());
        return nav ? qobject_cast<Form*>(nav->topViewController()) : nullptr;
    }
    // Signs in through the sharer's form and posts `text` through its compose form.
    void signInAndPost(AccountSharer& sharer, const QString& key, const QString& password,
                       const QString& text) {
        jl::share::ShareItem item;
        item.text = text;
        bool actionSent = false;
        item.action = [&] { actionSent = true; };
        sharer.shareItem(item);
        auto* signIn = form<jl::share::SignInForm>();
        ASSERT_NE(signIn, nullptr);
        signIn->view();
        signIn->nameField()->setText("demo");
        signIn->passwordField()->setText(password);
        signIn->signIn();
        if (password != "jetlore") {
            jl::runMainLoopUntil([&] { return !signIn->errorText().isEmpty(); }, 10);
            EXPECT_FALSE(signIn->errorText().isEmpty());
            EXPECT_FALSE(jl::UserDefaults::standard().hasKey(key));
            // A refused form stays up, so it is taken down here to let the next share present its
            // own.
            root->dismissModalViewControllerAnimated(false);
            return;
        }
        // The item's action runs once the sign-in succeeds, before anything is posted, so it marks
        // the moment to look for the compose form.
        jl::runMainLoopUntil([&] { return actionSent; }, 10);
        EXPECT_EQ(jl::UserDefaults::standard().stringForKey(key), "demo");
        EXPECT_TRUE(sharer.isAuthorized());
        auto* compose = form<jl::share::ComposeForm>();
        ASSERT_NE(compose, nullptr);
        compose->view();
        EXPECT_EQ(compose->textView()->text(), text);
        compose->send();
        jl::runMainLoopUntil([&] { return !root->modalViewController(); }, 10);
    }

    std::unique_ptr<jl::ui::Window> window;
    jl::ui::ViewController* root = nullptr;
};

// The refused attempt comes first with the text "x", so finding exactly one post afterwards also
// shows that the refusal posted nothing.
TEST_F(AccountsTest, AMicroblogPostReachesItsStandInAfterSignInAndSignOutForgetsTheAccount) {
    jl::standin::MicroblogPostService service("mb-consumer-7f3a9c2e",
                                              "mb-secret-4d8b1e6f0a2c5e7b9d1f3a5c");
    service.oauth().addAccount("demo", "jetlore");
    jl::standin::Server server;
    service.installOn(server);
    // Port 0 lets the system pick a free one; the port returned goes into the service's root
    // address.
    const int port = server.start(0, "127.0.0.4");
    ASSERT_GT(port, 0);
    jl::Deployment::shared().set("microblog/root", QString("http://127.0.0.4:%1/").arg(port));
    AccountSharer sharer("Tweet Flight Info", std::make_shared<jl::sharing::MicroblogAccount>());

    signInAndPost(sharer, "username", "wrong", "x");
    signInAndPost(sharer, "username", "jetlore", "My Jetlore: AA 100 - https://jl.example/p");
    EXPECT_EQ(service.posts("demo"),
              std::vector<std::string>{"My Jetlore: AA 100 - https://jl.example/p"});
    for (const auto& r : server.requests()) {
        // The search is case-sensitive, so "Jetlore" in the post's own text does not match.
        EXPECT_EQ(r.query.find("jetlore&"), std::string::npos) << "password in the log";
        EXPECT_EQ(r.query.find("wrong"), std::string::npos) << "password in the log";
    }
    sharer.signOut();
    EXPECT_FALSE(sharer.isAuthorized());
    EXPECT_FALSE(jl::UserDefaults::standard().hasKey("username"));
    server.stop();
}

// The text holds a plus sign, spaces and an ampersand, all of which form encoding treats
// specially, so the exact comparison shows that they arrive unchanged.
TEST_F(AccountsTest, ASocialPostReachesItsStandInAfterSignIn) {
    jl::standin::SocialPostService service;
    service.addAccount("demo", "jetlore");
    jl::standin::Server server;
    service.installOn(server);
    const int port = server.start(0, "127.0.0.5");
    ASSERT_GT(port, 0);
    jl::Deployment::shared().set("social/root", QString("http://127.0.0.5:%1/").arg(port));
    AccountSharer sharer("Publish on Facebook", std::make_shared<jl::sharing::SocialAccount>());

    signInAndPost(sharer, "facebookusername", "jetlore", "Flight + news & more");
    EXPECT_EQ(service.posts("demo"), std::vector<std::string>{"Flight + news & more"});
    for (const auto& r : server.requests())
        EXPECT_EQ(r.body.find("password=jetlore"), std::string::npos) << "password in the log";
    sharer.signOut();
    EXPECT_FALSE(jl::UserDefaults::standard().hasKey("facebookusername"));
    server.stop();
}

}  // namespace

// The compose form's text spans the form: the phone's screen, the tablet's sheet.
TEST_F(AccountsTest, TheComposeTextSpansTheForm) {
    struct Case {
        QSize window;
        int formWidth;
    } cases[] = {{jl::ui::Window::phoneSize(), 320}, {jl::ui::Window::tabletSize(false), 540}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formWidth);
        // Replaces the phone window from SetUp, since the form's width follows the window it is
        // presented in.
        showWindow(c.window);
        ASSERT_TRUE(jl::share::presentForm(new jl::share::ComposeForm(
            QStringLiteral("Microblog"), QStringLiteral("My Jetlore"), [](auto, auto) {})));
        auto* compose = form<jl::share::ComposeForm>();
        ASSERT_NE(compose, nullptr);
        EXPECT_EQ(compose->view()->width(), c.formWidth);
        const QRect text = compose->textView()->geometry();
        EXPECT_EQ(text.left(), 10);
        // QRect::right() is left + width - 1, so a margin of 10 on both sides gives 309 for the
        // 320 form and 529 for the 540 one.
        EXPECT_EQ(text.right(), c.formWidth - 1 - 10);
        root->dismissModalViewControllerAnimated(false);
    }
}
