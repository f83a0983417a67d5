// The application's writes when they fail: the TripIt import and the calendar
// export killed, each in a process of its own started as `main` starts it, at
// varied moments and started again on the same data folder; the calendar export
// on a full disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/datafolder.h"
#include "core/localstore.h"
#include "core/tripitsettings.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/sqlite/statement.h"
#include "platform/system/openurl.h"
#include "platform/ui/switch.h"
#include "platform/ui/toolbar.h"
#include "services/calendar/calendarstore.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripfiling.h"
#include "settings/calendarsettingview.h"
#include "settings/settings.h"
#include "shell/appdelegate.h"
#include "shell/mainviewcontroller.h"
#include "support/fulldisk.h"
#include "support/startedapp.h"
#include "tripitservice.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"

using namespace jl;

namespace {

// Set in a run of a test in a process of its own: the data folder it starts on.
constexpr const char* kFolder = "JL_KILLED_RUN_FOLDER";
// ... and the TripIt stand-in it signs in to (the parent's, which keeps the sign-in).
constexpr const char* kTripIt = "JL_KILLED_RUN_TRIPIT";

// A line the run in a process of its own hands its parent on its standard output.
void say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// That run, started by the parent: this test again in a process of its own, on
// the parent's data folder. It tells what it does one line at a time.
class OwnProcess {
public:
    OwnProcess(const QString& test, const QString& folder, const QString& tripIt = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFolder), folder);
        if (!tripIt.isEmpty()) env.insert(QString::fromLatin1(kTripIt), tripIt);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=") + test});
    }
    ~OwnProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // The next line that starts with `prefix`, waited for up to `seconds`; empty
    // when the run ended or did not say it by then.
    QByteArray waitFor(const QByteArray& prefix, int seconds = 60) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                said_ += line + '\n';
                if (line.startsWith(prefix)) return line;
            }
            if (process_.state() == QProcess::NotRunning || t.elapsed() > seconds * 1000) return {};
            process_.waitForReadyRead(100);
        }
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Takes in what the run wrote so far, so that it never waits for its parent
    // to read.
    void takeOutput() { process_.waitForReadyRead(0); }
    // Killed (SIGKILL), and waited for.
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool endsWell(int seconds = 60) {
        process_.waitForFinished(seconds * 1000);
        said_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    // What the run said so far, and its errors.
    std::string told() {
        return (said_ + process_.readAllStandardOutput() + process_.readAllStandardError())
            .toStdString();
    }

private:
    QProcess process_;
    QByteArray said_;
};

