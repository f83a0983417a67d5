#include <QTest>

#include "airport/airportfixture.h"
#include "airport/showwebpage.h"
#include "airport/weatherscreens.h"
#include "services/weather/weatherfeed.h"
#include "support/cuttext.h"
#include "support/widgetclicks.h"
#include "weatherfeed.h"

using namespace jl;

namespace {

std::shared_ptr<WeatherDayForecast> day(const char* title, const char* text) {
    auto d = std::make_shared<WeatherDayForecast>();
    d->Day = QString::fromLatin1(title);
    d->Forecast = QString::fromLatin1(text);
    return d;
}

class WeatherScreensTest : public AirportTest {
protected:
    void SetUp() override {
        AirportTest::SetUp();
        startStandin();
    }
    QString headerTemperature(QWidget* header, int tag) { return text(header, tag); }
    void tapTemperature(QWidget* header) {
        // The tap goes to the child widget with the object name `flipTemp`, so renaming it in
        // either screen breaks these tests.
        jltest::clickInWindow(header->findChild<QWidget*>(QStringLiteral("flipTemp")));
    }
    // Opens the feed's screen and, unless `wait` is false, runs the main loop until a table or an
    // alert appears. The wait's outcome is not reported: after a timeout the screen comes back
    // without a table, so callers check `myTable()` or the alerts themselves.
    TWeatherInfo* openFeedScreen(std::shared_ptr<const AggregatedAirport> a, bool wait = true) {
        auto* screen = new TWeatherInfo(services());
        screen->setRec(std::move(a));
        show(screen);
        if (wait)
            runMainLoopUntil([&] { return screen->myTable() || !alertMessages().isEmpty(); }, 10);
        return screen;
    }
    int feedRequests() const {
        int n = 0;
        // The comparison counts as 1 or 0, so requests for other paths add nothing.
        for (const auto& r : server->requests()) n += r.path == "/showdata.php";
        return n;
    }
};

}  // namespace

TEST_F(WeatherScreensTest, ServiceWeatherTogglesFahrenheitAndCelsius) {
    // Readings are in Fahrenheit and the first tap converts them: 63.0 gives (63 - 32) * 5 / 9 =
    // 17.22, shown as 17.2, and 31.99 gives -0.0056, shown as -0.01. The second tap has to bring
    // back the original text exactly, not a value converted twice. An empty reading stays empty
    // through both taps.
    struct Case {
        const char* temperature;
        QStringList labels;  // on opening, then after each tap
    } cases[] = {
        // The converted value has the decimals of the reading it comes from.
        {"68", {"68 °F", "20 °C", "68 °F"}},
        {"-40", {"-40 °F", "-40 °C", "-40 °F"}},
        {"71.6", {"71.6 °F", "22.0 °C", "71.6 °F"}},
        {"63.0", {"63.0 °F", "17.2 °C", "63.0 °F"}},
        {"31.5", {"31.5 °F", "-0.3 °C", "31.5 °F"}},
        {"31.99", {"31.99 °F", "-0.01 °C", "31.99 °F"}},
        {"", {"", "", ""}},
    };
    // The two forms hand over the airport by different setters, `setRec` and `setAirport`, and
    // must then behave alike.
    for (const bool tablet : {false, true}) {
        for (const Case& c : cases) {
            auto a = airport();
            a->Temperature = QString::fromUtf8(c.temperature);
            a->WeatherDayForecast = WeatherDayForecastList{day("Today", "Sunny.")};
            auto* screen = new WeatherInfo;
            if (tablet)
                screen->setRec(a);
            else
                screen->setAirport(a);
            show(screen);
            QStringList labels{headerTemperature(screen->topHeader(), 100)};
            for (int i = 0; i < 2; ++i) {
                tapTemperature(screen->topHeader());
                labels << headerTemperature(screen->topHeader(), 100);
            }
            EXPECT_EQ(labels, c.labels) << c.temperature << (tablet ? " tablet" : " phone");
            EXPECT_EQ(named(screen->view(), "name"), a->Name);
        }
    }
}

TEST_F(WeatherScreensTest, ServiceForecastRowsAndNoForecast) {
    auto a = airport();
    a->WeatherDayForecast = WeatherDayForecastList{day("Today", "Sunny. Highs around 80."),
                                                   day("Tonight", "Sunny. Highs around 80."),
                                                   day("Thursday", "Sunny. Highs around 80.")};
    auto* screen = new WeatherInfo;
    screen->setAirport(a);
    show(screen);
    ui::TableView* t = screen->myTable();
    ASSERT_EQ(t->numberOfSections(), 1);
    EXPECT_EQ(screen->titleForHeaderInSection(t, 0), QStringLiteral("WeatherForecast"));
    // All three rows carry the same forecast text, so the extra 18 of the last row comes from its
    // place in the table, not from its wording.
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 2}).height(),
              t->rectForRowAtIndexPath({0, 0}).height() + 18);
    EXPECT_EQ(text(t->cellForRowAtIndexPath({0, 1}), 1), QStringLiteral("Tonight"));
    EXPECT_FALSE(showsNoInfo(screen->view()));

    // An empty list leaves the table without sections, rather than with one empty section, and the
    // no-information notice appears instead.
    a->WeatherDayForecast = WeatherDayForecastList{};
    auto* empty = new WeatherInfo;
    empty->setAirport(a);
    show(empty);
    EXPECT_EQ(empty->myTable()->numberOfSections(), 0);
    EXPECT_TRUE(showsNoInfo(empty->view()));
}

