// A whole by-airport answer as the phone handles it after a fetch: read by the
// answer reader, each flight's values derived, sorted, saved into the history
// table (a new row, as a first fetch makes) and shown in a result list pushed and
// painted. Answers of 300 and of 3,000 flights from the stand-in's scenario (the
// busiest airport's departures over as many weeks as it takes).
// Figures: the medians under 30 ms (300) and 200 ms (3,000), and the growth from
// 300 to 3,000 within 11x (the work is linear but for the sort). Beside them, for
// information, the floor of the save's wait for the disk: a bare commit of one
// row of the same bytes into the same table, alternated with the rounds; and what
// the application frees on the turn of its loop after the delivery (the answer
// the new one replaced, the answers the memory let go), run after each round off
// its clock.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QVariantList>
#include <algorithm>
#include <map>
#include <vector>

#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "figures.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/sqlite/statement.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "search/qzlistflights.h"
#include "services/services.h"
#include "services/status/statusservice.h"

namespace {

const QDate kDay(2011, 6, 15);
QString g_airport;

// The busiest airport's departures from kDay on, the first `n` of them.
const QByteArray& answerOf(int n) {
    static std::map<int, QByteArray> answers;
    auto it = answers.find(n);
    if (it != answers.end()) return it->second;
    auto sc = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
    QByteArray bytes;
    if (sc) {
        const QDateTime now(kDay, QTime(14, 0), Qt::UTC);
        g_airport = sc->busiestAirport();
        std::vector<jl::standin::ScenarioFlight> flights;
        // The scenario answers a week at most: week after week until there are enough.
        for (int week = 0; week < 60 && int(flights.size()) < n; ++week) {
            const QDate from = kDay.addDays(7 * week);
            auto more = sc->departures(g_airport, QDateTime(from, QTime(0, 0), Qt::UTC),
                                       QDateTime(from.addDays(6), QTime(23, 59), Qt::UTC), now);
            flights.insert(flights.end(), more.begin(), more.end());
        }
        if (int(flights.size()) >= n) {
            flights.resize(size_t(n));
            bytes = sc->recordsAnswer(flights, now);
        }
    }
    return answers.emplace(n, bytes).first->second;
}

struct Screen {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{jl::ui::Window::phoneSize()};
    jl::ui::NavigationController* nav = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;
    // The query whose answer each round reads.
    jl::StatusRequest request;

