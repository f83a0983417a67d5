/*
 * Runs the import of an earlier-format database against a user database on disk and checks the
 * rows it leaves, the in-memory state and whether the earlier file is still there. The fixture
 * opens and migrates the store; a test then writes the earlier file, calls import() and reads the
 * tables back through column(). The rule behind the tests is that the file goes only after its
 * content is committed, so an import that failed or was killed can run again without losing or
 * doubling rows. Without a file, the current query comes from the history table instead.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <random>

#include <QFile>
#include <QTemporaryDir>

#include "core/appstate.h"
#include "core/dateformatters.h"
#include "core/earlierfixture.h"
#include "core/earlierimport.h"
#include "core/localstore.h"
#include "core/recents.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "services/status/statusservice.h"
#include "support/appfixture.h"
#include "support/outsidenumbers.h"
#include "support/testsupport.h"

using namespace jl;
namespace earlier = jltest::earlier;
using Result = EarlierVersionImport::Result;

namespace {

constexpr double kDay1 = 1308124800;  // 2011-06-15 08:00 UTC
constexpr double kDay2 = 1308232800;  // 2011-06-16 14:00 UTC

// Five queries and two trips that between them reach the skipped, unknown-airport, unsorted and
// empty cases. Tests change single fields of the returned value, so counts expected elsewhere
// depend on these rows: two by-flight queries with an airline code, two route queries and two
// trips.
earlier::Data sampleData() {
    earlier::Data d;
    // A null pointer becomes a null QString, not an empty one; the tests tell the two apart later
    // on.
    auto q = [](int kind, const char* airline, const char* airlineName, const char* arr,
                const char* dep, double sync) {
        earlier::Query x;
        x.statusquery = kind;
        x.airlinecode = airline ? QString(airline) : QString();
        x.airlinecodedesc = airlineName ? QString(airlineName) : QString();
        x.arrivalcode = arr ? QString(arr) : QString();
        x.departurecode = dep ? QString(dep) : QString();
        x.syncdate = sync;
        return x;
    };
    d.queries << q(0, nullptr, nullptr, nullptr, nullptr, 50)  // no airline code: skipped
              << q(0, "AA", "American Airlines", nullptr, nullptr, 100)
              << q(1, nullptr, nullptr, "LAX", "JFK", 200)
              << q(1, nullptr, nullptr, "XQX", "SFO", 300);  // XQX is no airport
    // The last query is last by both measures: it gets pk 5 from its place in the list, and its
    // syncdate of 400 is the highest. The tests expect this one to become the current query.
    earlier::Query last = q(0, "UA", "United Airlines", nullptr, nullptr, 400);
    last.flightnumber = "815";
    last.departuredate = kDay1;
    last.departuretype = 1;
    last.timeperiod = 5;
    d.queries << last;

    // The values follow the member order of Flight, so the first airport group (SFO) is the
    // arrival and the second (LAX) the departure. kDay1 + 36000 is ten hours after 08:00, which
    // agrees with the 18:00 in datedesc.
    earlier::Flight evening{"17",
                            "AA",
                            "American Airlines",
                            kDay1 + 36000,
                            "2011-06-15 18:00",
                            "ABC123",
                            "SFO",
                            "San Francisco Intl",
                            "San Francisco",
                            "US",
                            "LAX",
                            "Los Angeles Intl",
                            "Los Angeles",
                            "US"};
    earlier::Flight morning = evening;
    morning.flightnumber = "1";
    morning.departuredate = kDay1;
    morning.datedesc = "2011-06-15 08:00";
    earlier::Flight nextDay = evening;
    nextDay.flightnumber = "2";
    nextDay.departuredate = kDay2;
    nextDay.datedesc = "2011-06-16 14:00";
    // A null confirmation number, to show that it stays null through the import and the archive.
    nextDay.confnumber = QString();
    // The flights are deliberately out of order (evening, next day, morning), so reading them in
    // row order would give 17 before 1 on the first day.
    d.trips << earlier::Trip{7, "Summer", {evening, nextDay, morning}}
            << earlier::Trip{9, "Empty", {}};
    return d;
}

// Gives each test an opened, migrated user database and a state with marker values in it, plus
// helpers to run the import and read single columns back.
class EarlierImportTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        store.migrationforAddingTrips();
        store.migrationforAddingNotes();
        store.migrationforAddingPushNotifications();
        ASSERT_TRUE(store.database());
        state.store = &store;
        // "KEEP" and 2 are markers: an import that worked must replace them, and one that failed
        // must leave both as they are.
        state.history->AirlineCode = "KEEP";
        state.StatusQuery = 2;
    }
    void TearDown() override {
        // The state lets go of the store before the base class tears down.
        state.store = nullptr;
        AppTest::TearDown();
    }

    // The import passes the last query through the history row with pk 1. With this row the query
    // arrives whole; without it the record comes out empty, as
    // WithoutTheFirstHistoryRowTheQueryRecordIsEmpty checks.
    void addFirstHistoryRow() {
        ASSERT_TRUE(sql::execScript(store.database(),
                                    "insert into history(pk,STATUSQUERY,LUD) values(1,2,0)"));
    }
    // Returns the first column of each row as text. SQL NULL comes back as the word NULL, so a
    // comparison can tell it from an empty string.
    QStringList column(const char* sqlText) {
        QStringList out;
        sql::Statement s(store.database(), sqlText);
        while (s.next()) out << (s.isNull(0) ? QStringLiteral("NULL") : s.text(0));
        return out;
    }
    // Makes a new importer for each call, as a new start of the program would. The callback is the
    // way back to the newest history row, which decides the current query when there is no file to
    // import.
    Result import() {
        return EarlierVersionImport(state, store, recents, [this] { status.restoreNewest(); })
            .run();
    }
    bool fileThere() const { return QFile::exists(EarlierVersionImport::path()); }

    RecentLists recents{store};
    StatusService status{state};
};

}  // namespace

TEST_F(EarlierImportTest, CarriesRecentsTripsAndLastQueryOverThenDeletesTheFile) {
    addFirstHistoryRow();
    ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), sampleData()));
    EXPECT_EQ(import(), Result::Imported);
    EXPECT_FALSE(fileThere());

    // The rowid order is the order of insertion: AA from the second query, then UA from the fifth.
    EXPECT_EQ(column("select airlinecode from recentairlines order by rowid"),
              (QStringList{"AA", "UA"}));
    EXPECT_EQ(column("select airlinename from recentairlines order by rowid"),
              (QStringList{"American Airlines", "United Airlines"}));
    // Arrival before departure; the unknown code keeps its code and records no
    // other airport's details.
    EXPECT_EQ(column("select airportcode from recentairports order by rowid"),
              (QStringList{"LAX", "JFK", "XQX", "SFO"}));
    // In SQLite, joining anything with NULL gives NULL, so "||" proves that name, city and country
    // are all empty strings and none of them is NULL.
    EXPECT_EQ(column("select airportname||'|'||city||'|'||country from recentairports where "
                     "airportcode='XQX'"),
              QStringList{"||"});
    // The sample query gives only the code JFK and no description, so the city cannot have come
    // from the earlier file.
    const QStringList jfk = column("select city from recentairports where airportcode='JFK'");
    ASSERT_EQ(jfk.size(), 1);
    EXPECT_EQ(jfk[0], "New York");

    // The last query came through the history row with pk 1.
    EXPECT_EQ(state.StatusQuery, 0);
    ASSERT_TRUE(state.history);
    EXPECT_EQ(state.history->AirlineCode, "UA");
    EXPECT_EQ(state.history->AirlineCodeDesc, "United Airlines");
    EXPECT_EQ(state.history->FlightNumber, "815");
    EXPECT_TRUE(state.history->ArrivalCode.isNull());
    EXPECT_EQ(state.history->DepartureDate.toSecsSinceEpoch(), qint64(kDay1));
    EXPECT_EQ(state.history->DepartureType, 1);
    EXPECT_EQ(state.history->QueryTimePeriod, 5);

    // Trips: new ids, flights grouped by day in datedesc order; the empty trip too.
    EXPECT_EQ(column("select tripname from Trips order by TRIPID"),
              (QStringList{"Summer", "Empty"}));
    // One statement serves both trips: the first next() reads "Summer", the second one further
    // down reads "Empty".
    sql::Statement s(store.database(), "select flights from Trips order by TRIPID");
    ASSERT_TRUE(s.next());
    UnarchiveResult summer = KeyedUnarchiver::unarchive(s.blob(0), TripFlight::archiveClasses());
    ASSERT_TRUE(summer.ok()) << summer.error.toStdString();
    ASSERT_EQ(summer.root.type(), ArchiveValue::Type::Dictionary);
    // Three flights fall on two days, so there are two keys, earlier day first.
    EXPECT_EQ(summer.root.dictionaryKeys(), (std::vector<QString>{"2011-06-15", "2011-06-16"}));
    const ArchiveValue day1 = summer.root.value("2011-06-15");
    ASSERT_EQ(day1.size(), 2);
    // Flight 1 has datedesc 08:00 and flight 17 has 18:00, so 1 comes first although 17 was
    // written first.
    EXPECT_EQ(day1.items()[0].toObject<TripFlight>()->FlightNumber, "1");
    EXPECT_EQ(day1.items()[1].toObject<TripFlight>()->FlightNumber, "17");
    auto f = day1.items()[1].toObject<TripFlight>();
    EXPECT_EQ(f->AirlineCode, "AA");
    EXPECT_EQ(f->ConfNumber, "ABC123");
    // The fields with a leading D hold the arrival side (SFO) and those without it the departure
    // side (LAX). Swapping them would still give valid airports, so both sides are checked.
    EXPECT_EQ(f->DAirportCode, "SFO");
    EXPECT_EQ(f->DCity, "San Francisco");
    EXPECT_EQ(f->AirportCode, "LAX");
    EXPECT_EQ(f->CountryCode, "US");
    EXPECT_EQ(f->DepartureDate, QDateTime(QDate(2011, 6, 15), QTime(18, 0), Qt::UTC));
    auto next = summer.root.value("2011-06-16").items().at(0).toObject<TripFlight>();
    EXPECT_TRUE(next->ConfNumber.isNull());
    ASSERT_TRUE(s.next());
    // A trip without flights is stored as an archived empty dictionary, so readers can unarchive
    // the column without a special case.
    UnarchiveResult empty = KeyedUnarchiver::unarchive(s.blob(0), TripFlight::archiveClasses());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.root.type(), ArchiveValue::Type::Dictionary);
    EXPECT_EQ(empty.root.size(), 0);

    // The next start finds no file and restores from the history instead.
    EXPECT_EQ(import(), Result::Restored);
}

// Both gaps are tested together: no history row with pk 1 and no trips table. The import still
// counts as done and the file still goes.
TEST_F(EarlierImportTest, WithoutTheFirstHistoryRowTheQueryRecordIsEmpty) {
    earlier::Data d = sampleData();
    d.queries.last().statusquery = 1;
    d.withTripsTable = false;  // a step whose table is missing is skipped
    ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), d));
    EXPECT_EQ(import(), Result::Imported);
    EXPECT_FALSE(fileThere());
    // The kind of the last query is taken over even though its details are not; the marker 2 is
    // gone.
    EXPECT_EQ(state.StatusQuery, 1);
    EXPECT_TRUE(state.history->AirlineCode.isNull());
    // The flights rows are in the file, but without a trips table no trip is made from them.
    EXPECT_EQ(column("select count(*) from Trips"), QStringList{"0"});
    // Only AA is left. The UA query was changed to a route query above, and an airline is recorded
    // for by-flight queries only.
    EXPECT_EQ(column("select count(*) from recentairlines"), QStringList{"1"});
}

// The earlier file is outside input: a departure day that no date holds reads as a
// missing one (NULL reads as 0, the first moment of 1970), in the last query and
// in a trip's flight (and its day key).
TEST_F(EarlierImportTest, ADepartureDayNoDateHoldsReadsAsAMissingOne) {
    addFirstHistoryRow();
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        earlier::Data d = sampleData();
        d.queries.last().departuredate = n.value;
        // This is a copy, so it survives the next lines, which replace the whole trip list with
        // one trip holding just this flight.
        earlier::Flight flight = d.trips[0].flights[0];
        flight.departuredate = n.value;
        d.trips = {earlier::Trip{7, "Summer", {flight}}};
        ASSERT_TRUE(sql::execScript(store.database(), "delete from Trips"));
        // Clears what earlier rounds recorded, so that each file is imported anew and not taken
        // for one already done. The table need not exist in the first round, and a delete from a
        // missing table would fail the assertion.
        if (sql::hasTable(store.database(), "earlierimports")) {
            ASSERT_TRUE(sql::execScript(store.database(), "delete from earlierimports"));
        }
        ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), d));
        ASSERT_EQ(import(), Result::Imported);

        // A double outside the range of qint64 must not be cast, which is undefined in C++, so the
        // product is formed only when msecsFit says that it fits. Otherwise the expected moment is
        // 0, the start of 1970.
        const QDateTime day = QDateTime::fromMSecsSinceEpoch(
            n.msecsFit ? qint64(n.value * 1000) : 0, Clock::deviceZone());
        ASSERT_TRUE(state.history);
        EXPECT_EQ(state.history->DepartureDate.toMSecsSinceEpoch(), day.toMSecsSinceEpoch());
        sql::Statement s(store.database(), "select flights from Trips");
        ASSERT_TRUE(s.next());
        const UnarchiveResult flights =
            KeyedUnarchiver::unarchive(s.blob(0), TripFlight::archiveClasses());
        ASSERT_TRUE(flights.ok()) << flights.error.toStdString();
        // The expected day key is made from the same moment in the device's zone, since the start
        // of 1970 can fall on 31 December 1969 there.
        const QString key = formatters::dateFormatter().stringFromDate(day);
        EXPECT_EQ(flights.root.dictionaryKeys(), std::vector<QString>{key});
        const ArchiveValue onDay = flights.root.value(key);
        ASSERT_EQ(onDay.size(), 1);
        // A trip's flight keeps the local clock reading, not the moment itself, so the expected
        // value is converted before the two are compared.
        EXPECT_EQ(onDay.items()[0].toObject<TripFlight>()->DepartureDate.toSecsSinceEpoch(),
                  service::wallClockOfLocal(day).toSecsSinceEpoch());
    }
}

// A start killed after the import committed but before the file went finds the
// file again: it is deleted without a second import.
TEST_F(EarlierImportTest, FileFoundAgainAfterTheCommitIsNotImportedTwice) {
    // The clock is held still and later moved on by 60 seconds, so a second import would show up
    // as a changed `today` in recentairports.
    jltest::ScopedNow now(QDateTime(QDate(2011, 6, 20), QTime(9, 0), Qt::UTC));
    addFirstHistoryRow();
    ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), sampleData()));
    ASSERT_EQ(import(), Result::Imported);
    const QStringList trips = column("select tripname from Trips order by TRIPID");
    const QStringList airports =
        column("select airportcode||today from recentairports order by rowid");
    ASSERT_EQ(trips.size(), 2);
    // A copy of the record, not of the pointer, so it stays as it was whatever happens to
    // state.history.
    const auto imported = *state.history;

    ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), sampleData()));
    Clock::advance(60);
    // A blank record, as after a restart. The checks below then show that the second run fills in
    // the last query again although it adds no rows.
    state.history = std::make_shared<HistoryObj>();
    EXPECT_EQ(import(), Result::Imported);
    EXPECT_FALSE(fileThere());
    EXPECT_EQ(column("select tripname from Trips order by TRIPID"), trips);
    EXPECT_EQ(column("select airportcode||today from recentairports order by rowid"), airports);
    EXPECT_EQ(state.history->AirlineCode, imported.AirlineCode);
    EXPECT_EQ(state.history->FlightNumber, imported.FlightNumber);
}

// The import killed at random points, again and again: the start after each kill
// ends with the trips there once and the file gone.
TEST_F(EarlierImportTest, ImportKilledAtRandomPointsEndsWithOneCopy) {
    addFirstHistoryRow();
    // SQLite connections must not be carried across a fork, and the file copied next has to be
    // complete, so the store stays closed except while a round checks its result.
    store.close();
    const QString database = LocalStore::userDatabasePath();
    const QString fresh = dir.filePath(QStringLiteral("fresh.sql"));
    ASSERT_TRUE(QFile::copy(database, fresh));
    auto reset = [&] {
        QFile::remove(database);
        // A journal left by a killed child would be rolled back into the fresh copy at the next
        // open and damage it. The removals are not checked, because either file may be missing.
        QFile::remove(database + QStringLiteral("-journal"));
        return QFile::copy(fresh, database) &&
               earlier::write(EarlierVersionImport::path(), sampleData());
    };
    // One child process runs the import; the parent kills it after `delay` seconds
    // (or lets it finish when negative) and answers how long the child ran.
    auto runChild = [](double delay) -> double {
        // The child writes one byte here once its database is open, so the delay counts from just
        // before the import and not from the fork.
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            // The child works with a store and state of its own and touches none of the parent's.
            LocalStore own;
            own.initializeDatabase();
            // A killed process loses nothing the system already holds: no need to
            // wait for the disk (the journal still makes the commit atomic).
            jl::sql::execScript(own.database(), "PRAGMA synchronous=OFF");
            RecentLists lists(own);
            AppDelegateState st;
            st.store = &own;
            const char go = 1;
            if (write(ready[1], &go, 1) != 1) _exit(2);
            StatusService status(st);
            EarlierVersionImport(st, own, lists, [&] { status.restoreNewest(); }).run();
            own.close();
            // _exit leaves without running destructors or the test framework's clean-up, which
            // belong to the parent; a normal exit could remove the parent's files.
            _exit(0);
        }
        // With the parent's write end closed, a child that dies before its byte makes read()
        // return 0 instead of blocking forever.
        close(ready[1]);
        char go = 0;
        const bool started = read(ready[0], &go, 1) == 1;
        close(ready[0]);
        QElapsedTimer t;
        t.start();
        if (started && delay >= 0) {
            usleep(useconds_t(delay * 1e6));
            kill(pid, SIGKILL);
        }
        int status = 0;
        // Waiting until the child is gone also means its file locks are released before the parent
        // opens the database.
        waitpid(pid, &status, 0);
        if (!started) return -1;
        // A child that ended before the kill ran for less than the delay.
        if (delay >= 0 && !WIFSIGNALED(status)) return 0;
        return double(t.nsecsElapsed()) / 1e9;
    };
    double whole = 0;  // the longest of two uncut runs
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(reset());
        const double took = runChild(-1);
        ASSERT_GE(took, 0);
        whole = std::max(whole, took);
    }
    // The constant seed gives the same series of fractions in each run; the delays themselves
    // scale with the measured time.
    std::mt19937 random(1955);
    int cutBeforeTheEnd = 0;
    // EXPECT does not leave the loop, so HasFailure stops it after the first bad round and keeps
    // that round's files as they were.
    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        ASSERT_TRUE(reset());
        const double delay = std::uniform_real_distribution<double>(0, whole)(random);
        const double ran = runChild(delay);
        ASSERT_GE(ran, 0);
        // Narrows the range to keep later kills inside the import. If `whole` is 20 ms and a child
        // was done before a delay of 15 ms, the next delays are drawn from 0 to 15 ms.
        if (ran == 0) whole = delay;  // the import takes less than that here
        // A file still present means the kill came before the last step, the deletion.
        if (fileThere()) ++cutBeforeTheEnd;
        // Opening the database makes SQLite roll back a transaction the kill cut short, so the
        // import starts from either none or all of the rows.
        store.initializeDatabase();
        // Imported when the child left the file behind, Restored when it had already deleted it.
        const Result r = import();
        EXPECT_TRUE(r == Result::Imported || r == Result::Restored)
            << "killed after " << delay * 1000 << " ms";
        EXPECT_FALSE(fileThere());
        EXPECT_EQ(column("select count(*) from Trips"), QStringList{"2"})
            << "killed after " << delay * 1000 << " ms";
        EXPECT_EQ(column("select count(*) from recentairlines"), QStringList{"2"});
        store.close();
    }
    // Without a kill that hit in time, the rounds above would pass without having tested anything.
    EXPECT_GT(cutBeforeTheEnd, 0) << "no kill came before the import ended";
}

TEST_F(EarlierImportTest, AFailedImportKeepsTheFileAndChangesNothing) {
    // Keeps the pointer, so the check below can demand the very same record and not just an equal
    // one.
    const std::shared_ptr<HistoryObj> before = state.history;
    struct Case {
        const char* name;
        const char* breakUserDatabase;  // SQL run on the user database first
        bool garbageFile;
        // Tells a user database that cannot be written from an earlier file that cannot be read;
        // both keep the file. The trigger refuses only trips, so the empty recents tables also
        // show that rows written in the same import are rolled back.
        Result expected;
    } cases[] = {
        {"trip rows refused",
         "CREATE TRIGGER full BEFORE INSERT ON Trips BEGIN SELECT RAISE(ABORT,'disk full'); END;",
         false, Result::KeptWriteFailed},
        {"read-only user database", "PRAGMA query_only=1;", false, Result::KeptWriteFailed},
        {"not a database", nullptr, true, Result::KeptUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, because the clean-up at the end of the loop empties the history
        // table.
        addFirstHistoryRow();
        if (c.garbageFile) {
            QFile f(EarlierVersionImport::path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // 4096 bytes of x lack the header of a SQLite file, so reading it as a database fails.
            f.write(QByteArray(4096, 'x'));
        } else {
            ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), sampleData()));
        }
        if (c.breakUserDatabase) {
            ASSERT_TRUE(sql::execScript(store.database(), c.breakUserDatabase));
        }

        EXPECT_EQ(import(), c.expected);
        EXPECT_TRUE(fileThere());
        EXPECT_EQ(column("select count(*) from recentairlines"), QStringList{"0"});
        EXPECT_EQ(column("select count(*) from recentairports"), QStringList{"0"});
        EXPECT_EQ(column("select count(*) from Trips"), QStringList{"0"});
        EXPECT_EQ(state.history, before);
        EXPECT_EQ(state.history->AirlineCode, "KEEP");
        EXPECT_EQ(state.StatusQuery, 2);

        // query_only has to be switched off first: while it is on, the DROP and the DELETE are
        // refused too. IF EXISTS covers the rounds that made no trigger.
        sql::execScript(store.database(),
                        "PRAGMA query_only=0; DROP TRIGGER IF EXISTS full; DELETE FROM history;");
        QFile::remove(EarlierVersionImport::path());
    }
    // Kept for the next start: once the database takes writes again, it comes over.
    addFirstHistoryRow();
    ASSERT_TRUE(earlier::write(EarlierVersionImport::path(), sampleData()));
    EXPECT_EQ(import(), Result::Imported);
    EXPECT_EQ(column("select count(*) from Trips"), QStringList{"2"});
}

TEST_F(EarlierImportTest, WithoutTheFileTheNewestHistoryRowBecomesCurrent) {
    auto older = std::make_shared<HistoryObj>();
    older->AirlineCode = "OLD";
    auto newer = std::make_shared<HistoryObj>();
    newer->DepartureCode = "BOS";
    // The rows differ in both kind and record, so the checks show that the two are taken from the
    // same row. LUD decides which is newest: 20 beats 10.
    for (auto [q, kind, lud] : {std::tuple{older, 0, 10.0}, std::tuple{newer, 2, 20.0}}) {
        sql::Statement s(store.database(),
                         "insert into history(STATUSQUERY,REQUESTQUERY,LUD) values(?,?,?)");
        // REQUESTQUERY holds the whole record as a keyed archive; the restore has to unarchive it
        // to get BOS back.
        s.bindInt(1, kind).bindBlob(2, KeyedArchiver::archivedData(*q)).bind(3, lud);
        ASSERT_TRUE(s.run());
    }
    EXPECT_EQ(import(), Result::Restored);
    EXPECT_EQ(state.StatusQuery, 2);
    EXPECT_EQ(state.history->DepartureCode, "BOS");
    EXPECT_EQ(column("select count(*) from recentairlines"), QStringList{"0"});
}
