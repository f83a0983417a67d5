// Moving the earlier trips table into the synchronised trip tables at start-up.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <csignal>

#include "core/oldtrips.h"
#include "core/tripfixture.h"
#include "support/outsidenumbers.h"
#include "support/testsupport.h"

using namespace jl;
using namespace oldtrips;

namespace {

// Everything a database holds, as text: for "a rerun changes nothing".
QStringList dump(sqlite3* db) {
    QStringList out;
    QStringList tables;
    {
        sql::Statement s(db, "select name, sql from sqlite_master order by name");
        while (s.next()) {
            out << s.text(0) + QLatin1Char(' ') + s.text(1);
            if (s.text(1).startsWith(QLatin1String("CREATE TABLE"))) tables << s.text(0);
        }
    }
    for (const QString& t : tables) {
        sql::Statement s(db, QStringLiteral("select * from \"%1\"").arg(t).toStdString());
        while (s.next()) {
            QStringList row;
            for (int c = 0; c < s.columnCount(); ++c)
                row << QString::fromLatin1(s.blob(c).toBase64());
            out << t + QLatin1Char(':') + row.join(QLatin1Char(','));
        }
    }
    return out;
}

QString integrity(sqlite3* db) {
    sql::Statement s(db, "pragma integrity_check");
    return s.next() ? s.text(0) : QStringLiteral("(no answer)");
}

// The moved trips as name -> flight numbers in row order, with every row's status.
struct Moved {
    QMap<QString, QStringList> flights;
    QSet<qint64> statuses;
    int trips = 0;
};
Moved moved(sqlite3* db) {
    Moved m;
    QMap<qint64, QString> names;
    sql::Statement t(db, "select TRIPID,Status,Tripdata from PLENKOTRIPS");
    while (t.next()) {
        names[t.integer(0)] =
            KeyedUnarchiver::unarchive(t.blob(2), ArchiveClassSet()).root.value("name").toString();
        m.statuses << t.integer(1);
        ++m.trips;
    }
    sql::Statement o(db,
                     "select Localtripid,Status,Objectdata from PLENKOOBJECTS order by Objectid");
    while (o.next()) {
        const ArchiveValue object = KeyedUnarchiver::unarchive(o.blob(2), ArchiveClassSet()).root;
        const ArchiveValue flights = object.value("flights");
        EXPECT_EQ(flights.size(), 1);
        for (const ArchiveValue& f : flights.items())
            m.flights[names.value(o.integer(0))] << f.value("operating_flightnumber").toString();
        m.statuses << o.integer(1);
    }
    return m;
}

Moved expectedMove(int trips, int flights) {
    Moved m;
    m.trips = trips;
    m.statuses = {kTripStatusAdded};
    for (int t = 0; t < trips - 1; ++t) {
        // Departure order: the highest index departs first.
        for (int i = flights - 1; i >= 0; --i)
            m.flights[QStringLiteral("old trip %1").arg(t)] << OldFlightSpec{t, i}.number();
    }
    return m;
}

// A child process that signals on a pipe when its work begins.
struct Child {
    pid_t pid = -1;
    int fds[2] = {-1, -1};

    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    // Waits (at most 20 s) for the child's first byte.
    bool started() {
        pollfd p{fds[0], POLLIN, 0};
        char go;
        return poll(&p, 1, 20000) == 1 && read(fds[0], &go, 1) == 1;
    }
    // Waits for the child's end (killing it after 20 s); answers its wait status.
    int reap() {
        int status = 0;
        for (int i = 0; i < 20000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(1000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        pid = -1;
        return status;
    }
};

class TripMigrations : public TripStoreTest {
protected:
    void phoneStart(TripStore& ts) {
        ts.migrationv55();
        ts.updateTripMigration();
        ts.tripsTableMigration();
    }
};

TEST_F(TripMigrations, NewInstallationGetsEmptyTables) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        sql::execScript(db(),
                        "drop table if exists PLENKOTRIPS; drop table if exists PLENKOOBJECTS;");
        if (pad) sql::execScript(db(), "drop table if exists Trips;");
        trips->setTabletVariant(pad);
        if (!pad) {
            trips->migrationv55();
            EXPECT_TRUE(trips->updateTripMigration());
        }
        EXPECT_TRUE(trips->tripsTableMigration());
        EXPECT_TRUE(sql::hasTable(db(), "PLENKOTRIPS"));
        EXPECT_TRUE(sql::hasTable(db(), "PLENKOOBJECTS"));
        EXPECT_FALSE(sql::hasTable(db(), "Trips"));
        trips->populateTripList();
        EXPECT_TRUE(trips->tripList().isEmpty());
    }
}

TEST_F(TripMigrations, PhoneMovesDictionaryFormTripsInDepartureOrder) {
    jltest::ScopedNow now(QDateTime(QDate(2011, 1, 10), QTime(12, 0)));
    writeOldTrips(db(), 4, 3);
    phoneStart(*trips);

    EXPECT_FALSE(sql::hasTable(db(), "Trips"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("updatev55"), "updated");
    const Moved m = moved(db());
    const Moved e = expectedMove(4, 3);
    EXPECT_EQ(m.trips, 4) << "the trip without flights keeps its row";
    EXPECT_EQ(m.flights, e.flights);
    EXPECT_EQ(m.statuses, e.statuses);

    // The moved flight's dictionary: the writer's keys, the old row id, no confirmation.
    sql::Statement s(db(), "select Objectdata,Objectdetail from PLENKOOBJECTS order by Objectid");
    int withAnswer = 0;
    while (s.next()) {
        const ArchiveValue f = KeyedUnarchiver::unarchive(s.blob(0), ArchiveClassSet())
                                   .root.value("flights")
                                   .items()
                                   .at(0);
        EXPECT_EQ(f.value("depart_airportcode").toString(), "NRT");
        EXPECT_EQ(f.value("arrival_airportcode").toString(), "SFO");
        EXPECT_EQ(f.value("depart_timezone").toString(), "Asia/Tokyo");
        EXPECT_FALSE(f.contains("confirmation"));
        EXPECT_TRUE(f.value("localobjectid").toString().startsWith(QLatin1String("10")));
        if (!s.isNull(1)) ++withAnswer;
    }
    EXPECT_EQ(withAnswer, 3);

    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 3);
    for (const auto& t : trips->tripList()) {
        ASSERT_EQ(t->tripFlights.size(), 3);
        EXPECT_TRUE(t->tripFlights.last()->qzobj) << "the answer moved with its flight";
        EXPECT_EQ(t->tripFlights[0]->ConfNumber, "note 2");
    }

    // A second start changes nothing.
    const QStringList before = dump(db());
    TripStore again(state);
    again.setTabletVariant(false);
    phoneStart(again);
    again.populateTripList();
    EXPECT_EQ(dump(db()), before);
}

// The phone's two conversions of the earlier table, each found done at a rerun.
TEST_F(TripMigrations, PhoneConversionsSortAndDateTheEarlierTable) {
    writeOldTrips(db(), 3, 3);
    trips->migrationv55();
    EXPECT_EQ(UserDefaults::standard().stringForKey("updatev55"), "updated");
    EXPECT_TRUE(trips->tripList().isEmpty());
    {
        sql::Statement s(db(), "select flights from Trips where tripname='old trip 1'");
        ASSERT_TRUE(s.next());
        const ArchiveValue list =
            KeyedUnarchiver::unarchive(s.blob(0), TripFlight::archiveClasses()).root;
        ASSERT_EQ(list.type(), ArchiveValue::Type::Array);
        QStringList numbers;
        for (const ArchiveValue& v : list.items())
            numbers << v.toObject<TripFlight>()->FlightNumber;
        EXPECT_EQ(numbers, (QStringList{"202", "201", "200"}));
    }
    const QStringList converted = dump(db());
    UserDefaults::standard().removeObject("updatev55");
    trips->migrationv55();  // finds the list form and only marks itself done
    EXPECT_EQ(dump(db()), converted);
    EXPECT_EQ(UserDefaults::standard().stringForKey("updatev55"), "updated");

    EXPECT_TRUE(trips->updateTripMigration());
    EXPECT_TRUE(trips->TripsMigrated);
    trips->populateOldTripList();
    ASSERT_EQ(trips->tripList().size(), 3);
    EXPECT_EQ(trips->tripList()[0]->tripName, "old trip 1") << "latest start first";
    EXPECT_EQ(trips->tripList()[0]->startdate, (OldFlightSpec{1, 2}.departure()));
    EXPECT_EQ(trips->tripList()[1]->tripName, "old trip 0");
    EXPECT_EQ(trips->tripList()[1]->startdate, (OldFlightSpec{0, 2}.departure()));
    EXPECT_EQ(trips->tripList()[2]->tripName, "old trip 2");
    EXPECT_FALSE(trips->tripList()[2]->startdate.isValid()) << "no flights, no start";
    const QStringList dated = dump(db());
    trips->TripsMigrated = false;
    EXPECT_TRUE(trips->updateTripMigration());
    EXPECT_TRUE(trips->TripsMigrated);
    EXPECT_EQ(dump(db()), dated);
}

// The earlier table's stored start date that no whole number of seconds holds
// lists the trip without a start, as a missing one does.
TEST_F(TripMigrations, AStartDateNoWholeNumberHoldsIsNoStart) {
    writeOldTrips(db(), 3, 3);
    trips->migrationv55();
    ASSERT_TRUE(trips->updateTripMigration());
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        sql::Statement u(db(), "update Trips set startdate=? where tripname='old trip 0'");
        u.bind(1, n.value);
        ASSERT_EQ(u.step(), SQLITE_DONE);
        trips->populateOldTripList();
        const auto trip = listed(QStringLiteral("old trip 0"));
        ASSERT_TRUE(trip);
        const QDateTime start =
            n.wholeFits && n.value > 0 ? service::wallClockFromSecs(qint64(n.value)) : QDateTime();
        EXPECT_EQ(trip->startdate, start);
    }
}

