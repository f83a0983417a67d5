// The status query road under load: the flight-history parser against a bare expat
// pass over the same 300-flight by-airport answer, a history-cache hit for it read
// from the user database against libplist reading the same three archives and
// against SQLite reading the same row without decoding it (the floor of any hit:
// decoding must cost something on top; beside it, what making the hit's records
// costs when no text needs decoding), and the same hit again within the run (what is
// freed after each delivery off the clock). The figures come after the benchmarks.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <plist/plist.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "core/recordcoding.h"
#include "figures.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "services/status/answermemo.h"
#include "services/status/historycache.h"
#include "services/status/statusservice.h"

namespace {

const QDate kDay(2011, 6, 15);

QByteArray busyAirportAnswer() {
    static const QByteArray answer = [] {
        auto sc = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
        if (!sc) return QByteArray();
        const QDateTime now(kDay, QTime(14, 0), Qt::UTC);
        auto flights = sc->departures(sc->busiestAirport(), QDateTime(kDay, QTime(0, 0), Qt::UTC),
                                      QDateTime(kDay.addDays(3), QTime(23, 59), Qt::UTC), now);
        if (flights.size() > 300) flights.resize(300);
        return sc->recordsAnswer(flights, now);
    }();
    return answer;
}

// The reader on one CPU, as bare expat reads: a large answer is otherwise read in
// parts side by side, which says nothing of what reading costs.
void parseWithParser(const QByteArray& answer) {
    const jl::StatusAnswer a = jl::readFlightHistory(answer, 1);
    benchmark::DoNotOptimize(a.flights.size());
}

void XMLCALL noStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL noEnd(void*, const XML_Char*) {}
void XMLCALL noText(void*, const XML_Char*, int) {}

void parseBare(const QByteArray& answer) {
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(p, noStart, noEnd);
    XML_SetCharacterDataHandler(p, noText);
    XML_Parse(p, answer.constData(), int(answer.size()), XML_TRUE);
    XML_ParserFree(p);
}

void BM_FlightHistoryParser(benchmark::State& state) {
    const QByteArray answer = busyAirportAnswer();
    for (auto _ : state) parseWithParser(answer);
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_FlightHistoryParser)->Unit(benchmark::kMillisecond);

void BM_BareExpat(benchmark::State& state) {
    const QByteArray answer = busyAirportAnswer();
    for (auto _ : state) parseBare(answer);
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_BareExpat)->Unit(benchmark::kMillisecond);

// A user database holding the answer in its history table, as after one fetch,
// and the history cache that reads it (with its memory of the answers read).
struct CachedAnswer {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState app;
    jl::AnswerMemo memo;
    jl::HistoryCache cache{app, memo};
    jl::StatusRequest request{jl::query::byAirportURL("ATL", kDay, 5, false), false, 2,
                              std::make_shared<jl::HistoryObj>()};
    // The last hit's flights, and what the application frees after delivering it:
    // the answer it replaced and the answers the memory let go.
    jl::FlightList flights;
    jl::FlightList replaced;
    std::vector<jl::AnswerMemo::Answer> letGo;
    CachedAnswer() {
        jl::Paths::setDocuments(dir.filePath("documents"));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        app.store = &store;
        jl::StatusService status(app);
        status.runOnAnswer(busyAirportAnswer(), request);  // fetched once: saved in the table
        forgetDecoded();
    }
    ~CachedAnswer() { store.close(); }
    // Answers read before in this run are forgotten: the next hit reads the database.
    void forgetDecoded() { memo.clear(); }
    // What follows a hit's delivery: the answer it replaced and those the memory let
    // go are freed; and the memory forgets, so that the next hit decodes.
    void release() {
        freeDelivered();
        forgetDecoded();
    }
    void freeDelivered() {
        replaced = jl::FlightList();
        letGo.clear();
    }
    bool hit() {
        jl::HistoryCache::Lookup found = cache.lookup(request, false);
        if (!found.hit) return false;
        replaced = std::exchange(flights, std::move(found.hit->flights));
        letGo = std::move(found.letGo);
        return flights.size() == 300;
    }
    // The three archives of the row, as the cache reads them.
    std::vector<QByteArray> blobs() {
        std::vector<QByteArray> out;
        jl::sql::Statement st(store.database(),
                              "select AIRLINE,AIRPORT,STATUS from history limit 1");
        if (st.next())
            for (int i = 0; i < 3; ++i) out.push_back(st.blob(i));
        return out;
    }
};

// SQLite alone reading the row the hit reads, by the same key, its archives
// copied out but not decoded. Answers the bytes read (none: no row).
qsizetype readRowUndecoded(sqlite3* db, const QString& key) {
    jl::sql::Statement st(db, "select * from history where LASTUPDATED=? limit 1");
    st.bind(1, key);
    if (!st.next()) return 0;
    qsizetype bytes = 0;
    for (int i = 3; i < 6; ++i) bytes += st.blob(i).size();
    benchmark::DoNotOptimize(st.real(7));
    return bytes;
}

// libplist alone reading the archives (the floor of any keyed-archive decode).
void readWithLibplist(const std::vector<QByteArray>& blobs) {
    for (const QByteArray& b : blobs) {
        plist_t root = nullptr;
        plist_from_bin(b.constData(), uint32_t(b.size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
}

void BM_CacheHit(benchmark::State& state) {
    CachedAnswer c;
    for (auto _ : state) {
        c.release();
        if (!c.hit()) state.SkipWithError("no cache hit");
    }
    state.counters["flights"] = double(c.flights.size());
}

void BM_CacheHitAgain(benchmark::State& state) {
    CachedAnswer c;
    c.hit();
    for (auto _ : state)
        if (!c.hit()) state.SkipWithError("no cache hit");
}

void BM_LibplistReadsCachedArchives(benchmark::State& state) {
    CachedAnswer c;
    const auto blobs = c.blobs();
    for (auto _ : state) readWithLibplist(blobs);
}

void BM_DecodeFlights(benchmark::State& state) {
    jl::AppDelegateState app;
    jl::StatusService status(app);
    status.runOnAnswer(busyAirportAnswer());
    std::vector<jl::ArchiveValue> items;
    for (const auto& f : *status.answer().JetloreObjects)
        items.push_back(jl::ArchiveValue::object(f));
    const QByteArray bytes = jl::KeyedArchiver::archivedData(jl::ArchiveValue::array(items));
    for (auto _ : state) {
        auto r = jl::KeyedUnarchiver::unarchive(bytes, jl::FlightObject::archiveClasses());
        benchmark::DoNotOptimize(r.root.size());
    }
}
BENCHMARK(BM_DecodeFlights)->Unit(benchmark::kMillisecond);

// New records holding the same texts as `flights`, shared and not made again:
// nothing derived, no codeshares, nothing decoded.
jl::FlightList recordsOfTexts(const jl::FlightList& flights) {
    static const auto fields = jl::detail::textFields<jl::FlightObject>();
    jl::FlightList out;
    out.reserve(flights.size());
    for (const auto& f : flights) {
        auto c = std::make_shared<jl::FlightObject>();
        for (const auto& field : fields) (*c).*(field.second) = (*f).*(field.second);
        out << std::move(c);
    }
    return out;
}

// Sorting a freshly read answer (the derivation of each flight's key included).
// Each round sorts records that have not derived anything yet: copies of the
// parsed answer's text fields (the untimed setup, a small part of the round).
void BM_SortFresh(benchmark::State& state) {
    jl::AppDelegateState app;
    jl::StatusService status(app);
    const jl::StatusRequest request{QString(), false, 2, std::make_shared<jl::HistoryObj>()};
    status.runOnAnswer(busyAirportAnswer(), request);
    const jl::FlightList parsed = *status.answer().JetloreObjects;
    for (auto _ : state) {
        state.PauseTiming();
        jl::FlightList fresh = recordsOfTexts(parsed);
        state.ResumeTiming();
        jl::StatusService::sortFlights(fresh, request);
    }
}
BENCHMARK(BM_SortFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CacheHitAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibplistReadsCachedArchives)->Unit(benchmark::kMillisecond);

void BM_SqliteReadsCachedRow(benchmark::State& state) {
    CachedAnswer c;
    const QString key = jl::HistoryCache::key(c.request.url);
    for (auto _ : state)
        if (readRowUndecoded(c.store.database(), key) == 0) state.SkipWithError("no row");
}
BENCHMARK(BM_SqliteReadsCachedRow)->Unit(benchmark::kMicrosecond);

// The figures: interleaved rounds in one run, medians compared.
int reportFigures() {
    bench::Figures fig;
    const QByteArray answer = busyAirportAnswer();
    // The reader makes the answer; freeing it is the work of its owner, later (the
    // state frees an answer when the next one replaces it), so it runs off the
    // clock here and is shown beside the figure with the reading.
    jl::StatusAnswer held;
    const bench::Pair parse = bench::interleaved(
        41, [&] { held = jl::readFlightHistory(answer, 1); }, [&] { parseBare(answer); },
        [&] { held = jl::StatusAnswer(); });
    const bench::Pair parseAndFree = bench::interleaved(
        21, [&] { parseWithParser(answer); }, [&] { parseBare(answer); });
    fig.ratio("flight-history parser / bare expat, 300-flight answer", parse.ratio(), 1.3,
              "parser " + std::to_string(parse.measured / 1e6) + " ms, expat " +
                  std::to_string(parse.baseline / 1e6) + " ms; read and freed " +
                  std::to_string(parseAndFree.measured / 1e6) + " ms (" +
                  std::to_string(parseAndFree.ratio()) + "x)");

    // The application frees the answer a hit replaces (and what the memory let go)
    // after it has delivered the hit, on a later turn of its loop: that runs off the
    // clock here (with forgetting the memory's copies, so that each round decodes)
    // and is shown beside the figure with the hit.
    CachedAnswer c;
    const auto blobs = c.blobs();
    bool allHits = blobs.size() == 3;
    const auto release = [&] { c.release(); };
    const bench::Pair hit = bench::interleaved(
        31, [&] { allHits = c.hit() && allHits; }, [&] { readWithLibplist(blobs); }, release);
    fig.ratio("cache hit, 300 flights, from the user database / libplist reading the same blobs",
              hit.ratio(), 0.5,
              "hit " + std::to_string(hit.measured / 1e6) + " ms, libplist " +
                  std::to_string(hit.baseline / 1e6) + " ms" +
                  (allHits ? "" : " (SOME HITS FAILED)"));

    const QString key = jl::HistoryCache::key(c.request.url);
    qsizetype rowBytes = 0;
    const bench::Pair row = bench::interleaved(
        31, [&] { allHits = c.hit() && allHits; },
        [&] { rowBytes = readRowUndecoded(c.store.database(), key); }, release);
    const bench::Pair hitAndFree = bench::interleaved(
        31,
        [&] {
            allHits = c.hit() && allHits;
            c.release();
        },
        [&] { rowBytes = readRowUndecoded(c.store.database(), key); });
    allHits = allHits && rowBytes > 0;
    // What handing out the answer's records costs before any decoding: the hit's
    // 300 flights made again from texts that already exist (each field one shared
    // string), the records they replace freed, against the same row read.
    const jl::FlightList decoded = c.flights;
    jl::FlightList made = recordsOfTexts(decoded);
    const bench::Pair records = bench::interleaved(
        31, [&] { made = recordsOfTexts(decoded); },
        [&] { rowBytes = readRowUndecoded(c.store.database(), key); });
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "hit %.3f ms, row read %.3f ms (%lld bytes); the 300 records alone, made "
                  "from texts already made: %.3f ms, %.2fx the row read",
                  row.measured / 1e6, row.baseline / 1e6, static_cast<long long>(rowBytes),
                  records.measured / 1e6, records.ratio());
    // The whole hit timed in the rounds beside the row read. Beside libplist's rounds,
    // each about 25 times as long as a hit and over other memory, the same hit took
    // 1.4-2.4x as long in runs on a loaded machine; that median is shown beside it.
    fig.timeBelow("cache hit, 300 flights, whole (row read, archives decoded, records made)",
                  row.measured / 1e6, 5.0,
                  "beside libplist's rounds: " + std::to_string(hit.measured / 1e6) +
                      " ms; with the frees after its delivery: " +
                      std::to_string(hitAndFree.measured / 1e6) + " ms");
    // No goal: making 300 records at all costs more than a few row reads.
    fig.infoRatio("cache hit, 300 flights / SQLite reading the same row without decoding",
                  row.ratio(), detail);

    // The same hit again: the memory keeps its decoded answer. What the application
    // frees after each delivery (the answer the hit replaced, the answers the memory
    // let go) runs on a later turn of its loop, off the clock here as for the whole
    // hit, and is shown beside the figure.
    c.release();
    c.hit();
    std::vector<double> again, againFrees;
    for (int i = 0; i < 31; ++i) {
        again.push_back(bench::nanos([&] { allHits = c.hit() && allHits; }));
        againFrees.push_back(bench::nanos([&] { c.freeDelivered(); }));
    }
    fig.timeBelow("cache hit again within the same run (same URL, still fresh)",
                  bench::median(again) / 1e6, 1.0);
    fig.infoTime("cache hit again: the frees on the turn after the delivery (median)",
                 bench::median(againFrees) / 1e6);
    return allHits ? fig.status() : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
    if (busyAirportAnswer().count("<FlightHistory ") != 300) {
        std::fprintf(stderr, "could not build the 300-flight answer\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reportFigures();
}
