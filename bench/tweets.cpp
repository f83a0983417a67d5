// The microblog posts near an airport:
//  - BM_ReadPage: the feed reader over a 25-post page of the stand-in (baseline:
//    bare expat over the same bytes). Goal: under 2 ms.
//  - BM_RowHeights: the row heights of 100 posts measured afresh (baseline: their
//    single-line widths in the same font). Goal: under 5 ms.
//  - BM_ScrollWithPictures: the posts screen with 75 posts and their authors'
//    pictures in the cache, scrolled 40 points a frame to the end and rendered
//    each frame (baseline: the same table of plain rows). Goal: every frame under
//    16 ms.
//  - BM_OpenWithHostileTitle: the posts screen opened on a page whose first post's
//    title is 200 nested HTML tables (about 6 KB), from the screen's making to its
//    first frame with the posts (baseline: the same page with a plain first title,
//    opened alternately). Goal: the plain title's, the screen with posts on screen
//    within 100 ms; the hostile title within that same goal.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "airport/tweetlistviewcontroller.h"
#include "benchmain.h"
#include "core/appstate.h"
#include "figures.h"
#include "microblog.h"
#include "platform/foundation/background.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services.h"
#include "services/microblog/searchparserxml.h"
#include "services/services.h"
#include "standin.h"

namespace {

bench::Figures figures;
// Google Benchmark may call a benchmark more than once; each figure is told once.
bool told(const char* name) {
    static std::set<std::string> names;
    return !names.insert(name).second;
}
constexpr double kLat = 37.619, kLon = -122.375;

QByteArray page(int n) {
    return jl::standin::MicroblogService::feed(kLat, kLon, n, QString(),
                                               QStringLiteral("http://127.0.0.1:1"));
}

void BM_ReadPage(benchmark::State& state) {
    const QByteArray bytes = page(1);
    jl::SearchParserXml reader;
    reader.setAutoUpdate(true);
    auto read = [&] {
        reader.parseXMLData(bytes);
        benchmark::DoNotOptimize(reader.getsearchList().size());
    };
    auto expat = [&] {
        XML_Parser p = XML_ParserCreate("UTF-8");
        XML_Parse(p, bytes.constData(), int(bytes.size()), XML_TRUE);
        XML_ParserFree(p);
    };
    for (auto _ : state) read();
    if (told("read")) return;
    const bench::Pair pair = bench::interleaved(400, read, expat);
    figures.timeBelow("microblog feed reader, 25-post page (median)", pair.measured / 1e6, 2,
                      "reader " + std::to_string(pair.measured / 1e6) + " ms, bare expat " +
                          std::to_string(pair.baseline / 1e6) + " ms (" +
                          std::to_string(pair.ratio()) + "x)");
}
BENCHMARK(BM_ReadPage)->Unit(benchmark::kMicrosecond);

void BM_RowHeights(benchmark::State& state) {
    QStringList titles;
    jl::SearchParserXml reader;
    reader.setAutoUpdate(true);
    for (int n = 1; n <= 4; ++n) {
        reader.parseXMLData(page(n));
        reader.setAutoUpdate(false);
    }
    for (const jl::SearchPtr& s : reader.getsearchList()) titles << s->entryTitle;
    for (int i = 0; titles.size() < 100; ++i) titles << titles[i] + QStringLiteral(" again");
    // Every round measures texts the font has not laid out before.
    int round = 0;
    auto heights = [&] {
        double sum = 0;
        const QString tag = QString::number(++round);
        for (const QString& t : titles)
            sum += jl::TweetListViewController::rowHeightForTitle(t + tag);
        benchmark::DoNotOptimize(sum);
    };
    const QFont font = jl::ui::systemFont(14);
    auto widths = [&] {
        int sum = 0;
        const QString tag = QString::number(++round);
        for (const QString& t : titles) sum += jl::ui::sizeWithFont(t + tag, font).width();
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state) heights();
    if (told("heights")) return;
    const bench::Pair pair = bench::interleaved(100, heights, widths);
    figures.timeBelow("row heights of 100 posts (median)", pair.measured / 1e6, 5,
                      "heights " + std::to_string(pair.measured / 1e6) +
                          " ms, single-line widths " + std::to_string(pair.baseline / 1e6) +
                          " ms (" + std::to_string(pair.ratio()) + "x)");
}
BENCHMARK(BM_RowHeights)->Unit(benchmark::kMicrosecond);

struct PlainRows : jl::ui::TableViewDataSource {
    int rows = 0;
    int numberOfRowsInSection(jl::ui::TableView*, int) override { return rows; }
    jl::ui::TableViewCell* cellForRowAtIndexPath(jl::ui::TableView* t,
                                                 const jl::ui::IndexPath& p) override {
        auto* cell = t->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
        if (!cell)
            cell = new jl::ui::TableViewCell(jl::ui::TableViewCell::Style::Default,
                                             QStringLiteral("Row"));
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(p.row));
        return cell;
    }
};

