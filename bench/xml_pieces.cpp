// The TripIt reader fed an answer in the import's pieces (TripItImport::kReadPiece),
// against the same bytes read whole: answers of 1, 4 and 16 MB (millions of bytes),
// each a trip whose one element carries the rest of the bytes as one attribute
// (what a damaged or hostile answer may hold: expat reads such an item only once it
// has all of it, and again from its start at every piece it is handed).
// Figures: the growth of the reading in pieces from 1 MB to 4 MB and to 16 MB, from
// rounds of both sizes alternated, at most linear (4x and 16x) with an allowance of
// a half: the same bytes read whole, the baseline, grow 1.05-1.1x more than linearly
// themselves on this machine (16.8-17.7x from 1 to 16 MB: the larger answers no
// longer fit the caches, and fresh memory costs dearly here), and the rounds of a
// loaded machine scatter by a tenth. Handed to expat piece by piece, the 16 MB
// answer took about 160 times the 1 MB one. Beside them, for information: the whole
// reading's own growth, and pieces / whole at each size.
// Millions of bytes rather than powers of two: for an item just over 2^24 bytes
// expat doubles its buffer to 32 MiB, which the allocator maps afresh at every
// round, and the figure would measure this virtual machine's page faults.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <string>

#include "figures.h"
#include "services/tripit/parsetrip.h"
#include "services/tripit/tripitimport.h"

namespace {

constexpr qsizetype kMB = 1000 * 1000;

// An answer of `bytes` bytes: one trip, most of it one attribute.
QByteArray answerOf(qsizetype bytes) {
    const QByteArray head =
        "<Response><timestamp>1700000000</timestamp><Trip><id>1</id>"
        "<display_name>Boston</display_name><start_date>2026-03-10</start_date><note text=\"";
    const QByteArray tail = "\"/></Trip></Response>";
    return head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
}

struct Sink : jl::ParseTripDelegate {
    int trips = 0;
    void updateTripDatabase(const std::shared_ptr<jl::Trip>&) override { ++trips; }
    void updateTripitObjectDatabase(const std::shared_ptr<jl::AirObject>&) override {}
};

// As the import reads: begin, one piece at a time, finish. Whether it was read.
bool readInPieces(const QByteArray& answer) {
    Sink sink;
    jl::ParseTrip reader(sink);
    reader.setWritesDefaults(false);
    reader.begin();
    for (qsizetype at = 0; at < answer.size(); at += jl::TripItImport::kReadPiece)
        if (!reader.feed(answer.constData() + at,
                         std::min(jl::TripItImport::kReadPiece, answer.size() - at)))
            break;
    return reader.finish() && sink.trips == 1;
}

bool readWhole(const QByteArray& answer) {
    Sink sink;
    jl::ParseTrip reader(sink);
    reader.setWritesDefaults(false);
    return reader.parseXMLFileAtURL(answer) && sink.trips == 1;
}

void BM_ReadInPieces(benchmark::State& state) {
    const QByteArray answer = answerOf(state.range(0) * kMB);
    for (auto _ : state) benchmark::DoNotOptimize(readInPieces(answer));
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_ReadInPieces)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(4)->Arg(16);

void BM_ReadWhole(benchmark::State& state) {
    const QByteArray answer = answerOf(state.range(0) * kMB);
    for (auto _ : state) benchmark::DoNotOptimize(readWhole(answer));
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(4)->Arg(16);

int reportFigures() {
    bench::Figures fig;
    bool ok = true;
    const QByteArray one = answerOf(kMB), four = answerOf(4 * kMB), sixteen = answerOf(16 * kMB);
    auto pieces = [&ok](const QByteArray& a) {
        return [&ok, at = &a] { ok = readInPieces(*at) && ok; };
    };
    auto whole = [&ok](const QByteArray& a) {
        return [&ok, at = &a] { ok = readWhole(*at) && ok; };
    };
    // Each growth from rounds of the larger answer and of 1 MB alternated, so that
    // both see the same load of the machine.
    const bench::Pair growth4 = bench::interleaved(21, pieces(four), pieces(one));
    const bench::Pair growth16 = bench::interleaved(9, pieces(sixteen), pieces(one));
    const bench::Pair wholeGrowth16 = bench::interleaved(9, whole(sixteen), whole(one));
    const std::string unread = ok ? "" : "; AN ANSWER WAS NOT READ";
    fig.ratio("XML read in the import's pieces, growth 4 MB / 1 MB (linear: 4x)", growth4.ratio(),
              4 * 1.5,
              "4 MB " + std::to_string(growth4.measured / 1e6) + " ms, 1 MB " +
                  std::to_string(growth4.baseline / 1e6) + " ms (medians)" + unread);
    fig.ratio("XML read in the import's pieces, growth 16 MB / 1 MB (linear: 16x)",
              growth16.ratio(), 16 * 1.5,
              "16 MB " + std::to_string(growth16.measured / 1e6) + " ms, 1 MB " +
                  std::to_string(growth16.baseline / 1e6) + " ms (medians)" + unread);
    fig.infoRatio("XML read whole (the baseline), growth 16 MB / 1 MB", wholeGrowth16.ratio(),
                  "16 MB " + std::to_string(wholeGrowth16.measured / 1e6) + " ms, 1 MB " +
                      std::to_string(wholeGrowth16.baseline / 1e6) + " ms (medians)");
    const struct {
        const char* name;
        const QByteArray& answer;
        int rounds;
    } sizes[] = {{"1 MB", one, 21}, {"4 MB", four, 15}, {"16 MB", sixteen, 9}};
    for (const auto& size : sizes)
        fig.infoRatio(
            std::string("XML read in the import's pieces / whole, ") + size.name,
            bench::interleaved(size.rounds, pieces(size.answer), whole(size.answer)).ratio());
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
