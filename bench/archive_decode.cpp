// A history-cache hit for a 300-flight answer, read from the user database and
// decoded into records, against libplist alone reading the same three archives.
// Exits non-zero when the ratio misses its goal.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/appstate.h"
#include "core/localstore.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "search/queryformat.h"

namespace {

constexpr double kGoal = 1.3;
const QDate kDay(2011, 6, 15);

QByteArray busyAirportAnswer() {
    auto sc = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
    if (!sc) return QByteArray();
    const QDateTime now(kDay, QTime(14, 0), Qt::UTC);
    auto flights = sc->departures(sc->busiestAirport(), QDateTime(kDay, QTime(0, 0), Qt::UTC),
                                  QDateTime(kDay.addDays(3), QTime(23, 59), Qt::UTC), now);
    if (flights.size() > 300) flights.resize(300);
    return sc->recordsAnswer(flights, now);
}

// A user database holding one cached 300-flight answer.
struct CachedAnswer {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState app;
    std::vector<QByteArray> blobs;  // the airline, airport and flight archives of the row

    bool setUp() {
        jl::Paths::setDocuments(dir.filePath("documents"));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        app.store = &store;
        app.StatusQuery = 2;
        app.requestedURL = jl::query::byAirportURL("ATL", kDay, 5, false);
        app.parseAnswer(busyAirportAnswer());  // fetched once: saved in the history table
        jl::sql::Statement st(store.database(), "select AIRLINE, AIRPORT, STATUS from history");
        if (!st.next()) return false;
        for (int i = 0; i < 3; ++i) blobs.push_back(st.blob(i));
        return hit() == 300;
    }
    qsizetype hit() {
        app.parsingState = 1;
        if (!app.getHistoryData()) return -1;
        return app.JetloreObjects->size();
    }
    void libplistAlone() const {
        for (const QByteArray& b : blobs) {
            plist_t root = nullptr;
            plist_from_bin(b.constData(), uint32_t(b.size()), &root);
            benchmark::DoNotOptimize(root);
            plist_free(root);
        }
    }
};

CachedAnswer* g_cached = nullptr;

void BM_CacheHitFromDatabase(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_cached->hit());
}
BENCHMARK(BM_CacheHitFromDatabase)->Unit(benchmark::kMillisecond);

void BM_LibplistReadsTheSameArchives(benchmark::State& state) {
    for (auto _ : state) g_cached->libplistAlone();
}
BENCHMARK(BM_LibplistReadsTheSameArchives)->Unit(benchmark::kMillisecond);

// This thread's processor time in nanoseconds: a loaded machine stretches wall
// time far more than the work.
double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The ratio in one run: interleaved rounds, medians compared.
double ratio() {
    std::vector<double> hit, bare;
    for (int round = 0; round < 61; ++round) {
        double t = cpuNow();
        g_cached->hit();
        hit.push_back(cpuNow() - t);
        t = cpuNow();
        g_cached->libplistAlone();
        bare.push_back(cpuNow() - t);
    }
    std::sort(hit.begin(), hit.end());
    std::sort(bare.begin(), bare.end());
    const double h = hit[hit.size() / 2], b = bare[bare.size() / 2];
    std::printf("cache hit, 300 flights: %.2f ms; libplist reading the same %lld+%lld+%lld bytes: %.2f ms; "
                "ratio %.2f (goal <= %.1f)\n",
                h / 1e6, static_cast<long long>(g_cached->blobs[0].size()),
                static_cast<long long>(g_cached->blobs[1].size()),
                static_cast<long long>(g_cached->blobs[2].size()), b / 1e6, h / b, kGoal);
    return h / b;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
    CachedAnswer cached;
    if (!cached.setUp()) {
        std::fprintf(stderr, "could not cache the 300-flight answer\n");
        return 1;
    }
    g_cached = &cached;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bool met = ratio() <= kGoal;
    cached.store.close();
    return met ? 0 : 1;
}
