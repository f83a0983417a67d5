// Reference code lookups over the shipped reference database:
//  - one keystroke in the airport picker: count the matches, then read the first
//    page of 200 rows (what the picker does before it shows the first rows);
//  - one airport lookup by code.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "core/codelookups.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"

namespace {

jl::sql::Connection& reference() {
    static jl::sql::Connection c = jl::sql::Connection::openReadOnly(jl::Paths::inBundle("staticdb.sql"));
    return c;
}

// Texts as typed letter by letter; "" is the unfiltered list.
const char* const kTyped[] = {"", "l", "lo", "lon", "lond", "london", "z", "xyzq"};

void BM_AirportSearchKeystroke(benchmark::State& state) {
    const QString text = QString::fromLatin1(kTyped[state.range(0)]);
    jl::AirportCodes codes(reference().handle());
    int count = 0;
    for (auto _ : state) {
        codes.setSearchStr(text.isEmpty() ? QString("") : QLatin1Char('%') + text + QLatin1Char('%'));
        codes.setSearchStrCode(text.isEmpty() ? QString("") : text + QLatin1Char('%'));
        count = codes.getCount();
        if (count > 0) codes.getCurrentCell(0);
        benchmark::DoNotOptimize(codes.code());
    }
    state.SetLabel(QStringLiteral("\"%1\": %2 matches").arg(text).arg(count).toStdString());
}
BENCHMARK(BM_AirportSearchKeystroke)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_GetAirportDetails(benchmark::State& state) {
    const QStringList codes = {"JFK", "LHR", "CDG", "NRT", "SYD", "GRU", "ORD", "QQQ"};
    jl::AirportCodes a(reference().handle());
    qsizetype i = 0;
    for (auto _ : state) {
        a.getAirportDetails(codes.at(i++ % codes.size()));
        benchmark::DoNotOptimize(a.timeZone());
    }
}
BENCHMARK(BM_GetAirportDetails)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
