// How the TripIt callback reaches a running application.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include "core/notificationnames.h"
#include "core/tripitsettings.h"
#include "oauthprovider.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "platform/system/urlreceiver.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "shell/appdelegate.h"
#include "standin.h"
#include "support/appfixture.h"
#include "trips/tripsneighbour.h"

using namespace jl;

namespace {

// A private session bus for a test: a dbus-daemon on a socket of its own (a
// local socket only), ended with the test.
class PrivateBus {
public:
    // Starts the daemon as a direct child (--nofork), so killing the process ends the bus. The
    // daemon prints its address on standard output as its first line. If the start or that line
    // takes more than five seconds, address_ stays empty, which running() reports as false.
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    // Qt keeps connections by name for the whole process. Dropping the names here keeps a later
    // connectToBus with the same name from getting a connection to this dead bus.
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool running() const { return !address_.isEmpty(); }
    // A connection of its own, as another process would have.
    QDBusConnection connection(const QString& name) {
        // Remembered for the destructor. Each caller needs a name of its own, since Qt returns the
        // existing connection for a name it already knows.
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// Sets an environment variable for the test's span.
struct ScopedEnv {
    // The old state is read in the initialiser list, before qputenv overwrites it. The name is
    // kept as a pointer, so it must outlive this object, as a string literal does.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was unset is removed again rather than set to empty, which a program can
    // tell apart. Nested uses restore in reverse order, so an inner one gives back the outer one's
    // value.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(URLReceiver, OnTheSessionBusASecondStartHandsItsURLToTheRunningInstance) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    QTemporaryDir folder, other;
    // The old channel's predictable name in the shared temporary folder: whoever
    // listens there must get nothing.
    QLocalServer squatter;
    // The name is the user id and the first 16 hex digits of the SHA-1 of the folder's absolute
    // path, that is 8 of the digest's 20 bytes.
    const QString oldName =
        QStringLiteral("jetlore-%1-%2")
            .arg(getuid())
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(QDir(folder.path()).absolutePath().toUtf8(),
                                         QCryptographicHash::Sha1)
                    .toHex()
                    .left(16)));
    // A socket file left by a run that crashed would make listen() fail, so it is removed first.
    QLocalServer::removeServer(oldName);
    ASSERT_TRUE(squatter.listen(oldName));

    // Held by pointer so that the test can end this instance midway and see its bus name become
    // free.
    auto running = std::make_unique<URLReceiver>(folder.path(), bus.connection("running"));
    ASSERT_TRUE(running->listen());
    QList<QUrl> got;
    int activated = 0;
    running->setHandler([&](const QUrl& u) { got << u; });
    running->setActivateHandler([&] { ++activated; });

    // The same folder gives the same bus name, but over a separate connection, so two bus clients
    // compete for it as two processes would.
    URLReceiver second(folder.path(), bus.connection("second"));
    EXPECT_EQ(second.busName(), running->busName());
    EXPECT_FALSE(second.listen()) << "one instance per data folder owns the name";
    const QUrl callback("jetlore://TripItSync?oauth_token=abc&oauth_verifier=v");
    // The second start is another process: here its blocking call runs on a
    // thread of its own while this thread serves the running instance.
    auto forwardAside = [&](const URLReceiver& from, const QUrl& url) {
        // The URL is copied into the thread while the receiver is only referenced. That holds
        // because get() below waits for the thread before the lambda returns, even when the ten
        // seconds run out first.
        auto done = std::async(std::launch::async, [&from, url] { return from.forward(url); });
        runMainLoopUntil(
            [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            10);
        return done.get();
    };
    ASSERT_TRUE(forwardAside(second, callback));
    ASSERT_TRUE(runMainLoopUntil([&] { return !got.isEmpty(); }, 5));
    EXPECT_EQ(got, QList<QUrl>{callback});
    // The main loop has run since the hand-off, so a connection to the old name would be pending
    // by now.
    EXPECT_FALSE(squatter.hasPendingConnections());

    // The interface as the desktop calls it: Activate, and Open with what it
    // takes (valid URLs, a few at a time).
    QDBusConnection desktop = bus.connection("desktop");
    // True means that the method replied; an error or three seconds without an answer gives false.
    // It says nothing about whether a URL was taken, which the handlers' records show.
    auto call = [&](const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            running->busName(), URLReceiver::kObjectPath, URLReceiver::kInterface, method);
        m.setArguments(args);
        // Waits with this thread's events served, as the running instance is here.
        return desktop.call(m, QDBus::BlockWithGui, 3000).type() == QDBusMessage::ReplyMessage;
    };
    got.clear();
    EXPECT_TRUE(call("Activate", {QVariantMap()}));
    // Three entries in one call: text that is no URL, one of 9008 characters, and a good one. The
    // call still succeeds, and the bad entries do not take the good one down with them.
    EXPECT_TRUE(call("Open", {QStringList{"not a url", "jetlore:" + QString(9000, 'x'),
                                          "jetlorepro://TripItSync?oauth_token=t"},
                              QVariantMap()}));
    QStringList many;
    // One URL more than a call may carry. The final check finds none of these in got, so an
    // overlong list is dropped whole, not cut to the limit, although the call gets a normal reply.
    for (int i = 0; i < URLReceiver::kMaxURLsPerCall + 1; ++i)
        many << "jetlore://n" + QString::number(i);
    EXPECT_TRUE(call("Open", {many, QVariantMap()}));
    // The checks below are partly about what must not arrive, so unwanted URLs get time to show up
    // first.
    runMainLoopFor(0.2);
    // The count runs from the start of the test, so it also shows that neither the forwarded URL
    // nor the Open calls ran the activate handler.
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(got, QList<QUrl>{QUrl("jetlorepro://TripItSync?oauth_token=t")});

