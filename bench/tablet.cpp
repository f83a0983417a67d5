// The tablet window turned between landscape and portrait with both panes full: a
// busy airport's result list (300 flights from the stand-in's scenario, read by
// the answer reader) on the left with its filter open, its map and a flight's
// detail screen on the right:
//  - BM_Rotation: one quarter turn, i.e. the shell's relayout of both panes, the
//    rotation callbacks of every screen on both stacks, and one paint of the
//    window offscreen.
// Reported per run: the mean (Google Benchmark's time) and, as counters, the
// median and the slowest in milliseconds. Goal: the median under 16 ms.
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
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "platform/ui/window.h"
#include "search/leftviewcontroller.h"
#include "search/qzlistflightsipad.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shell/mainviewcontroller.h"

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
    jl::ui::Window window{jl::ui::Window::tabletSize()};
    jl::MainViewController* shell = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;
    int flights = 0;

    Screen() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
        jl::DeviceProfile::current().family = jl::DeviceFamily::Tablet;
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        QString airport;
        state.StatusQuery = 2;
        state.listViewType = 2;
        jl::StatusService& status = services.status();
        status.runOnAnswer(busyAirportAnswer(&airport),
                           {QString(), false, state.StatusQuery, state.history});
        state.history->DepartureCode = airport;
        state.history->DepartureCodeDesc = airport;
        state.history->QueryTimePeriod = 6;
        const jl::FlightList answered = *status.answer().JetloreObjects;
        flights = int(answered.size());

        shell = new jl::MainViewController(services, &window);
        window.setRootViewController(shell);
        window.show();
        jl::ui::installRotateCommand(&window);
        jl::StatusReply answer = status.answer();
        answer.outcome = jl::QueryOutcome::SeveralFlights;
        shell->lview()->showResults(answer);
        QCoreApplication::processEvents();
        if (auto* list =
                qobject_cast<jl::QZListFlightsIPad*>(shell->leftNavbar()->topViewController()))
            list->filterAction();
        if (!answered.isEmpty()) state.selectedFlightObject = answered.first();
        shell->loadFlightDetails();
        QCoreApplication::processEvents();
        window.repaint();
    }
    ~Screen() {
        window.setRootViewController(nullptr);
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::Clock::reset();
    }
};

void BM_Rotation(benchmark::State& state) {
    Screen s;
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        jl::ui::rotate(&s.window);
        s.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        QCoreApplication::processEvents();  // what the turn left for later
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["flights"] = s.flights;
    state.counters["screens"] = double(s.shell->leftNavbar()->viewControllers().size() +
                                       s.shell->rightNavbar()->viewControllers().size());
}
BENCHMARK(BM_Rotation)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
