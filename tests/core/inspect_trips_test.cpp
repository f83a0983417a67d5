// jetlore-inspect trips: the trip list of a data folder as JSON.
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include "core/tripfixture.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

class InspectTrips : public TripStoreTest {
protected:
    void SetUp() override {
        TripStoreTest::SetUp();
        tool = QCoreApplication::applicationDirPath() +
               QStringLiteral("/../tools/inspect/jetlore-inspect");
        if (!QFileInfo(tool).isExecutable()) GTEST_SKIP() << "jetlore-inspect is not built";
        ASSERT_TRUE(trips->tripsTableMigration());
    }

    // Runs the tool; answers its exit code and its output.
    int run(const QStringList& args, QJsonObject* out) {
        QProcess p;
        p.start(tool, QStringList{QStringLiteral("trips")} + args);
        EXPECT_TRUE(p.waitForFinished(20000));
        if (out) *out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        return p.exitCode();
    }

    QString tool;
};

TEST_F(InspectTrips, PrintsTheBuiltListAndTheRawRows) {
    auto trip = newTrip("Tokyo");
    auto f = flight("JL", "2", "NRT", "SFO", "2011-06-05 17:05:00", "2011-06-05 10:10:00");
    trips->saveMyFlight(*f, trip);
    auto deleted = flight("JL", "4", "NRT", "SFO", "2011-06-06 17:05:00", "2011-06-06 10:10:00");
    deleted->Status = kTripStatusDeleted;
    trips->saveMyFlight(*deleted, trip);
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
    EXPECT_EQ(j.value("trackingId").toString(), "JL,2,2011-06-05T17:05,NRT,SFO,2011-06-05T10:10");
    EXPECT_EQ(j.value("rowId").toInteger(), f->rowId);
    EXPECT_TRUE(j.contains("isTimeStamp"));

    ASSERT_EQ(run({folder, "--raw"}, &out), 0);
    const QJsonArray objects = out.value("PLENKOOBJECTS").toArray();
    ASSERT_EQ(objects.size(), 2);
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
    EXPECT_TRUE(objects[0].toObject().value("isUpdate").isNull());
    EXPECT_EQ(out.value("PLENKOTRIPS").toArray().size(), 1);
}

TEST_F(InspectTrips, FolderWithoutDatabaseFails) {
    EXPECT_EQ(run({dir_.filePath("nowhere")}, nullptr), 1);
    EXPECT_EQ(run({}, nullptr), 2);
}

}  // namespace