    // Another data folder is another name: nothing runs there.
    URLReceiver elsewhere(other.path(), bus.connection("elsewhere"));
    EXPECT_NE(elsewhere.busName(), running->busName());
    EXPECT_FALSE(forwardAside(elsewhere, callback));

    // The name goes with the instance: the next start takes it.
    running.reset();
    // Lets the release of the name take effect before the next start looks for an owner. With no
    // owner, forward() reports failure and listen() can then claim the name.
    runMainLoopFor(0.1);
    EXPECT_FALSE(forwardAside(second, callback));
    EXPECT_TRUE(second.listen());
}

TEST(URLReceiver, WithoutABusTheSocketIsInThePrivateRuntimeFolderOnly) {
    QTemporaryDir base;
    const QString runtime = base.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // A connection name that was never opened gives a disconnected object, which makes the
    // receiver use its socket.
    const QDBusConnection noBus(QStringLiteral("no-such-bus"));
    ASSERT_FALSE(noBus.isConnected());

    QTemporaryDir folder;
    URLReceiver running(folder.path(), noBus);
    ASSERT_TRUE(running.socketPath().startsWith(runtime + "/"));
    ASSERT_TRUE(running.listen());
    QList<QUrl> got;
    running.setHandler([&](const QUrl& u) { got << u; });
    URLReceiver second(folder.path(), noBus);
    EXPECT_FALSE(second.listen());
    // Called on the thread that also serves the running instance, without the helper thread of the
    // bus test. The loop after it lets the handler run.
    ASSERT_TRUE(second.forward(QUrl("jetlore://TripItSync?oauth_token=abc")));
    ASSERT_TRUE(runMainLoopUntil([&] { return !got.isEmpty(); }, 5));
    EXPECT_EQ(got.first(), QUrl("jetlore://TripItSync?oauth_token=abc"));

    // Connections that say nothing are closed: beyond the first few at once,
    // the others after a short while; the channel then still works.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 12; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(running.socketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(1000));
    }
    // The test never closes these sockets itself, so an unconnected one was closed by the
    // receiver. The states change only while the main loop runs.
    auto closed = [&] {
        int n = 0;
        for (const auto& s : idle) n += s->state() == QLocalSocket::UnconnectedState;
        return n;
    };
    // At least 4 of the 12 must go early, so at most 8 are held. The check after it finds some
    // still open, which tells the cap apart from the time-out that closes the rest.
    ASSERT_TRUE(runMainLoopUntil([&] { return closed() >= 4; }, 1.5)) << "the cap";
    EXPECT_LT(closed(), 12);
    ASSERT_TRUE(runMainLoopUntil([&] { return closed() == 12; }, 5)) << "the idle time-out";
    got.clear();
    ASSERT_TRUE(second.forward(QUrl("jetlore://again")));
    ASSERT_TRUE(runMainLoopUntil([&] { return !got.isEmpty(); }, 5));

    // A runtime folder that others may enter, or a link to one, is not used.
    QTemporaryDir open;
    // Owner rights plus read and enter for others, mode 0705.
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadOther |
                                                       QFile::ExeOther));
    // The link leads to the very folder that was accepted above, so being a link is all that can
    // get it refused.
    const QString link = base.filePath("link");
    ASSERT_TRUE(QFile::link(runtime, link));
    for (const QString& dir : {open.path(), link}) {
        // Must stay in force for all three checks; the end of each round puts the private folder
        // back.
        ScopedEnv inner("XDG_RUNTIME_DIR", QFile::encodeName(dir));
        URLReceiver r(folder.path(), noBus);
        EXPECT_TRUE(r.socketPath().isEmpty()) << qPrintable(dir);
        EXPECT_FALSE(r.listen()) << qPrintable(dir);
        EXPECT_FALSE(r.forward(QUrl("jetlore://x"))) << qPrintable(dir);
    }
}

