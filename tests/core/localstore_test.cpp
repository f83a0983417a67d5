#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <random>

#include "core/recents.h"
#include "core/storefixture.h"
#include "platform/foundation/userdefaults.h"

namespace {

using jl::LocalStore;

const QStringList kAllTables = {"history",       "recentairports", "recentairlines",
                                "favsairports",  "Trips",          "Tripit",
                                "tripitobjects", "flightNotes",    "flightNotifications"};

void expectAllTables(sqlite3* db) {
    for (const QString& t : kAllTables) EXPECT_TRUE(jl::sql::hasTable(db, t)) << qPrintable(t);
    jl::sql::Statement qz(db, "select qzobj from tripitobjects limit 1");
    EXPECT_TRUE(qz.ok()) << "tripitobjects lacks qzobj";
}

TEST_F(StoreTest, FirstStartCreatesBothFilesEveryTableAndTurnsAlertsOn) {
    jl::UserDefaults::standard().setString(QStringLiteral("DefaultNotification"),
                                           QStringLiteral("NO"));
    LocalStore store;
    start(store);

    EXPECT_TRUE(QFileInfo::exists(LocalStore::userDatabasePath()));
    ASSERT_NE(store.database(), nullptr);
    // The reference copy is made at its first use.
    ASSERT_NE(store.staticdatabase(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(LocalStore::referenceDatabasePath()));
    expectAllTables(store.database());
    EXPECT_TRUE(store.repairedTables().isEmpty()) << "the shipped template should need no repair";
    EXPECT_GT(countRows(store.staticdatabase(), "select count(*) from allairportsdata"), 5000);
    EXPECT_GT(countRows(store.staticdatabase(), "select count(*) from airlinecodes"), 1000);
    EXPECT_EQ(jl::UserDefaults::standard().stringForKey(QStringLiteral("DefaultNotification")),
              "YES");
    EXPECT_FALSE(store.isDBinuse());
    // The reference database is only read.
    jl::sql::Statement write(store.staticdatabase(), "delete from airlinecodes");
    EXPECT_NE(write.step(), SQLITE_DONE);
}

TEST_F(StoreTest, SecondStartChangesNothing) {
    QStringList firstSchema;
    {
        LocalStore store;
        start(store);
        firstSchema = schemaOf(store.database());
        jl::RecentLists(store).saveRecentAirport("Kennedy", "JFK", "New York", "United States");
    }
    jl::UserDefaults::standard().setString(QStringLiteral("DefaultNotification"),
                                           QStringLiteral("NO"));

    LocalStore store;
    start(store);
    EXPECT_EQ(schemaOf(store.database()), firstSchema);
    EXPECT_TRUE(store.repairedTables().isEmpty());
    EXPECT_EQ(countRows(store.database(), "select count(*) from recentairports"), 1)
        << "the file was copied again";
    EXPECT_EQ(jl::UserDefaults::standard().stringForKey(QStringLiteral("DefaultNotification")),
              "NO");
}

TEST_F(StoreTest, MigrationsAddOnlyWhatIsMissing) {
    // A template that already has tripitobjects, without qzobj, and one row in it.
    useBundleWithTemplate(
        "CREATE TABLE history(pk integer primary key, STATUSQUERY integer, REQUESTQUERY blob, "
        "AIRLINE blob,"
        " AIRPORT blob, STATUS blob, LASTUPDATED text, LUD real);"
        "CREATE TABLE tripitobjects(objid integer primary key, tripitobjid integer unique, "
        "tripitid integer,"
        " objectdata blob, issyncing integer);"
        "INSERT INTO tripitobjects(tripitobjid) VALUES (42);");
    LocalStore store;
    start(store);
    expectAllTables(store.database());
    EXPECT_EQ(
        countRows(store.database(), "select count(*) from tripitobjects where tripitobjid=42"), 1);
    const QStringList schema = schemaOf(store.database());
    store.migrationforAddingTrips();
    store.migrationforAddingNotes();
    store.migrationforAddingPushNotifications();
    EXPECT_EQ(schemaOf(store.database()), schema);
}

// The purge after every cache hit deletes by LUD: it finds the rows through an
// index, not by reading through every cached answer, in a new database, an older
// one made without the index, and one whose history table was restored.
TEST_F(StoreTest, HistoryPurgeUsesAnIndex) {
    struct Case {
        const char* name;
        bool ownTemplate;
        const char* templateSql;
    };
    const Case cases[] = {
        {"shipped template", false, nullptr},
        {"older database", true,
         "CREATE TABLE history(pk integer primary key autoincrement, STATUSQUERY integer, "
         "REQUESTQUERY blob,"
         " AIRLINE blob, AIRPORT blob, STATUS blob, LASTUPDATED text, LUD real);"
         "CREATE INDEX history_lastupdated ON history(LASTUPDATED);"},
        {"no template at all", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(LocalStore::userDatabasePath());
        if (c.ownTemplate) useBundleWithTemplate(c.templateSql);
        LocalStore store;
        start(store);
        jl::sql::Statement plan(store.database(),
                                "explain query plan delete from history where LUD < 1");
        QString detail;
        while (plan.next()) detail += plan.text(3);
        EXPECT_TRUE(detail.contains(QLatin1String("USING INDEX"))) << detail.toStdString();
    }
}

// The fault: a first copy that failed, or a template that lacks tables, left the
// user database without them for good.
TEST_F(StoreTest, MissingTemplateTablesAreRestored) {
    struct Case {
        const char* name;
        const char* templateSql;  // nullptr: no template, the copy fails
        QStringList expectRepaired;
    };
    const Case cases[] = {
        {"template missing history",
         "CREATE TABLE recentairports(airportcode text unique, airportname text, city text, "
         "country text, today real);"
         "CREATE TABLE recentairlines(airlinecode text unique, airlinename text, today real);"
         "CREATE TABLE favsairports(airportcode text, airport blob, roworder integer);"
         "CREATE TABLE Trips(TRIPID integer primary key, tripname text, flights blob);",
         {"history"}},
        {"no template at all",
         nullptr,
         {"history", "recentairports", "recentairlines", "favsairports", "Trips"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(LocalStore::userDatabasePath());
        useBundleWithTemplate(c.templateSql);
        LocalStore store;
        start(store);
        QStringList repaired = store.repairedTables();
        repaired.sort();
        QStringList expected = c.expectRepaired;
        expected.sort();
        EXPECT_EQ(repaired, expected);
        expectAllTables(store.database());
        // The history columns are where the readers expect them.
        jl::sql::Statement h(
            store.database(),
            "select pk,STATUSQUERY,REQUESTQUERY,AIRLINE,AIRPORT,STATUS,LASTUPDATED,LUD from "
            "history");
        EXPECT_TRUE(h.ok());
        // And the lists work.
        jl::RecentLists lists(store);
        lists.saveRecentAirline("Delta Air Lines", "DL");
        lists.loadRecentAirlines();
        ASSERT_EQ(lists.recentAirlines().size(), 1);
        store.close();
    }
}

TEST_F(StoreTest, DroppedEarlierTripTableIsNotBroughtBack) {
    {
        LocalStore store;
        start(store);
        ASSERT_TRUE(jl::sql::execScript(store.database(),
                                        "CREATE TABLE PLENKOTRIPS(id integer); DROP TABLE Trips;"));
    }
    LocalStore store;
    start(store);
    EXPECT_FALSE(jl::sql::hasTable(store.database(), "Trips"));
    EXPECT_TRUE(store.repairedTables().isEmpty());
}

TEST_F(StoreTest, RemovedReferenceDatabaseIsRestoredAndRemovedUserDatabaseCopiedAgain) {
    {
        LocalStore store;
        start(store);
        ASSERT_NE(store.staticdatabase(), nullptr);
    }
    ASSERT_TRUE(QFile::remove(LocalStore::referenceDatabasePath()));
    ASSERT_TRUE(QFile::remove(LocalStore::userDatabasePath()));
    jl::UserDefaults::standard().setString(QStringLiteral("DefaultNotification"),
                                           QStringLiteral("NO"));
    LocalStore store;
    start(store);
    EXPECT_GT(countRows(store.staticdatabase(), "select count(*) from allairportsdata"), 5000);
    expectAllTables(store.database());
    EXPECT_TRUE(store.repairedTables().isEmpty());
    EXPECT_EQ(jl::UserDefaults::standard().stringForKey(QStringLiteral("DefaultNotification")),
              "YES");
}

TEST_F(StoreTest, AtomicCopyLeavesNothingBehindOnFailure) {
    const QString docs = jl::Paths::documents();
    const QString dst = docs + "/copy.sql";
    EXPECT_FALSE(jl::copyFileAtomically(docs + "/no-such-file", dst));
    EXPECT_FALSE(QFileInfo::exists(dst));
    // A destination that cannot be written (its folder is a file).
    QFile blocker(docs + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    EXPECT_FALSE(jl::copyFileAtomically(jl::Paths::inBundle("fh.sql"), docs + "/blocker/fh.sql"));
    EXPECT_TRUE(jl::copyFileAtomically(jl::Paths::inBundle("fh.sql"), dst));
    EXPECT_EQ(QFileInfo(dst).size(), QFileInfo(jl::Paths::inBundle("fh.sql")).size());
    EXPECT_EQ(QDir(docs).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"blocker", "copy.sql"}));
}

TEST_F(StoreTest, AFolderInPlaceOfTheUserDatabaseIsMovedAsideAndTheStoreWorks) {
    QDir().mkpath(LocalStore::userDatabasePath());  // a folder where the file should be
    QFile inside(LocalStore::userDatabasePath() + "/keep.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    LocalStore store;
    start(store);
    ASSERT_EQ(store.dataFolder().problems().size(), 1);
    const QString aside = store.dataFolder().problems().first().path;
    EXPECT_TRUE(QFileInfo::exists(aside + "/keep.txt")) << "moved with what it holds";
    ASSERT_NE(store.database(), nullptr);
    EXPECT_NE(store.staticdatabase(), nullptr);
    EXPECT_FALSE(store.isDBinuse());
    jl::RecentLists lists(store);
    lists.saveRecentAirport("Kennedy", "JFK", "New York", "United States");
    lists.loadRecentAirports();
    EXPECT_EQ(lists.recentAirports().size(), 1);
    EXPECT_FALSE(store.isDBinuse());
}

// A database that an earlier start left with Tripit but without tripitobjects gets
// the missing table.
TEST_F(StoreTest, HalfDoneMigrationIsFinished) {
    useBundleWithTemplate(
        "CREATE TABLE history(pk integer primary key, STATUSQUERY integer, REQUESTQUERY blob, "
        "AIRLINE blob,"
        " AIRPORT blob, STATUS blob, LASTUPDATED text, LUD real);"
        "CREATE TABLE Tripit(tripid integer primary key, tripitid integer unique, tripname "
        "text,tripitdata blob,"
        " startdate double, lastupdated double,issyncing integer);"
        "INSERT INTO Tripit(tripitid) VALUES (7);");
    LocalStore store;
    start(store);
    expectAllTables(store.database());
    EXPECT_EQ(countRows(store.database(), "select count(*) from Tripit where tripitid=7"), 1);
}

// The migrations of a first start, killed at a random point again and again: the
// start after each kill finds every table.
TEST_F(StoreTest, MigrationsKilledAtRandomPointsLeaveNothingHalfDone) {
    // One child process runs the migrations; the parent kills it after `delay` (or
    // lets it finish when negative) and answers how long the child ran.
    auto runChild = [](double delaySeconds) -> double {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            LocalStore store;
            store.initializeDatabase();
            // A killed process loses nothing the system already holds: no need to
            // wait for the disk (the journal still makes each commit atomic).
            jl::sql::execScript(store.database(), "PRAGMA synchronous=OFF");
            const char go = 1;
            if (write(ready[1], &go, 1) != 1) _exit(2);
            store.migrationforAddingTrips();
            store.migrationforAddingNotes();
            store.migrationforAddingPushNotifications();
            store.close();
            _exit(0);
        }
        close(ready[1]);
        char go = 0;
        const bool started = read(ready[0], &go, 1) == 1;
        close(ready[0]);
        QElapsedTimer t;
        t.start();
        if (started && delaySeconds >= 0) {
            usleep(useconds_t(delaySeconds * 1e6));
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!started) return -1;
        // A child that ended before the kill ran for less than the delay.
        if (delaySeconds >= 0 && !WIFSIGNALED(status)) return 0;
        return double(t.nsecsElapsed()) / 1e9;
    };
    // A first start up to the migrations, then the database back as it was then.
    {
        LocalStore store;
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
    }
    const QString fresh = dir_.filePath(QStringLiteral("fresh.sql"));
    ASSERT_TRUE(QFile::copy(LocalStore::userDatabasePath(), fresh));
    auto restore = [&] {
        QFile::remove(LocalStore::userDatabasePath());
        QFile::remove(LocalStore::userDatabasePath() + QStringLiteral("-journal"));
        return QFile::copy(fresh, LocalStore::userDatabasePath());
    };

    // How long the migrations take here: the longest of three uncut runs (a parent
    // that wakes late sees a run shorter than it was).
    double whole = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(restore());
        const double took = runChild(-1);
        ASSERT_GE(took, 0);
        whole = std::max(whole, took);
    }
    std::mt19937 random(20111);
    int cut = 0;
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(restore());
        const double delay = std::uniform_real_distribution<double>(0, whole)(random);
        const double ran = runChild(delay);
        ASSERT_GE(ran, 0);
        if (ran == 0) whole = delay;  // the migrations take less than that here
        LocalStore store;
        store.initializeDatabase();
        if (!jl::sql::hasTable(store.database(), QStringLiteral("flightNotifications"))) ++cut;
        store.migrationforAddingTrips();
        store.migrationforAddingNotes();
        store.migrationforAddingPushNotifications();
        expectAllTables(store.database());
        if (HasFailure()) {
            ADD_FAILURE() << "killed after " << delay * 1000 << " ms of " << whole * 1000;
            break;
        }
    }
    EXPECT_GT(cut, 0) << "no kill came before the migrations ended";
}

}  // namespace