    Screen() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::Clock::setNow(QDateTime(kDay, QTime(14, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        state.StatusQuery = 2;
        state.listViewType = 2;
        state.history->DepartureCode = g_airport;
        state.history->DepartureCodeDesc = g_airport;
        state.history->DepartureType = 0;
        state.history->QueryTimePeriod = 6;
        request = {jl::query::byAirportURL(g_airport, kDay, 5, false), false, state.StatusQuery,
                   state.history};
        nav = new jl::ui::NavigationController(new jl::ui::ViewController, &window);
        window.setRootViewController(nav);
        window.show();
        window.repaint();
    }
    ~Screen() {
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::Clock::reset();
    }

    // What the application frees on a later turn of its loop, after the delivery
    // (the answer this one replaced, those the memory let go), in milliseconds: off
    // the clock of the rounds, shown beside the figures.
    std::vector<double> laterTurns;

    // One whole answer: milliseconds, or a negative value when the answer was not
    // saved or not shown in full.
    double round(const QByteArray& answer, int flights) {
        {  // untimed: no row yet, as before a first fetch
            jl::sql::Statement drop(store.database(), "delete from history");
            drop.step();
        }
        QElapsedTimer t;
        t.start();
        services.status().runOnAnswer(answer, request);
        auto* list = new jl::QZListFlights(services);
        nav->pushViewController(list, false);
        window.repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const bool shown = list->flightObjects().size() == flights;
        t.restart();
        jl::firePerforms(&services.status());
        laterTurns.push_back(double(t.nsecsElapsed()) / 1e6);
        nav->popViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        jl::sql::Statement rows(store.database(), "select count(*) from history");
        const bool saved = rows.next() && rows.integer(0) == 1;
        return shown && saved ? ms : -1;
    }

    // The row the last round saved, written again by a bare insert and its commit
    // (the row deleted first, off the clock): milliseconds.
    double bareCommit() {
        QVariantList row;
        {
            jl::sql::Statement st(store.database(),
                                  "select STATUSQUERY,REQUESTQUERY,AIRLINE,AIRPORT,STATUS,"
                                  "LASTUPDATED,LUD from history");
            if (!st.next()) return -1;
            row = {st.integer(0), st.blob(1), st.blob(2), st.blob(3),
                   st.blob(4),    st.text(5), st.real(6)};
        }
        {
            jl::sql::Statement drop(store.database(), "delete from history");
            drop.step();
        }
        QElapsedTimer t;
        t.start();
        jl::sql::Transaction write(store.database(), true);
        jl::sql::Statement st(store.database(),
                              "insert into history(STATUSQUERY,REQUESTQUERY,AIRLINE,AIRPORT,"
                              "STATUS,LASTUPDATED,LUD) values(?,?,?,?,?,?,?)");
        st.bindInt(1, row[0].toLongLong());
        for (int i = 1; i <= 4; ++i) st.bindBlob(i + 1, row[i].toByteArray());
        st.bind(6, row[5].toString());
        st.bind(7, row[6].toDouble());
        const bool ok = st.run();
        st = jl::sql::Statement();
        if (!write.commit() || !ok) return -1;
        return double(t.nsecsElapsed()) / 1e6;
    }
};

double medianOf(Screen& s, int flights, int rounds, bool* ok) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const double m = s.round(answerOf(flights), flights);
        if (m < 0) *ok = false;
        ms.push_back(m);
    }
    return bench::median(ms);
}

void BM_WholeAnswer(benchmark::State& state) {
    Screen s;
    const int n = int(state.range(0));
    for (auto _ : state)
        if (s.round(answerOf(n), n) < 0) state.SkipWithError("answer not saved or not shown");
}
BENCHMARK(BM_WholeAnswer)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

int reportFigures() {
    bench::Figures fig;
    Screen s;
    bool ok = true;
    medianOf(s, 300, 3, &ok);  // warm
    // Interleaved, so that both sizes see the same load.
    std::vector<double> small, large, floorSmall, floorLarge, laterSmall, laterLarge;
    for (int i = 0; i < 7; ++i) {
        s.laterTurns.clear();
        small.push_back(medianOf(s, 300, 3, &ok));
        laterSmall.insert(laterSmall.end(), s.laterTurns.begin(), s.laterTurns.end());
        floorSmall.push_back(s.bareCommit());
        s.laterTurns.clear();
        large.push_back(medianOf(s, 3000, 1, &ok));
        laterLarge.insert(laterLarge.end(), s.laterTurns.begin(), s.laterTurns.end());
        floorLarge.push_back(s.bareCommit());
    }
    const double a = bench::median(small), b = bench::median(large);
    fig.timeBelow("whole answer of 300 flights: read, derive, sort, save, show (median)", a, 30);
    fig.timeBelow("whole answer of 3,000 flights (median)", b, 200);
    fig.ratio("whole answer growth, 3,000 flights / 300", b / a, 11.0,
              "300: " + std::to_string(a) + " ms, 3000: " + std::to_string(b) + " ms");
    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::to_string(v.front()) + "-" + std::to_string(v.back()) + " ms";
    };
    fig.infoTime("whole answer's floor: a bare commit of the 300 flights' row (median)",
                 bench::median(floorSmall), range(floorSmall));
    fig.infoTime("whole answer's floor: a bare commit of the 3,000 flights' row (median)",
                 bench::median(floorLarge), range(floorLarge));
    fig.infoTime("whole answer of 300 flights: the frees on the turn after the delivery (median)",
                 bench::median(laterSmall), range(laterSmall));
    fig.infoTime("whole answer of 3,000 flights: the frees on the turn after the delivery (median)",
                 bench::median(laterLarge), range(laterLarge));
    for (double f : floorSmall)
        if (f < 0) ok = false;
    for (double f : floorLarge)
        if (f < 0) ok = false;
    return ok ? fig.status() : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    jl::ui::useSystemFont();
    if (answerOf(300).isEmpty() || answerOf(3000).isEmpty()) {
        std::fprintf(stderr, "could not build the answers of 300 and 3,000 flights\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reportFigures();
}