// Another user who listens where the running instance would is handed nothing:
// a child process binds the socket's name and then listens as another user (the
// listener's credentials are taken when it listens).
TEST(URLReceiver, NoURLGoesToAListenerOfAnotherUser) {
    // Changing to another user id needs root, so elsewhere the test is skipped and not failed.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    QTemporaryDir base;
    const QString runtime = base.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QDBusConnection noBus(QStringLiteral("no-such-bus"));
    QTemporaryDir folder;
    URLReceiver second(folder.path(), noBus);
    // The path comes from the receiver itself, so the child listens exactly where forward() will
    // look.
    const QByteArray path = QFile::encodeName(second.socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing zero byte, which the zeroed structure already
    // holds.
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    // The child reports through this pipe: one byte once it listens, then the number of bytes it
    // received as a long.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The child has just the calling thread. A lock held by another thread at this moment would
    // stay locked in it for good, so it must avoid Qt, gtest and the allocator.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The order matters. bind needs root to create the socket in the private folder, setgid
        // must precede setuid because it needs root too, and listen comes last so that the socket
        // carries the new user's credentials.
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(s, 4) != 0)
            ::_exit(2);
        char ready = 'r';
        if (::write(report[1], &ready, 1) != 1) ::_exit(3);
        pollfd wait{s, POLLIN, 0};
        long got = 0;
        // Being connected to is not counted, only bytes are. With no connection within five
        // seconds the count stays 0.
        if (::poll(&wait, 1, 5000) == 1) {
            const int c = ::accept(s, nullptr, nullptr);
            pollfd in{c, POLLIN, 0};
            char buffer[256];
            // Reads until the other side closes, an error occurs or a second passes in silence.
            while (c >= 0 && ::poll(&in, 1, 1000) == 1) {
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0) break;
                got += n;
            }
        }
        if (::write(report[1], &got, sizeof got) != sizeof got) ::_exit(4);
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent has closed its own writing end, so if the child dies early this read returns 0
    // instead of blocking.
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1) << "the other user's listener did not start";

    EXPECT_FALSE(second.forward(QUrl("jetlore://TripItSync?oauth_token=secret")));

    // Starts at -1 so that a failed read cannot pass for "no bytes". The read waits for the child
    // to finish, which takes up to five seconds if nobody connected.
    long got = -1;
    EXPECT_EQ(::read(report[0], &got, sizeof got), ssize_t(sizeof got));
    EXPECT_EQ(got, 0) << "the other user's listener received bytes";
    ::close(report[0]);
    // Collects the child and checks that it ran to its end: 2 means the listener's setup failed, 3
    // the ready byte, 4 the count.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(URLReceiver, HandOffMessagesCarryOneValidURL) {
    struct Case {
        QByteArray message;
        const char* url;  // null: refused
    } cases[] = {
        {"jetlore://TripItSync?oauth_token=t\n", "jetlore://TripItSync?oauth_token=t"},
        {"  jetlorepro://TripItSync  ", "jetlorepro://TripItSync"},
        {"", nullptr},
        {"no scheme here", nullptr},
        {"jetlore://a b", nullptr},
        {"jetlore://" + QByteArray(URLReceiver::kMaxURLBytes, 'x'), nullptr},
        {QByteArray("jetlore://a\0b", 13), nullptr},
    };
    for (const auto& c : cases) {
        const auto url = URLReceiver::handOffURL(c.message);
        // value_or turns a missing result into an empty URL, so a wrong refusal fails the
        // comparison instead of reading an empty optional.
        if (c.url)
            EXPECT_EQ(url.value_or(QUrl()), QUrl(c.url)) << c.message.toStdString();
        else
            EXPECT_FALSE(url.has_value()) << c.message.toStdString();
    }
}

// Records the delegate's calls in place of doing them, so no sign-in starts and no network is
// needed.
class CountingTrips : public TripsNeighbour {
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
    // A new delegate and counter for each case, so one case's count cannot carry over. The refused
    // cases differ in one way each: another host after the right scheme, and the right word as the
    // path of another scheme.
    for (const auto& c : cases) {
        AppDelegate_iPhone delegate;
        auto trips = std::make_shared<CountingTrips>();
        delegate.setTripsNeighbour(trips);
        delegate.handleOpenURL(QUrl(c.url));
        EXPECT_EQ(trips->resumed, c.resumes ? 1 : 0) << c.url;
    }
}

