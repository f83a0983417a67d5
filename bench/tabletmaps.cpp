// The tablet's maps:
//  - BM_AirportMap: a busy airport's 300 departures (the stand-in's scenario,
//    read by the answer reader) on the 4.0 result map of the right pane: the
//    screen made and laid out, the path overlays, circles and aircraft built, the
//    window painted once. Goal: median under 50 ms.
//  - BM_PanFrame: one frame of a pan of that map (the centre moved by a few
//    points, the zoom sizes of every circle and aircraft, one paint). Goal: median
//    under 16 ms.
//  - BM_FullMapSegment: the one-flight map switched between an airport and the
//    path (the segment change with its toolbar, without animation time, one
//    paint). Goal: median under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/localstore.h"
#include "figures.h"
#include "flightdata.h"
#include "flightmaps/showfullmapview.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/services.h"

namespace {

const QDate kDay(2011, 6, 15);
bench::Figures figures;

struct Pane {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{QSize(664, 706)};
    jl::ui::NavigationController* nav = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;
    std::shared_ptr<jl::standin::FlightScenario> scenario;

    Pane() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        jl::UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 1);
        jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        jl::map::MapView::setAnimationsEnabled(false);
        scenario = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
        nav = new jl::ui::NavigationController(new jl::ui::ViewController, &window);
        nav->setNavigationBarHidden(true);
        window.setRootViewController(nav);
        window.show();
        window.repaint();
    }
    ~Pane() {
        jl::map::MapView::setAnimationsEnabled(true);
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::Clock::reset();
    }

    // 300 departures of the busiest airport over a few days.
    void airportAnswer() {
        const QDateTime now(kDay, QTime(14, 0), Qt::UTC);
        const QString airport = scenario->busiestAirport();
        auto flights =
            scenario->departures(airport, QDateTime(kDay, QTime(0, 0), Qt::UTC),
                                 QDateTime(kDay.addDays(3), QTime(23, 59), Qt::UTC), now);
        if (flights.size() > 300) flights.resize(300);
        state.StatusQuery = 2;
        state.parseAnswer(scenario->recordsAnswer(flights, now));
        state.history->DepartureCode = airport;
        state.history->DepartureType = 0;
    }

    jl::byAirportMapView* pushAirportMap() {
        auto* map = new jl::byAirportMapView;
        map->setServices(&services);
        map->setFlightObjects(*state.JetloreObjects);
        nav->pushViewController(map, false);
        map->shouldAutorotateToInterfaceOrientation(jl::ui::InterfaceOrientation::LandscapeLeft);
        return map;
    }
};

void report(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
}

void BM_AirportMap(benchmark::State& state) {
    Pane p;
    p.airportAnswer();
    std::vector<double> ms;
    int annotations = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        jl::byAirportMapView* map = p.pushAirportMap();
        p.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        annotations = map->FMap() ? int(map->FMap()->annotations().size()) : 0;
        p.nav->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report(state, ms);
    state.counters["flights"] = double(p.state.JetloreObjects->size());
    state.counters["annotations"] = annotations;
    figures.timeBelow("tablet by-airport map of 300 flights built and painted (median)",
                      bench::median(ms), 50);
}
BENCHMARK(BM_AirportMap)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PanFrame(benchmark::State& state) {
    Pane p;
    p.airportAnswer();
    jl::byAirportMapView* screen = p.pushAirportMap();
    jl::map::MapView* map = screen->FMap();
    p.window.repaint();
    std::vector<double> ms;
    int step = 0;
    for (auto _ : state) {
        const QPointF centre(map->width() / 2.0 + ((step++ % 2) ? 6 : -6), map->height() / 2.0);
        QElapsedTimer t;
        t.start();
        map->setCenterCoordinate(map->convertPoint(centre));
        map->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report(state, ms);
    figures.timeBelow("tablet by-airport map of 300 flights, one pan frame (median)",
                      bench::median(ms), 16);
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_FullMapSegment(benchmark::State& state) {
    Pane p;
    auto f = std::make_shared<jl::FlightObject>();
    f->AirlineCode = "BA";
    f->AirlineName = "British Airways";
    f->FlightNumber = "178";
    f->AirportCode = "JFK";
    f->DAirportCode = "LHR";
    f->ScheduledGateDepartureDate = "2011-06-15 11:00:00";
    f->ScheduledGateArrivalDate = "2011-06-15 18:10:00";
    f->DepartureAirportTimeZoneOffset = "0";
    f->ArrivalAirportTimeZoneOffset = "0";
    f->StatusCode = "A";
    jl::DeviceProfile::current().systemVersion = 4.2;
    jl::ShowFullMapView* screen = jl::openFullMapView(p.nav, p.services, f, 0);
    screen->shouldAutorotateToInterfaceOrientation(jl::ui::InterfaceOrientation::LandscapeLeft);
    p.window.repaint();
    std::vector<double> ms;
    int step = 0;
    for (auto _ : state) {
        const int segment = (step++ % 2) ? 1 : 0;
        QElapsedTimer t;
        t.start();
        screen->airportsegmentAction(segment);
        p.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report(state, ms);
    figures.timeBelow("tablet one-flight map, segment change without animation (median)",
                      bench::median(ms), 16);
}
BENCHMARK(BM_FullMapSegment)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return figures.status();
}
