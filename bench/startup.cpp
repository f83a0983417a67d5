// Start-up to the first painted window, offscreen: the application on the phone
// and on the tablet (a data folder made by an earlier start, as on every start
// after the first) against a bare Qt program whose window of the same size holds
// one label: what any Qt program pays before its first frame, the floor. Each
// program prints "first paint" once its window is painted, then its peak memory;
// the time runs from the start of the process to that line. Both run in the same
// environment (a private runtime folder, as a desktop session has). Rounds
// alternate between the two, the one that goes first changing every round;
// medians compared, and the middle half of the rounds' own ratios shown as the
// spread.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "figures.h"

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

struct Start {
    double ms = -1;     // negative when the program failed
    double peakKb = 0;  // its peak resident memory at the first paint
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
    const qsizetype at = out.indexOf("peak kB ");
    if (at >= 0) s.peakKb = out.mid(at + 8).split('\n').value(0).toDouble();
    return s;
}

bool measure(bench::Figures& fig, const char* family, const Launch& app, const Launch& bare,
             const QProcessEnvironment& env) {
    // The first start makes the data folder; both programs' files are then cached.
    const Start first = timeToFirstPaint(app, env);
    if (first.ms < 0 || timeToFirstPaint(bare, env).ms < 0) return false;
    std::vector<double> a, b, ma, mb, ratios;
    for (int round = 0; round < 21; ++round) {
        Start x, y;
        if (round % 2 == 0) {
            x = timeToFirstPaint(app, env);
            y = timeToFirstPaint(bare, env);
        } else {
            y = timeToFirstPaint(bare, env);
            x = timeToFirstPaint(app, env);
        }
        if (x.ms < 0 || y.ms < 0) return false;
        a.push_back(x.ms);
        b.push_back(y.ms);
        ma.push_back(x.peakKb);
        mb.push_back(y.peakKb);
        ratios.push_back(x.ms / y.ms);
    }
    const double ta = bench::median(a), tb = bench::median(b);
    const double pa = bench::median(ma), pb = bench::median(mb);
    std::sort(ratios.begin(), ratios.end());
    const double low = ratios[ratios.size() / 4], high = ratios[ratios.size() * 3 / 4];
    std::printf("%s: first start (data folder made): %.1f ms\n", family, first.ms);
    const std::string f = family;
    char detail[160];
    std::snprintf(detail, sizeof detail,
                  "application %.1f ms, bare window %.1f ms; middle half of the rounds "
                  "%.2fx-%.2fx",
                  ta, tb, low, high);
    fig.ratio("first painted " + f + " window / bare Qt window of its size, offscreen", ta / tb,
              1.3, detail);
    std::snprintf(detail, sizeof detail, "application %.1f MB, bare window %.1f MB", pa / 1024,
                  pb / 1024);
    fig.ratio("peak memory at the first paint, " + f + " / bare Qt window", pb > 0 ? pa / pb : 99,
              1.5, detail);
    return true;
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
    bench::Figures fig;
    if (!measure(fig, "phone", {jetlore, {QStringLiteral("--data-dir"), data, firstPaint}},
                 {bare, {}}, env))
        return 1;
    if (!measure(fig, "tablet",
                 {jetlore,
                  {QStringLiteral("--family"), QStringLiteral("tablet"),
                   QStringLiteral("--data-dir"), data + QStringLiteral("-tablet"), firstPaint}},
                 {bare, {QStringLiteral("--tablet")}}, env))
        return 1;
    return fig.status();
}
