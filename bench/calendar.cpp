// The calendar export switched on for 200 trip flights (50 trips of 4) on a user
// database in a temporary documents folder, until every event file is durable: the
// first export of a process, as the one a user makes (each round's export and floor
// run in fresh processes of their own, alternated, the one that goes first changing
// every round):
//  - against its floor: plain writes of the same 200 files' bytes (open, write),
//    made durable the cheapest way their filesystem allows (where the folder's
//    synchronisation carries the files' metadata, their writes started together
//    and waited for; elsewhere each file synchronised, by 16 threads at once),
//    and one synchronisation of their folder, in rounds interleaved with the
//    export's; goal: at most 2x;
//  - beside it, as information: the same plain writes and folder sync with
//    nothing of the files made durable (a sync of the folder alone writes the
//    files' bytes on no filesystem that delays their allocation);
//  - beside it, as information: the same files written one QSaveFile (with its
//    own sync) at a time on the window's thread, as the export did before;
//  - the window meanwhile: a timer asks for a frame every 16 ms and the longest
//    wait between two frames is measured in each round; goal: under 50 ms
//    (the same loop idle for as long is shown beside it).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "figures.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/view.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripsservice.h"

namespace {

constexpr int kTrips = 50, kFlights = 4, kRounds = 15, kFrameMs = 16, kSyncThreads = 16;
const char* const kAirports[] = {"NRT", "SFO", "JFK", "LHR", "FRA", "SYD", "HNL", "BOM"};

struct Fixture {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::TripsService trips{state};

    Fixture() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        store.migrationforAddingTrips();
        store.migrationforAddingNotes();
        store.migrationforAddingPushNotifications();
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        trips.store().tripsTableMigration();
        for (int t = 0; t < kTrips; ++t) {
            auto trip = std::make_shared<jl::TripObject>();
            trip->tripName = QStringLiteral("Trip %1").arg(t);
            trips.store().SaveTrip(trip);
            for (int i = 0; i < kFlights; ++i) {
                auto f = std::make_shared<jl::TripFlight>();
                f->AirlineCode = QStringLiteral("JL");
                f->AirlineName = QStringLiteral("Japan Air");
                f->FlightNumber = QString::number(100 + t * kFlights + i);
                f->AirportCode = QLatin1String(kAirports[i % 8]);
                f->DAirportCode = QLatin1String(kAirports[(i + 1) % 8]);
                f->City = QStringLiteral("Departure City");
                f->DCity = QStringLiteral("Arrival City");
                f->DepartureDate = jl::service::wallClock(
                    QStringLiteral("2011-07-%1 09:30:00").arg(1 + (t % 28), 2, 10, QChar('0')));
                f->ArrivalDate = f->DepartureDate.addSecs(3600 * 5);
                f->updateTrackingId();
                trips.store().saveMyFlight(*f, trip);
                trip->tripFlights << f;
            }
            trips.store().tripList() << trip;
        }
    }
    ~Fixture() { jl::AppDelegateState::setShared(nullptr); }
};

// Empties the floor's folder, so that each of its rounds makes new files, as the
// export does after the export was switched off.
void empty(const QString& folder) {
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + name);
}

// Each file written plainly (open, write); when `durable`, their bytes made
// durable as the folder's filesystem needs; then one synchronisation of the
// folder.
void plainWrites(const QString& folder, const std::vector<QByteArray>& bodies, bool durable,
                 bool folderCarries) {
    std::vector<int> fds;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/%1.ics").arg(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        if (::write(fd, bodies[i].constData(), size_t(bodies[i].size())) < 0) std::perror("write");
        fds.push_back(fd);
    }
    if (durable) {
        for (int fd : fds) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (folderCarries) {
            for (int fd : fds)
                ::sync_file_range(fd, 0, 0,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                      SYNC_FILE_RANGE_WAIT_AFTER);
        } else {
            std::atomic<size_t> next{0};
            auto syncEach = [&] {
                for (size_t i = next++; i < fds.size(); i = next++) ::fdatasync(fds[i]);
            };
            std::vector<std::thread> threads;
            for (int t = 0; t < kSyncThreads - 1; ++t) threads.emplace_back(syncEach);
            syncEach();
            for (std::thread& t : threads) t.join();
        }
    }
    for (int fd : fds) ::close(fd);
    jl::files::syncFolder(folder);
}

