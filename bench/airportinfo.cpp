// The airport's information side: reading a 10-day weather feed answer, opening
// each information screen, and the web page screen's spinner before the web
// engine is loaded. Each figure is a time with its goal, measured in one run
// beside a named baseline (bare expat over the same answer; a plain screen
// pushed the same way).
#include <benchmark/benchmark.h>
#include <expat.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <functional>

#include "airport/infoscreens.h"
#include "airport/showwebpage.h"
#include "airport/weatherscreens.h"
#include "core/answerrecords.h"
#include "figures.h"
#include "platform/system/webmodule.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/weather/weatherfeed.h"
#include "weatherfeed.h"

namespace {

using namespace jl;

// Built on the first call and then handed out by reference, so the reader and the bare parser work
// on the very same bytes and later calls cost next to nothing.
const QByteArray& feedAnswer() {
    static const QByteArray a =
        standin::WeatherFeedService::answer(-122.375, 37.619, QDate(2011, 6, 15));
    return a;
}

// No handlers are set, so expat only tokenises the answer and checks that it is well formed: the
// floor for any reader built on it. XML_TRUE marks the buffer as the last one, so a single call
// covers the whole document. Making and freeing the parser is part of the cost.
void parseBare(const QByteArray& answer) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_Parse(p, answer.constData(), int(answer.size()), XML_TRUE);
    XML_ParserFree(p);
}

std::shared_ptr<AggregatedAirport> airport() {
    auto a = std::make_shared<AggregatedAirport>();
    a->AirportCode = a->FAACode = QStringLiteral("SFO");
    a->ICAOCode = QStringLiteral("KSFO");
    a->Name = QStringLiteral("San Francisco International");
    a->City = QStringLiteral("San Francisco");
    a->CountryCode = QStringLiteral("US");
    a->Temperature = QStringLiteral("68");
    a->GeneralDepartureDelayDescription =
        QStringLiteral("Gate hold and taxi delays of 15 minutes.");
    a->GeneralArrivalDelayDescription = QStringLiteral("Airborne delays of 31 to 45 minutes.");
    // Assigned before the loop, whose appends go through -> and need a list to be there.
    a->WeatherDayForecast = WeatherDayForecastList();
    for (int i = 0; i < 3; ++i) {
        auto d = std::make_shared<WeatherDayForecast>();
        d->Day = QStringLiteral("Today");
        d->Forecast = QStringLiteral("Morning low clouds then sunny. Highs in the upper 60s.");
        a->WeatherDayForecast->append(d);
    }
    return a;
}

std::shared_ptr<AirlineDetail> airline() {
    auto a = std::make_shared<AirlineDetail>();
    a->Name = QStringLiteral("American Airlines");
    auto c = std::make_shared<AirlineContact>();
    c->Description = QStringLiteral("Reservations");
    c->AirlineContactPtObj = AirlineContactPointList();
    for (const char* v : {"1 800 433 7300", "www.aa.com"}) {
        auto p = std::make_shared<AirlineContactPoint>();
        p->Type =
            QLatin1String(v).startsWith(u'w') ? QStringLiteral("URL") : QStringLiteral("phone");
        p->Value = QString::fromLatin1(v);
        p->CountryCode = QStringLiteral("US");
        c->AirlineContactPtObj->append(p);
    }
    a->AirlineContactObj = AirlineContactList{c};
    return a;
}

// Pushes the screen onto a shown navigation stack and paints the window once;
// answers the nanoseconds from the push to the painted frame.
double pushAndPaint(ui::Window& window, ui::NavigationController& nav,
                    const std::function<ui::ViewController*()>& make) {
    QElapsedTimer t;
    // Started before make() runs, so building the controller and handing it its record count
    // towards the figure.
    t.start();
    nav.pushViewController(make(), false);
    window.repaint();
    // Read before the pop, which keeps the teardown out of the time.
    const double ns = double(t.nsecsElapsed());
    nav.popToRootViewControllerAnimated(false);
    // No event loop runs between rounds, so objects given to deleteLater would pile up; this
    // deletes them now, and each round starts from the root screen alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ns;
}

