#include <gtest/gtest.h>

#include <QLocale>

#include "geocodeservice.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/positionmodule.h"
#include "services.h"
#include "services/location/positionservice.h"
#include "services/location/reversegeocoder.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"
#include "support/testsupport.h"

using namespace jl;

// The request carries the coordinates written again as plain numbers, whatever
// the locale; a point outside the globe sends nothing.
TEST(ReverseGeocoding, RequestFormsWhateverTheLocale) {
    // The default locale belongs to the whole process, so it is kept here and put back at the end.
    // German writes a decimal comma: a number formatted through the locale would come out as
    // 33,6407.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Deployment::shared().set(QStringLiteral("geocode/host"), QStringLiteral("geo.example"));
    // The expected numbers have at most fifteen significant digits: 33.64073333333333 has sixteen
    // and loses its last 3, while -84.42759999999998 rounds up to -84.4276. NaN compares false
    // with any bound, so it needs a case of its own beside 90.5 and -180.01.
    struct Case {
        double lat, lon;
        const char* query;  // nullptr: no request
    } cases[] = {
        {33.6407, -84.4277, "format=jsonv2&lat=33.6407&lon=-84.4277"},
        // A fix read from degrees and minutes (84° 25.656' W) carries binary noise.
        {33.6407, -84.42760000000001, "format=jsonv2&lat=33.6407&lon=-84.4276"},
        {33.64073333333333, -84.42759999999998, "format=jsonv2&lat=33.6407333333333&lon=-84.4276"},
        {-33.9, 151.2, "format=jsonv2&lat=-33.9&lon=151.2"},
        {52.5, 13.4, "format=jsonv2&lat=52.5&lon=13.4"},
        {90.5, 0, nullptr},
        {0, -180.01, nullptr},
        {std::nan(""), 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        const auto url = geocode::reverseURL(c.lat, c.lon);
        // An unusable point must give an empty optional, so there is no address to compare.
        if (!c.query) {
            EXPECT_FALSE(url);
            continue;
        }
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded),
                  QStringLiteral("https://geo.example/reverse?") + QLatin1String(c.query));
    }
    Deployment::shared().reset();
    QLocale::setDefault(saved);
}

TEST(ReverseGeocoding, AnswersRead) {
    using P = geocode::Placemark;
    // An empty placemark and no placemark are different results. An address object with nothing
    // usable in it, such as a numeric road, reads as three empty texts, while an answer without an
    // address object reads as nullopt.
    struct Case {
        const char* name;
        QByteArray answer;
        std::optional<P> placemark;
    } cases[] = {
        {"full",
         R"({"lat":"33.6","address":{"house_number":"12","road":"Main St","city":"Atlanta",
             "state":"Georgia","country_code":"us"}})",
         P{"Main St", "Atlanta", "Georgia"}},
        {"town and county in place of city and state",
         R"({"address":{"pedestrian":"Market Sq","town":"Hull","county":"Yorkshire"}})",
         P{"Market Sq", "Hull", "Yorkshire"}},
        {"no street", R"({"address":{"village":"Ely"}})", P{"", "Ely", ""}},
        {"not texts", R"({"address":{"road":12,"city":["x"]}})", P{}},
        {"error answer", R"({"error":"Unable to geocode"})", std::nullopt},
        {"no address", R"({"lat":"1"})", std::nullopt},
        {"array", "[]", std::nullopt},
        {"not JSON", "<html>busy</html>", std::nullopt},
        {"truncated", R"({"address":{"road":"Ma)", std::nullopt},
        {"over the cap",
         "{\"address\":{\"road\":\"" + QByteArray(geocode::kMaxReverseAnswerBytes, 'x') + "\"}}",
         std::nullopt},
    };
    // The answer over the cap is well-formed JSON whose road alone is kMaxReverseAnswerBytes long,
    // so it is its size that has it refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geocode::readReverseAnswer(c.answer), c.placemark);
    }
}

namespace {

class LocationTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A fatal failure inside a helper ends only that helper, so the wrapper is needed to end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        server.stop();
        AppTest::TearDown();
    }
    // The outer optional says whether the geocoder answered within ten seconds, the inner one
    // whether the answer held a placemark.
    std::optional<std::optional<geocode::Placemark>> lookUp(double lat, double lon) {
        std::optional<std::optional<geocode::Placemark>> result;
        // Assigning an empty p still fills the outer optional, so a failed lookup ends the wait
        // too.
        geocoder.start(lat, lon, [&](const std::optional<geocode::Placemark>& p) { result = p; });
        runMainLoopUntil([&] { return result.has_value(); }, 10);
        return result;
    }
    standin::Server server;
    geocode::ReverseGeocoder geocoder;
};

}  // namespace

