#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/runloop.h"
#include "standin.h"

using namespace jl;

namespace {

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.get("/body", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<answer/>", "text/xml");
        });
        server.get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        server.get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(200000, 'x'), "text/plain");
        });
        server.get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/file");
        });
        server.get("/to-body", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/body");
        });
        ASSERT_GT(server.start(0), 0);
    }
    QUrl url(const char* path) { return QUrl(server.baseUrl() + path); }
    standin::Server server;
};

// A server on 127.0.0.1 that answers every connection with bytes of its own
// making: what an HTTP library does not send (a trickle, a body cut short, a
// stream without end). The script writes to the socket until it is done or the
// client has gone; then the connection closes.
class RawServer {
public:
    using Script = std::function<void(int fd)>;
    explicit RawServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    QUrl url(const char* path = "/") const {
        return QUrl(QString("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    int port() const { return port_; }
    static std::atomic<bool>& stopping(RawServer* s) { return s->stop_; }

    // Writes all of it; false once the client has gone or has stopped reading for
    // a few seconds.
    static bool send(int fd, const QByteArray& bytes) {
        int stalls = 0;
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n =
                ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++stalls < 50) continue;
            if (n <= 0) return false;
            at += n;
        }
        return true;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // Reads and writes wait a tenth of a second at a time, so that neither a
            // connection the client never uses nor a client that stops reading can
            // hold the server.
            const timeval step{0, 100000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof step);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &step, sizeof step);
            // The request's head, then the script.
            QByteArray head;
            char buffer[4096];
            while (!stop_ && !head.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                if (n <= 0) break;
                head.append(buffer, n);
            }
            if (head.contains("\r\n\r\n")) script_(fd);
            ::close(fd);
        }
    }
    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int closedPort() {
    QTcpServer probe;  // a port nobody listens on
    if (!probe.listen(QHostAddress::LocalHost)) return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

TEST_F(FetchTest, BodyStatusAndRedirects) {
    HttpResponse ok = fetchBlocking(url("/body"));
    EXPECT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "<answer/>");

    HttpResponse missing = fetchBlocking(url("/nothing"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.status, 404);
    // The stand-in logged the request before answering it.
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back().path, "/nothing");
    EXPECT_EQ(server.requests().back().status, 404);

    HttpResponse redirected = fetchBlocking(url("/to-body"));
    EXPECT_TRUE(redirected.ok);
    EXPECT_EQ(redirected.body, "<answer/>");

    HttpResponse toFtp = fetchBlocking(url("/to-ftp"));
    EXPECT_FALSE(toFtp.ok);
    EXPECT_TRUE(toFtp.body.isEmpty());
}

TEST_F(FetchTest, RefusedSchemesPortsTimeoutsAndSizeCap) {
    EXPECT_FALSE(fetchBlocking(QUrl("ftp://127.0.0.1/file")).ok);
    EXPECT_FALSE(fetchBlocking(QUrl("file:///etc/passwd")).ok);

    QTcpServer probe;  // a port nobody listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    HttpResponse refused = fetchBlocking(QUrl(QString("http://127.0.0.1:%1/x").arg(closed)));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.isEmpty());

    HttpRequest slow;
    slow.url = url("/slow");
    slow.connectTimeout = 0.3;
    slow.readTimeout = 0.3;
    QElapsedTimer t;
    t.start();
    HttpResponse timedOut = fetchBlocking(slow);
    EXPECT_FALSE(timedOut.ok);
    EXPECT_LT(t.elapsed(), 1400);

    HttpRequest big;
    big.url = url("/big");
    big.maxBytes = 1000;
    HttpResponse capped = fetchBlocking(big);
    EXPECT_FALSE(capped.ok);
    EXPECT_EQ(capped.error, "answer too large");
}

TEST_F(FetchTest, MainLoopDoesNotRunDuringABlockingFetch) {
    bool timerFired = false;
    bool firedDuringFetch = false;
    int token = 0;
    performAfterDelay(&token, 0.0, [&] { timerFired = true; });
    HttpRequest slow;
    slow.url = url("/slow");
    HttpResponse r = fetchBlocking(slow);
    firedDuringFetch = timerFired;
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(firedDuringFetch);
    EXPECT_TRUE(runMainLoopUntil([&] { return timerFired; }, 2));
}

