// The phone result list of a busy airport's answer (300 flights from the
// stand-in's scenario, read by the answer reader as a real query's would be):
//  - BM_ListLoad: the list made and pushed, its rows built, laid out and the
//    window painted offscreen;
//  - BM_FilterChange: one pick in the open filter (an airline, a status, all
//    again, in turn) up to the window painted with the new rows.
// Reported per run: the mean (Google Benchmark's time) and, as counters, the
// median and the slowest in milliseconds. Goal: both medians under 16 ms.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/localstore.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/window.h"
#include "search/qzlistflights.h"
#include "services/services.h"
#include "services/status/statusservice.h"

namespace {

const QDate kDay(2011, 6, 15);

QByteArray busyAirportAnswer(QString* airport) {
    auto sc = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
    if (!sc) return QByteArray();
    const QDateTime now(kDay, QTime(14, 0), Qt::UTC);
    *airport = sc->busiestAirport();
    auto flights = sc->departures(*airport, QDateTime(kDay, QTime(0, 0), Qt::UTC),
                                  QDateTime(kDay.addDays(3), QTime(23, 59), Qt::UTC), now);
    if (flights.size() > 300) flights.resize(300);
    return sc->recordsAnswer(flights, now);
}

struct Screen {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{jl::ui::Window::phoneSize()};
    jl::ui::NavigationController* nav = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;

    Screen() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        QString airport;
        state.StatusQuery = 2;
        state.listViewType = 2;
        services.status().runOnAnswer(busyAirportAnswer(&airport),
                                      {QString(), false, state.StatusQuery, state.history});
        state.history->DepartureCode = airport;
        state.history->DepartureCodeDesc = airport;
        state.history->QueryTimePeriod = 6;
        nav = new jl::ui::NavigationController(new jl::ui::ViewController, &window);
        window.setRootViewController(nav);
        window.show();
        window.repaint();
    }
    ~Screen() {
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::Clock::reset();
    }
};

void report(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
}

void BM_ListLoad(benchmark::State& state) {
    Screen s;
    std::vector<double> ms;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto* list = new jl::QZListFlights_4(s.services);
        s.nav->pushViewController(list, false);
        s.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = list->myTableView()->numberOfRowsInSection(0);
        state.PauseTiming();
        s.nav->popViewControllerAnimated(false);  // deleted later, by the stack
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    report(state, ms);
    state.counters["flights"] = rows;
}
BENCHMARK(BM_ListLoad)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_FilterChange(benchmark::State& state) {
    Screen s;
    auto* list = new jl::QZListFlights_4(s.services);
    s.nav->pushViewController(list, false);
    list->filterAction();
    s.window.repaint();
    jl::ui::PickerView* picker = list->myPickerView();
    std::vector<double> ms;
    int step = 0, narrowest = 1 << 30;
    for (auto _ : state) {
        // An airline, all airlines, a status, all statuses: every pick rebuilds.
        const int i = step++ % 4;
        QElapsedTimer t;
        t.start();
        if (i == 0) list->filterByAirline();
        if (i == 2) list->filterByStatus();
        const int row = (i % 2 == 0) ? 1 + (step / 4) % 3 : 0;
        picker->selectRow(row, 0, false);
        list->didSelectRow(picker, row, 0);
        s.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        narrowest = std::min(narrowest, int(list->flightObjects().size()));
    }
    report(state, ms);
    state.counters["flights"] = double(list->answerFlights().size());
    state.counters["narrowest"] = narrowest;
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
