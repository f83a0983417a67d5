// The stand-in's failure modes as its command line sets them, and its request log.
#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

#include "core/queryformat.h"
#include "failuremodes.h"
#include "flightdata.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "services.h"
#include "standin.h"
#include "support/standins.h"
#include "support/testsupport.h"

namespace q = jl::query;
using jl::standin::FlightDataService;

namespace {

// Gives each test a started server, a fixed clock and fresh settings. Tests change the server
// through applyFailureModes and see the effect through get, which asks for the same airport, day
// and hour each time, so bodies can be compared whole.
class StandinModes : public ::testing::Test {
protected:
    void SetUp() override {
        jl::Deployment::shared().reset();
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
        // With no delay the "slow" mode answers at once, and its case below checks the content
        // without holding up the run.
        FlightDataService::on(server).setDelaySeconds(0);
    }
    void TearDown() override {
        server.stop();
        jl::Deployment::shared().reset();
    }
    // The URL is built on each call, so it carries the login settings in force at that moment.
    jl::HttpResponse get() {
        return jl::fetchBlocking(QUrl(q::byAirportURL("ATL", QDate(2011, 6, 15), 5, false)));
    }
    jl::standin::Server server;
    jltest::ScopedNow now{QDateTime(QDate(2011, 6, 15), QTime(14, 0), Qt::UTC)};
};

TEST_F(StandinModes, CommandLineModesAndAfter) {
    // Taken before a mode is set, this is the live body that the isWhole flags refer to.
    const QByteArray whole = get().body;
    ASSERT_TRUE(whole.startsWith("<?xml") || whole.contains("FlightHistoryGetRecordsResponse"));
    struct Case {
        QStringList values;
        // How many requests are still answered live before the mode takes hold.
        int after;
        // What the requests after the setting answer: status and whether the
        // body is the whole live answer.
        std::vector<std::pair<int, bool>> answers;
    };
    // With "http-500" and after 2, the first two requests get 200 and the whole body, and the
    // third gets 500. A value may name a route before the equals sign, and mode names are accepted
    // in capitals. A cut or wrong-root answer still has status 200, so only the body gives it
    // away.
    const Case cases[] = {
        {{"http-500"}, 0, {{500, false}, {500, false}}},
        {{"http-500"}, 2, {{200, true}, {200, true}, {500, false}}},
        {{"/development/xml=truncated"}, 1, {{200, true}, {200, false}}},
        {{"WRONG-ROOT"}, 0, {{200, false}}},
        {{"slow"}, 0, {{200, true}}},
        {{"live"}, 0, {{200, true}}},
    };
    // The cases share one server, so each call must replace the setting before it and start its
    // count anew. The second case shows this: it begins with live answers although the first left
    // the server failing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.join(" ").toStdString() + " after " + std::to_string(c.after));
        QString error;
        ASSERT_TRUE(jl::standin::applyFailureModes(server, c.values, c.after, &error))
            << error.toStdString();
        for (const auto& [status, isWhole] : c.answers) {
            const jl::HttpResponse r = get();
            EXPECT_EQ(r.status, status);
            EXPECT_EQ(r.body == whole, isWhole);
        }
    }
    // The last case set "live", so no failure mode may remain.
    EXPECT_EQ(FlightDataService::on(server).mode(), FlightDataService::Mode::Live);
}

