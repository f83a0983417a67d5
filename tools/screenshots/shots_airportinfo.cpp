// The airport's information screens, its weather screens and the web page, on
// the phone pushed on a navigation stack and on the tablet in their popovers.
#include <unistd.h>
#include <QElapsedTimer>

#include "airport/infoscreens.h"
#include "airport/showwebpage.h"
#include "airport/weatherscreens.h"
#include "core/answerrecords.h"
#include "platform/foundation/deployment.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/popover.h"
#include "platform/ui/view.h"
#include "shots.h"
#include "standin.h"

namespace {

using namespace jl;

// Makes a filled airport record for the airport, delay and weather screens. Each call returns a
// new object, so a shot may change its own record without touching another's, as the DelayInfo
// shot without delays does.
std::shared_ptr<AggregatedAirport> sfo() {
    auto a = std::make_shared<AggregatedAirport>();
    a->AirportCode = QStringLiteral("SFO");
    a->ICAOCode = QStringLiteral("KSFO");
    a->FAACode = QStringLiteral("SFO");
    a->Name = QStringLiteral("San Francisco International");
    a->City = QStringLiteral("San Francisco");
    a->StateCode = QStringLiteral("CA");
    a->CountryCode = QStringLiteral("US");
    a->PostalCode = QStringLiteral("94128");
    a->Latitude = QStringLiteral("37.619");
    a->Longitude = QStringLiteral("-122.375");
    a->Temperature = QStringLiteral("68");
    a->GeneralDepartureDelayDescription = QStringLiteral(
        "Traffic is experiencing gate hold and taxi delays lasting 15 minutes or less. "
        "Low ceilings.");
    a->GeneralArrivalDelayDescription = QStringLiteral(
        "Arrival traffic is experiencing airborne delays of 31 to 45 minutes due to low "
        "ceilings and reduced arrival rates.");
    // Pairs of day and forecast text; the loop below appends them in this order.
    const char* days[][2] = {
        {"Today",
         "Morning low clouds then sunny. Highs in the upper 60s. West winds 10 to 20 mph."},
        {"Tonight", "Low clouds spreading inland. Lows in the mid 50s."},
        {"Thursday", "Low clouds in the morning then mostly sunny. Highs around 70."}};
    // An empty list is put in first, because the loop appends through -> to a list that must
    // already exist.
    a->WeatherDayForecast = WeatherDayForecastList();
    for (const auto& d : days) {
        auto f = std::make_shared<WeatherDayForecast>();
        f->Day = QString::fromLatin1(d[0]);
        f->Forecast = QString::fromLatin1(d[1]);
        a->WeatherDayForecast->append(f);
    }
    return a;
}

// Makes one way to reach an airline. The situation and the country are set only when given, so a
// nullptr in third place skips the situation and still allows a country, as for the first
// reservations number.
std::shared_ptr<AirlineContactPoint> point(const char* type, const char* value,
                                           const char* situation = nullptr,
                                           const char* country = nullptr) {
    auto p = std::make_shared<AirlineContactPoint>();
    p->Type = QString::fromLatin1(type);
    p->Value = QString::fromLatin1(value);
    if (situation) p->ContactingSituation = QString::fromLatin1(situation);
    if (country) p->CountryCode = QString::fromLatin1(country);
    return p;
}

// Makes an airline with two groups of contacts. Between them they hold phone, URL and fax entries,
// with and without a situation, so one shot shows how the screen treats each kind.
std::shared_ptr<AirlineDetail> airline() {
    auto contact = [](const char* name, AirlineContactPointList points) {
        auto c = std::make_shared<AirlineContact>();
        // Name and description get the same text.
        c->Name = c->Description = QString::fromLatin1(name);
        c->AirlineContactPtObj = std::move(points);
        return c;
    };
    auto a = std::make_shared<AirlineDetail>();
    a->AirlineCode = QStringLiteral("AA");
    a->Name = QStringLiteral("American Airlines");
    a->AirlineContactObj = AirlineContactList{
        contact("Reservations", {point("phone", "1 800 433 7300", nullptr, "US"),
                                 point("phone", "+44 20 7365 0777", "Calls from the UK"),
                                 point("URL", "www.aa.com")}),
        contact("Baggage", {point("phone", "1 800 535 5225"), point("fax", "1 817 967 2000")})};
    return a;
}

// The screen on the phone's navigation stack, or on the tablet in a 320 x 416
// popover over an empty pane.
QWidget* present(shots::Env& env, ui::ViewController* screen) {
    // On the phone the navigation stack fills the window, and the steps for the popover below do
    // not apply.
    if (!env.isTablet()) {
        env.showInNavigation(screen);
        env.settle(50);
        return env.window();
    }
    // The pane has no owner of its own, so it goes with the environment once it is shown.
    auto* pane = new ui::ViewController;
    env.show(pane);
    ui::setBackgroundColor(pane->view(), ui::groupTableViewBackgroundColor());
    auto* nav = new ui::NavigationController(screen, pane);
    nav->setBarTint(ui::barTint());
    // The same size is given to the popover below; the two numbers have to be changed together.
    screen->setPreferredSize(QSize(320, 416));
    auto* pop = new ui::PopoverController(nav, pane);
    pop->setPopoverContentSize(QSize(320, 416));
    // With its arrow pointing down the popover stands above the anchor. The anchor is at y = 620
    // and the content is 416 high, so it reaches up to about 204, less the arrow and the frame.
    pop->presentPopoverFromRect(QRect(50, 620, 10, 10), pane->view(), ui::PopoverArrowDirectionDown,
                                false);
    env.settle(50);
    return env.window();
}

// This and the makers below return a new screen with its data already set, ready for present(), so
// the phone and the tablet shot of a screen show the same data.
ui::ViewController* airportInfo() {
    auto* s = new AirportInfo;
    s->setRec(sfo());
    return s;
}
ui::ViewController* airlineInfo() {
    auto* s = new AirlineInfo;
    s->setAirline(airline());
    return s;
}
ui::ViewController* delayInfo() {
    auto* s = new DelayInfo;
    s->setAirport(sfo());
    return s;
}
ui::ViewController* weatherInfo() {
    auto* s = new WeatherInfo;
    s->setAirport(sfo());
    return s;
}

// The feed weather screen once the stand-in's answer is in.
QWidget* feedWeather(shots::Env& env) {
    env.standin();
    auto* s = new TWeatherInfo(env.services());
    s->setRec(sfo());
    QWidget* w = present(env, s);
    // A table on the screen is the sign that the answer is in. The loop looks for it every 20 ms
    // and gives up after 5 seconds.
    QElapsedTimer t;
    t.start();
    while (!s->myTable() && t.elapsed() < 5000) env.settle(20);
    // After a timeout the result is nullptr, so the tool reports a failed shot and does not save a
    // screen without its weather.
    return s->myTable() ? w : nullptr;
}

QWidget* webPage(shots::Env& env, bool wait) {
    // Chromium, on which Qt's web engine is built, does not start as root with its sandbox on. The
    // variable has to be set before the engine starts.
    if (::getuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.standin();
    auto* s = new ShowWebPage;
    s->setAirlineName(QStringLiteral("FORECA"));
    // The base address is read after env.standin() has pointed the application at the in-process
    // server.
    s->setShowURL(QUrl(Deployment::shared().standinBase() + QStringLiteral("/weather/m")));
    QWidget* w = present(env, s);
    if (wait) {
        // Waits until the activity indicator stops, for 20 seconds at most. Unlike in
        // feedWeather(), a timeout is no failure here: the page is grabbed as far as it has come.
        QElapsedTimer t;
        t.start();
        while (s->loading() && s->loading()->isAnimating() && t.elapsed() < 20000) env.settle(20);
        // The indicator may stop before the page is painted, so the loop runs a little longer.
        env.settle(300);
    }
    return w;
}

}  // namespace

JL_SHOT("phone-AirportInfo", 4.2) { return present(env, airportInfo()); }
JL_SHOT("tablet-AirportInfo", 4.2) { return present(env, airportInfo()); }
JL_SHOT("phone-AirlineInfo", 4.2) { return present(env, airlineInfo()); }
// No airline is set, so the shot shows what the screen does without one.
JL_SHOT("phone-AirlineInfo-none", 4.2) { return present(env, new AirlineInfo); }
JL_SHOT("tablet-AirlineInfo", 4.2) { return present(env, airlineInfo()); }
JL_SHOT("phone-DelayInfo", 4.2) { return present(env, delayInfo()); }
// Starts from the full record and empties only the two delay texts, so the airport itself is still
// known to the screen.
JL_SHOT("phone-DelayInfo-none", 4.2) {
    auto* s = new DelayInfo;
    auto a = sfo();
    a->GeneralDepartureDelayDescription.clear();
    a->GeneralArrivalDelayDescription.clear();
    s->setAirport(a);
    return present(env, s);
}
JL_SHOT("tablet-DelayInfo", 4.2) { return present(env, delayInfo()); }
JL_SHOT("phone-WeatherInfo", 4.2) { return present(env, weatherInfo()); }
JL_SHOT("tablet-WeatherInfo", 4.2) { return present(env, weatherInfo()); }
JL_SHOT("phone-TWeatherInfo", 4.2) { return feedWeather(env); }
JL_SHOT("tablet-TWeatherInfo", 4.2) { return feedWeather(env); }
JL_SHOT("phone-ShowWebPage", 4.2) { return webPage(env, true); }
JL_SHOT("phone-ShowWebPage-loading", 4.2) { return webPage(env, false); }
JL_SHOT("tablet-ShowWebPage", 4.2) { return webPage(env, true); }
