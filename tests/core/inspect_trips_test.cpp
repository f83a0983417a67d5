// jetlore-inspect trips: the trip list of a data folder as JSON.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include "core/tripfixture.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// Runs the built tool as a separate process on the folder of the fixture's own store, so the tests
// cover its arguments, exit code and printed JSON together.
class InspectTrips : public TripStoreTest {
protected:
    void SetUp() override {
        TripStoreTest::SetUp();
        // Found relative to the test executable, not the working directory, so this depends on the
        // layout of the build tree.
        tool = QCoreApplication::applicationDirPath() +
               QStringLiteral("/../tools/inspect/jetlore-inspect");
        // A skip in SetUp returns at once and keeps the test body from running, so a build without
        // the tool reports skipped tests, not failures.
        if (!QFileInfo(tool).isExecutable()) GTEST_SKIP() << "jetlore-inspect is not built";
        ASSERT_TRUE(trips->tripsTableMigration());
    }

    // Runs the tool; answers its exit code and its output.
    int run(const QStringList& args, QJsonObject* out) {
        QProcess p;
        p.start(tool, QStringList{QStringLiteral("trips")} + args);
        // Waits up to 20 seconds. An ASSERT cannot be used here, since it needs a function that
        // returns void.
        EXPECT_TRUE(p.waitForFinished(20000));
        // Output that is not a JSON object leaves *out empty, so the callers' checks on its values
        // fail. Callers that need only the exit code pass nullptr.
        if (out) *out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        return p.exitCode();
    }

    QString tool;
};

TEST_F(InspectTrips, PrintsTheBuiltListAndTheRawRows) {
    auto trip = newTrip("Tokyo");
    // Times are local to each airport: leaving Tokyo at 17:05 and landing in San Francisco at
    // 10:10 on the same date is right across the date line.
    auto f = flight("JL", "2", "NRT", "SFO", "2011-06-05 17:05:00", "2011-06-05 10:10:00");
    trips->saveMyFlight(*f, trip);
    auto deleted = flight("JL", "4", "NRT", "SFO", "2011-06-06 17:05:00", "2011-06-06 10:10:00");
    // Both flights belong to one trip; the deleted one must be absent from the built list but
    // present among the raw rows.
    deleted->Status = kTripStatusDeleted;
    trips->saveMyFlight(*deleted, trip);
    // The tool takes the folder that holds the database, not the file.
    const QString folder = QFileInfo(LocalStore::userDatabasePath()).absolutePath();

    QJsonObject out;
    ASSERT_EQ(run({folder}, &out), 0);
    const QJsonArray list = out.value("trips").toArray();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject t = list[0].toObject();
    EXPECT_EQ(t.value("name").toString(), "Tokyo");
    EXPECT_EQ(t.value("tripid").toInteger(), trip->tripid);
    EXPECT_EQ(t.value("startdate").toString(), "2011-06-05 17:05:00");
    EXPECT_FALSE(t.value("isTripIt").toBool());
    const QJsonArray flights = t.value("flights").toArray();
    ASSERT_EQ(flights.size(), 1);
    const QJsonObject j = flights[0].toObject();
    EXPECT_EQ(j.value("FlightNumber").toString(), "2");
    EXPECT_EQ(j.value("ArrivalDate").toString(), "2011-06-05 10:10:00");
    // Carrier, number, departure, origin, destination and arrival, joined by commas; the times
    // lose their seconds and get a T, so "2011-06-05 17:05:00" becomes "2011-06-05T17:05".
    EXPECT_EQ(j.value("trackingId").toString(), "JL,2,2011-06-05T17:05,NRT,SFO,2011-06-05T10:10");
    EXPECT_EQ(j.value("rowId").toInteger(), f->rowId);
    EXPECT_TRUE(j.contains("isTimeStamp"));

    ASSERT_EQ(run({folder, "--raw"}, &out), 0);
    const QJsonArray objects = out.value("PLENKOOBJECTS").toArray();
    ASSERT_EQ(objects.size(), 2);
    // The second row saved is the deleted flight; 3 is the stored form of kTripStatusDeleted.
    EXPECT_EQ(objects[1].toObject().value("Status").toInt(), 3);
    EXPECT_EQ(objects[0]
                  .toObject()
                  .value("Objectdata")
                  .toObject()
                  .value("flights")
                  .toArray()[0]
                  .toObject()
                  .value("depart_airportcode")
                  .toString(),
              "NRT");
    // Also proves that the key is printed: a missing key would give an undefined value, for which
    // isNull() is false.
    EXPECT_TRUE(objects[0].toObject().value("isUpdate").isNull());
    EXPECT_EQ(out.value("PLENKOTRIPS").toArray().size(), 1);
}