// The tablet moves the list form the phone's conversion leaves, and a table still
// in the older form too.
TEST_F(TripMigrations, TabletMovesEitherForm) {
    writeOldTrips(db(), 3, 2);
    trips->setTabletVariant(true);
    EXPECT_TRUE(trips->tripsTableMigration());
    const Moved m = moved(db());
    EXPECT_EQ(m.flights, expectedMove(3, 2).flights);
    EXPECT_EQ(trips->tripList().size(), 3);
    EXPECT_FALSE(sql::hasTable(db(), "Trips"));
}

// ---- killed half-way ------------------------------------------------------------------------

// Runs the phone's start-up conversions in a child process and kills it at a
// random moment, many times; every database must pass the integrity check, hold
// either the earlier table complete or the moved trips complete, and finish the
// move at the next start without losing a flight.
TEST_F(TripMigrations, KilledMigrationLosesNothingAndCompletesNextStart) {
    constexpr int kTrips = 25, kFlights = 3, kRounds = 30;
    writeOldTrips(db(), kTrips, kFlights);
    store.close();
    const QString original = dir_.filePath("original.sql");
    ASSERT_TRUE(QFile::copy(LocalStore::userDatabasePath(), original));
    sql::Connection reference = sql::Connection::openReadOnly(LocalStore::referenceDatabasePath());
    state.store = nullptr;
    state.staticdatabaseOverride = reference.handle();

    auto runChild = [&](const QString& path, int round, int fd) {
        UserDefaults::setStandardPath(dir_.filePath(QStringLiteral("child-%1.ini").arg(round)));
        sql::Connection c = sql::Connection::open(path);
        // A killed process loses nothing the system already holds: the journal is
        // written as always, only the waits for the disk are left out.
        sql::execScript(c.handle(), "PRAGMA synchronous=OFF");
        TripStore ts(state);
        ts.setDatabase(c.handle());
        ts.setTabletVariant(false);
        const char go = 'g';
        if (write(fd, &go, 1) != 1) _exit(3);
        ts.migrationv55();
        ts.updateTripMigration();
        ts.tripsTableMigration();
        _exit(0);
    };

    // One undisturbed run tells how long the work takes.
    qint64 fullMicros = 0;
    {
        const QString path = dir_.filePath("timing.sql");
        ASSERT_TRUE(QFile::copy(original, path));
        Child child;
        ASSERT_EQ(pipe(child.fds), 0);
        QElapsedTimer timer;
        child.pid = fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) runChild(path, -1, child.fds[1]);
        ASSERT_TRUE(child.started());
        timer.start();
        const int status = child.reap();
        fullMicros = timer.nsecsElapsed() / 1000;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    RecordProperty("fullMicros", int(fullMicros));
    const Moved expected = expectedMove(kTrips, kFlights);
    int killed = 0, untouched = 0, complete = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString path = dir_.filePath(QStringLiteral("round-%1.sql").arg(round));
        ASSERT_TRUE(QFile::copy(original, path));
        Child child;
        ASSERT_EQ(pipe(child.fds), 0);
        child.pid = fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) runChild(path, round, child.fds[1]);
        ASSERT_TRUE(child.started());
        usleep(useconds_t(QRandomGenerator::global()->bounded(qint64(fullMicros + 1))));
        kill(child.pid, SIGKILL);
        const int status = child.reap();
        if (WIFSIGNALED(status)) ++killed;

        sql::Connection c = sql::Connection::open(path);
        ASSERT_EQ(integrity(c.handle()), "ok");
        const bool old = sql::hasTable(c.handle(), "Trips");
        const bool fresh = sql::hasTable(c.handle(), "PLENKOTRIPS");
        ASSERT_NE(old, fresh) << "either the earlier table or the moved trips";
        if (old) {
            ++untouched;
            EXPECT_EQ(countRows(c.handle(), "select count(*) from Trips"), kTrips);
        } else {
            ++complete;
        }

        // The next start: the conversions find their own work (the earlier defaults
        // may or may not have reached the disk: assume not).
        UserDefaults::standard().removeObject("updatev55");
        sql::execScript(c.handle(), "PRAGMA synchronous=OFF");
        TripStore next(state);
        next.setDatabase(c.handle());
        next.setTabletVariant(false);
        phoneStart(next);
        EXPECT_EQ(integrity(c.handle()), "ok");
        EXPECT_FALSE(sql::hasTable(c.handle(), "Trips"));
        const Moved m = moved(c.handle());
        EXPECT_EQ(m.trips, kTrips);
        EXPECT_EQ(m.flights, expected.flights);
        EXPECT_EQ(m.statuses, expected.statuses);
        c.close();
        QFile::remove(path);
        if (HasFailure()) break;
    }
    EXPECT_GT(killed, 0) << "no child was killed before it finished";
    RecordProperty("killed", killed);
    RecordProperty("untouched", untouched);
    RecordProperty("complete", complete);
}

}  // namespace
