// The status query road under load: the flight-history parser against a bare expat
// pass over the same 300-flight by-airport answer, and a history-cache hit for it.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "core/queryformat.h"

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

struct Collect : jl::AnswerParserDelegate {
    int flights = 0, airports = 0, airlines = 0;
    void startedParsing() override {}
    void setXMLResult(const QString&) override {}
    void addToFlightObjectList(std::shared_ptr<jl::FlightObject>) override { ++flights; }
    void addAirportObject(std::shared_ptr<jl::AggregatedAirport>) override { ++airports; }
    void addAirlineObject(std::shared_ptr<jl::AirlineDetail>) override { ++airlines; }
    void doneParsingJetlore() override {}
};

void parseWithParser(const QByteArray& answer) {
    Collect c;
    jl::StatusByFlightXML p(c);
    p.parseData(answer);
    benchmark::DoNotOptimize(c.flights);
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

void BM_CacheHit(benchmark::State& state) {
    QTemporaryDir dir;
    jl::Paths::setDocuments(dir.filePath("documents"));
    jl::LocalStore store;
    store.createEditableCopyOfDatabaseIfNeeded();
    store.initializeDatabase();
    jl::AppDelegateState app;
    app.store = &store;
    app.StatusQuery = 2;
    app.requestedURL = jl::query::byAirportURL("ATL", kDay, 5, false);
    app.parseAnswer(busyAirportAnswer());  // fetched once: saved in the history table
    for (auto _ : state) {
        app.parsingState = 1;
        if (!app.getHistoryData()) state.SkipWithError("no cache hit");
        benchmark::DoNotOptimize(app.JetloreObjects->size());
    }
    state.counters["flights"] = double(app.JetloreObjects->size());
    store.close();
}

void BM_DecodeFlights(benchmark::State& state) {
    jl::AppDelegateState app;
    app.parseAnswer(busyAirportAnswer());
    std::vector<jl::ArchiveValue> items;
    for (const auto& f : *app.JetloreObjects) items.push_back(jl::ArchiveValue::object(f));
    const QByteArray bytes = jl::KeyedArchiver::archivedData(jl::ArchiveValue::array(items));
    for (auto _ : state) {
        auto r = jl::KeyedUnarchiver::unarchive(bytes, jl::FlightObject::archiveClasses());
        benchmark::DoNotOptimize(r.root.size());
    }
}
BENCHMARK(BM_DecodeFlights)->Unit(benchmark::kMillisecond);

void BM_SortFresh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        jl::AppDelegateState app;
        app.parseAnswer(busyAirportAnswer());
        jl::FlightList l = *app.JetloreObjects;
        jl::FlightList fresh;
        for (const auto& f : l) {
            auto r = jl::KeyedUnarchiver::unarchiveObject<jl::FlightObject>(
                jl::KeyedArchiver::archivedData(*f), jl::FlightObject::archiveClasses());
            fresh << r;
        }
        state.ResumeTiming();
        app.sortFlights(fresh);
    }
}
BENCHMARK(BM_SortFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The ratio in one run: interleaved rounds, medians compared.
void reportRatio() {
    const QByteArray answer = busyAirportAnswer();
    std::vector<double> parser, bare;
    for (int round = 0; round < 41; ++round) {
        QElapsedTimer t;
        t.start();
        parseWithParser(answer);
        parser.push_back(double(t.nsecsElapsed()));
        t.restart();
        parseBare(answer);
        bare.push_back(double(t.nsecsElapsed()));
    }
    std::sort(parser.begin(), parser.end());
    std::sort(bare.begin(), bare.end());
    const double p = parser[parser.size() / 2], b = bare[bare.size() / 2];
    std::printf("300-flight answer: %lld bytes; parser %.2f ms, bare expat %.2f ms, ratio %.2f "
                "(limit 2.5)\n",
                static_cast<long long>(answer.size()), p / 1e6, b / 1e6, p / b);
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
    reportRatio();
    return 0;
}