TEST_F(StandinModes, UnknownModesAndRoutesChangeNothing) {
    const struct {
        const char* value;
        const char* error;
    } cases[] = {{"sleepy", "unknown mode \"sleepy\""},
                 {"/nowhere=http-500", "no route /nowhere has failure modes"},
                 {"/development/xml=", "unknown mode \"\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        QString error;
        // The valid "http-500" stands before the bad value, so a mode still Live afterwards shows
        // that the list is checked as a whole before any of it is applied.
        EXPECT_FALSE(jl::standin::applyFailureModes(server, {"http-500", c.value}, 0, &error));
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        EXPECT_EQ(FlightDataService::on(server).mode(), FlightDataService::Mode::Live);
    }
}

TEST_F(StandinModes, TheLogMasksEveryLoginValue) {
    QTemporaryDir dir;
    const QString logFile = dir.filePath("requests.log");
    // The file is set before the two requests, so both are written to it.
    server.setLogFile(logFile);
    // The two services carry every login value between them.
    const QString url = q::verifyURL("DL", "1", QDate(2011, 6, 20));
    ASSERT_TRUE(url.contains("login.password=")) << url.toStdString();
    get();
    jl::fetchBlocking(QUrl(url));
    const auto& d = jl::Deployment::shared();
    // These are read from the same Deployment that the URLs were built from, so they are the
    // values really sent.
    const QStringList secrets = {d.value("flightdata/login.guid"),
                                 d.value("flightdata/login.password"),
                                 d.value("flightdata/login.userID")};
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The queries are joined because a login parameter need only occur in one of the two.
    const std::string query = requests[0].query + "\n" + requests[1].query;
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(f.readAll());
    // The log in memory and the log on disk are checked alike, since a value could leak through
    // either.
    for (const QString& logged : {QString::fromStdString(query), line}) {
        EXPECT_TRUE(logged.contains("login.password=***")) << logged.toStdString();
        EXPECT_TRUE(logged.contains("login.guid=***")) << logged.toStdString();
        EXPECT_TRUE(logged.contains("DL")) << "the rest stays";
        for (const QString& secret : secrets) {
            // A string contains the empty string, so an empty value would make the next check fail
            // without a leak.
            ASSERT_FALSE(secret.isEmpty());
            EXPECT_FALSE(logged.contains(secret)) << logged.toStdString();
        }
    }
    // Only the value after a name starting with "login." is replaced, whatever the case of the
    // name, which is kept as written. A name without an equals sign has no value to mask,
    // "login.password" as the value of x stays, and the empty piece in "&&" is preserved.
    const struct {
        const char* in;
        const char* out;
    } masks[] = {{"", ""},
                 {"a=1&login.x=secret&b=2", "a=1&login.x=***&b=2"},
                 {"LOGIN.Password=p", "LOGIN.Password=***"},
                 {"login.guid", "login.guid"},
                 {"x=login.password", "x=login.password"},
                 {"a=1&&login.y=z", "a=1&&login.y=***"}};
    for (const auto& m : masks) EXPECT_EQ(jl::standin::maskSecrets(m.in), m.out) << m.in;
}

}  // namespace

namespace {

// Qt takes a plain function as message handler, which cannot capture, so the test's list is
// reached through this pointer. It is null outside the test.
QStringList* g_messages = nullptr;
void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (g_messages) *g_messages << QString::fromLatin1(context.category) + ": " + message;
}

// Failed transfers are logged with their cause under jetlore.net when that is on,
// never with the query that carries the logins.
TEST_F(StandinModes, FailedFetchesAreLoggedWithoutTheirQuery) {
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    // With after 1, the first fetch succeeds and the next two fail. The first failure happens with
    // the category's rule cleared and the second with warnings on, so exactly one message is
    // expected.
    ASSERT_TRUE(jl::standin::applyFailureModes(server, {"http-500"}, 1, nullptr));
    QLoggingCategory::setFilterRules(QStringLiteral("jetlore.net.warning=true"));
    get();  // the one good answer: nothing to log
    QLoggingCategory::setFilterRules(QString());
    get();  // quiet by default
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    QLoggingCategory::setFilterRules(QStringLiteral("jetlore.net.warning=true"));
    get();
    QLoggingCategory::setFilterRules(QString());
    // The handler and the pointer are put back before the ASSERT below, which may leave the test
    // early. Later messages then cannot reach the local list.
    qInstallMessageHandler(previous);
    g_messages = nullptr;

    ASSERT_EQ(messages.size(), 1);
    const QString line = messages.first();
    EXPECT_TRUE(
        line.startsWith("jetlore.net: fetch failed: HTTP status 500 from http://127.0.0.1:"))
        << line.toStdString();
    // Ending in the path shows that no query text follows it.
    EXPECT_TRUE(line.endsWith("/development/xml")) << line.toStdString();
    EXPECT_FALSE(line.contains("login")) << line.toStdString();
    EXPECT_FALSE(line.contains(jl::Deployment::shared().value("flightdata/login.guid")));
}

}  // namespace