void BM_ReadWeatherFeed(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(readWeatherFeed(feedAnswer()));
}
BENCHMARK(BM_ReadWeatherFeed)->Unit(benchmark::kMicrosecond);

int reportFigures() {
    bench::Figures fig;
    // The first callable gives read.measured and the second read.baseline, so swapping them would
    // turn the ratio round.
    const bench::Pair read = bench::interleaved(
        101, [] { readWeatherFeed(feedAnswer()); }, [] { parseBare(feedAnswer()); });
    // The pair holds nanoseconds: 250,000 becomes 0.25 ms against the goal of 1.0 ms, and 250 us
    // in the detail text.
    fig.timeBelow("weather feed reader, 10-day answer", read.measured / 1e6, 1.0,
                  "reader " + std::to_string(read.measured / 1e3) + " us, bare expat " +
                      std::to_string(read.baseline / 1e3) + " us (" + std::to_string(read.ratio()) +
                      "x)");

    ui::Window window(ui::Window::phoneSize());
    auto* nav = new ui::NavigationController(new ui::ViewController, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    // Handles the events of the window's first showing now, so that they don't fall into the first
    // timed screen.
    QCoreApplication::processEvents();
    // Both records are made once, outside the timings. The lambdas below capture them by
    // reference, so they must outlive the loop over the screens.
    const auto a = airport();
    const auto al = airline();
    struct Screen {
        const char* name;
        std::function<ui::ViewController*()> make;
    } screens[] = {
        {"AirportInfo",
         [&] {
             auto* s = new AirportInfo;
             s->setRec(a);
             return s;
         }},
        {"AirlineInfo",
         [&] {
             auto* s = new AirlineInfo;
             s->setAirline(al);
             return s;
         }},
        {"DelayInfo",
         [&] {
             auto* s = new DelayInfo;
             s->setAirport(a);
             return s;
         }},
        {"WeatherInfo",
         [&] {
             auto* s = new WeatherInfo;
             s->setAirport(a);
             return s;
         }},
    };
    for (const Screen& sc : screens) {
        // The plain screen goes through the same window and stack, so what differs between the two
        // times is the screen itself.
        const bench::Pair open = bench::interleaved(
            21, [&] { pushAndPaint(window, *nav, sc.make); },
            [&] { pushAndPaint(window, *nav, [] { return new ui::ViewController; }); });
        fig.timeBelow(std::string("opening ") + sc.name + " (push to painted frame)",
                      open.measured / 1e6, 20.0,
                      "plain screen " + std::to_string(open.baseline / 1e6) + " ms");
    }

    // The web page: its spinner turns in the first frame; its web view is made after
    // it (the engine's libraries may be loaded already: the airline screen with a
    // web row loads them ahead).
    QElapsedTimer t;
    t.start();
    auto* page = new ShowWebPage;
    page->setShowURL(QUrl(QStringLiteral("http://127.0.0.1:9/")));
    nav->pushViewController(page, false);
    window.repaint();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Taken after the clock is read and with no events processed since the repaint, so it
    // describes the state at that first frame. A web view that already exists makes it false too.
    const bool spinning = page->loading() && page->loading()->isVisible() &&
                          page->loading()->isAnimating() && !page->myWebview();
    fig.timeBelow("web page screen: tap to spinner shown, web view not yet made", ms, 100.0,
                  spinning ? "spinner turning, no web view yet" : "SPINNER NOT SHOWN");
    // A missing spinner fails the run however quick the frame was: 12 ms without one still returns
    // 1.
    return spinning ? fig.status() : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, whose constructor picks the platform plugin. A platform
    // already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // as the application: no GL context shared ahead
    ui::useSystemFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The figures are taken after the registered benchmarks, and their result is the program's
    // exit code.
    return reportFigures();
}
