// Start-up to the first painted window, on a display as a user's window starts
// (the xcb platform on the X server in DISPLAY; scripts/bench starts Xvfb): the
// application on the phone and on the tablet (a data folder made by an earlier
// start, as on every start after the first) against a bare Qt program whose
// window of the same size holds one label, given the application's own font
// configuration (FONTCONFIG_FILE: the application reads its own, not the
// system's dozens of files): what any Qt program pays before its first frame,
// the floor. Each program prints "first paint" once its window is painted, then
// its peak memory and the CPU time its threads have spent so far. The goal is on
// that CPU time: on a shared machine the wall time (from the start of the process
// to that line, shown beside it) measures the neighbours too. Both run in the
// same environment (a private runtime folder, as a desktop session has). Rounds
// alternate between the two, the one that goes first changing every round;
// medians compared, and the middle half of the rounds' own ratios shown as the
// spread. Both programs' files are dropped from the page cache first: their first
// start reads them from the disk, as an installed program's does, instead of
// finding them as the linker just wrote them. The same starts offscreen are shown
// beside them.
//
// Data folders with 1,000 and 5,000 trip flights (trips of ten flights, one a
// day, the last hundred days ahead; every other flight with its status answer)
// against the empty one: the same application, so the floor is its own empty
// start. The start with trips runs on for 3 s after its first paint
// (--watch-frames): its CPU time until its trip list is made (the empty start's
// until its own is), and the longest wait between two turns of the window's
// thread asked for every 16 ms, as an animation's frames are; the growth of the
// start's cost from 1,000 to 5,000 flights.
//
// The kept drawings (offscreen): a later tablet start takes its drawings from the
// pixels an earlier start kept in the caches folder. Against the same start whose
// caches folder cannot keep anything (so it draws every drawing from its SVG,
// loading Qt's SVG library, as it would without the cache), at 1x and at 2x (a
// scaled screen): whole starts, because only a start sees memory as a start does
// (a loop in one process hands the drawing side heap pages already touched).
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/appstate.h"
#include "figures.h"
#include "platform/foundation/paths.h"
#include "tripdata.h"

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

struct Start {
    double ms = -1;     // negative when the program failed
    double peakKb = 0;  // its peak resident memory at the first paint
    double cpuMs = 0;   // the CPU time its threads had spent by then
    // With --watch-frames: the CPU time spent once the trip list was made, and the
    // longest wait between two turns of the window's thread (and its CPU time).
    double listCpuMs = 0, frameMs = 0, frameCpuMs = 0;
};