TEST_F(FetchTest, AsyncRequestDeliversOnTheMainLoopAndCanBeCancelled) {
    HttpRequest req;
    req.url = url("/body");
    std::optional<HttpResponse> got;
    fetchAsync(req, [&](const HttpResponse& r) { got = r; });
    EXPECT_FALSE(got.has_value());  // never synchronously
    ASSERT_TRUE(runMainLoopUntil([&] { return got.has_value(); }, 5));
    EXPECT_EQ(got->body, "<answer/>");

    bool called = false;
    req.url = url("/slow");
    quint64 id = fetchAsync(req, [&](const HttpResponse&) { called = true; });
    cancelFetch(id);
    runMainLoopFor(0.2);
    EXPECT_FALSE(called);
}

// A server that sends a byte now and then keeps every read time-out from firing;
// the request's deadline ends it as a failure.
TEST_F(FetchTest, DeadlineEndsATrickle) {
    RawServer trickle([](int fd) {
        if (!RawServer::send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n")) return;
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!RawServer::send(fd, "x")) return;
        }
    });
    HttpRequest r;
    r.url = trickle.url();
    r.readTimeout = 1;
    r.deadline = 0.5;
    HttpResponse got = fetchBlocking(r);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, "the request took longer than its deadline");

    // The default comes from the deployment settings.
    Deployment::shared().set("network/fetch_deadline", "0.5");
    r.deadline = 0;
    got = fetchBlocking(r);
    Deployment::shared().reset();
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, "the request took longer than its deadline");
}

// A transfer that fails after the status line arrived is a failure, never an
// answer, and the body never grows past the cap.
TEST_F(FetchTest, TransportFailuresAfterTheStatusLineAreFailures) {
    const QByteArray zeros(12 * 1024 * 1024, '\0');
    const QByteArray bomb = qCompress(zeros, 9).mid(4);  // a zlib stream, as "deflate" carries it
    const int closed = closedPort();
    ASSERT_GT(closed, 0);
    const struct {
        const char* what;
        QByteArray head, body;
        bool endless;
        qint64 maxBytes;
    } cases[] = {
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n",
         "only ten..", false, 1 << 20},
        {"body that does not decompress",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: 20\r\n\r\n",
         QByteArray(20, '\x7f'), false, 1 << 20},
        {"compressed body that expands far",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
             QByteArray::number(bomb.size()) + "\r\n\r\n",
         bomb, false, 16 << 20},
        {"endless chunked stream", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n", true, 1 << 20},
        {"redirect to a refused connection",
         "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + QByteArray::number(closed) +
             "/x\r\nContent-Length: 0\r\n\r\n",
         "", false, 1 << 20},
    };
    for (const auto& c : cases) {
        qint64 sent = 0;
        {
            RawServer server([&](int fd) {
                if (!RawServer::send(fd, c.head)) return;
                do {
                    if (!RawServer::send(fd, c.body)) return;
                    sent += c.body.size();
                    // At the pace of a fast network (64 KB a millisecond), not of a
                    // thread beside the client flooding loopback: on a starved core
                    // such a flood keeps Qt's HTTP thread reading long after the
                    // transfer was aborted (70 MB once at a tenth of this pause, the
                    // suite running twice beside a build). The bound below is then
                    // about a second of reading on; a client that never stops
                    // reaches the loop's end.
                    if (c.endless) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } while (c.endless && sent < (qint64(1) << 30));
            });
            HttpRequest r;
            r.url = server.url();
            r.maxBytes = c.maxBytes;
            r.deadline = 20;
            HttpResponse got = fetchBlocking(r);
            EXPECT_FALSE(got.ok) << c.what;
            EXPECT_FALSE(got.error.isEmpty()) << c.what;
            EXPECT_FALSE(got.error.startsWith("HTTP status"))
                << c.what << ": " << got.error.toStdString();
            EXPECT_LE(got.body.size(), c.maxBytes) << c.what;
        }
        if (c.endless) {
            EXPECT_LT(sent, 64 << 20) << "the stream was read on after the cap";
        }
    }
}