// Frame times (ms) of scrolling `table` to its end, 40 points a frame, the window
// rendered each frame.
std::vector<double> scrollFrames(jl::ui::Window& window, jl::ui::TableView* table) {
    std::vector<double> ms;
    table->setContentOffset(QPoint(0, 0));
    (void)window.grab();
    const int end = std::max(0, table->contentSize().height() - table->viewport()->height());
    for (int y = 40; y <= end; y += 40) {
        QElapsedTimer t;
        t.start();
        table->setContentOffset(QPoint(0, y));
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

void BM_ScrollWithPictures(benchmark::State& state) {
    QTemporaryDir dir;
    jl::Paths::setCaches(dir.filePath(QStringLiteral("caches")));
    jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
    jl::AppDelegateState app;
    jl::AppDelegateState::setShared(&app);
    jl::standin::Server server;
    jl::standin::installServices(server);
    server.start(0);
    jl::Deployment::shared().useStandinPort(server.port());
    jl::Utilities::forgetMemory();
    jl::Services services{app};  // outlives the window and its screen

    jl::ui::Window window{jl::ui::Window::phoneSize()};
    auto* screen = new jl::TweetListViewController(services);
    screen->setLatitude(kLat);
    screen->setLongitude(kLon);
    auto* nav = new jl::ui::NavigationController(screen, &window);
    window.setRootViewController(nav);
    window.show();
    auto idle = [&] {
        jl::runMainLoopUntil([&] { return !screen->isFetching() && !screen->List().isEmpty(); },
                             20);
        jl::waitForBackgroundWork(20);
        jl::runMainLoopFor(0.02);
    };
    idle();
    screen->loadMoreRows();
    idle();
    screen->loadMoreRows();
    idle();
    // Every picture once, as scrolling that stops on each screenful brings them.
    jl::ui::TableView* table = screen->myTable();
    for (int y = 0; y < table->contentSize().height(); y += 300) {
        table->setContentOffset(QPoint(0, y));
        screen->loadImagesForOnscreenRows();
        jl::runMainLoopFor(0.1);
        jl::waitForBackgroundWork(20);
        jl::runMainLoopFor(0.02);
    }

    PlainRows plain;
    plain.rows = int(screen->List().size()) + 1;
    jl::ui::Window plainWindow{jl::ui::Window::phoneSize()};
    auto* plainScreen = new jl::ui::ViewController;
    plainWindow.setRootViewController(plainScreen);
    auto* plainTable = new jl::ui::TableView(QRect(0, 0, 320, 460), jl::ui::TableView::Style::Plain,
                                             plainScreen->view());
    plainTable->setDataSource(&plain);
    plainTable->setRowHeight(64);
    plainWindow.show();
    plainTable->reloadData();

    std::vector<double> frames, plainFrames;
    for (auto _ : state) {
        for (double f : scrollFrames(window, table)) frames.push_back(f);
        for (double f : scrollFrames(plainWindow, plainTable)) plainFrames.push_back(f);
    }
    const double worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["frames"] = double(frames.size());
    state.counters["posts"] = double(screen->List().size());
    if (!told("scroll"))
        figures.timeBelow("posts screen with pictures, slowest scroll frame", worst, 16,
                          "median " + std::to_string(bench::median(frames)) +
                              " ms; a table of plain rows, median " +
                              std::to_string(bench::median(plainFrames)) + " ms");
    jl::waitForBackgroundWork(20);
    server.stop();
    jl::AppDelegateState::setShared(nullptr);
}
BENCHMARK(BM_ScrollWithPictures)->Unit(benchmark::kMillisecond)->Iterations(5);

// The feed's first page with the first post's title replaced.
QByteArray pageWithFirstTitle(const QString& title) {
    QString feed = QString::fromUtf8(page(1));
    const qsizetype from =
        feed.indexOf(QStringLiteral("<title>"), feed.indexOf(QStringLiteral("<entry>"))) + 7;
    feed.replace(from, feed.indexOf(QStringLiteral("</title>"), from) - from,
                 title.toHtmlEscaped());
    return feed.toUtf8();
}

void BM_OpenWithHostileTitle(benchmark::State& state) {
    QTemporaryDir dir;
    jl::Paths::setCaches(dir.filePath(QStringLiteral("caches")));
    jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
    jl::AppDelegateState app;
    jl::AppDelegateState::setShared(&app);
    const QByteArray hostile =
        pageWithFirstTitle(QStringLiteral("<table><tr><td>").repeated(200) + QStringLiteral("x") +
                           QStringLiteral("</td></tr></table>").repeated(200));
    const QByteArray plain = pageWithFirstTitle(QStringLiteral("Boarding now, see you soon"));
    const QByteArray* serving = &plain;
    jl::standin::Server server;
    server.get("/search.atom", [&serving](const httplib::Request&, httplib::Response& res) {
        res.set_content(serving->toStdString(), "application/atom+xml");
    });
    server.start(0);
    jl::Deployment::shared().useStandinPort(server.port());
    jl::Services services{app};

    // Milliseconds from making the screen to its first frame with the posts.
    auto open = [&](const QByteArray& body) {
        serving = &body;
        jl::Utilities::forgetMemory();
        QElapsedTimer t;
        t.start();
        jl::ui::Window window{jl::ui::Window::phoneSize()};
        auto* screen = new jl::TweetListViewController(services);
        screen->setLatitude(kLat);
        screen->setLongitude(kLon);
        window.setRootViewController(new jl::ui::NavigationController(screen, &window));
        window.show();
        jl::runMainLoopUntil([&] { return !screen->isFetching() && !screen->List().isEmpty(); },
                             20);
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        jl::waitForBackgroundWork(20);
        return ms;
    };
    std::vector<double> hostileMs, plainMs;
    for (auto _ : state) {
        hostileMs.push_back(open(hostile));
        plainMs.push_back(open(plain));
    }
    server.stop();
    jl::AppDelegateState::setShared(nullptr);
    if (told("hostile")) return;
    constexpr double kGoalMs = 100;
    const double h = bench::median(hostileMs), p = bench::median(plainMs);
    figures.timeBelow("posts screen opens, plain first title (median)", p, kGoalMs);
    figures.timeBelow(
        "posts screen opens, first title of 200 nested tables (median)", h, kGoalMs,
        "within the plain title's goal; " + std::to_string(h / p) + "x the plain title's time");
}
BENCHMARK(BM_OpenWithHostileTitle)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    bench::runInWidgetApp(argc, argv);
    return figures.status();
}