// The former way: one QSaveFile per file, each synchronised before its rename.
void savedOneByOne(const QString& folder, const std::vector<QByteArray>& bodies) {
    for (size_t i = 0; i < bodies.size(); ++i) {
        QSaveFile f(folder + QStringLiteral("/%1.ics").arg(i));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bodies[i]);
            f.commit();
        }
    }
}

// Asks for a frame every 16 ms and keeps the longest wait between two frames.
struct FrameWatch {
    QWidget* view;
    QTimer tick;
    QElapsedTimer clock;
    double last = -1, longest = 0;

    explicit FrameWatch(QWidget* v) : view(v) {
        QObject::connect(&tick, &QTimer::timeout, [this] {
            view->repaint();
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0) longest = std::max(longest, now - last);
            last = now;
        });
        tick.start(kFrameMs);
    }
    void restart() {
        clock.start();
        last = -1;
        longest = 0;
    }
};

// One side of a round, in a process of its own: the export's first run in the
// process (--export), or the floor's plain writes of the bytes in FOLDER
// (--floor FOLDER); the window's frames watched meanwhile. Prints "ms N" and
// "frame ms N" (and the floor "plain ms N" and "former ms N").
int side(int argc, char** argv) {
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    const bool floor = qstrcmp(argv[1], "--floor") == 0;
    std::optional<Fixture> fx;
    std::optional<jl::calendar::FlightCalendar> exporter;
    std::vector<QByteArray> bodies;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("plain"));
    if (floor) {
        QDir().mkpath(folder);
        for (const QFileInfo& f : QDir(QString::fromLocal8Bit(argv[2]))
                                      .entryInfoList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) bodies.push_back(file.readAll());
        }
        if (bodies.size() != size_t(kTrips * kFlights)) return 1;
    } else {
        fx.emplace();
        exporter.emplace();
        // The settings screen lists the calendars (and makes the first one) when it
        // opens, before the user switches the export on; the floor's folder is
        // made before its clock starts too.
        exporter->store();
    }
    QWidget window;
    window.resize(320, 480);
    window.show();
    // The window shows before the clock starts, as the settings screen does
    // before the user switches the export on.
    jl::runMainLoopFor(0.2);
    FrameWatch frames(&window);
    frames.restart();
    QElapsedTimer t;
    t.start();
    if (floor) {
        const bool carries = jl::files::folderSyncCarriesFiles(folder);
        plainWrites(folder, bodies, true, carries);
        std::printf("ms %.3f\n", double(t.nsecsElapsed()) / 1e6);
        std::printf("frame ms %.3f\n", frames.longest);
        empty(folder);
        std::printf("plain ms %.3f\n",
                    bench::nanos([&] { plainWrites(folder, bodies, false, carries); }) / 1e6);
        empty(folder);
        std::printf("former ms %.3f\n", bench::nanos([&] { savedOneByOne(folder, bodies); }) / 1e6);
        std::printf("carries %d\n", carries ? 1 : 0);
    } else {
        exporter->exportAll(fx->trips);
        jl::runMainLoopUntil([] { return !jl::calendar::FlightCalendar::isWriting(); }, 60);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const auto calendar = exporter->store().calendars().first();
        const qsizetype events = QDir(calendar.path).entryList({QStringLiteral("*.ics")}).size();
        if (events != kTrips * kFlights) {
            std::fprintf(stderr, "calendar: the export made %lld events\n",
                         static_cast<long long>(events));
            return 1;
        }
        std::printf("ms %.3f\nframe ms %.3f\n", ms, frames.longest);
        // The same loop with nothing running, for as long as the export took.
        frames.restart();
        jl::runMainLoopFor(ms / 1000);
        std::printf("idle frame ms %.3f\n", frames.longest);
    }
    std::fflush(stdout);
    return 0;
}

