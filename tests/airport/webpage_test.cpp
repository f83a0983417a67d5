#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "airport/airportfixture.h"
#include "airport/infoscreens.h"
#include "airport/showwebpage.h"
#include "platform/system/webmodule.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "support/widgetclicks.h"

using namespace jl;

namespace {

// The web page against a page served by an in-process stand-in. As root the
// engine's sandbox cannot start: the tests switch it off (see the README).
class WebPageTest : public AirportTest {
protected:
    static void SetUpTestSuite() {
        if (::getuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    void SetUp() override {
        AirportTest::SetUp();
        startStandin();
        server->get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body><a id=l href=\"/page2\">next</a></body></html>",
                            "text/html");
        });
    }
    ShowWebPage* open(const QUrl& url) {
        auto* page = new ShowWebPage;
        page->setAirlineName(QStringLiteral("FORECA"));
        page->setShowURL(url);
        show(page);
        return page;
    }
    static bool spinning(ShowWebPage* p) { return p->loading() && p->loading()->isAnimating(); }
    // The command lines of the processes this one started itself.
    static QList<QByteArray> childCommandLines() {
        QList<QByteArray> lines;
        const QByteArray self = QByteArray::number(::getpid());
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // pid (name) state ppid: the name may hold spaces, so count from its end.
            const QByteArray s = stat.readAll();
            if (s.mid(s.lastIndexOf(')') + 2).split(' ').value(1) != self) continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                lines.append(cmdline.readAll().replace('\0', ' '));
        }
        return lines;
    }
    // An airline whose contacts hold one point of `type` ("URL", "phone").
    static std::shared_ptr<const AirlineDetail> airlineWith(const QString& type,
                                                            const QString& value) {
        auto contact = std::make_shared<AirlineContact>();
        contact->Name = QStringLiteral("Reservations");
        auto point = std::make_shared<AirlineContactPoint>();
        point->Type = type;
        point->Value = value;
        contact->AirlineContactPtObj = AirlineContactPointList{point};
        auto airline = std::make_shared<AirlineDetail>();
        airline->Name = QStringLiteral("American Airlines");
        airline->AirlineContactObj = AirlineContactList{contact};
        return airline;
    }
};

}  // namespace

TEST_F(WebPageTest, SpinnerFollowsStartFinishAndFailure) {
    struct Case {
        const char* what;
        QString url;
        bool fails;
    } cases[] = {
        {"served page", server->baseUrl() + QStringLiteral("/page"), false},
        // Nothing listens on port 9 of the loopback.
        {"unreachable host", QStringLiteral("http://127.0.0.1:9/page"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWebPage* page = open(QUrl(c.url));
        EXPECT_EQ(page->title(), QStringLiteral("FORECA"));
        // The spinner turns while the engine has not even loaded.
        EXPECT_TRUE(spinning(page));
        ASSERT_TRUE(runMainLoopUntil([&] { return !spinning(page); }, 60));
        ASSERT_NE(page->myWebview(), nullptr);
        EXPECT_EQ(page->myreq(), QUrl(c.url));
        if (c.fails)
            EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("PageNotLoaded")});
        else
            EXPECT_TRUE(alertMessages().isEmpty());
        ui::AlertView::dismissAll();
    }
}

// The engine starts one zygote, the one that forks the pages' renderers; the
// zygote for helpers without a sandbox, which these pages never use, is not
// started. The page loads all the same, and the variable that carried the
// engine's switches is left as the user set it, for the programs this one starts.
TEST_F(WebPageTest, TheEngineStartsOneZygoteForItsPages) {
    const char* variable = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool userSet = qEnvironmentVariableIsSet(variable);
    const QByteArray user = qgetenv(variable);
    ShowWebPage* page = open(QUrl(server->baseUrl() + QStringLiteral("/page")));
    ASSERT_TRUE(runMainLoopUntil([&] { return !spinning(page); }, 60));
    EXPECT_TRUE(alertMessages().isEmpty());
    const QList<QByteArray> children = childCommandLines();
    const auto zygotes = std::count_if(children.begin(), children.end(), [](const QByteArray& c) {
        return c.contains("--type=zygote");
    });
    EXPECT_EQ(zygotes, 1) << children.join('\n').toStdString();
    EXPECT_EQ(qEnvironmentVariableIsSet(variable), userSet);
    EXPECT_EQ(qgetenv(variable), user);
}

