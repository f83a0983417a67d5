// What the web page benchmark's two programs share: the page they load, how each
// finds its first pixels on the screen, and the memory it keeps once the page is
// closed (see bench/webpage.cpp).
#pragma once
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace bench {

// The page: one colour over the whole view, nothing to fetch after it.
inline constexpr QRgb kPageColour = 0xff2a7ab0;
inline const char* colourPage() {
    return "<!DOCTYPE html><html><head><title>page</title></head>"
           "<body style=\"margin:0;background:#2a7ab0\"></body></html>";
}

// How long each side waits between its window (the application's: the screen
// with the row) showing and its tap: a user finding the row and tapping it, taken
// short.
inline constexpr int kReadingMs = 600;

// Looks at the window as the screen shows it every 5 ms until the pixel at `at()`
// (window coordinates; null while there is no page view) has the page's colour,
// then calls `done` with the milliseconds `since` has run.
inline void whenPagePixelsShow(QWidget* window, std::function<QPoint()> at,
                               const QElapsedTimer& since, std::function<void(double)> done) {
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        const QPoint p = at();
        if (p.isNull()) return;
        const QImage shown = window->grab(QRect(p, QSize(1, 1))).toImage();
        if (shown.isNull() || shown.pixel(0, 0) != kPageColour) return;
        poll->stop();
        poll->deleteLater();
        done(double(since.nsecsElapsed()) / 1e6);
    });
    poll->start(5);
}

// A process's proportional set size in kB (its share of the pages it maps).
inline long pssKb(const QString& pid) {
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The processes this one started, and theirs: the web engine's helpers.
struct Helpers {
    int count = 0;
    int started = 0;  // of them, those started by a helper (the page processes)
    long pssKb = 0;
};
inline Helpers helpers() {
    const long self = ::getpid();
    const auto parentOf = [](long pid) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return 0L;
        const QByteArray s = f.readAll();
        // pid (name) state ppid: the name may hold spaces, so count from its end.
        return s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toLong();
    };
    Helpers h;
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const long pid = d.toLong(&ok);
        if (!ok || pid == self) continue;
        long p = parentOf(pid);
        int depth = 1;
        while (p > 1 && p != self) {
            p = parentOf(p);
            ++depth;
        }
        if (p != self) continue;
        ++h.count;
        if (depth > 1) ++h.started;
        h.pssKb += pssKb(d);
    }
    return h;
}

// Once the page is gone: waits (up to 10 s) until the page processes have ended,
// then prints what this process and its helpers keep against `selfBeforeKb`, the
// process's own memory before the page opened.
inline void reportKept(long selfBeforeKb, std::function<void()> then) {
    auto* t = new QElapsedTimer;
    t->start();
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [=] {
        const Helpers h = helpers();
        if (h.started > 0 && t->elapsed() < 10000) return;
        poll->stop();
        poll->deleteLater();
        std::printf("kept kB %ld helpers kB %ld helpers %d page processes %d\n",
                    pssKb(QStringLiteral("self")) - selfBeforeKb, h.pssKb, h.count, h.started);
        std::fflush(stdout);
        delete t;
        then();
    });
    poll->start(50);
}

}  // namespace bench
