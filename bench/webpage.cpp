// The in-application web page against a bare QWebEngineView loading the same page
// in the same run, on a display as a user's window (the xcb platform on the X
// server in DISPLAY; scripts/bench starts Xvfb), with the animations a user sees:
// the application's page comes in with the screen's 0.3 s push slide, so its goal
// is against the bare view's time plus the slide's (the page loads while the
// screen slides in). Both sides read the application's font configuration. Each
// side is a fresh process (the web engine starts once per
// process): the application's side (this program with --page) opens the phone's
// settings screen, whose first row of the "about" section opens the maker's site
// (here the benchmark's page) in the web page screen; the bare side
// (bench_bare_webview) shows a window of the same size with a line of text, so
// that on both sides fontconfig is set up before the tap, as in any program that
// has drawn text. Each waits the time a user takes to find the row (kReadingMs),
// then taps: the application's side through the row, the bare side by making a
// QWebEngineView of the page's size (320 x 416, as the screen's) on a profile of
// its own that keeps nothing on disk, as the application's pages have. Each times
// from its tap to the first pixels of the page on the screen (the window looked
// at every 5 ms), then closes the page (the screen's back step; the bare view
// deleted) and tells what memory it and the engine's helper processes keep. One
// start of each side first (its libraries read from the disk), then rounds that
// alternate, the side that goes first changing every round; medians compared.
// Both load the same bytes (colourPage) from a server in this process, on the
// loopback; the engine's libraries are loaded before the tap on both sides (the
// application's while its settings screen shows, the bare program's at its
// start), and its browser side starts at the tap on both.
#include <httplib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "airport/showwebpage.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "figures.h"
#include "firstpixels.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/webmodule.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "settings/settings.h"

namespace {

using namespace jl;

// The application's side: the phone's settings screen, then the tap on its row
// that opens the maker's site, here the benchmark's page.
int pageSide(int argc, char** argv) {
    // As the application does: the engine's shared GL context is made as the
    // engine loads, not with the application (no Qt::AA_ShareOpenGLContexts).
    QApplication app(argc, argv);
    ui::useSystemFont();
    QTemporaryDir dir;
    Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
    UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
    Deployment::shared().set(QStringLiteral("share/website"), QString::fromLocal8Bit(argv[2]));
    LocalStore store;
    store.createEditableCopyOfDatabaseIfNeeded();
    store.initializeDatabase();
    AppDelegateState state;
    state.store = &store;
    AppDelegateState::setShared(&state);
    Services services(state);

    ui::Window window(ui::Window::phoneSize());
    auto* nav = new ui::NavigationController(new ui::ViewController, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    window.repaint();
    const long before = bench::pssKb(QStringLiteral("self"));
    auto* settings = new Settings(services);
    nav->pushViewController(settings, true);
    window.repaint();
    QElapsedTimer since;
    int status = 0;
    QTimer::singleShot(bench::kReadingMs, &window, [&] {
        since.start();
        const int about = settings->showsAlertEntry() ? 5 : 4;
        settings->didSelectRowAtIndexPath(settings->myTable(), {about, 0});
        const QPointer<ShowWebPage> shown(qobject_cast<ShowWebPage*>(nav->topViewController()));
        if (!shown) {
            std::fprintf(stderr, "webpage: the settings row opened no web page\n");
            status = 1;
            QCoreApplication::exit(1);
            return;
        }
        bench::whenPagePixelsShow(
            &window,
            [&window, shown]() -> QPoint {
                if (!shown || !shown->myWebview()) return {};
                QWidget* w = shown->myWebview()->widget();
                return w->mapTo(&window, w->rect().center());
            },
            since,
            [&](double ms) {
                std::printf("first pixels ms %.3f\n", ms);
                std::fflush(stdout);
                nav->popViewControllerAnimated(true);
                bench::reportKept(before, [] { QCoreApplication::exit(0); });
            });
    });
    const int result = app.exec();
    AppDelegateState::setShared(nullptr);
    return status ? status : result;
}

struct Side {
    double ms = -1;  // negative when the program failed
    long keptKb = 0, helpersKb = 0;
    int helpers = 0, pageProcesses = 0;
};

Side run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "webpage: %s failed\n", qPrintable(program));
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    Side s;
    long helpers = 0, pages = 0;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("first pixels ms ")) s.ms = line.mid(16).toDouble();
        if (line.startsWith("kept kB "))
            std::sscanf(line.constData(),
                        "kept kB %ld helpers kB %ld helpers %ld page processes %ld", &s.keptKb,
                        &s.helpersKb, &helpers, &pages);
    }
    s.helpers = int(helpers);
    s.pageProcesses = int(pages);
    return s;
}