// Switches the user gave the engine are kept beside the application's own.
TEST(WebEngineSwitches, KeepTheUsersOwn) {
    const struct Case {
        const char* user;
        const char* result;
    } cases[] = {
        {"", "--no-unsandboxed-zygote"},
        {"--lang=de", "--lang=de --no-unsandboxed-zygote"},
        {"  --lang=de  --disable-gpu ", "--lang=de  --disable-gpu --no-unsandboxed-zygote"},
        {"--no-unsandboxed-zygote --lang=de", "--no-unsandboxed-zygote --lang=de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(webEngineSwitches(c.user).toStdString(), c.result);
    }
}

TEST_F(WebPageTest, OnlyWebAddressesLoad) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x"}) {
        SCOPED_TRACE(url);
        ShowWebPage* page = open(QUrl(QString::fromLatin1(url)));
        runMainLoopUntil([&] { return !spinning(page); }, 10);
        EXPECT_FALSE(spinning(page));
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("PageNotLoaded")});
        // Refused before the engine saw it: nothing was loaded.
        if (page->myWebview()) {
            EXPECT_FALSE(page->myWebview()->load(QUrl(QString::fromLatin1(url))));
        }
        ui::AlertView::dismissAll();
    }
}

TEST_F(WebPageTest, WithoutAnAddressTheSpinnerKeepsTurning) {
    ShowWebPage* page = open(QUrl());
    runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_TRUE(spinning(page));
    EXPECT_EQ(page->myWebview(), nullptr);
}

// An airline's web row from a service's answer that leads inside this machine or
// its network loads nothing: the page fails as an unreachable one, and a trap on
// every address of the machine sees no request. The same address opened by the
// application itself (not chosen by an answer) does reach the trap, so the
// engine was there to ask.
TEST_F(WebPageTest, AnAirlinesWebRowLeadingInsideLoadsNothing) {
    standin::Server trap;
    ASSERT_GT(trap.start(0, "0.0.0.0"), 0);
    trap.get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>inside</body></html>", "text/html");
    });
    const QString at = QStringLiteral(":%1/page").arg(trap.port());
    for (const QString& value :
         {"http://127.0.0.1" + at, "localhost" + at, "http://[::ffff:127.0.0.1]" + at}) {
        SCOPED_TRACE(value.toStdString());
        auto* screen = new AirlineInfo;
        screen->setAirline(airlineWith(QStringLiteral("URL"), value));
        show(screen);
        clickCell(screen->myTable(), {0, 0});
        auto* page = qobject_cast<ShowWebPage*>(nav->topViewController());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(runMainLoopUntil([&] { return !spinning(page); }, 60));
        EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("PageNotLoaded")});
        ui::AlertView::dismissAll();
    }
    EXPECT_EQ(trap.requests().size(), 0u);

    ShowWebPage* own = open(QUrl("http://127.0.0.1" + at));
    ASSERT_TRUE(runMainLoopUntil([&] { return !spinning(own); }, 60));
    EXPECT_GE(trap.requests().size(), 1u);
    trap.stop();
}

