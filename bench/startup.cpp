// Start-up to the first painted window, offscreen: the application on the phone
// and on the tablet (a data folder made by an earlier start, as on every start
// after the first) against a bare Qt program whose window of the same size holds
// one label: what any Qt program pays before its first frame, the floor. Each
// program prints "first paint" once its window is painted, then its peak memory
// and the CPU time its threads have spent so far. The goal is on that CPU time:
// on a shared machine the wall time (from the start of the process to that line,
// shown beside it) measures the neighbours too. Both run in the same environment
// (a private runtime folder, as a desktop session has). Rounds alternate between
// the two, the one that goes first changing every round; medians compared, and
// the middle half of the rounds' own ratios shown as the spread. Both programs'
// files are dropped from the page cache first: their first start reads them from
// the disk, as an installed program's does, instead of finding them as the linker
// just wrote them.
//
// A data folder with 1,000 trip flights (100 trips of ten flights, one a day, the
// last hundred days ahead; every other flight with its status answer) against the
// empty one: the same application, so the floor is its own empty start.
//
// The kept drawings: a later tablet start takes its drawings from the pixels an
// earlier start kept in the caches folder. Against the same start whose caches
// folder cannot keep anything (so it draws every drawing from its SVG, loading
// Qt's SVG library, as it would without the cache), at 1x and at 2x (a scaled
// screen): whole starts, because only a start sees memory as a start does (a
// loop in one process hands the drawing side heap pages already touched).
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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
    p.waitForFinished(20000);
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
    s.cpuMs = value("cpu us ") / 1000;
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
    bool ok = false;
};

Rounds alternate(const Launch& app, const QProcessEnvironment& envA, const Launch& other,
                 const QProcessEnvironment& envB) {
    std::vector<double> a, b, ca, cb, ma, mb, ratios, cpuRatios;
    for (int round = 0; round < 21; ++round) {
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
    r.ok = true;
    return r;
}

// The CPU-time figure (the goal) and the wall-time one (information) of rounds.
void timeFigures(bench::Figures& fig, const Rounds& r, const std::string& what,
                 const char* measured, const char* baseline, double limit) {
    char detail[200];
    std::snprintf(detail, sizeof detail,
                  "%s %.1f ms, %s %.1f ms of CPU; middle half of the rounds %.2fx-%.2fx", measured,
                  r.cpuA, baseline, r.cpuB, r.cpuLow, r.cpuHigh);
    fig.ratio("CPU time to the first paint, " + what, r.cpuA / r.cpuB, limit, detail);
    std::snprintf(detail, sizeof detail,
                  "%s %.1f ms, %s %.1f ms; middle half of the rounds %.2fx-%.2fx", measured, r.a,
                  baseline, r.b, r.low, r.high);
    fig.infoRatio("wall time to the first paint, " + what, r.a / r.b, detail);
}

bool measure(bench::Figures& fig, const char* family, const Launch& app, const Launch& bare,
             const QProcessEnvironment& env) {
    // The first start makes the data folder; both programs' files are then cached.
    const Start first = timeToFirstPaint(app, env);
    if (first.ms < 0 || timeToFirstPaint(bare, env).ms < 0) return false;
    const Rounds r = alternate(app, env, bare, env);
    if (!r.ok) return false;
    std::printf("%s: first start (data folder made): %.1f ms\n", family, first.ms);
    const std::string f = family;
    timeFigures(fig, r, f + " / bare Qt window of its size, offscreen", "application",
                "bare window", 1.2);
    char detail[160];
    std::snprintf(detail, sizeof detail, "application %.1f MB, bare window %.1f MB", r.peakA / 1024,
                  r.peakB / 1024);
    fig.ratio("peak memory at the first paint, " + f + " / bare Qt window",
              r.peakB > 0 ? r.peakA / r.peakB : 99, 1.5, detail);
    return true;
}

// Fills a data folder that a first start made with 1,000 trip flights, the last
// hundred of them ahead of today.
bool fillTrips(const QString& documents) {
    jl::sql::Connection db = jl::sql::Connection::open(documents + QStringLiteral("/fh.sql"));
    jl::sql::Connection reference =
        jl::sql::Connection::openReadOnly(jl::Paths::inBundle(QStringLiteral("staticdb.sql")));
    if (!db || !reference) return false;
    jl::AppDelegateState state;
    state.staticdatabaseOverride = reference.handle();
    jl::TripStore trips(state);
    trips.setDatabase(db.handle());
    bench::writeTrips(trips, 100, 10, QDate::currentDate().addDays(-900), 2);
    trips.populateTripList();
    return trips.tripList().size() == 100;
}

// The start over a data folder of 1,000 trip flights against the same start over
// an empty one (both made by an earlier start).
bool measureTrips(bench::Figures& fig, const char* family, const Launch& withTrips,
                  const Launch& empty, const QString& documents, const QProcessEnvironment& env) {
    if (timeToFirstPaint(withTrips, env).ms < 0 || !fillTrips(documents) ||
        timeToFirstPaint(withTrips, env).ms < 0) {
        std::fprintf(stderr, "startup: could not make the %s data folder of trips\n", family);
        return false;
    }
    const Rounds r = alternate(withTrips, env, empty, env);
    if (!r.ok) return false;
    timeFigures(fig, r, std::string(family) + " with 1,000 trip flights / with none", "with trips",
                "empty", 1.3);
    return true;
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
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 1;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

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
    const auto phoneOn = [&](const QString& documents) {
        return Launch{jetlore, {QStringLiteral("--data-dir"), documents, firstPaint}};
    };
    const auto tabletOn = [&](const QString& documents) {
        return Launch{jetlore,
                      {QStringLiteral("--family"), QStringLiteral("tablet"),
                       QStringLiteral("--data-dir"), documents, firstPaint}};
    };
    if (!measure(fig, "phone", phoneOn(data), {bare, {}}, env)) return 1;
    if (!measure(fig, "tablet", tabletOn(data + QStringLiteral("-tablet")),
                 {bare, {QStringLiteral("--tablet")}}, env))
        return 1;
    const QString phoneTrips = data + QStringLiteral("-trips"),
                  tabletTrips = data + QStringLiteral("-tablet-trips");
    if (!measureTrips(fig, "phone", phoneOn(phoneTrips), phoneOn(data), phoneTrips, env) ||
        !measureTrips(fig, "tablet", tabletOn(tabletTrips),
                      tabletOn(data + QStringLiteral("-tablet")), tabletTrips, env))
        return 1;

    const QString noKeep = dir.filePath(QStringLiteral("cache-unusable"));
    QFile blocker(noKeep + QStringLiteral("/jetlore/images"));
    if (!QDir().mkpath(noKeep + QStringLiteral("/jetlore")) || !blocker.open(QIODevice::WriteOnly))
        return 1;
    blocker.close();
    const Launch tablet = tabletOn(data + QStringLiteral("-tablet"));
    QProcessEnvironment scaled = env;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    if (!measureKept(fig, tablet, env, noKeep, "1x") ||
        !measureKept(fig, tablet, scaled, noKeep, "2x"))
        return 1;
    return fig.status();
}
