// The calendar export on a user database in a temporary documents folder:
//  - switching export on for 200 trip flights (50 trips of 4): one event file
//    each, every flight and trip stored; goal: under 500 ms median;
//  - baseline: writing 200 files of the same size with QSaveFile, nothing else,
//    in rounds interleaved with the export's.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "figures.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripsservice.h"

namespace {

constexpr int kTrips = 50, kFlights = 4;
const char* const kAirports[] = {"NRT", "SFO", "JFK", "LHR", "FRA", "SYD", "HNL", "BOM"};
bench::Figures figures;

struct Fixture {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::TripsService trips{state};

    Fixture() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        store.migrationforAddingTrips();
        store.migrationforAddingNotes();
        store.migrationforAddingPushNotifications();
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        trips.store().tripsTableMigration();
        for (int t = 0; t < kTrips; ++t) {
            auto trip = std::make_shared<jl::TripObject>();
            trip->tripName = QStringLiteral("Trip %1").arg(t);
            trips.store().SaveTrip(trip);
            for (int i = 0; i < kFlights; ++i) {
                auto f = std::make_shared<jl::TripFlight>();
                f->AirlineCode = QStringLiteral("JL");
                f->AirlineName = QStringLiteral("Japan Air");
                f->FlightNumber = QString::number(100 + t * kFlights + i);
                f->AirportCode = QLatin1String(kAirports[i % 8]);
                f->DAirportCode = QLatin1String(kAirports[(i + 1) % 8]);
                f->City = QStringLiteral("Departure City");
                f->DCity = QStringLiteral("Arrival City");
                f->DepartureDate = jl::service::wallClock(
                    QStringLiteral("2011-07-%1 09:30:00").arg(1 + (t % 28), 2, 10, QChar('0')));
                f->ArrivalDate = f->DepartureDate.addSecs(3600 * 5);
                f->updateTrackingId();
                trips.store().saveMyFlight(*f, trip);
                trip->tripFlights << f;
            }
            trips.store().TripList << trip;
        }
    }
    ~Fixture() { jl::AppDelegateState::setShared(nullptr); }
};

// Plain writes of `count` files of `body` into `folder`, each replaced whole.
void plainWrites(const QString& folder, const QByteArray& body, int count) {
    for (int i = 0; i < count; ++i) {
        QSaveFile f(folder + QStringLiteral("/%1.ics").arg(i));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(body);
            f.commit();
        }
    }
}

void BM_SwitchOn(benchmark::State& st) {
    Fixture fx;
    jl::calendar::FlightCalendar exporter;
    exporter.store().ensureCalendar();
    // One export first, to learn the size of an event file for the baseline.
    exporter.exportAll(fx.trips);
    const auto cal = exporter.store().calendars().first();
    qint64 bytes = 0;
    auto files = QDir(cal.path).entryInfoList({QStringLiteral("*.ics")});
    for (const auto& f : files) bytes += f.size();
    const QByteArray body(files.isEmpty() ? 1024 : int(bytes / files.size()), 'x');
    const QString folder = fx.dir.filePath(QStringLiteral("plain"));
    QDir().mkpath(folder);

    // Rounds of the export and of the baseline interleaved, so that both see the
    // same load of the machine (the disk is shared: its syncs dominate both).
    std::vector<double> ms, base;
    for (auto _ : st) {
        st.PauseTiming();
        exporter.removeAll(fx.trips);
        st.ResumeTiming();
        ms.push_back(bench::nanos([&] { exporter.exportAll(fx.trips); }) / 1e6);
        st.PauseTiming();
        base.push_back(bench::nanos([&] { plainWrites(folder, body, kTrips * kFlights); }) / 1e6);
        st.ResumeTiming();
    }
    if (ms.empty()) return;
    files = QDir(cal.path).entryInfoList({QStringLiteral("*.ics")});
    st.counters["events"] = double(files.size());
    st.counters["bytes_per_event"] = double(body.size());
    const double median = bench::median(ms), baseMedian = bench::median(base);
    const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
    figures.timeBelow("calendar export switched on for 200 trip flights (median)", median, 500,
                      "baseline: 200 plain file writes " + std::to_string(baseMedian) +
                          " ms, ratio " + std::to_string(median / std::max(0.001, baseMedian)) +
                          "x; export rounds " + std::to_string(*lo) + " to " + std::to_string(*hi) +
                          " ms");
}
BENCHMARK(BM_SwitchOn)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return figures.status();
}
