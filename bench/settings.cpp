// Opening the settings screen on the phone: the screen made, pushed and painted
// in its window; goal: under 16 ms median. Baseline: a bare navigation push of an
// empty screen in the same window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "benchmain.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "figures.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "settings/settings.h"

namespace {

// Each iteration pushes a settings screen and then an empty one onto the same navigation
// controller, and the medians of the two sets of times go into this shared object. The benchmark
// fills it while main's run call is under way, and main then turns it into the exit status.
bench::Figures figures;

// Members are destroyed in reverse order, so the window, services and store are gone before the
// temporary folder is removed.
struct Screen {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    std::unique_ptr<jl::Services> services;
    jl::ui::Window window{jl::ui::Window::phoneSize()};
    jl::ui::NavigationController* nav = nullptr;
    Screen() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        services = std::make_unique<jl::Services>(state);
        nav = new jl::ui::NavigationController(new jl::ui::ViewController, &window);
        window.setRootViewController(nav);
        window.show();
        // Paints the window once here, so the first timed push does not pay for its first paint.
        window.repaint();
    }
    ~Screen() { jl::AppDelegateState::setShared(nullptr); }
    double push(const std::function<jl::ui::ViewController*()>& make) {
        // make() runs inside the timed call, so constructing the screen counts; 12,000,000 ns
        // gives 12 ms.
        const double ms = bench::nanos([&] {
                              nav->pushViewController(make(), false);
                              window.repaint();
                          }) /
                          1e6;
        nav->popViewControllerAnimated(false);
        // Runs pending deleteLater() deletions now, outside the timed part, instead of leaving
        // them to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ms;
    }
};

void BM_OpenSettings(benchmark::State& st) {
    Screen s;
    std::vector<double> ms, base;
    for (auto _ : st) {
        ms.push_back(s.push([&] { return new jl::Settings(*s.services); }));
        // The library's own time leaves out the baseline but includes the settings screen's pop;
        // the figure uses push()'s times instead.
        st.PauseTiming();
        base.push_back(s.push([] { return new jl::ui::ViewController; }));
        st.ResumeTiming();
    }
    const double m = bench::median(ms);
    figures.timeBelow(
        "opening the settings screen (median)", m, 16,
        "baseline: pushing an empty screen " + std::to_string(bench::median(base)) + " ms");
}
BENCHMARK(BM_OpenSettings)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    bench::runInWidgetApp(argc, argv);
    return figures.status();
}