class KilledRun : public jltest::StartedAppTest {
protected:
    void SetUp() override {
        StartedAppTest::SetUp();
        // A run in a process of its own takes the parent's data folder, with its
        // settings and sign-ins.
        folder = inOwnProcess() ? qEnvironmentVariable(kFolder) : Paths::documents();
        // In memory where the test asks for it and the system offers a folder
        // there: a kill loses nothing that the system holds, and the runs do not
        // wait for a disk that others use too.
        if (!inOwnProcess() && inMemoryWanted &&
            QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
            inMemory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/jetlore-XXXXXX"));
            if (inMemory->isValid()) folder = inMemory->filePath(QStringLiteral("documents"));
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        Paths::setDocuments(folder);
        UserDefaults::setStandardPath(folder + QStringLiteral("/defaults.ini"));
    }
    bool inOwnProcess() const { return qEnvironmentVariableIsSet(kFolder); }

    // How many own and TripIt trips the trips service lists.
    QByteArray tripCounts() {
        int own = 0, tripIt = 0;
        for (const auto& t : delegate().services().trips().trips()) (t->isTripit ? tripIt : own)++;
        return "own=" + QByteArray::number(own) + " tripit=" + QByteArray::number(tripIt);
    }
    // What the start found of the data folder, and the trips it lists.
    QByteArray startLine() {
        return "start " + tripCounts() +
               " problems=" + QByteArray::number(delegate().store->dataFolder().problems().size());
    }
    QStringList setAside() const {
        return QDir(folder).entryList({QStringLiteral("*damaged*")}, QDir::AllEntries);
    }

    // A flight of the user's own, filed into a trip of its own.
    void fileOwnTrip(const QString& name, int number, int flights = 1) {
        TripStore& store = delegate().services().trips().store();
        sql::Transaction tx(store.userDatabase());
        auto trip = std::make_shared<TripObject>();
        trip->tripName = name;
        trip->Status = kTripStatusAdded;
        ASSERT_TRUE(store.SaveTrip(trip));
        for (int i = 0; i < flights; ++i) {
            TripFlight f;
            f.AirlineCode = QStringLiteral("AA");
            f.AirlineName = QStringLiteral("American");
            f.FlightNumber = QString::number(number + i);
            f.AirportCode = QStringLiteral("JFK");
            f.City = QStringLiteral("New York");
            f.DAirportCode = QStringLiteral("LAX");
            f.DCity = QStringLiteral("Los Angeles");
            f.DepartureDate = QDateTime(QDate(2011, 7, 1).addDays(i % 300), QTime(9, 0));
            f.ArrivalDate = f.DepartureDate.addSecs(6 * 3600);
            f.Status = kTripStatusAdded;
            ASSERT_TRUE(store.saveMyFlight(f, trip));
        }
        ASSERT_TRUE(tx.commit());
        delegate().services().trips().reload();
        settle();
    }

    bool inMemoryWanted = false;
    std::unique_ptr<QTemporaryDir> inMemory;
    QString folder;
};

// ---------------------------------------------------------------- the TripIt import

class KilledTripItImport : public KilledRun {
protected:
    void SetUp() override {
        // On the disk: a journal is left to be rolled back only by a kill while
        // a commit waits for the disk.
        KilledRun::SetUp();
        QString root = qEnvironmentVariable(kTripIt);
        if (!inOwnProcess()) {
            serveAccount(0);
            service.installOn(tripItServer);
            ASSERT_GT(tripItServer.start(0, "127.0.0.2"), 0);
            root = tripItServer.baseUrl() + QStringLiteral("/");
        }
        tripItRoot = root;
        Deployment::shared().set(QStringLiteral("tripit/webroot"), root);
    }
    void TearDown() override {
        setOpenURLHandler({});
        tripItServer.stop();
        KilledRun::TearDown();
    }

    // An account of 1,990 trips of one flight each (an answer of megabytes), its
    // texts those of the `edition`th change: every edition's import writes every row.
    void serveAccount(int edition) {
        std::vector<standin::TripItService::Trip> trips;
        std::vector<standin::TripItService::AirObject> objects;
        const std::string changed = " (" + std::to_string(edition) + ")";
        for (int i = 0; i < kTrips; ++i) {
            const std::string n = std::to_string(i);
            trips.push_back(
                {50000 + i, "Trip " + n + changed, "2026-12-20", "2026-12-21", "Oslo", false});
            standin::TripItService::AirObject o;
            o.id = 60000 + i;
            o.tripId = 50000 + i;
            o.displayName = "Flight " + n + changed;
            standin::TripItService::Segment s;
            s.id = "s" + n;
            s.startDate = s.endDate = "2026-12-20";
            s.startTime = "09:00:00";
            s.endTime = "11:00:00";
            s.from = "JFK";
            s.fromCity = "New York";
            s.to = "BOS";
            s.toCity = "Boston";
            s.airline = "American";
            s.airlineCode = "AA";
            s.flightNumber = std::to_string(1000 + i);
            s.notes = "Seat" + changed;
            o.segments = {s};
            objects.push_back(o);
        }
        service.setTrips("", std::move(trips), std::move(objects));
    }

    // The run in a process of its own: the start, then an import of the account.
    void importInOwnProcess() {
        startApp(DeviceFamily::Phone);
        say(startLine());
        ASSERT_TRUE(delegate().trips().checkLoginStatus()) << "not signed in to TripIt";
        delegate().trips().syncWithTripIt();
        say("importing");
        ASSERT_TRUE(runMainLoopUntil([&] { return !delegate().trips().isTripItImporting(); }, 60));
        say("imported " + tripCounts());
    }

