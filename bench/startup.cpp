// Start-up to the first painted window, offscreen: the application on the phone
// (a data folder made by an earlier start, as on every start after the first)
// against a bare Qt program whose window holds one label. Each program prints
// "first paint" once its window is painted; the time runs from the start of the
// process to that line. Rounds alternate between the two, medians compared.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "figures.h"

namespace {

struct Launch {
    QString program;
    QStringList arguments;
};

// Milliseconds from the start of the process to its "first paint" line; a
// negative value when the program failed.
double timeToFirstPaint(const Launch& l, const QProcessEnvironment& env) {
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
    if (!out.contains("first paint\n")) {
        std::fprintf(stderr, "startup: %s did not report its first paint\n", qPrintable(l.program));
        return -1;
    }
    return ms;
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

    const Launch jetlore{QStringLiteral(JETLORE_APP),
                         {QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("documents")),
                          QStringLiteral("--exit-after-first-paint")}};
    const Launch bare{QStringLiteral(JETLORE_BARE_WINDOW), {}};

    // The first start makes the data folder; both programs' files are then cached.
    const double first = timeToFirstPaint(jetlore, env);
    if (first < 0 || timeToFirstPaint(bare, env) < 0) return 1;

    std::vector<double> a, b;
    for (int round = 0; round < 15; ++round) {
        a.push_back(timeToFirstPaint(jetlore, env));
        b.push_back(timeToFirstPaint(bare, env));
    }
    const double ma = bench::median(a), mb = bench::median(b);
    std::printf("first start (data folder made): %.1f ms\n", first);
    bench::Figures fig;
    fig.ratio(
        "first painted phone window / bare Qt window with one label, offscreen", ma / mb, 1.3,
        "application " + std::to_string(ma) + " ms, bare window " + std::to_string(mb) + " ms");
    return fig.status();
}