TEST_F(OpenURL, TheDelegateTakesOnlyTheTripItClientsOwnTokens) {
    struct TokenTrips : TripsNeighbour {
        // The address of a member serves as the client's identity; its value plays no part.
        const void* oauthClient() const override { return &client; }
        void requestTokenReceived() override { ++requests; }
        void accessTokenReceived() override { ++accesses; }
        int client = 0, requests = 0, accesses = 0;
    };
    // Makes the subscription callable from the test without running the application's whole start.
    struct Delegate : AppDelegate_iPhone {
        using AppDelegate::subscribeToOAuthNotifications;
    };
    Delegate delegate;
    auto trips = std::make_shared<TokenTrips>();
    delegate.setTripsNeighbour(trips);
    delegate.subscribeToOAuthNotifications();
    int tripSync = 0;
    // A notification counts by its sender: another object's is ignored, and so is one with no
    // sender at all.
    struct Case {
        const void* sender;
        int counted;
    } cases[] = {{&tripSync, 0}, {nullptr, 0}, {&trips->client, 1}};
    auto& center = NotificationCenter::defaultCenter();
    for (const auto& c : cases) {
        // The delegate and its neighbour are shared by the cases, so the counts start again at
        // zero.
        trips->requests = trips->accesses = 0;
        center.post(QString::fromLatin1(kRequestTokenReceivedNotification), c.sender, {});
        center.post(QString::fromLatin1(kAccessTokenReceivedNotification), c.sender, {});
        EXPECT_EQ(trips->requests, c.counted);
        EXPECT_EQ(trips->accesses, c.counted);
    }
    // The centre is shared by the process while the delegate is local, so it is taken out before
    // it goes.
    center.removeObserver(&delegate);
}

TEST_F(OpenURL, TheTripItCallbackResumesOnlyThePendingSignIn) {
    // Settings and secrets go to the test's own folder before the sign-in writes any.
    UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
    SecretStore::shared().setBackend(SecretStore::Backend::File);
    standin::Server server;
    standin::OAuthProvider provider("", tripit::consumerKey().toStdString(),
                                    tripit::consumerSecret().toStdString());
    provider.installOn(server);
    ASSERT_GT(server.start(0, "127.0.0.2"), 0);
    // Set after the start, when the server's address is known, and before authenticate() needs it.
    Deployment::shared().set("tripit/webroot", server.baseUrl() + "/");
    QList<QUrl> opened;
    setOpenURLHandler([&](const QUrl& u) {
        opened << u;
        return true;
    });

    AppDelegate_iPhone delegate;
    // Built on the delegate's own services, so the callback the delegate receives concerns the
    // same client that began the sign-in.
    auto trips = std::make_shared<AppTripsNeighbour>(delegate.services());
    delegate.setTripsNeighbour(trips);
    trips->authenticate();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    // Compared in encoded form, where ":" is %3A and "/" is %2F, because the callback is itself a
    // value inside the query.
    EXPECT_TRUE(opened.first()
                    .toString(QUrl::FullyEncoded)
                    .contains("oauth_callback=jetlore%3A%2F%2FTripItSync"));
    // Approved before the forged callback is tried, so that a missing approval cannot be what
    // stops it.
    const std::string token = provider.lastRequestToken();
    ASSERT_TRUE(provider.approve(token));

    // The right scheme and host but a token that was never requested. The short wait gives an
    // exchange time to happen, and none may.
    delegate.handleOpenURL(QUrl("jetlore://TripItSync?oauth_token=forged"));
    runMainLoopFor(0.2);
    EXPECT_EQ(provider.accessTokensIssued(), 0);
    EXPECT_FALSE(trips->checkLoginStatus());

    delegate.handleOpenURL(
        QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + token)));
    // The exchange for the access token runs through the main loop, so the test waits for the
    // client's final state before it asks for the login status.
    ASSERT_TRUE(runMainLoopUntil([&] { return trips->oauthAPI()->authenticationState() == 4; }, 5));
    EXPECT_TRUE(trips->checkLoginStatus());
    // Signed in, the same callback again starts nothing.
    EXPECT_FALSE(trips->acceptsCallbackURL(
        QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + token))));

    // The handler refers to the local list of opened URLs and is held outside this test, so it is
    // cleared before the list goes. The defaults path and the backend are shared in the same way.
    setOpenURLHandler({});
    server.stop();
    UserDefaults::setStandardPath({});
    SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
}

}  // namespace