    static constexpr int kTrips = 1990;
    standin::TripItService service{tripit::consumerKey().toStdString(),
                                   tripit::consumerSecret().toStdString()};
    standin::Server tripItServer;
    QString tripItRoot;
};

// The user's own trips and a TripIt account of 1,990 trips, changed before each
// run; the import the application runs is killed at 20 moments spread over its
// writing, and the application started again after each kill: it finds every
// trip, own and imported, and never sets the database aside.
TEST_F(KilledTripItImport, AKillAnywhereInTheImportLosesNothingAndSetsNoDatabaseAside) {
    if (inOwnProcess()) return importInOwnProcess();

    // The application files the user's trips and signs in to TripIt; its first
    // import stores the account.
    QList<QUrl> opened;
    setOpenURLHandler([&](const QUrl& u) {
        opened << u;
        return true;
    });
    startApp(DeviceFamily::Phone);
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(fileOwnTrip(QStringLiteral("Own %1").arg(i), 10 + i));
    delegate().trips().loginToTripIt();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    const std::string token = service.oauth().lastRequestToken();
    ASSERT_TRUE(service.oauth().approve(token));
    delegate().handleOpenURL(
        QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + token)));
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate().trips().checkLoginStatus(); }, 5));
    delegate().trips().syncWithTripIt();
    ASSERT_TRUE(runMainLoopUntil([&] { return !delegate().trips().isTripItImporting(); }, 60));
    delegate().services().trips().reload();
    ASSERT_EQ(tripCounts(), "own=3 tripit=" + QByteArray::number(kTrips));
    endApp();

    const QByteArray whole = "own=3 tripit=" + QByteArray::number(kTrips);
    // The import writes once its answer is read, a step at a time, each step one
    // transaction. While a step's commit writes the database, its journal is
    // synced and carries SQLite's mark at its start: a kill then leaves it to be
    // rolled back at the next start.
    const QString journal = folder + QStringLiteral("/fh.sql-journal");
    const auto committing = [&journal] {
        static const QByteArray mark("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        QFile f(journal);
        return f.open(QIODevice::ReadOnly) && f.read(8) == mark;
    };
    // Watches the run's writes: waits for its first write (the journal made), or
    // with `commits` for that many commits under way; answers how many it saw.
    const auto watch = [&](OwnProcess& run, int commits) {
        QElapsedTimer t;
        t.start();
        bool inside = false;
        int seen = 0;
        while (run.running() && t.elapsed() < 60000) {
            if (commits == 0 && QFileInfo::exists(journal)) break;
            const bool now = committing();
            if (now && !inside && ++seen == commits) break;
            inside = now;
            run.takeOutput();
            QThread::usleep(100);
        }
        return seen;
    };
    // How many commits the writing makes and how long it takes here, in two runs
    // left to their end: the first counts the commits (watching the journal), the
    // second times the writing to the run's word that it has imported (the run
    // goes on for a while after it, quitting).
    qint64 writeMs = 0;
    int commits = 0;
    for (int edition = 1; edition <= 2; ++edition) {
        serveAccount(edition);
        OwnProcess run(QStringLiteral("KilledTripItImport.*"), folder, tripItRoot);
        ASSERT_EQ(run.waitFor("start"), "start " + whole + " problems=0") << run.told();
        ASSERT_FALSE(run.waitFor("importing").isEmpty()) << run.told();
        watch(run, 0);
        if (edition == 1) {
            commits = watch(run, -1);
        } else {
            QElapsedTimer t;
            t.start();
            ASSERT_FALSE(run.waitFor("imported").isEmpty()) << run.told();
            writeMs = t.elapsed();
        }
        ASSERT_TRUE(run.endsWell()) << run.told();
        ASSERT_TRUE(run.told().find("imported " + whole.toStdString()) != std::string::npos)
            << run.told();
    }

    // 20 kills over the writing, each followed by a start that finds everything
    // where it was: every other one at a moment spread over the writing, the
    // others during a commit spread over it.
    constexpr int kKills = 20;
    int cut = 0, inCommit = 0;
    for (int k = 0; k <= kKills; ++k) {
        SCOPED_TRACE(k);
        serveAccount(3 + k);
        OwnProcess run(QStringLiteral("KilledTripItImport.*"), folder, tripItRoot);
        const QByteArray start = run.waitFor("start");
        ASSERT_EQ(start.toStdString(), ("start " + whole + " problems=0").toStdString())
            << "the start after a kill: " << run.told();
        ASSERT_EQ(setAside(), QStringList()) << run.told();
        if (k == kKills) break;  // the last start only looks
        ASSERT_FALSE(run.waitFor("importing").isEmpty()) << run.told();
        watch(run, 0);
        if (k % 2) {
            const int n = 1 + (qMax(1, commits) * k) / (kKills + 1);
            if (watch(run, n) == n) ++inCommit;
        } else {
            QThread::msleep(quint64((writeMs * (k + 1)) / (kKills + 1)));
        }
        if (run.waitFor("imported", 0).isEmpty()) ++cut;
        run.kill();
    }
    std::printf(
        "%d of %d kills cut the import short, %d of them during a commit (its writing takes "
        "%lld ms here, in %d commits)\n",
        cut, kKills, inCommit, static_cast<long long>(writeMs), commits);
    EXPECT_GE(cut, kKills / 2) << "most kills came after the import had ended";
}

