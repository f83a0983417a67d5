// jetlore: the flight-status application.
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/launchoptions.h"
#include "platform/system/netmodule.h"
#include "platform/system/urlreceiver.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "shell/appdelegate.h"
#include "shell/appstart.h"

namespace {

// Runs without a display: the offscreen platform, unless one was chosen.
void chooseHeadlessPlatform() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt wants a private runtime folder; without one it complains at every start.
void ensureRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QString dir =
        QDir::tempPath() + QStringLiteral("/jetlore-runtime-") + QString::number(getuid());
    // Taken only when it is a folder of this user's alone (not a link someone
    // put there): the hand-off socket lies in it where no session bus runs.
    if (!jl::files::ensurePrivateFolder(dir)) return;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}

int fail(const QString& message) {
    QTextStream(stderr) << "jetlore: " << message << Qt::endl;
    return 2;
}

// The process's peak resident memory so far, as "peak kB N" (start-up measurements).
QString peakMemoryLine() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return QStringLiteral("peak kB ") +
                       QString::fromLatin1(line.mid(6).trimmed().split(' ').value(0));
    return QStringLiteral("peak kB 0");
}

// The CPU time the process (all its threads) has spent so far, as "cpu us N".
QString cpuTimeLine() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return QStringLiteral("cpu us ") +
           QString::number(qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000);
}

// For start-up measurements: prints "first paint" (and the peak memory and the CPU
// time) once the first paint of the window is done, then ends the application.
class FirstPaintExit : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                const QString cpu = cpuTimeLine();
                QTextStream(stdout) << "first paint" << Qt::endl
                                    << peakMemoryLine() << Qt::endl
                                    << cpu << Qt::endl;
                QApplication::exit(0);
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool seen_ = false;
};

// The main thread's CPU time so far, in milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// For start-up measurements: once the first paint is done, a timer asks the
// window's thread for its turn every 16 ms, as a frame of an animation would, for
// `seconds`, and the longest time between two turns is kept (and the thread's CPU
// time in it); prints "list cpu us N" (the process's CPU time) once
// the trip list the start left to be made is made, then the waits, then ends the
// application (once the list is made and the seconds have passed).
class FrameWatch : public QObject {
public:
    FrameWatch(std::function<bool()> listMade, double seconds)
        : listMade_(std::move(listMade)), seconds_(seconds) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !started_) {
            started_ = true;
            QTimer::singleShot(0, this, [this] { start(); });
        }
        return QObject::eventFilter(o, e);
    }