// Milliseconds from the start of the process to its "first paint" line.
Start timeToFirstPaint(const Launch& l, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(l.program, l.arguments);
    QByteArray out;
    while (!out.contains("first paint\n")) {
        if (!p.waitForReadyRead(20000)) break;
        out += p.readAllStandardOutput();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(30000);
    out += p.readAllStandardOutput();
    if (!out.contains("first paint\n")) {
        std::fprintf(stderr, "startup: %s did not report its first paint\n", qPrintable(l.program));
        return {};
    }
    Start s;
    s.ms = ms;
    const auto value = [&out](const char* key) {
        const qsizetype at = out.indexOf(key);
        return at < 0 ? 0.0 : out.mid(at + qsizetype(qstrlen(key))).split('\n').value(0).toDouble();
    };
    s.peakKb = value("peak kB ");
    s.cpuMs = value("\ncpu us ") / 1000;
    s.listCpuMs = value("list cpu us ") / 1000;
    s.frameMs = value("longest frame wait ms ");
    s.frameCpuMs = value("its cpu ms ");
    if (l.arguments.contains(QStringLiteral("--watch-frames")) && s.listCpuMs <= 0) {
        std::fprintf(stderr, "startup: %s did not report its trip list\n", qPrintable(l.program));
        return {};
    }
    if (s.cpuMs <= 0) {
        std::fprintf(stderr, "startup: %s did not report its CPU time\n", qPrintable(l.program));
        return {};
    }
    return s;
}

// Medians of alternated starts of two programs (each in its environment), the
// one that goes first changing every round; the middle half of the rounds' own
// ratios as the spread. Empty when a start failed.
struct Rounds {
    double a = 0, b = 0;             // median milliseconds
    double cpuA = 0, cpuB = 0;       // median CPU milliseconds
    double peakA = 0, peakB = 0;     // median peak kB
    double low = 0, high = 0;        // middle half of a/b
    double cpuLow = 0, cpuHigh = 0;  // middle half of cpuA/cpuB
    // With --watch-frames (medians): CPU until the trip list was made, the longest
    // frame wait of each round (and its worst), and the CPU time in it.
    double listA = 0, listB = 0, frameA = 0, frameWorstA = 0, frameCpuA = 0;
    bool ok = false;
};

Rounds alternate(const Launch& app, const QProcessEnvironment& envA, const Launch& other,
                 const QProcessEnvironment& envB, int rounds = 21) {
    std::vector<double> a, b, ca, cb, ma, mb, ratios, cpuRatios, la, lb, fa, fca;
    for (int round = 0; round < rounds; ++round) {
        Start x, y;
        if (round % 2 == 0) {
            x = timeToFirstPaint(app, envA);
            y = timeToFirstPaint(other, envB);
        } else {
            y = timeToFirstPaint(other, envB);
            x = timeToFirstPaint(app, envA);
        }
        if (x.ms < 0 || y.ms < 0) return {};
        a.push_back(x.ms);
        b.push_back(y.ms);
        ca.push_back(x.cpuMs);
        cb.push_back(y.cpuMs);
        ma.push_back(x.peakKb);
        mb.push_back(y.peakKb);
        ratios.push_back(x.ms / y.ms);
        cpuRatios.push_back(x.cpuMs / y.cpuMs);
        la.push_back(x.listCpuMs);
        lb.push_back(y.listCpuMs);
        fa.push_back(x.frameMs);
        fca.push_back(x.frameCpuMs);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    Rounds r;
    r.a = bench::median(a);
    r.b = bench::median(b);
    r.cpuA = bench::median(ca);
    r.cpuB = bench::median(cb);
    r.peakA = bench::median(ma);
    r.peakB = bench::median(mb);
    r.low = ratios[ratios.size() / 4];
    r.high = ratios[ratios.size() * 3 / 4];
    r.cpuLow = cpuRatios[cpuRatios.size() / 4];
    r.cpuHigh = cpuRatios[cpuRatios.size() * 3 / 4];
    r.listA = bench::median(la);
    r.listB = bench::median(lb);
    r.frameA = bench::median(fa);
    r.frameWorstA = *std::max_element(fa.begin(), fa.end());
    r.frameCpuA = bench::median(fca);
    r.ok = true;
    return r;
}

// The CPU-time figure (the goal, or information when `limit` is 0) and the
// wall-time one (information) of rounds.
void timeFigures(bench::Figures& fig, const Rounds& r, const std::string& what,
                 const char* measured, const char* baseline, double limit) {
    char detail[200];
    std::snprintf(detail, sizeof detail,
                  "%s %.1f ms, %s %.1f ms of CPU; middle half of the rounds %.2fx-%.2fx", measured,
                  r.cpuA, baseline, r.cpuB, r.cpuLow, r.cpuHigh);
    if (limit > 0)
        fig.ratio("CPU time to the first paint, " + what, r.cpuA / r.cpuB, limit, detail);
    else
        fig.infoRatio("CPU time to the first paint, " + what, r.cpuA / r.cpuB, detail);
    std::snprintf(detail, sizeof detail,
                  "%s %.1f ms, %s %.1f ms; middle half of the rounds %.2fx-%.2fx", measured, r.a,
                  baseline, r.b, r.low, r.high);
    fig.infoRatio("wall time to the first paint, " + what, r.a / r.b, detail);
}

// The application's start against the bare window's on one platform (`where`),
// the bare window given the application's font configuration. On a display the
// figures have goals; offscreen they are shown beside them.
bool measure(bench::Figures& fig, const char* family, const Launch& app, const Launch& bare,
             const QProcessEnvironment& env, const QProcessEnvironment& bareEnv, const char* where,
             bool goals) {
    // The first start makes the data folder; both programs' files are then cached.
    const Start first = timeToFirstPaint(app, env);
    if (first.ms < 0 || timeToFirstPaint(bare, bareEnv).ms < 0) return false;
    const Rounds r = alternate(app, env, bare, bareEnv);
    if (!r.ok) return false;
    std::printf("%s, %s: first start (data folder made): %.1f ms\n", family, where, first.ms);
    const std::string f = family;
    timeFigures(fig, r, f + " / bare Qt window of its size, " + where, "application", "bare window",
                goals ? 1.3 : 0);
    char detail[160];
    std::snprintf(detail, sizeof detail, "application %.1f MB, bare window %.1f MB", r.peakA / 1024,
                  r.peakB / 1024);
    const std::string name = "peak memory at the first paint, " + f + " / bare Qt window, " + where;
    const double ratio = r.peakB > 0 ? r.peakA / r.peakB : 99;
    if (goals)
        fig.ratio(name, ratio, 1.5, detail);
    else
        fig.infoRatio(name, ratio, detail);
    return true;
}

// Fills a data folder that a first start made with `trips` trips of ten flights,
// one a day, the last hundred of them ahead of today.
bool fillTrips(const QString& documents, int trips) {
    jl::sql::Connection db = jl::sql::Connection::open(documents + QStringLiteral("/fh.sql"));
    jl::sql::Connection reference =
        jl::sql::Connection::openReadOnly(jl::Paths::inBundle(QStringLiteral("staticdb.sql")));
    if (!db || !reference) return false;
    jl::AppDelegateState state;
    state.staticdatabaseOverride = reference.handle();
    jl::TripStore store(state);
    store.setDatabase(db.handle());
    bench::writeTrips(store, trips, 10, QDate::currentDate().addDays(100 - trips * 10), 2);
    store.populateTripList();
    return store.tripList().size() == trips;
}

// The frames seconds each start with trips is watched after its first paint.
constexpr const char* kWatchSeconds = "3";

// What a start with trips costs on a display, against the same start over an
// empty data folder (both made by an earlier start), each started with
// --watch-frames: its CPU time to the first paint and until its trip list is made,
// and the longest frame wait in the seconds after its first paint.
struct TripStarts {
    Rounds r;
    bool ok = false;
};
TripStarts measureTrips(bench::Figures& fig, const char* family, int flights,
                        const Launch& withTrips, const Launch& empty, const QString& documents,
                        const QProcessEnvironment& env, int rounds, double frameLimitMs,
                        bool firstPaintGoal) {
    if (timeToFirstPaint(withTrips, env).ms < 0 || !fillTrips(documents, flights / 10) ||
        timeToFirstPaint(withTrips, env).ms < 0) {
        std::fprintf(stderr, "startup: could not make the %s data folder of trips\n", family);
        return {};
    }
    TripStarts t;
    t.r = alternate(withTrips, env, empty, env, rounds);
    if (!t.r.ok) return {};
    const Rounds& r = t.r;
    char count[32];
    std::snprintf(count, sizeof count, "%d,%03d", flights / 1000, flights % 1000);
    const std::string what =
        std::string(family) + " with " + count + " trip flights / with none, display";
    timeFigures(fig, r, what, "with trips", "empty", firstPaintGoal ? 1.3 : 0);
    char detail[200];
    std::snprintf(detail, sizeof detail, "with trips %.1f ms, empty %.1f ms of CPU", r.listA,
                  r.listB);
    fig.infoRatio("CPU time until the trip list is made, " + what, r.listA / r.listB, detail);
    std::snprintf(detail, sizeof detail,
                  "in the first %s s after the first paint, median of %d rounds (worst %.1f ms); "
                  "the window's thread spent %.1f ms of CPU in it; 16 ms when it never waits",
                  kWatchSeconds, rounds, r.frameWorstA, r.frameCpuA);
    fig.timeBelow(
        std::string("longest frame wait, ") + family + " with " + count + " trip flights, display",
        r.frameA, frameLimitMs, detail);
    t.ok = true;
    return t;
}

// A later tablet start with its drawings kept against one whose caches folder
// cannot keep them: `noKeep` is a caches home whose jetlore/images is a file, so
// no drawing is read or written there (whoever runs it, root included).
bool measureKept(bench::Figures& fig, const Launch& tablet, QProcessEnvironment env,
                 const QString& noKeep, const char* scale) {
    QProcessEnvironment drawing = env;
    drawing.insert(QStringLiteral("XDG_CACHE_HOME"), noKeep);
    if (timeToFirstPaint(tablet, env).ms < 0) return false;  // keeps them at this scale
    const Rounds r = alternate(tablet, env, tablet, drawing);
    if (!r.ok) return false;
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "kept %.1f ms, drawn anew %.1f ms; middle half of the rounds %.2fx-%.2fx", r.a,
                  r.b, r.low, r.high);
    fig.ratio(std::string("tablet later start at ") + scale +
                  ": drawings kept / drawn anew (caches folder unusable), first paint",
              r.a / r.b, 1.0, detail);
    return true;
}

// A program just linked sits in the page cache in the small pieces the linker
// wrote, and its pages are mapped in slower than those of a file read from the
// disk: the tablet's start once measured 1.46x the bare window as linked, against
// 1.29x for the same file rewritten in one piece (30 alternated starts). So each
// program's file is written out and dropped from the cache first: the first start
// reads it from the disk, as an installed program's first start after a reboot
// does, whatever the build left behind.
bool readFromDiskNext(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
                     "startup: no display (DISPLAY is not set): the start is measured on one "
                     "(scripts/bench starts Xvfb)\n");
        return 1;
    }
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 1;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // On the display, as a user's window starts (xcb), and offscreen.
    QProcessEnvironment display = env, offscreen = env;
    display.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The bare window reads the font configuration the application reads (its
    // own, not the system's dozens of files), given the way fontconfig takes one.
    const QString fonts = jl::Paths::inBundle(QStringLiteral("fonts.conf"));
    if (!QFileInfo::exists(fonts)) {
        std::fprintf(stderr, "startup: no font configuration at %s\n", qPrintable(fonts));
        return 1;
    }
    QProcessEnvironment bareDisplay = display, bareOffscreen = offscreen;
    bareDisplay.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
    bareOffscreen.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);

    const QString data = dir.filePath(QStringLiteral("documents"));
    const QString firstPaint = QStringLiteral("--exit-after-first-paint");
    const QString here = QCoreApplication::applicationDirPath() + u'/';
    const QString jetlore = here + QStringLiteral(JETLORE_APP),
                  bare = here + QStringLiteral(JETLORE_BARE_WINDOW);
    if (!readFromDiskNext(jetlore) || !readFromDiskNext(bare)) {
        std::fprintf(stderr, "startup: could not drop the programs from the page cache\n");
        return 1;
    }
    bench::Figures fig;
    const auto phoneOn = [&](const QString& documents, const QStringList& more = {}) {
        return Launch{jetlore,
                      QStringList{QStringLiteral("--data-dir"), documents, firstPaint} + more};
    };
    const auto tabletOn = [&](const QString& documents, const QStringList& more = {}) {
        return Launch{jetlore, QStringList{QStringLiteral("--family"), QStringLiteral("tablet"),
                                           QStringLiteral("--data-dir"), documents, firstPaint} +
                                   more};
    };
    const QString phoneData = data, tabletData = data + QStringLiteral("-tablet");
    const Launch barePhone{bare, {}}, bareTablet{bare, {QStringLiteral("--tablet")}};
    if (!measure(fig, "phone", phoneOn(phoneData), barePhone, display, bareDisplay, "display",
                 true) ||
        !measure(fig, "tablet", tabletOn(tabletData), bareTablet, display, bareDisplay, "display",
                 true) ||
        !measure(fig, "phone", phoneOn(phoneData), barePhone, offscreen, bareOffscreen, "offscreen",
                 false) ||
        !measure(fig, "tablet", tabletOn(tabletData), bareTablet, offscreen, bareOffscreen,
                 "offscreen", false))
        return 1;

    // The trips: each start with trips watched for its frames; the empty one until
    // its list is made.
    const QStringList watched{QStringLiteral("--watch-frames"), QLatin1String(kWatchSeconds)},
        untilList{QStringLiteral("--watch-frames"), QStringLiteral("0")};
    struct Family {
        const char* name;
        std::function<Launch(const QString&, const QStringList&)> on;
        QString empty;
    };
    const Family families[] = {{"phone", phoneOn, phoneData}, {"tablet", tabletOn, tabletData}};
    for (const Family& f : families) {
        const QString thousand = f.empty + QStringLiteral("-trips"),
                      fiveThousand = f.empty + QStringLiteral("-trips5000");
        const TripStarts small =
            measureTrips(fig, f.name, 1000, f.on(thousand, watched), f.on(f.empty, untilList),
                         thousand, display, 15, 50, true);
        if (!small.ok) return 1;
        const TripStarts large =
            measureTrips(fig, f.name, 5000, f.on(fiveThousand, watched), f.on(f.empty, untilList),
                         fiveThousand, display, 9, 100, false);
        if (!large.ok) return 1;
        // What the trips add to the start, until the list is made, each over the
        // empty start of its own rounds: linear growth is 5x for five times the
        // flights.
        const double addedSmall = small.r.listA - small.r.listB,
                     addedLarge = large.r.listA - large.r.listB;
        char detail[200];
        std::snprintf(detail, sizeof detail,
                      "CPU until the list is made, over the empty start: 5,000 flights %.1f ms, "
                      "1,000 flights %.1f ms",
                      addedLarge, addedSmall);
        fig.ratio(std::string("start's growth with the trip flights, ") + f.name +
                      ": 5,000 / 1,000 (linear: 5x)",
                  addedSmall > 0 ? addedLarge / addedSmall : 99, 5.5, detail);
    }

    const QString noKeep = dir.filePath(QStringLiteral("cache-unusable"));
    QFile blocker(noKeep + QStringLiteral("/jetlore/images"));
    if (!QDir().mkpath(noKeep + QStringLiteral("/jetlore")) || !blocker.open(QIODevice::WriteOnly))
        return 1;
    blocker.close();
    const Launch tablet = tabletOn(tabletData);
    QProcessEnvironment scaled = offscreen;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    if (!measureKept(fig, tablet, offscreen, noKeep, "1x") ||
        !measureKept(fig, tablet, scaled, noKeep, "2x"))
        return 1;
    return fig.status();
}