// ---------------------------------------------------------------- the calendar export

class CalendarExportFaults : public KilledRun {
protected:
    void SetUp() override {
        // The export's files are whole or absent whatever the disk: they are kept
        // in memory.
        inMemoryWanted = true;
        KilledRun::SetUp();
        calendars = folder + QStringLiteral("/calendars");
        UserDefaults::standard().setString(QStringLiteral("calendar/root"), calendars);
        UserDefaults::standard().synchronize();
    }
    void TearDown() override {
        calendar::FlightCalendar::wait();
        KilledRun::TearDown();
    }
    int events() const {
        return int(QDir(calendars + QStringLiteral("/jetlore"))
                       .entryList({QStringLiteral("*.ics")}, QDir::Files)
                       .size());
    }

    // The calendar settings, opened from the trips screen as a person opens them:
    // the settings button of its toolbar, then the "Calendar Sync" row. The phone
    // pushes them onto the trips screen's stack; the tablet's trips pane shows them
    // in its settings popover.
    CalendarSettingView* openCalendarSettings() {
        ui::Toolbar* toolbar = nullptr;
        std::function<ui::NavigationController*()> settingsStack;
        if (auto* tablet = dynamic_cast<AppDelegate_iPad*>(&delegate())) {
            auto* shell = qobject_cast<MainViewController*>(tablet->mainView.data());
            RightViewController* pane = shell ? shell->rview() : nullptr;
            if (!pane) return nullptr;
            toolbar = pane->toolbar();
            settingsStack = [pane] { return pane->settingsNav(); };
        } else {
            auto* nav = qobject_cast<ui::NavigationController*>(window->rootViewController());
            if (!nav) return nullptr;
            auto* trips = qobject_cast<JetloreViewController*>(nav->viewControllers().value(0));
            if (!trips) return nullptr;
            toolbar = trips->toolbar();
            settingsStack = [nav] { return nav; };
        }
        const auto items = toolbar->items();
        if (items.isEmpty()) return nullptr;
        jltest::clickInWindow(toolbar->viewForItem(items.last()));
        settle();
        ui::NavigationController* nav = settingsStack();
        auto* settings = nav ? qobject_cast<Settings*>(nav->topViewController()) : nullptr;
        if (!settings) return nullptr;
        int section = 0;
        while (settings->sectionId(section) != QLatin1String("0")) ++section;
        const ui::IndexPath row{section, 2};
        settings->tableView()->scrollToRowAtIndexPath(row, ui::TableView::ScrollPosition::Middle,
                                                      false);
        jltest::clickInWindow(settings->tableView()->cellForRowAtIndexPath(row));
        settle();
        return qobject_cast<CalendarSettingView*>(nav->topViewController());
    }

    // The run in a process of its own: the start, then the switch turned on.
    void switchOnInOwnProcess() {
        startApp(DeviceFamily::Phone);
        CalendarSettingView* screen = openCalendarSettings();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->syncSwitch(), nullptr);
        jltest::clickInWindow(screen->syncSwitch());
        say("switched");
        calendar::FlightCalendar::wait();
        say("written");
    }

    QString calendars;
};

