// The start-up baseline: a bare Qt program whose window holds one label, the size
// of the phone window (or of the tablet's with --tablet). Prints "first paint", its
// peak memory and the CPU time it has spent once its window has been painted, then
// exits (see bench/startup.cpp).
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

long peakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("first paint\npeak kB %ld\ncpu us %lld\n", peakKilobytes(),
                            (long long)cpu.tv_sec * 1000000 + cpu.tv_nsec / 1000);
                std::fflush(stdout);
                QApplication::exit(0);
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    const bool tablet = app.arguments().contains(QStringLiteral("--tablet"));
    QWidget window;
    window.setFixedSize(tablet ? QSize(1024, 768) : QSize(320, 480));
    QLabel label(QStringLiteral("Flights"), &window);
    label.setGeometry(0, 0, window.width(), 44);
    window.show();
    return app.exec();
}