int reportFigures() {
    httplib::Server server;
    server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(bench::colourPage(), "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    std::thread serving([&] { server.listen_after_bind(); });
    const QString url = QStringLiteral("http://127.0.0.1:%1/page").arg(port);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(JETLORE_BARE_WEBVIEW));

    // Each program's first start reads its libraries from the disk: not counted.
    bool ok = run(self, {QStringLiteral("--page"), url}).ms > 0 && run(bare, {url}).ms > 0;
    std::vector<double> app, base, ratios, slideRatios;
    std::vector<Side> appSides, bareSides;
    for (int round = 0; round < 21 && ok; ++round) {
        Side a, b;
        if (round % 2 == 0) {
            a = run(self, {QStringLiteral("--page"), url});
            b = run(bare, {url});
        } else {
            b = run(bare, {url});
            a = run(self, {QStringLiteral("--page"), url});
        }
        ok = a.ms > 0 && b.ms > 0;
        app.push_back(a.ms);
        base.push_back(b.ms);
        ratios.push_back(a.ms / b.ms);
        slideRatios.push_back(a.ms / (b.ms + ui::kSlideSeconds * 1000));
        appSides.push_back(a);
        bareSides.push_back(b);
    }
    server.stop();
    serving.join();
    if (!ok) return 1;

    bench::Figures fig;
    std::sort(ratios.begin(), ratios.end());
    std::sort(slideRatios.begin(), slideRatios.end());
    char detail[300];
    const double slideMs = ui::kSlideSeconds * 1000;
    std::snprintf(detail, sizeof detail,
                  "web page %.1f ms, bare view %.1f ms + the slide's %.0f ms; middle half of the "
                  "rounds %.2fx-%.2fx",
                  bench::median(app), bench::median(base), slideMs,
                  slideRatios[slideRatios.size() / 4], slideRatios[slideRatios.size() * 3 / 4]);
    fig.ratio(
        "web page on a display, tap to the first pixels / bare QWebEngineView + the "
        "screen's slide",
        bench::median(app) / (bench::median(base) + slideMs), 1.1, detail);
    std::snprintf(detail, sizeof detail,
                  "web page %.1f ms, bare view %.1f ms; middle half of the rounds %.2fx-%.2fx",
                  bench::median(app), bench::median(base), ratios[ratios.size() / 4],
                  ratios[ratios.size() * 3 / 4]);
    fig.infoRatio("web page on a display, tap to the first pixels / bare QWebEngineView",
                  bench::median(app) / bench::median(base), detail);

    // What stays once the page closed, the median of the rounds.
    const auto medianOf = [](const std::vector<Side>& v, auto field) {
        std::vector<double> x;
        for (const Side& s : v) x.push_back(double(field(s)));
        return bench::median(x);
    };
    const double pagesLeft = medianOf(appSides, [](const Side& s) { return s.pageProcesses; });
    std::snprintf(detail, sizeof detail, "the bare view's: %.0f",
                  medianOf(bareSides, [](const Side& s) { return s.pageProcesses; }));
    fig.countAtMost("web page closed: its page processes left running", pagesLeft, 0, detail);
    // No goal: the web engine, once started, stays for the process (its library's
    // pages and its zygote process; see docs/platform.md). The application's
    // side counts from before its settings screen opened, so its growth holds the
    // engine's libraries; the bare program loaded them before its tap, so its
    // growth leaves them out.
    const double keptA = medianOf(appSides, [](const Side&s) { return s.keptKb; }),
                 helpersA = medianOf(appSides, [](const Side&s) { return s.helpersKb; });
    std::snprintf(
        detail, sizeof detail,
        "process %+.1f MB since before the settings screen, helpers %.1f MB in %.0f processes; "
        "bare view: %+.1f MB, helpers %.1f MB",
        keptA / 1024, helpersA / 1024, medianOf(appSides, [](const Side& s) { return s.helpers; }),
        medianOf(bareSides, [](const Side& s) { return s.keptKb; }) / 1024,
        medianOf(bareSides, [](const Side& s) { return s.helpersKb; }) / 1024);
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.1f MB", (keptA + helpersA) / 1024);
    fig.info("web page closed: memory the web engine keeps (PSS, process and helpers)", amount,
             detail);
    return fig.status();
}

}  // namespace

int main(int argc, char** argv) {
    // Chromium's sandbox cannot start as root (see the README).
    if (::getuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (argc == 3 && qstrcmp(argv[1], "--page") == 0) return pageSide(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "webpage: no display (DISPLAY is not set): the page is measured on one "
                     "(scripts/bench starts Xvfb)\n");
        return 1;
    }
    // Both sides on the display, as a user's window (xcb), with the animations a
    // user sees; both read the font configuration the application reads.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication app(argc, argv);
    const QString fonts = Paths::inBundle(QStringLiteral("fonts.conf"));
    if (!QFileInfo::exists(fonts)) {
        std::fprintf(stderr, "webpage: no font configuration at %s\n", qPrintable(fonts));
        return 1;
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(fonts));
    return reportFigures();
}
