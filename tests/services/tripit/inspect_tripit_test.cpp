// jetlore-inspect tripit and tripit-import: what the reader takes from an answer,
// and one import into a data folder.
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "core/tripstore.h"
#include "platform/foundation/paths.h"
#include "support/appfixture.h"
#include "support/golden.h"
#include "support/testsupport.h"

namespace {

// Runs the built jetlore-inspect program as a child process and checks the JSON it prints. One
// test passes each golden TripIt input to the tripit command and matches the result with its
// golden file. The other prepares the tables in this process, then lets separate runs of
// tripit-import and trips work on the same data folder, so what one run stores is what the next
// one reads.
class InspectTripIt : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        tool = QCoreApplication::applicationDirPath() +
               QStringLiteral("/../tools/inspect/jetlore-inspect");
        if (!QFileInfo(tool).isExecutable()) GTEST_SKIP() << "jetlore-inspect is not built";
    }

    // Output that is not a JSON object comes back as an empty object, so a run that prints nothing
    // usable shows up as a mismatch in the caller's comparison.
    QJsonObject run(const QStringList& args, int* exitCode = nullptr) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(20000));
        if (exitCode) *exitCode = p.exitCode();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    static QString data(const char* name) {
        return jltest::dataPath(QStringLiteral("tripit/") + QLatin1String(name));
    }

    QString tool;
};

TEST_F(InspectTripIt, PrintsWhatTheReaderTookFromEachAnswer) {
    const QStringList inputs = jltest::goldenInputs(QStringLiteral("tripit"));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        int rc = -1;
        const QJsonObject out = run({QStringLiteral("tripit"), jltest::dataPath(input)}, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(jltest::matchesGolden(input, out));
    }
}

TEST_F(InspectTripIt, ImportsIntoADataFolder) {
    openStore();
    // The tables are created here before the first import, which runs in another process on the
    // same folder.
    store.migrationforAddingTrips();
    store.migrationforAddingPushNotifications();
    ASSERT_TRUE(tripStore().tripsTableMigration());
    const QString folder = jl::Paths::documents();

    EXPECT_EQ(run({"tripit-import", folder, data("upcoming.xml"), data("past.xml")}),
              QJsonObject({{"swept", true}}));
    QStringList names;
    // Each trip becomes its name and its flight count, so "Boston Conference 2" is one trip with
    // two flights.
    for (const QJsonValue& t : run({"trips", folder})["trips"].toArray())
        names << t["name"].toString() + QLatin1Char(' ') +
                     QString::number(t["flights"].toArray().size());
    EXPECT_EQ(names, QStringList({"Spring in Chicago 1", "Boston Conference 2"}));

    // A cut answer restores the marks: nothing goes.
    EXPECT_EQ(run({"tripit-import", folder, data("cut.xml")}), QJsonObject({{"swept", false}}));
    EXPECT_EQ(run({"trips", folder})["trips"].toArray().size(), 2);

    // The upcoming trips alone: the past trip is swept.
    EXPECT_EQ(run({"tripit-import", folder, data("upcoming.xml")}), QJsonObject({{"swept", true}}));
    EXPECT_EQ(run({"trips", folder})["trips"].toArray().size(), 1);
}

}  // namespace