// A folder a kill left in the middle of a write that deleted every trip (some of
// its changes in the file, the journal that undoes them beside it): the tool
// lists what the application's start finds once SQLite has rolled the write
// back, and leaves both files as they are.
TEST_F(InspectTrips, AFolderWithAJournalToRollBackReadsAsTheStartFindsIt) {
    for (int i = 0; i < 30; ++i) {
        auto trip = newTrip(QStringLiteral("Trip %1").arg(i));
        auto f = flight("JL", QString::number(100 + i), "NRT", "SFO", "2011-06-05 17:05:00",
                        "2011-06-05 10:10:00");
        trips->saveMyFlight(*f, trip);
    }
    const QString killed = dir_.filePath(QStringLiteral("killed"));
    // The 300 rows of 2000 random bytes add some 600,000 bytes to the write after the deletes. The
    // copy read without its journal further down checks that deletes did reach the file.
    ASSERT_NO_FATAL_FAILURE(leaveAsAKilledWriter(
        LocalStore::userDatabasePath(),
        "DELETE FROM PLENKOOBJECTS; DELETE FROM PLENKOTRIPS; CREATE TABLE spill(b);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO spill SELECT randomblob(2000) FROM n;",
        killed));
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Taken before the tool first touches this folder, so the comparisons in the loop are with the
    // state the kill left.
    const QByteArray file = bytes(killed + "/fh.sql"), journal = bytes(killed + "/fh.sql-journal");

    // Without its journal the file lists none of them: the deletes reached it.
    const QString alone = dir_.filePath(QStringLiteral("alone"));
    ASSERT_TRUE(QDir().mkpath(alone));
    ASSERT_TRUE(QFile::copy(killed + "/fh.sql", alone + "/fh.sql"));
    QJsonObject out;
    ASSERT_EQ(run({alone}, &out), 0);
    // Fewer than 30 rather than none: how many of the changed pages had been written is not fixed.
    ASSERT_LT(out.value("trips").toArray().size(), 30);

    // Both forms run on the same folder in turn, so the second also shows that the first left the
    // journal there to be used.
    for (const char* raw : {"", "--raw"}) {
        SCOPED_TRACE(raw);
        QStringList args{killed};
        if (*raw) args << QString::fromLatin1(raw);
        ASSERT_EQ(run(args, &out), 0);
        if (*raw) {
            EXPECT_EQ(out.value("PLENKOTRIPS").toArray().size(), 30);
            EXPECT_EQ(out.value("PLENKOOBJECTS").toArray().size(), 30);
        } else {
            EXPECT_EQ(out.value("trips").toArray().size(), 30);
        }
        // Opening the database for an ordinary read would make SQLite roll the journal back into
        // the file and then dispose of it, changing both.
        EXPECT_EQ(bytes(killed + "/fh.sql"), file);
        EXPECT_EQ(bytes(killed + "/fh.sql-journal"), journal);
    }
}

TEST_F(InspectTrips, FolderWithoutDatabaseFails) {
    // Exit code 1 is for a folder without a database, 2 for a call that names no folder.
    EXPECT_EQ(run({dir_.filePath("nowhere")}, nullptr), 1);
    EXPECT_EQ(run({}, nullptr), 2);
}

}  // namespace
