// The tablet's maps, each against the tightest floor for the same work, measured
// in interleaved rounds (the times are medians of the rounds, the ratio the
// median of the rounds' ratios, with its spread from the 10th to the 90th
// percentile):
//  - BM_AirportMap: a busy airport's 300 departures (the stand-in's scenario,
//    read by the answer reader) on the 4.0 result map of the right pane: the
//    screen made, pushed and laid out, the path overlays, circles and aircraft
//    built, its view painted once into an image. Floor: a repaint of the same
//    built screen into the same image (the land's tiles for that zoom drawn by
//    then): painting what was built at all. (QPainter stroking the same 300
//    paths on an image of the map's size takes longer than the screen's own
//    drawing, and so does replaying the screen's recorded drawing: neither is a
//    floor.) Goal: median under 50 ms.
//  - BM_PanFrame: one frame of a pan of that map (the centre moved by 6 points,
//    the paths projected again, one paint into an image). Floor: a bare repaint
//    of the same map widget into the same image. Goal: median under 16 ms.
//  - BM_FullMapSegment: the one-flight map switched between an airport and the
//    path (the segment change with its toolbar, without animation time, one
//    paint of the screen into an image). Floor: the map alone set to the same
//    region and the screen painted (the land's tiles for the new zoom drawn as
//    well): what moving the map costs without the screen's work. Goal: median
//    under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "benchmain.h"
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
#include "services/status/statusservice.h"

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
        services.status().runOnAnswer(scenario->recordsAnswer(flights, now),
                                      {QString(), false, state.StatusQuery, state.history});
        state.history->DepartureCode = airport;
        state.history->DepartureType = 0;
    }

    jl::byAirportMapView* pushAirportMap() {
        auto* map = new jl::byAirportMapView(services);
        map->setFlightObjects(*services.status().answer().JetloreObjects);
        nav->pushViewController(map, false);
        map->shouldAutorotateToInterfaceOrientation(jl::ui::InterfaceOrientation::LandscapeLeft);
        return map;
    }
};

// Measured and floor times of interleaved rounds (milliseconds).
struct Rounds {
    std::vector<double> measured, floor;
    void add(double measuredNs, double floorNs) {
        measured.push_back(measuredNs / 1e6);
        floor.push_back(floorNs / 1e6);
    }
    // The ratio of each round, sorted.
    std::vector<double> ratios() const {
        std::vector<double> r;
        for (size_t i = 0; i < measured.size(); ++i)
            if (floor[i] > 0) r.push_back(measured[i] / floor[i]);
        std::sort(r.begin(), r.end());
        return r;
    }
    // The ratio row and the time row of one figure.
    void figures(benchmark::State& state, const std::string& name, const std::string& floorName,
                 double ratioGoal, double msGoal) {
        const std::vector<double> r = ratios();
        const double ratio = r.empty() ? 0 : r[r.size() / 2];
        const size_t lo = r.size() / 10, hi = r.empty() ? 0 : r.size() - 1 - r.size() / 10;
        char detail[256];
        std::snprintf(detail, sizeof detail,
                      "%s: median %.3f ms, %s: median %.3f ms; round ratios p10-p90 %.2f-%.2fx",
                      name.c_str(), bench::median(measured), floorName.c_str(),
                      bench::median(floor), r.empty() ? 0 : r[lo], r.empty() ? 0 : r[hi]);
        ::figures.ratio(name + " / " + floorName + " (median of rounds)", ratio, ratioGoal, detail);
        ::figures.timeBelow(name + " (median)", bench::median(measured), msGoal);
        state.counters["median_ms"] = bench::median(measured);
        state.counters["floor_ms"] = bench::median(floor);
        state.counters["ratio"] = ratio;
    }
};

// Paints `w` and its children into `image` (the widget's size).
void paintInto(QWidget* w, QImage& image) {
    if (image.size() != w->size()) image = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&image);
}

void BM_AirportMap(benchmark::State& state) {
    Pane p;
    p.airportAnswer();
    Rounds rounds;
    QImage image;
    int annotations = 0;
    for (auto _ : state) {
        jl::byAirportMapView* map = nullptr;
        const double built = bench::nanos([&] {
            map = p.pushAirportMap();
            paintInto(map->view(), image);
        });
        state.PauseTiming();
        rounds.add(built, bench::nanos([&] { paintInto(map->view(), image); }));
        annotations = map->FMap() ? int(map->FMap()->annotations().size()) : 0;
        p.nav->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["flights"] = double(p.services.status().answer().JetloreObjects->size());
    state.counters["annotations"] = annotations;
    rounds.figures(state, "tablet by-airport map of 300 flights built and painted",
                   "a repaint of the same built screen", 4, 50);
}
BENCHMARK(BM_AirportMap)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PanFrame(benchmark::State& state) {
    Pane p;
    p.airportAnswer();
    jl::byAirportMapView* screen = p.pushAirportMap();
    jl::map::MapView* map = screen->FMap();
    p.window.repaint();
    Rounds rounds;
    QImage image;
    paintInto(map, image);
    int step = 0;
    for (auto _ : state) {
        const QPointF centre(map->width() / 2.0 + ((step++ % 2) ? 6 : -6), map->height() / 2.0);
        const double pan = bench::nanos([&] {
            map->setCenterCoordinate(map->convertPoint(centre));
            paintInto(map, image);
        });
        rounds.add(pan, bench::nanos([&] { paintInto(map, image); }));
    }
    rounds.figures(state, "tablet by-airport map of 300 flights, one pan frame",
                   "a bare repaint of the same map", 1.5, 16);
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
    // Where each segment leaves the map.
    jl::map::MapView* map = screen->fullMap()->map();
    jl::map::CoordinateRegion regions[2];
    for (int segment : {0, 1}) {
        screen->airportsegmentAction(segment);
        regions[segment] = map->region();
    }
    Rounds rounds;
    QImage image;
    paintInto(screen->view(), image);
    int step = 0;
    for (auto _ : state) {
        const int segment = (step++ % 2) ? 1 : 0;
        const double change = bench::nanos([&] {
            screen->airportsegmentAction(segment);
            paintInto(screen->view(), image);
        });
        // The map alone moved back and then to the same region again, painted.
        map->setRegion(regions[1 - segment]);
        paintInto(screen->view(), image);
        rounds.add(change, bench::nanos([&] {
                       map->setRegion(regions[segment]);
                       paintInto(screen->view(), image);
                   }));
    }
    rounds.figures(state, "tablet one-flight map, segment change without animation",
                   "the map alone moved to the same region and painted", 2, 16);
}

BENCHMARK(BM_FullMapSegment)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    bench::runInWidgetApp(argc, argv);
    return figures.status();
}