// Plain http and redirects: which hosts may be reached, and with what.
TEST_F(FetchTest, PlainHttpAndRedirectRules) {
    Deployment::shared().set("network/plain_http_hosts", "127.0.0.1,localhost,plain.example");
    const HttpHeaders none;
    const HttpHeaders authorization{{"Authorization", "Basic eDp5"}};
    const struct {
        const char* url;
        HttpHeaders headers;
        bool allowed;
    } fetches[] = {
        {"https://any.example/x?login.password=1", none, true},
        {"http://plain.example/x", none, true},
        {"http://other.example/x", none, false},
        {"http://plain.example/x?login.userID=a", none, false},
        {"http://plain.example/x?Password=a", none, false},
        {"http://user:pw@plain.example/x", none, false},
        {"http://plain.example/x", authorization, false},
        {"http://127.0.0.1:8089/x?login.password=a", authorization, true},
        {"http://localhost:8089/x?login.password=a", none, true},
        {"ftp://plain.example/x", none, false},
    };
    for (const auto& f : fetches)
        EXPECT_EQ(checkFetchableUrl(QUrl(f.url), f.headers).isEmpty(), f.allowed) << f.url;

    const struct {
        const char *from, *to;
        bool allowed;
    } redirects[] = {
        {"https://any.example/", "https://other.example/", true},
        {"https://any.example/", "https://93.184.216.34/", true},
        {"https://any.example/", "https://127.0.0.1/", false},
        {"https://any.example/", "http://localhost/", false},
        {"https://any.example/", "https://10.1.2.3/", false},
        {"https://any.example/", "https://172.20.0.1/", false},
        {"https://any.example/", "https://192.168.1.1/", false},
        {"https://any.example/", "https://169.254.169.254/", false},
        {"https://any.example/", "https://[::1]/", false},
        {"https://any.example/", "https://[fd00::1]/", false},
        {"https://any.example/", "https://[::ffff:127.0.0.1]/", false},
        {"https://any.example/", "http://other.example/", false},
        {"http://127.0.0.1:8089/", "http://127.0.0.1:8090/", true},
        {"http://127.0.0.1:8089/", "https://10.1.2.3/", true},
    };
    for (const auto& r : redirects)
        EXPECT_EQ(checkRedirect(QUrl(r.from), QUrl(r.to)).isEmpty(), r.allowed)
            << r.from << " -> " << r.to;
    Deployment::shared().reset();
}

// A redirect to a name is decided by what the name resolves to: this machine's
// own name, which resolves to its loopback or private addresses, is refused when
// a server on one of its outward addresses sends the client there.
TEST(FetchRedirectTest, ANameThatResolvesInsideIsRefused) {
    QString outward;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            outward = a.toString();
            break;
        }
    const QString name = QHostInfo::localHostName();
    const QHostInfo resolved = QHostInfo::fromName(name);
    auto isInside = [](const QHostAddress& a) {
        for (const char* range : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"})
            if (a.isInSubnet(QHostAddress::parseSubnet(range))) return true;
        return a.isLoopback() || a.isLinkLocal();
    };
    bool inside = !resolved.addresses().isEmpty();
    for (const QHostAddress& a : resolved.addresses()) inside = inside && isInside(a);
    if (outward.isEmpty() || name.isEmpty() || !inside)
        GTEST_SKIP() << "needs an outward IPv4 address and a host name that resolves inside";

    httplib::Server server;
    server.set_keep_alive_max_count(1);  // no connection left open for stop() to wait on
    const int port = server.bind_to_any_port(outward.toStdString());
    ASSERT_GT(port, 0);
    server.Get("/body", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<answer/>", "text/xml");
    });
    server.Get("/to-name", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(QString("http://%1:%2/body").arg(name).arg(port).toStdString());
    });
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Deployment::shared().set("network/plain_http_hosts", outward + "," + name);

    const QString base = QString("http://%1:%2").arg(outward).arg(port);
    const HttpResponse direct = fetchBlocking(QUrl(base + "/body"));
    EXPECT_TRUE(direct.ok) << direct.error.toStdString();
    const HttpResponse redirected = fetchBlocking(QUrl(base + "/to-name"));
    EXPECT_FALSE(redirected.ok);
    EXPECT_TRUE(redirected.error.contains("internal address")) << redirected.error.toStdString();

    server.stop();
    serving.join();
    Deployment::shared().reset();
}