TEST_F(WeatherScreensTest, FeedWeatherUnitsDatesAndHint) {
    standin::WeatherFeedService::on(*server).setFixture(
        "<weather><loc><obs t=\"12\" s=\"d100\"/>"
        "<fc dt=\"2010-06-08\" tx=\"12\" tn=\"-3\" s=\"d200\"/><fc dt=\"2010-06-09\" tx=\"1\" "
        "tn=\"0\"/>"
        "<fc dt=\"2010-06-10\" tx=\"2\" tn=\"1\"/><fc dt=\"2010-06-11\" tx=\"3\" tn=\"2\"/>"
        "</loc></weather>");
    TWeatherInfo* screen = openFeedScreen(airport());
    ui::TableView* t = screen->myTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(screen->title(), QStringLiteral("Weather Info"));
    ASSERT_EQ(t->numberOfSections(), 5);
    QStringList headers;
    for (int s = 0; s < 5; ++s) headers << screen->titleForHeaderInSection(t, s);
    // The fixture has four days, yet only the first three dates appear as titles; sections 3 and 4
    // have none.
    EXPECT_EQ(headers, (QStringList{"08 June 2010", "09 June 2010", "10 June 2010", "", ""}));
    EXPECT_EQ(t->rectForFooterInSection(3).height(), 30);
    EXPECT_EQ(t->rectForFooterInSection(0).height(), 0);

    QWidget* header = screen->topHeader();
    // Fetches the cell anew at each call, so the text reflects the unit in force after the latest
    // tap.
    auto row = [&] {
        ui::TableViewCell* c = t->cellForRowAtIndexPath({0, 0});
        return text(c, 2) + u'/' + text(c, 3);
    };
    QStringList seen{headerTemperature(header, 103) + u' ' + row()};
    tapTemperature(header);
    seen << headerTemperature(header, 103) + u' ' + row();
    clickCell(t, {1, 0});  // a day row flips too
    seen << headerTemperature(header, 103) + u' ' + row();
    // The feed reads in Celsius: 12 becomes 53.6, shown as 54, and -3 becomes 26.6, shown as 27.
    // Back in Celsius the header has a capital C where it opened with a small one, while the row
    // keeps the small one.
    EXPECT_EQ(seen, (QStringList{"12 °c 12 °c/-3 °c", "54 °F 54 °F/27 °F", "12 °C 12 °c/-3 °c"}));

    // The credit row opens the provider's site; the unit stays.
    clickCell(t, {4, 0});
    auto* page = qobject_cast<ShowWebPage*>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->airlineName(), QStringLiteral("FORECA"));
    EXPECT_TRUE(page->showURL().isValid());
    EXPECT_FALSE(screen->isTempF());
}

TEST_F(WeatherScreensTest, FeedRecordIsReusedOnlyForTheSamePoint) {
    auto* first = openFeedScreen(airport("SFO"));
    ASSERT_TRUE(first->weather());
    EXPECT_EQ(feedRequests(), 1);
    // The first screen still stands: the same airport shows its record at once.
    auto* same = new TWeatherInfo(services());
    same->setRec(airport("SFO"));
    // Asking for the view loads the screen without showing it. The main loop does not run before
    // the checks, so the record has to be there already, with no second request.
    same->view();
    EXPECT_EQ(same->weather(), first->weather());
    EXPECT_EQ(feedRequests(), 1);
    // This screen was never handed to `show`, so the test deletes it itself.
    delete same;
    // Another airport gets its own record, not the first one's.
    auto other = airport("CDG");
    other->Latitude = QStringLiteral("49.0097");
    other->Longitude = QStringLiteral("2.5478");
    auto* second = new TWeatherInfo(services());
    second->setRec(other);
    second->view();
    // Checked before the main loop runs: a record present now could only be the first airport's.
    EXPECT_EQ(second->weather(), nullptr);
    runMainLoopUntil([&] { return second->weather() != nullptr; }, 10);
    EXPECT_EQ(feedRequests(), 2);
    ASSERT_TRUE(second->weather());
    EXPECT_TRUE(second->weather()->isFor(2.5478, 49.0097));
    // The request's longitude comes first.
    EXPECT_EQ(server->requests().back().query, "lon=2.5478&lat=49.0097&format=xml/***");
    delete second;
}