// Against the stand-in: the request's shape in its log, the answer read, and the
// failures that give no placemark.
TEST_F(LocationTest, StandinAnswersAndFailures) {
    const auto found = lookUp(33.6407, -84.4277);
    ASSERT_TRUE(found && *found);
    EXPECT_FALSE((*found)->thoroughfare.isEmpty());
    EXPECT_EQ((*found)->locality, QStringLiteral("Atlanta"));
    // The log is read before the failing lookups below add to it, so one lookup must have made
    // exactly one request.
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/reverse");
    EXPECT_EQ(log[0].query, "format=jsonv2&lat=33.6407&lon=-84.4277");

    auto& svc = standin::GeocodeService::on(server);
    for (auto mode :
         {standin::GeocodeService::Mode::Http500, standin::GeocodeService::Mode::WrongRoot,
          standin::GeocodeService::Mode::Truncated}) {
        svc.setMode(mode);
        // A failure must still call back, with no placemark, or the caller would wait for ever.
        const auto r = lookUp(33.6407, -84.4277);
        ASSERT_TRUE(r);
        EXPECT_FALSE(*r);
    }
    // A cancelled lookup never answers.
    svc.setDelaySeconds(0.3);
    svc.setMode(standin::GeocodeService::Mode::Slow);
    bool called = false;
    // The lookup is cancelled before the main loop runs again.
    geocoder.cancel(geocoder.start(1, 1, [&](const auto&) { called = true; }));
    runMainLoopUntil([] { return false; }, 0.6);
    EXPECT_FALSE(called);
}

// The refusals: "0" at the first, then one more each time; lookups stop once
// the value passes 3, after the fifth refusal.
TEST_F(LocationTest, DenialCounter) {
    UserDefaults& d = UserDefaults::standard();
    d.removeObject(PositionService::deniedStatusKey());
    // The stored number is one less than the count of refusals. After the fourth it is "3", which
    // still allows a lookup; the fifth makes it "4" and stops them.
    const char* expected[] = {"0", "1", "2", "3", "4"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(PositionService::lookupsRefused()) << i;
        PositionService::recordDenial();
        EXPECT_EQ(d.stringForKey(PositionService::deniedStatusKey()), QLatin1String(expected[i]));
    }
    EXPECT_TRUE(PositionService::lookupsRefused());
}

// The real module: nothing of it loads until the first lookup; an NMEA log gives
// its first fix; a log that cannot be read fails the lookup as a refusal.
TEST_F(LocationTest, NmeaLogThroughTheModule) {
    PositionService position;
    std::optional<PositionFix> fix;
    std::optional<PositionSource::Error> error;
    // Both lookups below share these handlers, so fix and error hold whatever either of them
    // reported.
    PositionSource::Handlers handlers{[&](const PositionFix& f) { fix = f; },
                                      [&](PositionSource::Error e) { error = e; }};

    Deployment::shared().set(QStringLiteral("position/nmea"),
                             QStringLiteral("/nonexistent/track.nmea"));
    auto missing = position.startLookup(handlers);
    runMainLoopUntil([&] { return error.has_value(); }, 5);
    // Comparing optionals covers the timeout as well, since an empty error does not equal Denied.
    EXPECT_EQ(error, std::optional(PositionSource::Error::Denied));
    EXPECT_FALSE(fix);

    Deployment::shared().set(
        QStringLiteral("position/nmea"),
        jltest::dataPath(QStringLiteral("../../resources/position/demo-atl.nmea")));
    auto lookup = position.startLookup(handlers);
    EXPECT_TRUE(positionModuleLoaded());
    runMainLoopUntil([&] { return fix.has_value(); }, 10);
    ASSERT_TRUE(fix);
    // A thousandth of a degree is about 111 metres of latitude.
    EXPECT_NEAR(fix->latitude, 33.6407, 0.001);
    EXPECT_NEAR(fix->longitude, -84.4277, 0.001);
    // Stopped, it tells nothing more.
    lookup->stop();
    // With the first fix cleared, anything delivered after the stop would fill it again during the
    // 2.5 seconds.
    fix.reset();
    runMainLoopUntil([] { return false; }, 2.5);
    EXPECT_FALSE(fix);
    // The lookup that failed counts too.
    EXPECT_EQ(position.lookupsStarted(), 2);
}

// The maps site's stand-in names the route it was asked for, its values escaped.
TEST_F(LocationTest, MapsSitePageNamesTheRoute) {
    HttpRequest request;
    // The destination decodes to <b>Inn,Atlanta. The page has to write it as &lt;b&gt;, or the
    // browser would take it for markup.
    request.url = QUrl(Deployment::shared().standinBase() +
                       QStringLiteral("/?z=0.03&saddr=@33.64,-84.43&daddr=%3Cb%3EInn,Atlanta"));
    std::optional<HttpResponse> response;
    fetchAsync(request, [&](const HttpResponse& r) { response = r; });
    runMainLoopUntil([&] { return response.has_value(); }, 10);
    ASSERT_TRUE(response && response->ok);
    EXPECT_TRUE(response->body.contains("From: @33.64,-84.43"));
    EXPECT_TRUE(response->body.contains("To: &lt;b&gt;Inn,Atlanta"));
}