namespace {

// Whether a name resolves, and only to addresses inside this machine or its
// network (loopback, private, link-local).
bool resolvesInside(const QString& name) {
    if (name.isEmpty()) return false;
    const QHostInfo resolved = QHostInfo::fromName(name);
    bool inside = !resolved.addresses().isEmpty();
    for (const QHostAddress& a : resolved.addresses()) {
        bool private_ = a.isLoopback() || a.isLinkLocal();
        for (const char* range : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"})
            private_ = private_ || a.isInSubnet(QHostAddress::parseSubnet(range));
        inside = inside && private_;
    }
    return inside;
}

}  // namespace

// An address an answer chose (a picture in a feed) is screened before a byte is
// sent, by the blocking fetch, the asynchronous one and the screening alone: no
// loopback, private or link-local address, written as one or reached through a
// name, but the answering service's own. A trap on every address of this machine
// sees nothing.
TEST_F(FetchTest, AddressesAnAnswerChoseLeadNowhereInsideButToItsOwnService) {
    standin::Server trap;
    ASSERT_GT(trap.start(0, "0.0.0.0"), 0);
    const QString name = QHostInfo::localHostName();
    Deployment::shared().set(
        "network/plain_http_hosts",
        "127.0.0.1,localhost,10.1.2.3,169.254.169.254,::1,::ffff:127.0.0.1," + name);
    const QString at = QStringLiteral(":%1/a/b/pic.png").arg(trap.port());
    const QUrl answer = url("/search.atom");
    struct Case {
        QString address;
        bool fetched;
    };
    std::vector<Case> cases = {
        {server.baseUrl() + "/body", true},  // the answering service itself
        {"http://127.0.0.1" + at, false},   {"http://localhost" + at, false},
        {"http://127.1" + at, false},       {"http://2130706433" + at, false},
        {"http://[::1]" + at, false},       {"http://[::ffff:127.0.0.1]" + at, false},
        {"http://10.1.2.3" + at, false},    {"http://169.254.169.254" + at, false},
    };
    // This machine's own name, where it resolves inside (as it does on most).
    if (resolvesInside(name)) cases.push_back({"http://" + name + at, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        HttpRequest r;
        r.url = QUrl(c.address);
        r.chosenByAnswer = true;
        r.answerURL = answer;
        r.connectTimeout = 3;
        r.deadline = 5;
        const HttpResponse blocking = fetchBlocking(r);
        EXPECT_EQ(blocking.ok, c.fetched) << blocking.error.toStdString();
        std::optional<HttpResponse> async;
        fetchAsync(r, [&](const HttpResponse& got) { async = got; });
        ASSERT_TRUE(runMainLoopUntil([&] { return async.has_value(); }, 10));
        EXPECT_EQ(async->ok, c.fetched) << async->error.toStdString();
        std::optional<QString> screened;
        screenChosenAddress(r.url, answer, [&](const QString& why) { screened = why; });
        ASSERT_TRUE(runMainLoopUntil([&] { return screened.has_value(); }, 10));
        EXPECT_EQ(screened->isEmpty(), c.fetched);
        if (!c.fetched) {
            // Refused for what it is, not for a connection that failed.
            EXPECT_TRUE(blocking.error.contains("internal address"))
                << blocking.error.toStdString();
            EXPECT_TRUE(async->error.contains("internal address")) << async->error.toStdString();
        }
    }
    EXPECT_EQ(trap.requests().size(), 0u);

    // Where no answer chose it, the same address is fetched: the trap listens.
    EXPECT_EQ(fetchBlocking(QUrl("http://127.0.0.1" + at)).status, 404);
    EXPECT_EQ(trap.requests().size(), 1u);
    trap.stop();
    Deployment::shared().reset();
}

namespace {

// An IPv4 address of this machine besides loopback: a server there answers from
// outside loopback.
QString outwardAddress() {
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
    return {};
}

}  // namespace

// Each redirect is judged by where that step comes from and where it leads: a
// server outside loopback may not send the client inside, to a loopback or
// private address written as such or to a name that resolves there (this
// machine's own, where it resolves inside). For an address an answer chose (a
// picture), each redirect's target is screened as the first address was: only
// the answering service's own origin may be inside. A redirect to the server
// itself is followed; a trap on every address of this machine sees nothing.
TEST(FetchRedirectTest, EveryRedirectIsScreenedWhereverTheFetchBegan) {
    const QString outward = outwardAddress();
    if (outward.isEmpty()) GTEST_SKIP() << "needs an IPv4 address besides loopback";
    standin::Server trap;
    ASSERT_GT(trap.start(0, "0.0.0.0"), 0);
    // Where the fetches begin, the answering service too.
    standin::Server site;
    struct Case {
        QString target;
        bool followed;
    };
    std::vector<Case> cases;
    site.get("/body", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<answer/>", "text/xml");
    });
    site.get("/to", [&cases](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(cases.at(std::stoul(req.get_param_value("n"))).target.toStdString());
    });
    ASSERT_GT(site.start(0, outward.toStdString()), 0);
    const QString name = QHostInfo::localHostName();
    const QString at = QStringLiteral(":%1/a/pic.png").arg(trap.port());
    cases = {
        {site.baseUrl() + "/body", true}, {"http://127.0.0.1" + at, false},
        {"http://localhost" + at, false}, {"http://[::1]" + at, false},
        {"http://10.1.2.3" + at, false},
    };
    if (resolvesInside(name)) cases.push_back({"http://" + name + at, false});
    Deployment::shared().set("network/plain_http_hosts",
                             outward + ",127.0.0.1,localhost,::1,10.1.2.3," + name);

    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(c.target.toStdString() + (chosen ? ", chosen by an answer" : ""));
            HttpRequest r;
            r.url = QUrl(site.baseUrl() + QStringLiteral("/to?n=%1").arg(n));
            r.chosenByAnswer = chosen;
            r.answerURL = QUrl(site.baseUrl() + "/search.atom");
            r.connectTimeout = 3;
            r.deadline = 5;
            const HttpResponse blocking = fetchBlocking(r);
            std::optional<HttpResponse> async;
            fetchAsync(r, [&](const HttpResponse& got) { async = got; });
            ASSERT_TRUE(runMainLoopUntil([&] { return async.has_value(); }, 10));
            for (const HttpResponse& got : {blocking, *async}) {
                EXPECT_EQ(got.ok, c.followed) << got.error.toStdString();
                if (c.followed) {
                    EXPECT_EQ(got.body, "<answer/>");
                } else {
                    // Refused for what it is, not for a connection that failed.
                    EXPECT_TRUE(got.error.contains("internal address")) << got.error.toStdString();
                }
            }
        }
    }
    EXPECT_EQ(trap.requests().size(), 0u);
    site.stop();
    trap.stop();
    Deployment::shared().reset();
}

