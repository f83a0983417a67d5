// Reference code lookups over the shipped reference database:
//  - one keystroke in the airport picker: count the matches, then read the first
//    page of 200 rows (what the picker does before it shows the first rows);
//  - one airport lookup by code.
// The figure: the slowest keystroke of typing "london" against an index-range
// query on the code column that reads the same 200 rows, in one run. A prefix
// LIKE cannot use the code index and scans the table, so it is no floor.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "core/codelookups.h"
#include "figures.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"

namespace {

jl::sql::Connection& reference() {
    static jl::sql::Connection c =
        jl::sql::Connection::openReadOnly(jl::Paths::inBundle("staticdb.sql"));
    return c;
}

// Texts as typed letter by letter; "" is the unfiltered list.
const char* const kTyped[] = {"", "l", "lo", "lon", "lond", "london", "z", "xyzq"};

// One keystroke as the picker runs it: new patterns, the count, the first page.
int keystroke(jl::AirportCodes& codes, const QString& text) {
    codes.setSearchStr(text.isEmpty() ? QString("") : QLatin1Char('%') + text + QLatin1Char('%'));
    codes.setSearchStrCode(text.isEmpty() ? QString("") : text + QLatin1Char('%'));
    const int count = codes.getCount();
    if (count > 0) codes.getCurrentCell(0);
    benchmark::DoNotOptimize(codes.code());
    return count;
}

// The baseline: the first 200 rows in code order read through the code index
// (a range from the empty code up), each of their columns read.
void indexRange() {
    jl::sql::Statement s(
        reference().handle(),
        "select airportcode,airportname,city,country,latitude,longitude,FAACode,ICAOCode,"
        "postalCode,StateCode,timezone from allairportsdata where airportcode >= ? "
        "order by airportcode asc limit 200");
    s.bind(1, QStringLiteral(""));
    int n = 0;
    while (s.next()) {
        for (int i = 0; i < 11; ++i) benchmark::DoNotOptimize(s.textOrEmpty(i));
        ++n;
    }
    benchmark::DoNotOptimize(n);
}

void BM_AirportSearchKeystroke(benchmark::State& state) {
    const QString text = QString::fromLatin1(kTyped[state.range(0)]);
    jl::AirportCodes codes(reference().handle());
    int count = 0;
    for (auto _ : state) count = keystroke(codes, text);
    state.SetLabel(QStringLiteral("\"%1\": %2 matches").arg(text).arg(count).toStdString());
}
BENCHMARK(BM_AirportSearchKeystroke)
    ->DenseRange(0, 7)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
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
BENCHMARK(BM_GetAirportDetails)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_IndexRange200(benchmark::State& state) {
    for (auto _ : state) indexRange();
}
BENCHMARK(BM_IndexRange200)->Unit(benchmark::kMillisecond);

// Worst keystroke of typing "london" (and the unfiltered list) against the
// baseline, each keystroke and the baseline measured in interleaved rounds.
int reportFigures() {
    bench::Figures fig;
    jl::AirportCodes codes(reference().handle());
    const char* const typed[] = {"", "l", "lo", "lon", "lond", "londo", "london"};
    double worst = 0, base = 0;
    std::string worstText;
    for (const char* t : typed) {
        const QString text = QString::fromLatin1(t);
        const bench::Pair p = bench::interleaved(
            41, [&] { keystroke(codes, text); }, [&] { indexRange(); });
        if (p.measured > worst) {
            worst = p.measured;
            base = p.baseline;
            worstText = t;
        }
    }
    fig.ratio("worst airport keystroke (count and first page) / index range reading 200 rows",
              worst / base, 1.5,
              "worst \"" + worstText + "\" " + std::to_string(worst / 1e6) + " ms, index range " +
                  std::to_string(base / 1e6) + " ms");
    return fig.status();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reportFigures();
}