TEST_F(WeatherScreensTest, FeedFailuresAndAirportsWithoutCoordinates) {
    standin::WeatherFeedService::on(*server).setMode(standin::WeatherFeedService::Mode::Http500);
    TWeatherInfo* failed = openFeedScreen(airport());
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("Network Unavailable")});
    EXPECT_EQ(failed->myTable(), nullptr);
    // Clears the first screen's alert, so that the later check for no alerts speaks only for the
    // airport without a latitude.
    ui::AlertView::dismissAll();

    auto a = airport();
    a->Latitude.clear();
    const int before = feedRequests();
    // Neither a table nor an alert is expected here, so the usual wait would run to its limit.
    TWeatherInfo* none = openFeedScreen(a, false);
    // The condition never holds, so the loop runs its full 0.2 and gives an unwanted request time
    // to show up.
    runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(feedRequests(), before);
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(showsNoInfo(none->view()));
}

// A converted temperature shows whole in the header, in either screen.
TEST_F(WeatherScreensTest, ConvertedTemperaturesShowWhole) {
    // Service readings go from Fahrenheit to Celsius, feed readings the other way. The last case
    // guards the sign: -17.78 converts to -0.004, which rounds to zero and must read 0.00, not
    // -0.00.
    struct Case {
        bool feed;
        const char* temperature;
        const char* converted;
    } cases[] = {
        {false, "55", "13 °C"},     {false, "9", "-13 °C"},      {false, "-9.4", "-23.0 °C"},
        {true, "40.5", "104.9 °F"}, {true, "-28.3", "-18.9 °F"}, {true, "-17.78", "0.00 °F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temperature);
        QWidget* header = nullptr;
        int tag = 100;
        if (c.feed) {
            standin::WeatherFeedService::on(*server).setFixture(
                QByteArray("<weather><loc><obs t=\"") + c.temperature +
                "\" s=\"d100\"/><fc dt=\"2010-06-08\" tx=\"12\" tn=\"-3\"/></loc></weather>");
            TWeatherInfo* screen = openFeedScreen(airport());
            header = screen->topHeader();
            tag = 103;
        } else {
            auto a = airport();
            a->Temperature = QString::fromUtf8(c.temperature);
            a->WeatherDayForecast = WeatherDayForecastList{day("Today", "Sunny.")};
            auto* screen = new WeatherInfo;
            screen->setAirport(a);
            show(screen);
            header = screen->topHeader();
        }
        ASSERT_NE(header, nullptr);
        tapTemperature(header);
        EXPECT_EQ(headerTemperature(header, tag), QString::fromUtf8(c.converted));
        EXPECT_EQ(jltest::cutTexts(header), QStringList{});
        // Were this screen still standing, the next feed case, for the same airport, could be
        // given its record instead of the new fixture.
        window.reset();
    }
}

// A weather value that is a number but no temperature ("NaN", "Infinity",
// 1e308) shows as no value in either screen, in the header and in the forecast's
// rows, and still none once the temperature is tapped (a person's click on it).
TEST_F(WeatherScreensTest, ValuesThatAreNoTemperatureShowAsNone) {
    auto tap = [](QWidget* header) {
        jltest::clickInWindow(header->findChild<QWidget*>(QStringLiteral("flipTemp")));
    };
    // Covers spellings of non-numbers, finite values far out of range, 1e400, which overflows a
    // double, and 1001, a plain number that is still too large to be accepted.
    for (const char* value :
         {"NaN", "nan", "Infinity", "-Infinity", "inf", "1e308", "-1e308", "1e400", "1001"}) {
        SCOPED_TRACE(value);
        // The service's observation.
        auto a = airport();
        a->Temperature = QString::fromLatin1(value);
        a->WeatherDayForecast = WeatherDayForecastList{day("Today", "Sunny.")};
        auto* service = new WeatherInfo;
        service->setAirport(a);
        show(service);
        QStringList seen{headerTemperature(service->topHeader(), 100)};
        tap(service->topHeader());
        seen << headerTemperature(service->topHeader(), 100);
        EXPECT_EQ(seen, QStringList({"", ""}));

        // The feed's observation and a day's highest.
        standin::WeatherFeedService::on(*server).setFixture(
            QByteArray("<weather><loc><obs t=\"") + value +
            "\" s=\"d100\"/><fc dt=\"2010-06-08\" tx=\"" + value + "\" tn=\"3\"/></loc></weather>");
        TWeatherInfo* feed = openFeedScreen(airport());
        ui::TableView* t = feed->myTable();
        ASSERT_NE(t, nullptr);
        auto row = [t] {
            ui::TableViewCell* c = t->cellForRowAtIndexPath({0, 0});
            return text(c, 2) + u'/' + text(c, 3);
        };
        seen = {headerTemperature(feed->topHeader(), 103) + u' ' + row()};
        tap(feed->topHeader());
        seen << headerTemperature(feed->topHeader(), 103) + u' ' + row();
        // Only the bad values are blank. The day's lowest, 3, still shows and converts to 37.4,
        // shown as 37, so one bad reading does not take its neighbour with it.
        EXPECT_EQ(seen, QStringList({" /3 °c", " /37 °F"}));
        window.reset();
    }
}
