// The phone's maps:
//  - BM_ListToMap: a busy airport's result list of 300 flights (the stand-in's
//    scenario, read by the answer reader) flipped to its 4.0 map: the map made,
//    the path overlays, circles and aircraft built, the window painted once.
//    Goal: median under 50 ms.
//  - BM_TripsMap: the 4.0 trips map of 200 trip flights drawn from the trip list
//    (two airport lookups per flight, the overlays, circles and bubbles) and
//    painted once. Goal: median under 30 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "benchmain.h"
#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/localstore.h"
#include "figures.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screenkit/overlaybuilders.h"
#include "search/qzlistflights.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/tripsservice.h"
#include "trips/tripsmapview.h"

namespace {

const QDate kDay(2011, 6, 15);
// Filled by the benchmarks below as they run and read once by main at the end, so it has to
// outlive both.
bench::Figures figures;

// Member order matters, because members are destroyed in reverse. The window goes before the
// services and state it shows, the services go before the state they were built on, and the
// temporary directory goes last, after the store.
struct Screen {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{jl::ui::Window::phoneSize()};
    jl::ui::NavigationController* nav = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;
    std::shared_ptr<jl::standin::FlightScenario> scenario;

    Screen() {
        // Both paths point into the temporary directory before the defaults are written and the
        // database is created, so the order of these first steps must stay.
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        jl::UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 1);
        // The same instant that airportAnswer() passes as now, so the result does not depend on
        // the day of the run.
        jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        jl::map::MapView::setAnimationsEnabled(false);
        scenario = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
        nav = new jl::ui::NavigationController(new jl::ui::ViewController, &window);
        window.setRootViewController(nav);
        window.show();
        window.repaint();
    }
    // This body runs before any member is destroyed, so the shared pointers are cleared while the
    // state and the store still exist.
    ~Screen() {
        jl::map::MapView::setAnimationsEnabled(true);
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::Clock::reset();
    }

    // 300 departures of the busiest airport over a few days, as the list gets them.
    void airportAnswer() {
        const QDateTime now(kDay, QTime(14, 0), Qt::UTC);
        const QString airport = scenario->busiestAirport();
        // The range runs from 00:00 on 15 June to 23:59 on 18 June. A longer result is cut to 300
        // and a shorter one stays as it is, so the flights counter shows the real size.
        auto flights =
            scenario->departures(airport, QDateTime(kDay, QTime(0, 0), Qt::UTC),
                                 QDateTime(kDay.addDays(3), QTime(23, 59), Qt::UTC), now);
        if (flights.size() > 300) flights.resize(300);
        state.StatusQuery = 2;
        state.listViewType = 2;
        services.status().runOnAnswer(scenario->recordsAnswer(flights, now),
                                      {QString(), false, state.StatusQuery, state.history});
        state.history->DepartureCode = airport;
        state.history->DepartureType = 0;
    }

    // 200 trip flights in 20 trips, between the scenario's airports.
    void trips() {
        const auto& airports = scenario->airports();
        services.trips().store().tripList().clear();
        int n = 0;
        for (int t = 0; t < 20; ++t) {
            auto trip = std::make_shared<jl::TripObject>();
            trip->tripName = QStringLiteral("Trip %1").arg(t);
            for (int i = 0; i < 10; ++i, ++n) {
                auto f = std::make_shared<jl::TripFlight>();
                f->AirlineCode = QStringLiteral("AA");
                f->FlightNumber = QString::number(100 + n);
                // n runs on across the trips from 0 to 199, giving flight numbers 100 to 299. Both
                // indexes wrap at the number of airports, which must not be zero: n = 1 takes
                // entries 1 and 10 when there are more than ten.
                f->AirportCode = airports[size_t(n) % airports.size()].code;
                f->DAirportCode = airports[size_t(n * 7 + 3) % airports.size()].code;
                // n % 9 - 4 runs from -4 to 4, so the dates cycle from 11 to 19 June: n = 0 gives
                // 11 June, n = 8 gives 19 June and n = 9 starts again.
                f->DepartureDate = QDateTime(kDay.addDays(n % 9 - 4), QTime(9, 0), Qt::UTC);
                trip->tripFlights.append(f);
            }
            services.trips().store().tripList().append(trip);
        }
    }
};

// Sorts the caller's samples in place. With an even count the median counter is the upper middle
// value: index 20 of 40. No samples give 0.
void report(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
}

void BM_ListToMap(benchmark::State& state) {
    Screen s;
    s.airportAnswer();
    std::vector<double> ms;
    int flights = 0, aircraft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs a new list, since the one before has already been flipped to its map.
        // Making it and its first paint stay off the clock.
        auto* list = new jl::QZListFlights_4(s.services);
        s.nav->pushViewController(list, false);
        s.window.repaint();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // The segment is selected before its handler is called directly. The repaint draws at
        // once, so the map's first frame falls inside the measured time.
        list->titleSegment()->setSelectedSegmentIndex(1);
        list->mysegmentAction();
        s.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        // Read before the pop, while the list is still alive; the counters therefore show the last
        // round.
        flights = int(list->flightObjects().size());
        aircraft = list->FMap() ? int(list->FMap()->annotations().size()) : 0;
        s.nav->popViewControllerAnimated(false);
        // No event loop turns between rounds, so objects waiting on deleteLater are freed here by
        // hand. Otherwise they would pile up over the 40 rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report(state, ms);
    state.counters["flights"] = flights;
    state.counters["annotations"] = aircraft;
    figures.timeBelow("phone list of 300 flights to its 4.0 map (median)", bench::median(ms), 50);
}
// With a fixed count the library makes no trial runs to choose one, so the function runs once per
// repetition and records its figure once.
BENCHMARK(BM_ListToMap)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_TripsMap(benchmark::State& state) {
    Screen s;
    s.trips();
    // One view serves all rounds, so those after the first redraw a view already filled. Declared
    // after the Screen, it is destroyed before the window and services it was given.
    jl::TripsMapView_4 view(s.services.trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372),
                            &s.window);
    view.show();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        view.showFlightPath();
        view.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report(state, ms);
    state.counters["bubbles"] = double(view.overlay_map()->EnrouteFlights.size());
    figures.timeBelow("trips map of 200 trip flights (median)", bench::median(ms), 30);
}
BENCHMARK(BM_TripsMap)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

int main(int argc, char** argv) {
    bench::runInWidgetApp(argc, argv);
    // The exit status comes from the recorded figures, read after the benchmarks have run.
    return figures.status();
}