// 1,000 flights of the user's own; the calendar export switched on, and the
// application killed at moments spread over the export's run, 20 times: each
// time the next start finishes the export, and every flight has its one event.
TEST_F(CalendarExportFaults, AnExportAKillCutShortIsFinishedAtTheNextStart) {
    if (inOwnProcess()) return switchOnInOwnProcess();
    constexpr int kFlights = 1000, kKills = 20;
    startApp(DeviceFamily::Phone);
    for (int t = 0; t < 10; ++t)
        ASSERT_NO_FATAL_FAILURE(
            fileOwnTrip(QStringLiteral("Own %1").arg(t), 100 * (t + 1), kFlights / 10));
    endApp();

    // How long the export runs here, from the switch to its end: the kills are
    // spread over that span, so that they land inside it on a fast machine and
    // a slow one alike.
    qint64 span = 0;
    int cut = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE(k);
        // The export off, no event written.
        UserDefaults::standard().setBool(QStringLiteral("CalendarSync"), false);
        UserDefaults::standard().removeObject(QStringLiteral("CalendarRunPending"));
        UserDefaults::standard().synchronize();
        QDir(calendars).removeRecursively();
        {
            OwnProcess run(
                QStringLiteral(
                    "CalendarExportFaults.AnExportAKillCutShortIsFinishedAtTheNextStart"),
                folder);
            ASSERT_FALSE(run.waitFor("switched").isEmpty()) << run.told();
            QElapsedTimer since;
            since.start();
            if (k == 0) {
                // The first run is timed, and killed once it has ended.
                ASSERT_FALSE(run.waitFor("written").isEmpty()) << run.told();
                span = std::max<qint64>(since.elapsed(), 1);
            } else {
                QThread::msleep(static_cast<unsigned long>(span * (k - 1) / (kKills - 1)));
            }
            run.kill();
        }
        if (events() < kFlights) ++cut;
        UserDefaults::setStandardPath(folder + QStringLiteral("/defaults.ini"));  // read again
        ASSERT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("CalendarSync")));
        // Started again: the export is finished.
        startApp(DeviceFamily::Phone);
        calendar::FlightCalendar::wait();
        settle();
        EXPECT_EQ(events(), kFlights);
        EXPECT_FALSE(calendar::FlightCalendar::isRunPending());
        endApp();
    }
    std::printf("%d of %d kills cut the export short (the export ran %lld ms)\n", cut, kKills,
                static_cast<long long>(span));
    EXPECT_GT(cut, 0) << "every kill came after the export had ended";
}

// Switched on while the disk is full, from either family's settings: the export
// writes nothing and says so, and the switch stays on; once there is room again,
// the next start writes every event.
class CalendarExportOnFullDisk : public CalendarExportFaults,
                                 public testing::WithParamInterface<DeviceFamily> {};

TEST_P(CalendarExportOnFullDisk, IsSaidAndFinishedAtTheNextStart) {
    const DeviceFamily family = GetParam();
    startApp(family);
    ASSERT_NO_FATAL_FAILURE(fileOwnTrip(QStringLiteral("Own"), 100, 5));
    endApp();
    startApp(family);
    CalendarSettingView* screen = openCalendarSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->syncSwitch(), nullptr);
    {
        jltest::FullDisk full;
        jltest::clickInWindow(screen->syncSwitch());
        calendar::FlightCalendar::wait();
        settle();
    }
    EXPECT_EQ(alertMessages(), QStringList{tr_(QStringLiteral("CalendarExportFailed"))});
    EXPECT_EQ(events(), 0);
    EXPECT_TRUE(screen->syncSwitch()->isOn());
    EXPECT_TRUE(calendar::FlightCalendar::isRunPending());
    ui::AlertView::dismissAll();
    endApp();

    startApp(family);
    calendar::FlightCalendar::wait();
    settle();
    EXPECT_EQ(events(), 5);
    EXPECT_FALSE(calendar::FlightCalendar::isRunPending());
    EXPECT_EQ(alertMessages(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Families, CalendarExportOnFullDisk,
                         testing::Values(DeviceFamily::Phone, DeviceFamily::Tablet),
                         [](const testing::TestParamInfo<DeviceFamily>& info) {
                             return std::string(info.param == DeviceFamily::Tablet ? "Tablet"
                                                                                   : "Phone");
                         });

}  // namespace