// The figures of one side's run: each "key N" line it printed.
std::map<std::string, double> runSide(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    std::map<std::string, double> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const qsizetype at = line.lastIndexOf(' ');
        if (at > 0) out[line.left(at).toStdString()] = line.mid(at + 1).toDouble();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 &&
        (qstrcmp(argv[1], "--export") == 0 || (argc == 3 && qstrcmp(argv[1], "--floor") == 0)))
        return side(argc, argv);
    QApplication app(argc, argv);

    // One export here: the floor writes the very bytes of its files.
    QString folder;
    qint64 bytes = 0;
    QTemporaryDir kept;
    {
        Fixture fx;
        jl::calendar::FlightCalendar exporter;
        exporter.exportAll(fx.trips);
        jl::calendar::FlightCalendar::wait();
        const auto calendar = exporter.store().calendars().first();
        folder = kept.path();
        for (const QFileInfo& f : QDir(calendar.path).entryInfoList({QStringLiteral("*.ics")})) {
            bytes += f.size();
            QFile::copy(f.absoluteFilePath(), folder + QLatin1Char('/') + f.fileName());
        }
    }

    // Rounds alternate between the two sides, the one that goes first changing
    // every round; each side a fresh process.
    std::vector<double> ms, floorMs, plainMs, gaps, idleGaps, formerMs;
    bool carries = false;
    for (int round = 0; round < kRounds; ++round) {
        std::map<std::string, double> e, f;
        if (round % 2 == 0) {
            e = runSide({QStringLiteral("--export")});
            f = runSide({QStringLiteral("--floor"), folder});
        } else {
            f = runSide({QStringLiteral("--floor"), folder});
            e = runSide({QStringLiteral("--export")});
        }
        if (!e.count("ms") || !f.count("ms")) {
            std::fprintf(stderr, "calendar: a side failed\n");
            return 1;
        }
        ms.push_back(e["ms"]);
        gaps.push_back(e["frame ms"]);
        idleGaps.push_back(e["idle frame ms"]);
        floorMs.push_back(f["ms"]);
        plainMs.push_back(f["plain ms"]);
        formerMs.push_back(f["former ms"]);
        carries = f["carries"] > 0;
    }
    const size_t events = size_t(kTrips * kFlights);

    bench::Figures figures;
    const double median = bench::median(ms), floorMedian = bench::median(floorMs);
    const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
    char detail[900];
    const double formerMedian = bench::median(formerMs), plainMedian = bench::median(plainMs);
    std::snprintf(detail, sizeof detail,
                  "%zu events of %lld bytes in all, the first export of a fresh process: %.1f "
                  "ms median (rounds %.1f to %.1f), floor (the first plain writes of a fresh "
                  "process made durable, %s, and one folder sync) %.1f ms median; one QSaveFile "
                  "with its own sync per file, as before, %.1f ms (%.1fx the floor); plain "
                  "writes and one folder sync, nothing made durable, %.1f ms (the export %.1fx "
                  "that)",
                  events, static_cast<long long>(bytes), median, *lo, *hi,
                  carries ? "writes waited for: the folder's sync carries the files"
                          : "each file synchronised: the folder's sync carries nothing else",
                  floorMedian, formerMedian, formerMedian / std::max(0.001, floorMedian),
                  plainMedian, median / std::max(0.001, plainMedian));
    figures.ratio(
        "Calendar export switched on for 200 trip flights, first in a process, vs "
        "durable plain writes",
        median / std::max(0.001, floorMedian), 2.0, detail);
    const double worstGap = *std::max_element(gaps.begin(), gaps.end());
    std::snprintf(detail, sizeof detail,
                  "longest wait between frames in each round: median %.1f ms, worst %.1f ms; "
                  "the idle loop for as long: median %.1f ms, worst %.1f ms",
                  bench::median(gaps), worstGap, bench::median(idleGaps),
                  *std::max_element(idleGaps.begin(), idleGaps.end()));
    figures.timeBelow("Calendar export of 200 flights: longest frame wait (median of rounds)",
                      bench::median(gaps), 50, detail);
    return figures.status();
}
