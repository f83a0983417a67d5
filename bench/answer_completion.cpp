// Completing an answer's flights with their airports' places and sorting them, as
// the answer assembly does when the parser hands over the airports after the
// flights: an answer with 3,000 distinct airports against one with 300. The
// figure: the time of 3,000 over the time of 300 (linear work stays near 10x, a
// sort of n log n near 14x).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <memory>
#include <vector>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "figures.h"
#include "services/status/statusservice.h"

namespace {

// One answer's records: flight i leaves airport i and lands at airport i + 1, so
// every airport is the origin of one flight and the destination of another.
struct Answer {
    std::vector<std::shared_ptr<jl::FlightObject>> flights;
    std::vector<std::shared_ptr<jl::AggregatedAirport>> airports;
};

QString code(int i) {
    QString c;
    for (int k = 0; k < 3; ++k, i /= 26) c.prepend(QChar('A' + i % 26));
    return c;
}

Answer makeAnswer(int airports) {
    Answer a;
    a.flights.reserve(size_t(airports));
    a.airports.reserve(size_t(airports));
    for (int i = 0; i < airports; ++i) {
        auto f = std::make_shared<jl::FlightObject>();
        f->AirlineCode = QStringLiteral("AA");
        f->FlightNumber = QString::number(100 + i);
        f->StatusCode = QStringLiteral("S");
        f->AirportCode = code(i);
        f->DAirportCode = code((i + 1) % airports);
        f->ScheduledGateDepartureDate = QStringLiteral("2011-06-15 %1:%2:00")
                                            .arg((i * 7) % 24, 2, 10, QLatin1Char('0'))
                                            .arg(i % 60, 2, 10, QLatin1Char('0'));
        f->ScheduledGateArrivalDate = QStringLiteral("2011-06-16 03:00:00");
        f->DepartureAirportTimeZoneOffset = QStringLiteral("0");
        f->ArrivalAirportTimeZoneOffset = QStringLiteral("0");
        a.flights.push_back(std::move(f));
        auto p = std::make_shared<jl::AggregatedAirport>();
        p->AirportCode = code(i);
        p->City = QStringLiteral("City %1").arg(i);
        p->CountryCode = QStringLiteral("US");
        p->StateCode = QStringLiteral("GA");
        p->Latitude = QString::number(i % 90);
        p->Longitude = QString::number(i % 180);
        a.airports.push_back(std::move(p));
    }
    return a;
}

// The timed part: the airports after the flights, then the end of the answer
// (completion and sort). Answers whether every flight was completed.
bool complete(jl::StatusService& status, const Answer& a, jl::StatusAnswer read) {
    for (const auto& p : a.airports) {
        read.flightsBeforeAirport.push_back(read.flights.size());
        read.airports.append(p);
    }
    status.assemble(std::move(read));
    const jl::FlightList& flights = *status.answer().JetloreObjects;
    return !flights.isEmpty() && !flights.first()->DCity.isEmpty();
}

// Fresh records for one round (untimed): the flights as the reader read them.
// The last round's answer goes first.
jl::StatusAnswer handFlights(jl::StatusService& status, const Answer& a) {
    status.runOnAnswer(QByteArray());
    jl::StatusAnswer read;
    read.recognised = true;
    for (const auto& f : a.flights) read.flights.append(f);
    return read;
}

void BM_CompleteAndSort(benchmark::State& state) {
    const int n = int(state.range(0));
    jl::AppDelegateState app;
    jl::StatusService status(app);
    Answer a;
    for (auto _ : state) {
        state.PauseTiming();
        a = makeAnswer(n);  // replaces the last round's records while the clock is stopped
        jl::StatusAnswer read = handFlights(status, a);
        state.ResumeTiming();
        benchmark::DoNotOptimize(complete(status, a, std::move(read)));
    }
}
BENCHMARK(BM_CompleteAndSort)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

double medianRound(jl::StatusService& status, int n, int rounds, bool* ok) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        const Answer a = makeAnswer(n);
        jl::StatusAnswer read = handFlights(status, a);
        t.push_back(bench::nanos([&] { *ok = complete(status, a, std::move(read)) && *ok; }));
    }
    return bench::median(t);
}

int reportFigures() {
    bench::Figures fig;
    jl::AppDelegateState app;
    jl::StatusService status(app);
    bool ok = true;
    double small = 0, large = 0;
    std::vector<double> s, l;
    for (int round = 0; round < 5; ++round) {
        s.push_back(medianRound(status, 300, 5, &ok));
        l.push_back(medianRound(status, 3000, 1, &ok));
    }
    small = bench::median(s);
    large = bench::median(l);
    fig.ratio("airport completion and sort, 3,000 distinct airports / 300", large / small, 15.0,
              "300: " + std::to_string(small / 1e6) + " ms, 3000: " + std::to_string(large / 1e6) +
                  " ms" + (ok ? "" : " (FLIGHTS NOT COMPLETED)"));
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
