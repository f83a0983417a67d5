// The phone trips screen: reloading it over 200 trip flights in 20 trips
// (the trip list rebuilt from the store, the rows in view built, laid out and
// painted offscreen), and the same reload without the store read.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QTemporaryDir>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "trips/jetloreviewcontroller.h"

using namespace jl;

namespace {

struct Env {
    QTemporaryDir dir;
    LocalStore store;
    AppDelegateState state;
    Services services{state};
    ui::Window window{ui::Window::phoneSize()};
    JetloreViewController* screen = nullptr;

    Env() {
        Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        Clock::setNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        LocalStore::setShared(&store);
        state.store = &store;
        AppDelegateState::setShared(&state);
        services.trips().store().tripsTableMigration();
        fill();
        screen = new JetloreViewController(services);
        auto* nav = new ui::NavigationController(screen, &window);
        window.setRootViewController(nav);
        window.show();
        settle();
        // The search form opens only when no flight is current; here one is.
        if (screen->modalViewController()) screen->dismissModalViewControllerAnimated(false);
        settle();
    }
    ~Env() {
        cancelPerforms(screen);
        AppDelegateState::setShared(nullptr);
        LocalStore::setShared(nullptr);
        store.close();
    }
    // 20 trips of 10 flights each, one a day from today on.
    void fill() {
        for (int t = 0; t < 20; ++t) {
            auto trip = std::make_shared<TripObject>();
            trip->tripName = QStringLiteral("Trip %1").arg(t + 1);
            trip->Status = kTripStatusAdded;
            for (int i = 0; i < 10; ++i) {
                auto f = std::make_shared<TripFlight>();
                f->AirlineCode = QStringLiteral("AA");
                f->AirlineName = QStringLiteral("American Airlines");
                f->FlightNumber = QString::number(100 + t * 10 + i);
                f->AirportCode = QStringLiteral("JFK");
                f->City = QStringLiteral("New York");
                f->DAirportCode = QStringLiteral("LAX");
                f->DCity = QStringLiteral("Los Angeles");
                const QDate day = QDate(2011, 6, 15).addDays(t * 10 + i);
                f->DepartureDate = QDateTime(day, QTime(16, 0), Qt::UTC);
                f->ArrivalDate = QDateTime(day, QTime(19, 10), Qt::UTC);
                f->isDepartureTime = f->isArrivalTime = true;
                f->Status = kTripStatusAdded;
                trip->tripFlights << f;
            }
            trip->startdate = trip->tripFlights.first()->DepartureDate;
            services.trips().store().SaveTrip(trip);
            for (const auto& f : trip->tripFlights) services.trips().store().saveMyFlight(*f, trip);
        }
        services.trips().store().populateTripList();
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// What the screen does when it appears: the list rebuilt from the store, then the
// table reloaded and painted.
void BM_TripsScreenAppears(benchmark::State& st) {
    Env env;
    for (auto _ : st) {
        env.screen->viewWillAppear(false);
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        st.PauseTiming();
        env.settle();
        st.ResumeTiming();
    }
    st.counters["flights"] = 200;
}
BENCHMARK(BM_TripsScreenAppears)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A reload after a trip sync: rows built, laid out and painted.
void BM_ReloadTripsData(benchmark::State& st) {
    Env env;
    for (auto _ : st) {
        env.screen->reloadTripsData();
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
        st.PauseTiming();
        env.settle();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_ReloadTripsData)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
