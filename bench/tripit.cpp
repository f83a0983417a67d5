// TripIt: reading a list answer of 50 trips and 200 air objects against a bare
// expat reading the same bytes, importing that answer into the store, and the
// trip list built again with those trips; the same with 500 trips and 2,000 air
// objects, for how the rebuild grows with the trips; and the largest answer taken
// (2,000 trips) imported in the steps the TripIt client runs, by its longest step:
// the longest the window waits for a frame.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <memory>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/tripstore.h"
#include "figures.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "services/tripit/parsetrip.h"
#include "services/tripit/tripitclient.h"
#include "services/tripit/tripitimport.h"
#include "services/tripit/tripitstore.h"
#include "tripitservice.h"

namespace {

// `count` trips with four air objects each, of two segments and two travellers.
QByteArray answerOf(int count) {
    jl::standin::TripItService service("k", "s");
    std::vector<jl::standin::TripItService::Trip> trips;
    std::vector<jl::standin::TripItService::AirObject> objects;
    for (int t = 0; t < count; ++t) {
        const std::string day = "2027-" + std::string(t % 12 < 9 ? "0" : "") +
                                std::to_string(t % 12 + 1) + "-1" + std::to_string(t % 10);
        trips.push_back({1000 + t, "Trip " + std::to_string(t), day, day, "Boston, MA", false});
        for (int o = 0; o < 4; ++o) {
            jl::standin::TripItService::AirObject a;
            a.id = 5000 + t * 4 + o;
            a.tripId = 1000 + t;
            a.displayName = "JFK to BOS";
            a.supplierConf = "CONF" + std::to_string(a.id);
            a.bookingSite = "Travelsite";
            a.bookingPhone = "(555) 123-4567";
            a.notes = "Window seat";
            a.images = {{"Harbour", "http://127.0.0.1/i.jpg"}};
            for (int s = 0; s < 2; ++s)
                a.segments.push_back({std::to_string(a.id * 10 + s), day, "07:00:00", day,
                                      "08:15:00", "-05:00", s ? "BOS" : "JFK",
                                      s ? "Boston" : "New York", s ? "JFK" : "BOS",
                                      s ? "New York" : "Boston", "Delta Air Lines", "DL",
                                      std::to_string(1400 + o * 2 + s), "", ""});
            a.travelers = {{"Anna", "M", "Lindqvist"}, {"Ben", "", "Okafor"}};
            objects.push_back(a);
        }
    }
    service.setTrips("", trips, objects);
    return QByteArray::fromStdString(service.listAnswer("", false));
}

QByteArray bigAnswer() {
    static const QByteArray answer = answerOf(50);
    return answer;
}

// As many trips as one answer may bring, each with an air object of two segments
// and two travellers.
QByteArray capAnswer() {
    static const QByteArray answer = [] {
        jl::standin::TripItService service("k", "s");
        std::vector<jl::standin::TripItService::Trip> trips;
        std::vector<jl::standin::TripItService::AirObject> objects;
        for (int t = 0; t < jl::TripItImport::kMaxTrips; ++t) {
            const std::string day =
                "2027-0" + std::to_string(t % 9 + 1) + "-1" + std::to_string(t % 10);
            trips.push_back({1000 + t, "Trip " + std::to_string(t), day, day, "Boston, MA", false});
            jl::standin::TripItService::AirObject a;
            a.id = 50000 + t;
            a.tripId = 1000 + t;
            a.displayName = "JFK to BOS";
            a.supplierConf = "CONF" + std::to_string(a.id);
            for (int s = 0; s < 2; ++s)
                a.segments.push_back({std::to_string(a.id * 10 + s), day, "07:00:00", day,
                                      "08:15:00", "-05:00", s ? "BOS" : "JFK",
                                      s ? "Boston" : "New York", s ? "JFK" : "BOS",
                                      s ? "New York" : "Boston", "Delta Air Lines", "DL",
                                      std::to_string(1400 + s), "", ""});
            a.travelers = {{"Anna", "M", "Lindqvist"}, {"Ben", "", "Okafor"}};
            objects.push_back(a);
        }
        service.setTrips("", trips, objects);
        return QByteArray::fromStdString(service.listAnswer("", false));
    }();
    return answer;
}

struct Sink : jl::ParseTripDelegate {
    std::vector<std::shared_ptr<jl::Trip>> trips;
    std::vector<std::shared_ptr<jl::AirObject>> objects;
    void updateTripDatabase(const std::shared_ptr<jl::Trip>& t) override { trips.push_back(t); }
    void updateTripitObjectDatabase(const std::shared_ptr<jl::AirObject>& o) override {
        objects.push_back(o);
    }
};

void parseWithReader(const QByteArray& answer) {
    Sink sink;
    jl::ParseTrip reader(sink);
    reader.setWritesDefaults(false);
    reader.parseXMLFileAtURL(answer);
    benchmark::DoNotOptimize(sink.objects);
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

// A user database with the trip tables and the TripIt tables.
struct Store {
    QTemporaryDir dir;
    jl::sql::Connection db = jl::sql::Connection::open(dir.filePath("fh.sql"));
    jl::sql::Connection reference =
        jl::sql::Connection::openReadOnly(jl::Paths::inBundle(QStringLiteral("staticdb.sql")));
    jl::AppDelegateState state;
    jl::TripStore trips{state};
    jl::TripItStore tripit{state};
    Store() {
        state.staticdatabaseOverride = reference.handle();
        jl::LocalStore::useMappedReads(db.handle());  // as the application's store does
        trips.setDatabase(db.handle());
        tripit.setDatabase(db.handle());
        trips.tripsTableMigration();
        jl::sql::execScript(
            db.handle(),
            "CREATE TABLE Tripit(tripid integer primary key, tripitid integer unique, tripname "
            "text,tripitdata blob,startdate double, lastupdated double,issyncing integer);"
            "CREATE TABLE tripitobjects(objid integer primary key, tripitobjid integer unique, "
            "tripitid integer,objectdata blob,issyncing integer, qzobj blob);");
    }
    // A change to the store, so that the next build reads every row again.
    void renameFirstTrip() {
        jl::sql::execScript(db.handle(),
                            "update Tripit set tripname=tripname||'' where tripid=(select "
                            "min(tripid) from Tripit)");
    }
    bool import(const QByteArray& answer) {
        jl::TripItImport run(tripit);
        run.setWritesDefaults(false);
        run.begin(1);
        return run.answer(answer).outcome == jl::TripItImport::Outcome::Swept;
    }
    // The import in the TripIt client's steps, each timed as the window waits for
    // it: the marks, every step of reading and writing, the sweep with the last.
    struct Steps {
        double longest = 0, total = 0;
        int count = 0;
        bool swept = false;
    };
    Steps steppedImport(const QByteArray& answer) {
        Steps out;
        jl::TripItImport run(tripit);
        run.setWritesDefaults(false);
        auto timed = [&](const std::function<void()>& fn) {
            const double ns = bench::nanos(fn);
            out.longest = std::max(out.longest, ns);
            out.total += ns;
            ++out.count;
        };
        timed([&] { run.begin(1); });
        run.startAnswer(answer);
        bool done = false;
        while (!done) timed([&] { done = run.step(jl::TripItClient::kStepBudgetMs); });
        out.swept = run.result().outcome == jl::TripItImport::Outcome::Swept;
        return out;
    }
};

void BM_TripItReader(benchmark::State& state) {
    const QByteArray answer = bigAnswer();
    for (auto _ : state) parseWithReader(answer);
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_TripItReader)->Unit(benchmark::kMillisecond);

void BM_BareExpat(benchmark::State& state) {
    const QByteArray answer = bigAnswer();
    for (auto _ : state) parseBare(answer);
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_BareExpat)->Unit(benchmark::kMillisecond);

// The trip list rebuilt over an import of that many trips (second argument 1:
// after one trip's name changed, so that every row is read again).
void BM_TripListRebuild(benchmark::State& state) {
    Store store;
    if (!store.import(answerOf(int(state.range(0))))) {
        state.SkipWithError("import failed");
        return;
    }
    store.trips.populateTripList();
    for (auto _ : state) {
        if (state.range(1)) store.renameFirstTrip();
        store.trips.populateTripList();
    }
}
BENCHMARK(BM_TripListRebuild)->Unit(benchmark::kMillisecond)->ArgsProduct({{50, 500}, {0, 1}});

int reportFigures() {
    bench::Figures fig;
    const QByteArray answer = bigAnswer();
    // Each round reads the answer with both, one right after the other; the
    // figure is the median of the rounds' ratios, so that a round slowed by the
    // machine's other work slows both sides of its ratio.
    std::vector<double> ratios, readers, bares;
    for (int round = 0; round < 101; ++round) {
        const double reader = bench::nanos([&] { parseWithReader(answer); });
        const double bare = bench::nanos([&] { parseBare(answer); });
        readers.push_back(reader);
        bares.push_back(bare);
        ratios.push_back(reader / bare);
    }
    fig.ratio("TripIt reader / bare expat, 50 trips and 200 air objects", bench::median(ratios),
              1.5,
              "reader " + std::to_string(bench::median(readers) / 1e6) + " ms, expat " +
                  std::to_string(bench::median(bares) / 1e6) + " ms (medians), " +
                  std::to_string(answer.size()) + " bytes");

    std::vector<double> imports, firsts;
    bool ok = true;
    std::unique_ptr<Store> small;
    for (int round = 0; round < 5; ++round) {
        small = std::make_unique<Store>();
        imports.push_back(bench::nanos([&] { ok = small->import(answer) && ok; }));
        // The first build decodes every archive; a rebuild after an import that
        // changed nothing reuses them, as the trips screen's reload does.
        firsts.push_back(bench::nanos([&] { small->trips.populateTripList(); }));
        if (small->trips.tripList().size() != 50) ok = false;
    }
    fig.timeBelow("TripIt import of 50 trips and 200 air objects", bench::median(imports) / 1e6,
                  200, ok ? std::string() : "IMPORT OR LIST INCOMPLETE");

    // Rebuilds of the list of 50 trips and of 500, alternated.
    Store large;
    ok = large.import(answerOf(500)) && ok;
    const double largeFirst = bench::nanos([&] { large.trips.populateTripList(); });
    if (large.trips.tripList().size() != 500) ok = false;
    const bench::Pair lists = bench::interleaved(
        21, [&] { large.trips.populateTripList(); }, [&] { small->trips.populateTripList(); });
    fig.timeBelow("trip list rebuilt with 50 TripIt trips", lists.baseline / 1e6, 16,
                  "the first build after the import, decoding every archive: " +
                      std::to_string(bench::median(firsts) / 1e6) + " ms");
    fig.timeBelow("trip list rebuilt with 500 TripIt trips and 2,000 air objects",
                  lists.measured / 1e6, 16,
                  "the first build after the import: " + std::to_string(largeFirst / 1e6) + " ms");
    fig.ratio("trip list rebuild growth, 500 TripIt trips / 50", lists.ratio(), 11,
              ok ? std::string() : "IMPORT OR LIST INCOMPLETE");
    // The same after a change to the store, so that every row is read again (the
    // archives of the rows that did not change are not decoded again).
    const bench::Pair changed = bench::interleaved(
        21,
        [&] {
            large.renameFirstTrip();
            large.trips.populateTripList();
        },
        [&] {
            small->renameFirstTrip();
            small->trips.populateTripList();
        });
    fig.infoTime("trip list rebuilt after one of 500 TripIt trips changed (every row read)",
                 changed.measured / 1e6,
                 "50 trips: " + std::to_string(changed.baseline / 1e6) + " ms, growth " +
                     std::to_string(changed.ratio()) + "x");

    // The largest answer: a first import into an empty store, then the same
    // answer again (every row renewed), as a later refresh does.
    const QByteArray cap = capAnswer();
    std::vector<double> firstLongest, againLongest, firstTotals, againTotals;
    int steps = 0;
    for (int round = 0; round < 3; ++round) {
        Store store;
        const Store::Steps first = store.steppedImport(cap);
        const Store::Steps again = store.steppedImport(cap);
        jl::sql::Statement count(store.db.handle(), "select count(*) from tripit");
        if (!first.swept || !again.swept || !count.next() ||
            count.integer(0) != jl::TripItImport::kMaxTrips)
            ok = false;
        firstLongest.push_back(first.longest);
        againLongest.push_back(again.longest);
        firstTotals.push_back(first.total);
        againTotals.push_back(again.total);
        steps = first.count;
    }
    const double longest = std::max(bench::median(firstLongest), bench::median(againLongest));
    fig.timeBelow("TripIt import of 2,000 trips: longest window frame", longest / 1e6, 50,
                  (ok ? std::string() : "IMPORT INCOMPLETE; ") + "first import " +
                      std::to_string(bench::median(firstTotals) / 1e6) + " ms in " +
                      std::to_string(steps) + " steps (longest " +
                      std::to_string(bench::median(firstLongest) / 1e6) + " ms), again " +
                      std::to_string(bench::median(againTotals) / 1e6) + " ms (longest " +
                      std::to_string(bench::median(againLongest) / 1e6) + " ms), " +
                      std::to_string(cap.size()) + " bytes");
    return ok ? fig.status() : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reportFigures();
}
