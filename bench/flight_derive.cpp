// Deriving the display values of fresh flight records, as a result list does when
// it first shows an answer. Reports the time per flight ("per_flight").
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "core/flightobject.h"

namespace {

// Batch size for one iteration. The per_flight counters multiply by this same constant, so the
// reported time stays right if it changes.
constexpr int kFlights = 1000;

// Sets only the raw fields and varies them by index alone, so each call yields an identical batch
// and iterations stay comparable.
std::vector<std::shared_ptr<jl::FlightObject>> freshFlights() {
    static const char* codes[] = {"S", "A", "L", "C", "R"};
    std::vector<std::shared_ptr<jl::FlightObject>> out;
    out.reserve(kFlights);
    for (int i = 0; i < kFlights; ++i) {
        auto f = std::make_shared<jl::FlightObject>();
        f->StatusCode = codes[i % 5];
        f->Status = QStringLiteral("Scheduled");
        f->AirlineCode = QStringLiteral("AA");
        f->FlightNumber = QString::number(100 + i);
        f->AirportCode = QStringLiteral("JFK");
        f->DAirportCode = QStringLiteral("LAX");
        f->ScheduledGateDepartureDate =
            QStringLiteral("2011-06-15 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
        // 7 shares no factor with 60, so all 60 minutes occur: i = 9 gives 63 % 60 = 3, so 11:03
        // against a scheduled 10:09, 54 minutes late.
        f->EstimatedGateDepartureDate =
            QStringLiteral("2011-06-15 11:%1:00").arg((i * 7) % 60, 2, 10, QLatin1Char('0'));
        f->ActualGateDepartureDate = f->EstimatedGateDepartureDate;
        f->ScheduledGateArrivalDate = QStringLiteral("2011-06-15 13:45:00");
        // Steps of 3 give 20 different minutes: i = 25 gives 75 % 60 = 15, so 14:15, half an hour
        // after the scheduled 13:45.
        f->EstimatedGateArrivalDate =
            QStringLiteral("2011-06-15 14:%1:00").arg((i * 3) % 60, 2, 10, QLatin1Char('0'));
        f->ScheduledAirTime = QString::number(300 + i % 50);
        f->DepartureAirportTimeZoneOffset = QStringLiteral("-4");
        f->ArrivalAirportTimeZoneOffset = QStringLiteral("-7");
        out.push_back(std::move(f));
    }
    return out;
}

// The one-time derivation alone.
void BM_DeriveFreshFlights(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto flights = freshFlights();
        state.ResumeTiming();
        for (auto& f : flights) benchmark::DoNotOptimize(f->updateData());
        state.PauseTiming();
        // Frees the records while the clock is stopped; left to the end of the loop body, their
        // destruction would be timed.
        flights.clear();
        state.ResumeTiming();
    }
    // The rate is flights per second and kInvert turns it into seconds per flight: 10 iterations
    // in 0.02 s are 500000 flights a second, shown as 2 microseconds.
    state.counters["per_flight"] =
        benchmark::Counter(double(state.iterations()) * kFlights,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeriveFreshFlights)->Unit(benchmark::kMillisecond);

// The derivation plus what one list row reads: delay text and colour, time,
// status and progress.
void BM_DeriveAndReadRow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto flights = freshFlights();
        state.ResumeTiming();
        // Calls the getters with no explicit updateData, on records built anew so that no earlier
        // iteration has touched them.
        for (auto& f : flights) {
            benchmark::DoNotOptimize(f->getDelayTime());
            benchmark::DoNotOptimize(f->getDelayColorS());
            benchmark::DoNotOptimize(f->getStatusMessage());
            benchmark::DoNotOptimize(f->getDepatureDateShort());
            benchmark::DoNotOptimize(f->getPercentComplete());
        }
        state.PauseTiming();
        flights.clear();
        state.ResumeTiming();
    }
    state.counters["per_flight"] =
        benchmark::Counter(double(state.iterations()) * kFlights,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeriveAndReadRow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv, so it has to come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
