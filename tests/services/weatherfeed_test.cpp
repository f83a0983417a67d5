#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <memory>

#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "services.h"
#include "services/weather/weatherfeed.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/golden.h"
#include "support/standins.h"
#include "weatherfeed.h"

using namespace jl;

namespace {

// Goes through the JSON text and parses it again, so the golden file is compared with the record
// as it is written out. Text that is no JSON object gives an empty object, which then has to match
// the golden file like any other.
QJsonValue readFixture(const QString& input) {
    return QJsonDocument::fromJson(weatherFeedJson(readWeatherFeed(jltest::readData(input))))
        .object();
}

}  // namespace

// Every feed fixture against its expected record: malformed XML, no loc, fc
// before loc, two locs, missing attributes, signs and decimals kept as written.
TEST(WeatherFeedReader, Fixtures) {
    const QStringList inputs = jltest::goldenInputs(QStringLiteral("weather"));
    // A floor under the number of fixtures: with an empty list the loop below would run no checks
    // and the test would pass.
    ASSERT_GE(inputs.size(), 6);
    for (const QString& input : inputs)
        EXPECT_TRUE(jltest::matchesGolden(input, readFixture(input)));
}

// Coordinates come in as text and are rewritten before use: blanks, a plus sign and trailing zeros
// go, so "-0.4614000" becomes "-0.4614". Text that is no plain decimal gives no request, even
// "1e2", whose value of 100 would be a possible longitude. The same holds for 181 as a longitude
// and -90.5 as a latitude, which lie outside the globe.
TEST(WeatherFeedReader, RequestCarriesReformattedCoordinatesLongitudeFirst) {
    Deployment::shared().set(QStringLiteral("weather/host"), QStringLiteral("http://feed.example"));
    struct Case {
        const char* lon;
        const char* lat;
        const char* query;  // nullptr: no request
    } cases[] = {
        {"-122.375", "37.619", "lon=-122.375&lat=37.619&format=xml/jetlore-demo12345"},
        {" 2.55 ", "+49.0097", "lon=2.55&lat=49.0097&format=xml/jetlore-demo12345"},
        {"-0.4614000", "51.4700", "lon=-0.4614&lat=51.47&format=xml/jetlore-demo12345"},
        {"1", "1&format=x", nullptr},  // outside text cannot add a parameter
        {"", "37.6", nullptr},         // an airport without coordinates
        {"-122.4", "", nullptr},
        {"1e2", "10", nullptr},
        {"181", "10", nullptr},
        {"10", "-90.5", nullptr},
        {"nan", "10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lon) + " / " + c.lat);
        const auto url = weatherRequestURL(QString::fromUtf8(c.lon), QString::fromUtf8(c.lat));
        // A refused pair ends here, because the checks below dereference the address.
        if (!c.query) {
            EXPECT_FALSE(url);
            continue;
        }
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded),
                  QStringLiteral("http://feed.example/showdata.php?") + c.query);
    }
    // The host was set in an object that the whole process shares, so it is put back for the tests
    // that follow.
    Deployment::shared().reset();
}

namespace {

class WeatherFeedTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A fatal failure inside a helper only leaves the helper. The wrapper makes SetUp return
        // too, so no feed is built when the server did not start.
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
        feed = std::make_unique<WeatherFeed>(relay);
    }
    void TearDown() override {
        // The feed goes first: dropping it waits for a running fetch, which still needs the server
        // to answer.
        feed.reset();
        server.stop();
        AppTest::TearDown();
    }
    // Fetches for the point and waits for the answer; none when `context` went.
    std::optional<bool> fetch(const char* lon, const char* lat, QObject* context) {
        // Has three outcomes: true or false as the callback reported, and empty when no callback
        // came within ten seconds.
        std::optional<bool> result;
        // The address is dereferenced without a check, so callers pass only coordinates that
        // weatherRequestURL accepts.
        feed->fetch(*weatherRequestURL(lon, lat), context, [&](bool any) { result = any; });
        runMainLoopUntil([&] { return result.has_value(); }, 10);
        return result;
    }

    standin::Server server;
    // Declared before the feed that is built on it, so it is destroyed after it. The last test
    // also looks into it once the feed is gone.
    WeatherRelay relay;
    std::unique_ptr<WeatherFeed> feed;
};

}  // namespace

TEST_F(WeatherFeedTest, RecordIsKeptForItsPointOnly) {
    QObject screen;
    EXPECT_EQ(fetch("-122.375", "37.619", &screen), std::optional<bool>(true));
    const auto record = feed->recordFor(QStringLiteral("-122.375"), QStringLiteral("37.619"));
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->weatherdayForecast);
    EXPECT_EQ(record->weatherdayForecast->size(), 10);
    EXPECT_FALSE(record->airTemp.isEmpty());
    // Another airport's screen does not get this record.
    EXPECT_FALSE(feed->recordFor(QStringLiteral("2.55"), QStringLiteral("49.0097")));
    // An empty point is no wildcard for whatever record is kept.
    EXPECT_FALSE(feed->recordFor(QStringLiteral(""), QStringLiteral("")));

    // The request in the stand-in's log: longitude first, the customer key masked.
    const auto log = server.requests();
    // One request in the log also shows that the three lookups above sent none of their own.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/showdata.php");
    EXPECT_EQ(log[0].query, "lon=-122.375&lat=37.619&format=xml/***");
}

TEST_F(WeatherFeedTest, FailuresAndAFetchWhoseScreenWent) {
    standin::WeatherFeedService& svc = standin::WeatherFeedService::on(server);
    struct Case {
        standin::WeatherFeedService::Mode mode;
    } cases[] = {{standin::WeatherFeedService::Mode::Http500},
                 {standin::WeatherFeedService::Mode::Truncated},
                 {standin::WeatherFeedService::Mode::WrongRoot}};
    // A failure is an answer too: the callback has to come with false, which differs from the
    // empty result of a callback that never came. No record may be left after it.
    for (const Case& c : cases) {
        svc.setMode(c.mode);
        QObject screen;
        EXPECT_EQ(fetch("10", "20", &screen), std::optional<bool>(false));
        EXPECT_FALSE(feed->firstRecord());
    }
    // The server answers properly again, so a callback that stays away below is owed to the lost
    // screen and not to a failed fetch.
    svc.setMode(standin::WeatherFeedService::Mode::Live);

    // The screen goes while its fetch runs: its callback never runs and the
    // record does not stay behind.
    bool called = false;
    {
        // The screen lives only to the end of this block, so it is destroyed right after the fetch
        // was started.
        auto screen = std::make_unique<QObject>();
        feed->fetch(*weatherRequestURL("10", "20"), screen.get(), [&](bool) { called = true; });
    }
    runMainLoopUntil([&] { return !server.requests().empty(); }, 10);
    feed.reset();  // waits for the fetch
    // The condition is never true, so the loop turns for the full 0.1 s and a callback still
    // queued would get its chance to run.
    runMainLoopUntil([] { return false; }, 0.1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(relay.tempObjects().isEmpty());
}
