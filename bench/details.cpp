// The phone detail screen: opening it for a flight of a fresh answer (screen
// built, pushed, laid out and painted offscreen) and the update after a refresh
// answer (flight found, strip and rows rebuilt, painted), against a bare
// navigation window with an empty screen as the baseline. The network is not
// part of it: the answers are at hand.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>

#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/localstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/status/statusservice.h"

using namespace jl;

namespace {

const QByteArray kAnswer =
    "<FlightHistoryGetRecordsResponse><FlightHistory FlightHistoryId=\"501\" FlightNumber=\"117\" "
    "StatusCode=\"A\" Status=\"Active\" ScheduledGateDepartureDate=\"2011-06-15T10:00:00\" "
    "ScheduledGateArrivalDate=\"2011-06-15T13:25:00\" "
    "ActualGateDepartureDate=\"2011-06-15T10:22:00\" "
    "EstimatedGateArrivalDate=\"2011-06-15T13:41:00\" DepartureTerminal=\"8\" DepartureGate=\"B3\" "
    "ArrivalTerminal=\"4\" ArrivalGate=\"47A\" BaggageClaim=\"C7\" ActualAircraftType=\"77W\">"
    "<Airline AirlineCode=\"AA\" Name=\"American Airlines\"/><Origin AirportCode=\"JFK\" "
    "Name=\"John F "
    "Kennedy International\"/><Destination AirportCode=\"LAX\" Name=\"Los Angeles International\"/>"
    "</FlightHistory></FlightHistoryGetRecordsResponse>";

// The application's state over a fresh user database and the bundle's reference one.
struct Env {
    QTemporaryDir dir;
    LocalStore store;
    AppDelegateState state;
    Services services{state};
    ui::Window window{ui::Window::phoneSize()};
    Env() {
        Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        Clock::setNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        LocalStore::setShared(&store);
        state.store = &store;
        AppDelegateState::setShared(&state);
        window.show();
    }
    ~Env() {
        AppDelegateState::setShared(nullptr);
        LocalStore::setShared(nullptr);
        store.close();
    }
    // A flight of a new answer (its derived values not yet computed).
    std::shared_ptr<FlightObject> freshFlight() {
        services.status().runOnAnswer(kAnswer);
        return services.status().answer().JetloreObjects->first();
    }
    // Lets the posted events (deferred deletes, layout and paint requests) run, as
    // the event loop does between two user actions.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_BareNavigationWindow(benchmark::State& st) {
    Env env;
    for (auto _ : st) {
        auto* nav = new ui::NavigationController(new ui::ViewController, &env.window);
        env.window.setRootViewController(nav);
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        st.PauseTiming();
        env.window.setRootViewController(nullptr);
        delete nav;
        env.settle();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_BareNavigationWindow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_OpenDetailScreen(benchmark::State& st) {
    Env env;
    for (auto _ : st) {
        st.PauseTiming();
        auto flight = env.freshFlight();
        st.ResumeTiming();
        auto* screen = new QZDetailStatusViewController(env.services);
        screen->setQzObj(flight);
        auto* nav = new ui::NavigationController(screen, &env.window);
        env.window.setRootViewController(nav);
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        st.PauseTiming();
        env.window.setRootViewController(nullptr);
        delete nav;
        env.settle();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDetailScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UpdateAfterRefreshAnswer(benchmark::State& st) {
    Env env;
    auto* screen = new QZDetailStatusViewController(env.services);
    screen->setQzObj(env.freshFlight());
    auto* nav = new ui::NavigationController(screen, &env.window);
    env.window.setRootViewController(nav);
    env.window.grab();
    env.settle();
    for (auto _ : st) {
        st.PauseTiming();
        env.freshFlight();  // the answer is the status service's
        st.ResumeTiming();
        // The poll finds the shown flight in the answer, then the screen follows.
        const auto shown = screen->qzObj();
        screen->updateAfterAnswer(details::findShownFlight(
            *env.services.status().answer().JetloreObjects, *shown, shown->FlightHistoryId));
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        st.PauseTiming();
        env.settle();
        st.ResumeTiming();
    }
    env.window.setRootViewController(nullptr);
    delete nav;
}
BENCHMARK(BM_UpdateAfterRefreshAnswer)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
