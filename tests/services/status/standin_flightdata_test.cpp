#include <gtest/gtest.h>

#include <QUrl>

#include "core/queryformat.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "services.h"
#include "standin.h"
#include "support/standins.h"
#include "support/testsupport.h"

namespace q = jl::query;
using jl::standin::FlightDataService;

namespace {

class FlightDataStandin : public ::testing::Test {
protected:
    void SetUp() override {
        // Deployment is shared by the whole process, so settings left by another test have to go
        // before the server starts.
        jl::Deployment::shared().reset();
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        server.stop();
        jl::Deployment::shared().reset();
    }
    jl::HttpResponse get(const QString& url) { return jl::fetchBlocking(QUrl(url)); }
    jl::standin::Server server;
    // The clock stands at 14:00 UTC on the same day the tests ask for, so answers do not depend on
    // when the tests run.
    jltest::ScopedNow now{QDateTime(QDate(2011, 6, 15), QTime(14, 0), Qt::UTC)};
};

}  // namespace

TEST_F(FlightDataStandin, AnswersEveryFormFromTheScenario) {
    const QDate day(2011, 6, 15);
    auto sc = FlightDataService::on(server).scenario();
    ASSERT_TRUE(sc);
    // The airport comes from the scenario itself, so the count of at least three flights below
    // does not hang on a hard-coded airport.
    const QString hub = sc->busiestAirport();
    ASSERT_FALSE(hub.isEmpty());

    auto r = get(q::byAirportURL(hub, day, 4, false));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.body.contains("<FlightHistoryGetRecordsResponse>"));
    EXPECT_GE(r.body.count("<FlightHistory "), 3);
    EXPECT_TRUE(r.body.contains("<AggregatedAirport AirportCode=\"" + hub.toUtf8() + "\""));
    EXPECT_TRUE(r.body.contains("<MetarReport "));
    EXPECT_TRUE(r.body.contains("<WeatherDayForecast "));
    EXPECT_TRUE(r.body.contains("<AirlineDetail>"));

    // a flight found by airport is found again by its number, its route and its id
    const QByteArray b = r.body;
    // Returns the first value of the attribute at or after from, which has to exist there. The
    // leading space keeps a longer name with the same ending from matching. The 3 added to the
    // name's length covers the space, the equals sign and the opening quote: for FlightNumber the
    // value starts 15 bytes after the match.
    auto attr = [&](const QByteArray& name, qsizetype from) {
        const qsizetype s = b.indexOf(" " + name + "=\"", from) + name.size() + 3;
        return QString::fromUtf8(b.mid(s, b.indexOf('"', s) - s));
    };
    const qsizetype first = b.indexOf("<FlightHistory ");
    const QString id = attr("FlightHistoryId", first), number = attr("FlightNumber", first);
    const QString airline = attr("AirlineCode", first);
    // The search for AirportCode starts at the Destination element, so the code of an element
    // before it is not taken for the destination.
    const qsizetype dest = b.indexOf("<Destination ", first);
    const QString to = attr("AirportCode", dest);
    for (const QString& url : {q::byFlightURL(airline, number, day), q::byRouteURL(hub, to, day),
                               q::recordsByIdURL(id)}) {
        auto a = get(url);
        ASSERT_TRUE(a.ok);
        EXPECT_TRUE(a.body.contains("FlightHistoryId=\"" + id.toUtf8() + "\""))
            << url.toStdString();
    }
    auto v = get(q::verifyURL(airline, number, day.addDays(5)));
    ASSERT_TRUE(v.ok);
    EXPECT_TRUE(
        v.body.contains("<EMSFlightMonitorVerifyResponse><VerificationResult FlightNumber=\"" +
                        number.toUtf8() + "\""));
    // arrivals at the destination in the window of the arrival time
    EXPECT_TRUE(
        get(q::byAirportURL(to, day, 8, true)).body.contains("<FlightHistoryGetRecordsResponse>"));
}

TEST_F(FlightDataStandin, SameDaySameAnswerAndLoginsChecked) {
    const QString url = q::byAirportURL("ATL", QDate(2011, 6, 15), 5, false);
    const QByteArray a = get(url).body;
    EXPECT_EQ(get(url).body, a);

    // Login values become part of the query text when a URL is built, so the URL is built again
    // after the change instead of reusing url.
    jl::Deployment::shared().set("flightdata/login.guid",
                                 "0000000000000000:-00000000:00000000000:000");
    EXPECT_TRUE(
        get(q::byAirportURL("ATL", QDate(2011, 6, 15), 5, false)).body.contains("<ServiceError>"));
    jl::Deployment::shared().set("flightdata/login.password", "WRONGPWD");
    EXPECT_TRUE(get(q::verifyURL("DL", "1", QDate(2011, 6, 20))).body.contains("<ServiceError>"));
    // the real service checks the login; the stand-in checks it against its own settings
    jl::Deployment::shared().reset();
    jl::Deployment::shared().useStandinPort(server.port());
    // This url was built before the logins were changed and still carries the earlier values.
    EXPECT_FALSE(get(url).body.contains("<ServiceError>"));
}

TEST_F(FlightDataStandin, FailureModes) {
    auto& svc = FlightDataService::on(server);
    const QString url = q::byAirportURL("ATL", QDate(2011, 6, 15), 5, false);
    // The live answer is the yardstick for the modes below, and this fetch is the first of the six
    // requests counted at the end.
    const QByteArray whole = get(url).body;

    svc.setMode(FlightDataService::Mode::Http500);
    auto r = get(url);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 500);

    svc.setMode(FlightDataService::Mode::WrongRoot);
    EXPECT_TRUE(get(url).body.contains("<ServiceError>"));

    svc.setMode(FlightDataService::Mode::Truncated);
    svc.setTruncateAt(0.5);
    r = get(url);
    // The division rounds down, so a body of 1001 bytes would be cut to 500.
    EXPECT_EQ(r.body, whole.left(whole.size() / 2));

    // The fixture is answered in full although Truncated was the last mode set. Going back to Live
    // below ends the fixture too.
    svc.setFixture("<FlightHistoryGetRecordsResponse/>");
    EXPECT_EQ(get(url).body, "<FlightHistoryGetRecordsResponse/>");

    svc.setMode(FlightDataService::Mode::Live);
    EXPECT_EQ(get(url).body, whole);
    // every request is in the log, with the query as sent
    EXPECT_EQ(server.requests().size(), 6u);
    // The path is logged apart from the query, so it compares equal without the parameters.
    EXPECT_EQ(server.requests().back().path, "/development/xml");
}
