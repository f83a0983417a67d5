// Typing into the airport picker over the full reference table: one keystroke in
// the search field up to the list showing the new rows (new patterns, row count,
// first page, the visible cells filled and the window painted). The keystrokes
// type "london" and delete it again, so every run covers narrowing searches, the
// unfiltered list of every airport, and a text that matches nothing on the way.
// Reported per keystroke: the mean (Google Benchmark's time) and, as counters,
// the median and the slowest keystroke in milliseconds.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/localstore.h"
#include "platform/foundation/paths.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/window.h"
#include "search/airportsearchviewcontroller.h"
#include "services/services.h"

namespace {

struct Picker {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{jl::ui::Window::phoneSize()};
    jl::AirportSearchViewController* picker = nullptr;

    Picker() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        auto* base = new jl::ui::ViewController;
        auto* nav = new jl::ui::NavigationController(base, &window);
        window.setRootViewController(nav);
        window.show();
        picker = new jl::AirportSearchViewController(services);
        nav->pushViewController(picker, false);
        window.repaint();
    }
    ~Picker() {
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
    }
};

// A key press and release as the keyboard sends them.
void key(QWidget* w, int k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void BM_AirportPickerKeystroke(benchmark::State& state) {
    Picker p;
    QWidget* field = p.picker->mySearchBar()->textField();
    const QString word = QStringLiteral("london");
    std::vector<double> ms;
    int step = 0;
    int rows = 0, rowsLon = -1;
    for (auto _ : state) {
        const int i = step++ % (2 * int(word.size()));
        QElapsedTimer t;
        t.start();
        if (i < word.size())
            key(field, Qt::Key_A + (word.at(i).unicode() - 'a'), QString(word.at(i)));
        else
            key(field, Qt::Key_Backspace, QString());
        p.window.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = p.picker->myTableView()->numberOfRowsInSection(0);
        if (i == 2) rowsLon = rows;  // after "lon": shows that the keystrokes reach the list
        benchmark::DoNotOptimize(rows);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["max_ms"] = ms.empty() ? 0 : ms.back();
    state.counters["rows_lon"] = rowsLon;
    state.counters["airports"] = p.picker->codes() ? p.picker->codes()->getCount() : 0;
}
BENCHMARK(BM_AirportPickerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace

int main(int argc, char** argv) { return bench::runInWidgetApp(argc, argv); }