// The answering service on loopback (the stand-in, as scripts/run starts it):
// its own redirects may lead anywhere on this machine, those of an address an
// answer chose (a picture on it) only to the service itself, by the blocking and
// the asynchronous fetch.
TEST_F(FetchTest, RedirectsOfAnAddressAnAnswerChoseStayWithTheAnsweringService) {
    standin::Server trap;
    ASSERT_GT(trap.start(0, "0.0.0.0"), 0);
    const QString inside = QStringLiteral("http://127.0.0.1:%1/a/pic.png").arg(trap.port());
    server.get("/pic-inside", [inside](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(inside.toStdString());
    });
    Deployment::shared().set("network/plain_http_hosts", "127.0.0.1");
    HttpRequest r;
    r.chosenByAnswer = true;
    r.answerURL = url("/search.atom");
    r.connectTimeout = 3;
    r.deadline = 5;
    const struct {
        const char* path;
        bool followed;
    } cases[] = {{"/to-body", true}, {"/pic-inside", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        r.url = url(c.path);
        const HttpResponse blocking = fetchBlocking(r);
        std::optional<HttpResponse> async;
        fetchAsync(r, [&](const HttpResponse& got) { async = got; });
        ASSERT_TRUE(runMainLoopUntil([&] { return async.has_value(); }, 10));
        for (const HttpResponse& got : {blocking, *async}) {
            EXPECT_EQ(got.ok, c.followed) << got.error.toStdString();
            if (!c.followed) {
                EXPECT_TRUE(got.error.contains("internal address")) << got.error.toStdString();
            }
        }
    }
    EXPECT_EQ(trap.requests().size(), 0u);

    // The service's own address, which no answer chose, is followed there.
    r.chosenByAnswer = false;
    EXPECT_EQ(fetchBlocking(r).status, 404);
    EXPECT_EQ(trap.requests().size(), 1u);
    trap.stop();
    Deployment::shared().reset();
}