private:
    void start() {
        QTextStream(stdout) << "first paint" << Qt::endl
                            << peakMemoryLine() << Qt::endl
                            << cpuTimeLine() << Qt::endl;
        clock_.start();
        lastMs_ = 0;
        lastCpuMs_ = threadCpuMs();
        tick_.setTimerType(Qt::PreciseTimer);
        connect(&tick_, &QTimer::timeout, this, [this] { frame(); });
        tick_.start(16);
        frame();
    }
    void frame() {
        const double now = double(clock_.nsecsElapsed()) / 1e6, cpu = threadCpuMs();
        if (now - lastMs_ > longestMs_) {
            longestMs_ = now - lastMs_;
            longestCpuMs_ = cpu - lastCpuMs_;
        }
        lastMs_ = now;
        lastCpuMs_ = cpu;
        if (!listTold_ && listMade_()) {
            listTold_ = true;
            QTextStream(stdout) << "list " << cpuTimeLine() << Qt::endl;
        }
        if (listTold_ && now >= seconds_ * 1000) {
            tick_.stop();
            QTextStream(stdout) << "longest frame wait ms " << longestMs_ << Qt::endl
                                << "its cpu ms " << longestCpuMs_ << Qt::endl;
            QApplication::exit(0);
        }
    }
    std::function<bool()> listMade_;
    double seconds_;
    bool started_ = false, listTold_ = false;
    QTimer tick_;
    QElapsedTimer clock_;
    double lastMs_ = 0, lastCpuMs_ = 0, longestMs_ = 0, longestCpuMs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    chooseHeadlessPlatform();
    ensureRuntimeFolder();
    jl::ui::useOwnFontConfiguration(jl::Paths::inBundle(QStringLiteral("fonts.conf")));
    // The GL context the web engine's contexts share is made when the engine first
    // loads (platform/system/webmodule.cpp), not here: Qt::AA_ShareOpenGLContexts
    // set before this constructor would make it at every start.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jetlore"));
    QApplication::setApplicationVersion(QStringLiteral(JETLORE_VERSION));
    jl::ui::useSystemFont();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Live flight status."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption familyOpt(QStringLiteral("family"),
                                 QStringLiteral("Screen family: phone or tablet."),
                                 QStringLiteral("phone|tablet"), QStringLiteral("phone"));
    QCommandLineOption versionOpt(QStringLiteral("system-version"),
                                  QStringLiteral("System version as a number (default 4.2)."),
                                  QStringLiteral("N"), QStringLiteral("4.2"));
    QCommandLineOption portraitOpt(QStringLiteral("portrait"),
                                   QStringLiteral("Tablet in portrait orientation."));
    QCommandLineOption dataOpt(QStringLiteral("data-dir"),
                               QStringLiteral("Documents folder for the user's data."),
                               QStringLiteral("DIR"));
    QCommandLineOption configOpt(QStringLiteral("config"),
                                 QStringLiteral("Deployment settings (INI file)."),
                                 QStringLiteral("FILE"));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"),
                               QStringLiteral("Save the window once started, then exit."),
                               QStringLiteral("FILE"));
    QCommandLineOption pushOpt(QStringLiteral("push-payload"),
                               QStringLiteral("Start as from a push notification with this payload "
                                              "(a JSON object)."),
                               QStringLiteral("JSON"));
    QCommandLineOption firstPaintOpt(
        QStringLiteral("exit-after-first-paint"),
        QStringLiteral("Print \"first paint\" once the window is painted, then exit "
                       "(start-up measurements)."));
    firstPaintOpt.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption watchFramesOpt(
        QStringLiteral("watch-frames"),
        QStringLiteral("With --exit-after-first-paint: run on for this many seconds after "
                       "the first paint and until the trip list is made, then print the "
                       "longest wait between frames (start-up measurements)."),
        QStringLiteral("SECONDS"));
    watchFramesOpt.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption nmeaOpt(QStringLiteral("position-nmea"),
                               QStringLiteral("Take the device's position from this NMEA log, "
                                              "played at its recorded pace (in place of the "
                                              "desktop's position source)."),
                               QStringLiteral("FILE"));
    parser.addOptions({familyOpt, versionOpt, portraitOpt, dataOpt, configOpt, shotOpt, pushOpt,
                       firstPaintOpt, watchFramesOpt, nmeaOpt});
    parser.addPositionalArgument(QStringLiteral("url"),
                                 QStringLiteral("Open with this URL (jetlore://TripItSync?...)."),
                                 QStringLiteral("[url]"));
    parser.process(app);
    if (parser.positionalArguments().size() > 1)
        return fail(QStringLiteral("at most one URL may be given"));
    jl::LaunchOptions launchOptions;
    QString optionsError;
    if (!jl::LaunchOptions::fromArguments(parser.positionalArguments().value(0),
                                          parser.value(pushOpt), &launchOptions, &optionsError))
        return fail(optionsError);

    jl::DeviceProfile& device = jl::DeviceProfile::current();
    const QString family = parser.value(familyOpt).toLower();
    if (family == QLatin1String("tablet"))
        device.family = jl::DeviceFamily::Tablet;
    else if (family == QLatin1String("phone"))
        device.family = jl::DeviceFamily::Phone;
    else
        return fail(QStringLiteral("--family must be phone or tablet"));
    bool ok = false;
    device.systemVersion = parser.value(versionOpt).toDouble(&ok);
    if (!ok || device.systemVersion <= 0)
        return fail(QStringLiteral("--system-version must be a number such as 4.2"));
    if (parser.isSet(dataOpt)) {
        // The folder holds the user defaults too, so that two data folders never
        // share counters or accounts.
        const QString dir = QDir(parser.value(dataOpt)).absolutePath();
        jl::Paths::setDocuments(dir);
        // A folder refused as not the user's own and private is not read either:
        // the session's defaults stay in memory (the start tells why).
        const auto refusals = jl::Paths::refusals();
        if (std::any_of(refusals.begin(), refusals.end(),
                        [](const jl::Paths::Refusal& r) { return r.documents; }))
            jl::UserDefaults::setStandardInMemory();
        else
            jl::UserDefaults::setStandardPath(dir + QStringLiteral("/defaults.ini"));
    }

    const QString configFile = parser.isSet(configOpt)
                                   ? parser.value(configOpt)
                                   : jl::Paths::config() + QStringLiteral("/deployment.ini");
    if (parser.isSet(configOpt) && !QFileInfo::exists(configFile))
        return fail(QStringLiteral("no such settings file: ") + configFile);
    QString unread;
    if (!jl::Deployment::shared().load(configFile, &unread))
        return fail(QStringLiteral("cannot read settings file: ") + configFile +
                    QStringLiteral(" (") + unread + QLatin1Char(')'));
    if (parser.isSet(nmeaOpt)) {
        const QString nmea = QFileInfo(parser.value(nmeaOpt)).absoluteFilePath();
        if (!QFileInfo(nmea).isReadable())
            return fail(QStringLiteral("cannot read the NMEA log: ") + parser.value(nmeaOpt));
        jl::Deployment::shared().set(QStringLiteral("position/nmea"), nmea);
    }

    // The network module is loaded when first needed, at the latest once the first
    // frame is painted; a start without it could never fetch anything.
    QString missing;
    if (!jl::netModuleAvailable(&missing)) return fail(missing);

    // A URL for an instance that already runs on this data folder goes to it.
    jl::URLReceiver urls(jl::Paths::documents());
    const QUrl openWith(parser.positionalArguments().value(0));
    if (!openWith.isEmpty() && urls.forward(openWith)) {
        QTextStream(stdout) << "jetlore: handed the URL to the running instance" << Qt::endl;
        return 0;
    }
    const QSize size = device.isTablet() ? jl::ui::Window::tabletSize(parser.isSet(portraitOpt))
                                         : jl::ui::Window::phoneSize();
    jl::ui::Window window(size);
    window.setWindowTitle(QStringLiteral("Jetlore"));

    // The delegate of the device's family starts the system and shows its root
    // screen in the window.
    jl::AppStart start(window);
    jl::AppDelegate& delegate = start.delegate();
    FirstPaintExit firstPaint;
    std::unique_ptr<FrameWatch> frames;
    if (parser.isSet(firstPaintOpt) && parser.isSet(watchFramesOpt)) {
        frames = std::make_unique<FrameWatch>([&delegate] { return delegate.hasMadeTripList(); },
                                              parser.value(watchFramesOpt).toDouble());
        app.installEventFilter(frames.get());
    } else if (parser.isSet(firstPaintOpt)) {
        app.installEventFilter(&firstPaint);
    }
    start.launch(launchOptions);
    // The network module loads on a worker once the first frame is painted (the
    // start's own waits that use it, the push connection and the local network's
    // watch, start it sooner): they then find it loaded instead of loading it
    // between two frames. After the start's waits, which start a worker of their
    // own that would otherwise wait for this one's loading of libraries.
    window.afterFirstFrame(&window, [] { jl::prepareNetModule(); });
    urls.setHandler([&delegate](const QUrl& url) { delegate.handleOpenURL(url); });
    urls.setActivateHandler([&window] {
        window.topLevel()->raise();
        window.topLevel()->activateWindow();
    });
    // URLs of later starts are taken once the first screen shows and the network
    // module that carries them has loaded.
    window.afterFirstFrame(&urls,
                           [&urls] { jl::whenNetModuleLoaded(&urls, [&urls] { urls.listen(); }); });

    if (parser.isSet(shotOpt)) {
        const QString file = parser.value(shotOpt);
        QTimer::singleShot(300, &app, [&window, file] {
            if (window.grab().save(file)) {
                QTextStream(stdout)
                    << "screenshot saved to " << QFileInfo(file).absoluteFilePath() << Qt::endl;
                QApplication::exit(0);
            } else {
                QTextStream(stderr) << "jetlore: cannot save screenshot to " << file << Qt::endl;
                QApplication::exit(1);
            }
        });
    }
    const int result = app.exec();
    if (device.isTablet()) delegate.applicationWillTerminate();
    return result;
}
