// The window while a status query is on its way: the window asks for a frame every
// 16 ms and the longest wait between two painted frames is measured, first with
// nothing running (the baseline, a bare event loop), then while a slow stand-in
// (--mode slow) takes a second to answer a query sent through the query client.
// The fetch runs off the window's thread, so the two should be alike.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "figures.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services.h"
#include "services/status/statusservice.h"
#include "standin.h"

namespace {

constexpr double kSlowSeconds = 1.0;
constexpr int kFrameMs = 16;

// Paints a frame whenever asked and notes the longest wait between two frames.
class Frames : public QWidget {
public:
    explicit Frames(QWidget* parent) : QWidget(parent) {}
    void startCounting() {
        longestMs_ = 0;
        frames_ = 0;
        clock_.start();
        last_ = -1;
    }
    double longestMs() const { return longestMs_; }
    int frames() const { return frames_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), frames_ % 2 ? Qt::white : Qt::lightGray);
        if (!clock_.isValid()) return;
        const double now = double(clock_.nsecsElapsed()) / 1e6;
        if (last_ >= 0) longestMs_ = std::max(longestMs_, now - last_);
        last_ = now;
        ++frames_;
    }

private:
    QElapsedTimer clock_;
    double last_ = -1, longestMs_ = 0;
    int frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    jl::ui::useSystemFont();

    QTemporaryDir dir;
    jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
    jl::Clock::setNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
    jl::LocalStore store;
    store.createEditableCopyOfDatabaseIfNeeded();
    store.initializeDatabase();
    jl::LocalStore::setShared(&store);
    jl::AppDelegateState state;
    state.store = &store;
    jl::AppDelegateState::setShared(&state);

    jl::standin::Server server;
    jl::standin::installServices(server);
    if (server.start(0) <= 0) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 2;
    }
    jl::Deployment::shared().useStandinPort(server.port());
    auto& flights = jl::standin::FlightDataService::on(server);
    flights.setMode(jl::standin::FlightDataService::Mode::Slow);
    flights.setDelaySeconds(kSlowSeconds);

    jl::ui::Window window(jl::ui::Window::phoneSize());
    auto* frames = new Frames(&window);
    frames->setGeometry(0, 20, 320, 460);
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, frames, [frames] { frames->update(); });
    tick.start(kFrameMs);

    // The baseline: the same loop for as long, with nothing running.
    frames->startCounting();
    jl::runMainLoopFor(kSlowSeconds);
    const double idleMs = std::max(frames->longestMs(), double(kFrameMs));
    const int idleFrames = frames->frames();

    // A query the slow stand-in answers after kSlowSeconds.
    bool answered = false;
    jl::StatusService status(state);
    jl::StatusQueryClient query(status, [&](const jl::StatusReply&) { answered = true; });
    frames->startCounting();
    if (!query.send({jl::query::byFlightURL(QStringLiteral("AA"), QStringLiteral("100"),
                                            QDate(2011, 6, 15)),
                     false, state.StatusQuery, state.history})) {
        std::fprintf(stderr, "the query was not sent\n");
        return 2;
    }
    jl::runMainLoopUntil([&] { return answered; }, 10 * kSlowSeconds);
    const double queryMs = frames->longestMs();
    const int queryFrames = frames->frames();
    server.stop();
    if (!answered) {
        std::fprintf(stderr, "no answer came\n");
        return 2;
    }

    bench::Figures figures;
    char detail[200];
    std::snprintf(detail, sizeof detail,
                  "longest wait between frames: %.1f ms during a %.1f s answer (%d frames), "
                  "%.1f ms idle (%d frames)",
                  queryMs, kSlowSeconds, queryFrames, idleMs, idleFrames);
    figures.ratio("Query road: longest frame wait while a slow answer comes, vs idle window",
                  queryMs / idleMs, 2.0, detail);
    jl::AppDelegateState::setShared(nullptr);
    jl::LocalStore::setShared(nullptr);
    store.close();
    return figures.status();
}