// An airline screen with a web row loads the web engine while the user reads it,
// before any tap; one whose rows are all telephone numbers loads nothing.
TEST_F(WebPageTest, AnAirlineScreenWithAWebRowLoadsTheEngineBeforeTheTap) {
    if (webModuleLoaded()) GTEST_SKIP() << "an earlier test in this process loaded the engine";
    struct Case {
        const char* what;
        const char* type;
        bool loads;
    } cases[] = {
        {"telephone rows only", "phone", false},
        {"a web row", "URL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* screen = new AirlineInfo;
        screen->setAirline(
            airlineWith(QString::fromLatin1(c.type), server->baseUrl() + QStringLiteral("/page")));
        show(screen);
        EXPECT_EQ(runMainLoopUntil([] { return webModuleLoaded(); }, c.loads ? 60 : 1), c.loads);
        EXPECT_EQ(nav->topViewController(), screen);
    }
}

// The pages share what their profile keeps (here a cookie) while one of them is
// open; once every page has closed the profile has ended with what it held, and
// the next page starts without it.
TEST_F(WebPageTest, ThePagesShareTheirProfileOnlyWhileOneIsOpen) {
    server->get("/set", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "visit=1; Path=/");
        res.set_content("<html><body>set</body></html>", "text/html");
    });
    std::mutex lock;
    QString cookie;
    server->get("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> hold(lock);
        cookie = QString::fromStdString(req.get_header_value("Cookie"));
        res.set_content("<html><body>echo</body></html>", "text/html");
    });
    struct Case {
        const char* what;
        bool firstStaysOpen;
        QString cookieSeen;
    } cases[] = {
        {"a second page while the first is open", true, QStringLiteral("visit=1")},
        {"a page after every page closed", false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(new ui::ViewController);
        const auto push = [&](const char* path) {
            auto* page = new ShowWebPage;
            page->setShowURL(QUrl(server->baseUrl() + QString::fromLatin1(path)));
            nav->pushViewController(page, false);
            EXPECT_TRUE(runMainLoopUntil([&] { return !spinning(page); }, 60));
            EXPECT_TRUE(alertMessages().isEmpty());
        };
        push("/set");
        if (!c.firstStaysOpen) {
            nav->popViewControllerAnimated(false);
            // The screen goes, then its page, then the profile.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            cookie = QStringLiteral("<not asked>");
        }
        push("/echo");
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_EQ(cookie, c.cookieSeen);
    }
}

// Chromium's sandbox does not run as the administrator: the engine would end the
// whole application as its first page starts. Unless the environment switches the
// sandbox off, no page opens then.
TEST(WebEngineUser, TheEngineRefusesTheAdministratorUnlessTheSandboxIsOff) {
    struct Case {
        bool administrator;
        bool variableSet;
        const char* flags;
        bool refuses;
    } cases[] = {
        {false, false, "", false},
        {true, false, "", true},
        {true, true, "", false},
        {true, false, "--no-sandbox", false},
        {true, false, " --disable-gpu  --no-sandbox ", false},
        {true, false, "--no-sandboxes", true},
        {true, false, "--no-unsandboxed-zygote", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(webEngineRefuses(c.administrator, c.variableSet, c.flags), c.refuses)
            << c.administrator << " " << c.variableSet << " '" << c.flags << "'";
}

namespace {

// The application run as root (a container's usual user) with the sandbox on.
class WebPageAsAdministrator : public AirportTest {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "runs as root";
        AirportTest::SetUp();
        for (const char* name : {"QTWEBENGINE_DISABLE_SANDBOX", "QTWEBENGINE_CHROMIUM_FLAGS"}) {
            saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                         ? std::optional<QByteArray>(qgetenv(name))
                                         : std::nullopt);
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            if (value) qputenv(name, *value);
        if (::geteuid() == 0) AirportTest::TearDown();
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
};

}  // namespace

// Tapping an airline's web row says why the page cannot open, opens nothing, and
// the application goes on (the engine, started as root, would have ended it).
TEST_F(WebPageAsAdministrator, AWebRowSaysWhyThePageCannotOpenAndTheApplicationGoesOn) {
    auto* screen = new AirlineInfo;
    auto point = std::make_shared<AirlineContactPoint>();
    point->Type = QStringLiteral("URL");
    point->Value = QStringLiteral("http://93.184.215.14/");  // a public address: it may open
    auto contact = std::make_shared<AirlineContact>();
    contact->AirlineContactPtObj = AirlineContactPointList{point};
    auto airline = std::make_shared<AirlineDetail>();
    airline->AirlineContactObj = AirlineContactList{contact};
    screen->setAirline(airline);
    show(screen);
    jltest::clickRowInWindow(screen->myTable(), {0, 0});
    auto* page = qobject_cast<ShowWebPage*>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 30));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("PageNotOpenedAsRoot")});
    EXPECT_FALSE(page->loading() && page->loading()->isAnimating());
    EXPECT_TRUE(window->isVisible());
}
