/*
 * Runs blocking and asynchronous HTTP requests against a small local server. Each test gets its
 * own server, whose routes answer normally, slowly, with a large body or with a redirect. The
 * tests then check what reaches the caller, and that callbacks arrive only through the main loop.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <thread>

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
            // Longer than the 0.3 s timeouts used below, yet short enough for a request with
            // default timeouts to succeed.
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
        // Port 0 lets the system choose a free port, so tests do not collide; baseUrl() is read
        // only after this has succeeded.
        ASSERT_GT(server.start(0), 0);
    }
    QUrl url(const char* path) { return QUrl(server.baseUrl() + path); }
    standin::Server server;
};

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

    // The scheme is checked again for the target of a redirect and not just for the first URL.
    HttpResponse toFtp = fetchBlocking(url("/to-ftp"));
    EXPECT_FALSE(toFtp.ok);
    EXPECT_TRUE(toFtp.body.isEmpty());
}

TEST_F(FetchTest, RefusedSchemesPortsTimeoutsAndSizeCap) {
    EXPECT_FALSE(fetchBlocking(QUrl("ftp://127.0.0.1/file")).ok);
    EXPECT_FALSE(fetchBlocking(QUrl("file:///etc/passwd")).ok);

    QTcpServer probe;  // a port nobody listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Listening for a moment yields a port that was free. Once it is closed, connecting there is
    // refused, and status stays 0 because no HTTP answer came.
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
    // The server sleeps for 1500 ms, so finishing below 1400 shows that the timeout ended the
    // request and not the late answer.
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
    // Due at once, so any turn of the main loop during the 1.5 s fetch would fire it. It has to
    // wait until the loop runs below.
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
    // The callback refers to a local variable, so it must not run after the test has returned.
    // Cancelling by the returned id has to prevent that.
    quint64 id = fetchAsync(req, [&](const HttpResponse&) { called = true; });
    cancelFetch(id);
    runMainLoopFor(0.2);
    EXPECT_FALSE(called);
}
