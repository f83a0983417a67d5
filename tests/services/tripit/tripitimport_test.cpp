// Importing TripIt answers into the store: marks, upserts, the sweep, and the client
// that sends the list requests to the stand-in.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTimer>

#include "core/flightobject.h"
#include "core/tripitrecords.h"
#include "core/tripitsettings.h"
#include "core/tripmodel.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "services/tripit/tripitclient.h"
#include "services/tripit/tripitimport.h"
#include "services/tripit/tripitstore.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/outsidenumbers.h"
#include "tripitservice.h"

using namespace jl;

namespace {

// Feeds TripIt answers into the SQLite store and reads the tables back with plain SQL. The first
// tests build small XML answers and hand them to TripItImport themselves: begin takes the number
// of answers, an answer that leaves more to come gives Continue, and the import ends as Swept or
// Restored. The later tests let TripItClient fetch the answers from a local server, over the same
// state and database. Throughout, issyncing is expected to be 1 on the remaining rows once an
// import has ended, whichever way it ended.
QByteArray answer(const QString& body) {
    return ("<Response><timestamp>1700000000</timestamp>" + body + "</Response>").toUtf8();
}

// The name and date go in as they are, without XML escaping, so callers pass plain text. Both are
// filled in by one arg call, which keeps a percent sign in the name from being taken for the next
// placeholder.
QString trip(int id, const char* name, const char* start = "2026-03-10") {
    return QStringLiteral(
               "<Trip><id>%1</id><display_name>%2</display_name>"
               "<start_date>%3</start_date></Trip>")
        .arg(id)
        .arg(QLatin1String(name), QLatin1String(start));
}

// The id is used twice: air(10, 1) gives object 10 of trip 1 with a single segment whose id is
// s10.
QString air(int id, int tripId, const char* number = "100") {
    return QStringLiteral(
               "<AirObject><id>%1</id><trip_id>%2</trip_id><Segment>"
               "<marketing_flight_number>%3</marketing_flight_number><id>s%1</id>"
               "</Segment></AirObject>")
        .arg(id)
        .arg(tripId)
        .arg(QLatin1String(number));
}

class TripItImportTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The defaults go to a file in the test's own folder, so settings written by a test do not
        // reach the user's.
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        openStore();
        // The migrations run on the opened store before the TripItStore is built and the first
        // query is made.
        store.migrationforAddingTrips();
        store.migrationforAddingPushNotifications();
        tripit = std::make_unique<TripItStore>(state);
    }
    void TearDown() override {
        // The store object was built on the fixture's state, so it goes before the base class
        // tears that down.
        tripit.reset();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    sqlite3* db() { return store.database(); }

    // One whole import of these answers.
    TripItImport::Outcome import(const QList<QByteArray>& answers) {
        // Announces as many answers as the list holds, then stops at the first one that ends the
        // import. Later answers in the list are not handed over after a failure.
        TripItImport run(*tripit);
        run.begin(int(answers.size()));
        // This is also the result for an empty list, where the loop never runs.
        TripItImport::Outcome last = TripItImport::Outcome::Restored;
        for (const QByteArray& a : answers) {
            last = run.answer(a).outcome;
            if (last != TripItImport::Outcome::Continue) break;
        }
        return last;
    }
    // Gives one string per row with the columns joined by a bar, so a row holding 1 and Old reads
    // "1|Old". Queries that can return several rows need an order by to be compared with a list.
    QStringList rows(const char* sql) {
        QStringList out;
        sql::Statement s(db(), sql);
        while (s.next()) {
            QStringList cols;
            for (int i = 0; i < s.columnCount(); ++i) cols << s.textOrEmpty(i);
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<TripItStore> tripit;
};

TEST_F(TripItImportTest, TheSweepAndTheRestore) {
    // The starting state for the whole test: two trips with one air object each, all marked 1
    // after the sweep.
    ASSERT_EQ(import({answer(trip(1, "Old") + trip(2, "Boston") + air(10, 1) + air(20, 2))}),
              TripItImport::Outcome::Swept);
    EXPECT_EQ(rows("select tripitid, issyncing from tripit order by tripitid"),
              QStringList({"1|1", "2|1"}));

    // A failed second answer restores every mark: nothing is swept, neither the rows
    // the first answer renewed nor the rows no answer renewed.
    for (const QByteArray& second : {QByteArray(), QByteArray("<Response><Trip>"),
                                     answer("<Error><code>500</code></Error>")}) {
        SCOPED_TRACE(second.constData());
        TripItImport run(*tripit);
        run.begin(2);
        // Renews trip 2 and object 20 only, under a new name. With two answers announced, the
        // import has to wait for the second before it may sweep.
        EXPECT_EQ(run.answer(answer(trip(2, "Boston again") + air(20, 2))).outcome,
                  TripItImport::Outcome::Continue);
        const auto r = run.answer(second);
        EXPECT_EQ(r.outcome, TripItImport::Outcome::Restored);
        // Only the empty answer counts as no answer; the broken XML and the error element are
        // answers that failed.
        EXPECT_EQ(r.noAnswer, second.isEmpty());
        EXPECT_FALSE(run.running());
        // The restore brings back marks, not data: trip 2 keeps the name the first answer wrote,
        // and trip 1 stays although nothing renewed it. Each round ends in this same state, so the
        // next failure starts from equal rows.
        EXPECT_EQ(rows("select tripitid, tripname, issyncing from tripit order by tripitid"),
                  QStringList({"1|Old|1", "2|Boston again|1"}));
        EXPECT_EQ(rows("select tripitobjid, issyncing from tripitobjects order by tripitobjid"),
                  QStringList({"10|1", "20|1"}));
    }

    // Two answers read to their end: what neither renewed goes, once, after the last.
    EXPECT_EQ(import({answer(trip(2, "Boston")), answer(air(20, 2))}),
              TripItImport::Outcome::Swept);
    // Trip 2 came in the first answer and object 20 in the second. A sweep after the first answer
    // would already have removed object 20.
    EXPECT_EQ(rows("select tripitid from tripit"), QStringList({"2"}));
    EXPECT_EQ(rows("select tripitobjid from tripitobjects"), QStringList({"20"}));

    // A user without trips: every TripIt row goes.
    EXPECT_EQ(import({answer("")}), TripItImport::Outcome::Swept);
    EXPECT_TRUE(rows("select * from tripit").isEmpty());
    EXPECT_TRUE(rows("select * from tripitobjects").isEmpty());
}

// The answer's time, stored with each trip it brings: one that no date holds is
// stored as none (0), as a missing one is.
TEST_F(TripItImportTest, AnAnswerTimeNoDateHoldsIsStoredAsNone) {
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        // The answer is put together here because the answer() helper always writes the same
        // timestamp.
        const QByteArray a = ("<Response><timestamp>" + QString::fromLatin1(n.text) +
                              "</timestamp>" + trip(1, "Boston") + air(10, 1) + "</Response>")
                                 .toUtf8();
        // Every round imports trip 1 again, so the query below reads the time written by this
        // round.
        ASSERT_EQ(import({a}), TripItImport::Outcome::Swept);
        sql::Statement s(db(), "select lastupdated from tripit where tripitid=1");
        ASSERT_TRUE(s.next());
        // A number whose milliseconds fit is stored unchanged; for the others the column holds 0,
        // and the import still succeeds.
        EXPECT_EQ(s.real(0), n.msecsFit ? n.value : 0.0);
    }
}

TEST_F(TripItImportTest, OnlyAWholeAnswerOfTripItWithStatus200IsWrittenOrSweeps) {
    ASSERT_EQ(import({answer(trip(1, "Old") + trip(2, "Boston") + air(10, 1))}),
              TripItImport::Outcome::Swept);
    // This page is well-formed XML, so being readable is not enough to accept it: its root is not
    // Response.
    const QByteArray html = "<html><body><p>Accept the terms of use.</p></body></html>";
    struct Case {
        const char* what;
        QByteArray text;
        int status;
        TripItImport::Outcome outcome;
        QStringList trips;  // what the store holds afterwards
    } cases[] = {
        {"a portal's page", html, 200, TripItImport::Outcome::Restored, {"1", "2"}},
        {"an error page", html, 503, TripItImport::Outcome::Restored, {"1", "2"}},
        {"TripIt's answer with an error status",
         answer(trip(3, "New")),
         503,
         TripItImport::Outcome::Restored,
         {"1", "2"}},
        {"another root",
         "<Other>" + trip(3, "New").toUtf8() + "</Other>",
         200,
         TripItImport::Outcome::Restored,
         {"1", "2"}},
        {"a cut answer",
         "<Response><timestamp>1</timestamp>" + trip(3, "Whole").toUtf8() +
             "<Trip><id>4</id><display_",
         200,
         TripItImport::Outcome::Restored,
         {"1", "2"}},
        // A whole answer with an error element is stored, but nothing is swept.
        {"an error answer",
         answer(trip(3, "New") + "<Error><code>500</code></Error>"),
         200,
         TripItImport::Outcome::Restored,
         {"1", "2", "3"}},
        {"a whole answer", answer(trip(2, "Boston")), 200, TripItImport::Outcome::Swept, {"2"}},
    };
    // The cases share one store and depend on their order. The error answer adds trip 3, so the
    // last case starts with 1, 2 and 3 and its sweep leaves only 2. In the cut answer trip 3 is
    // complete before the break, yet it must not be stored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TripItImport run(*tripit);
        run.begin(1);
        // The status goes in beside the text, because TripIt's own well-formed answer must still
        // be refused when it arrives with 503.
        EXPECT_EQ(run.answer(c.text, c.status).outcome, c.outcome);
        EXPECT_EQ(rows("select tripitid from tripit order by tripitid"), c.trips);
        // No row may be left with mark 0 after any outcome, or the table would still look like an
        // import in progress.
        EXPECT_EQ(rows("select count(*) from tripit where issyncing=0"), QStringList({"0"}));
    }
}

TEST_F(TripItImportTest, AnAnswerAboveTheCapsIsRefusedWhole) {
    ASSERT_EQ(import({answer(trip(1, "Kept") + air(10, 1))}), TripItImport::Outcome::Swept);
    QString manyTrips, manyObjects;
    // The loop includes the limit itself, so this makes kMaxTrips + 1 trips, the smallest count
    // that is over the cap.
    for (int i = 0; i <= TripItImport::kMaxTrips; ++i) manyTrips += trip(100 + i, "T");
    // One more air object than allowed, all on the stored trip 1, so this body breaks the object
    // cap and not the trip cap.
    for (int i = 0; i <= TripItImport::kMaxAirObjects; ++i) manyObjects += air(1000 + i, 1);
    for (const QString& body : {manyTrips, manyObjects}) {
        TripItImport run(*tripit);
        run.begin(1);
        const auto r = run.answer(answer(body));
        EXPECT_EQ(r.outcome, TripItImport::Outcome::Restored);
        EXPECT_TRUE(r.overCap);
        // Trip 1 is not in the first body and still stays, and none of the new ids appear: the
        // refusal neither sweeps nor writes a part.
        EXPECT_EQ(rows("select tripitid from tripit"), QStringList({"1"}));
        EXPECT_EQ(rows("select tripitobjid from tripitobjects"), QStringList({"10"}));
    }
}

TEST_F(TripItImportTest, AnAnswerIsReadAndWrittenInSteps) {
    QString body;
    // Twenty trips with one air object each make forty records.
    for (int i = 0; i < 20; ++i) body += trip(100 + i, "T") + air(1000 + i, 100 + i);
    const QByteArray text = answer(body);
    TripItImport run(*tripit);
    run.begin(1);
    // The answer is only handed over here; the calls to step do the work, and the result is read
    // once step has returned true.
    run.startAnswer(text);
    // Starts at 1 because the last step returns true and so never reaches the counter in the loop
    // body.
    int steps = 1;
    bool sawPart = false;
    while (!run.step(0)) {
        ++steps;
        const int n = rows("select count(*) from tripit").value(0).toInt();
        // A count strictly between 0 and 20 shows that trips are written in between steps and not
        // all in the final one.
        sawPart = sawPart || (n > 0 && n < 20);
    }
    EXPECT_EQ(run.result().outcome, TripItImport::Outcome::Swept);
    EXPECT_GE(steps, 40);  // a step for each record at least
    EXPECT_TRUE(sawPart);
    EXPECT_EQ(rows("select count(*) from tripit"), QStringList({"20"}));
    EXPECT_EQ(rows("select count(*) from tripitobjects"), QStringList({"20"}));
}

TEST_F(TripItImportTest, LocalIdsAndAnswersSurviveAReimportAndAMove) {
    import({answer(trip(1, "A") + trip(2, "B") + air(10, 1))});
    // Pairs each local tripid with its TripIt id, so a trip that was deleted and inserted again
    // would show up under a new local id.
    const QStringList before = rows("select tripid, tripitid from tripit order by tripitid");
    const QString objid = rows("select objid from tripitobjects").value(0);

    TripFlight f;
    // The flight is addressed by the local row id objid, not by TripIt's object id 10.
    f.objectRowId = objid.toLongLong();
    f.segmentIndex = 2;  // stored at the end of an empty list
    f.qzobj = std::make_shared<FlightObject>();
    f.qzobj->FlightNumber = QStringLiteral("100");
    // Stores a FlightObject with the row, in the qzobj column, which the second import has to
    // leave alone.
    tripit->updateQZOBJforTripit(f);

    // TripIt moved the object to trip 2: it stays the same row, under its new trip.
    import({answer(trip(1, "A") + trip(2, "B") + air(10, 2, "101"))});
    EXPECT_EQ(rows("select tripid, tripitid from tripit order by tripitid"), before);
    // The same objid now points to trip 2, so the object was updated in place.
    EXPECT_EQ(rows("select objid, tripitid from tripitobjects"), QStringList({objid + "|2"}));
    sql::Statement s(db(), "select qzobj, objectdata from tripitobjects");
    ASSERT_TRUE(s.next());
    // The first column is an archived list of flight objects, the second the archived AirObject
    // from the answer.
    auto answers = KeyedUnarchiver::unarchive(s.blob(0), FlightObject::archiveClasses());
    ASSERT_TRUE(answers.ok());
    // One item, although the index was 2: the list was empty, so no gaps were filled in before it.
    ASSERT_EQ(answers.root.items().size(), 1u);
    EXPECT_EQ(answers.root.items()[0].toObject<FlightObject>()->FlightNumber, "100");
    auto stored =
        KeyedUnarchiver::unarchiveObject<AirObject>(s.blob(1), AirObject::archiveClasses());
    ASSERT_TRUE(stored);
    // The two columns now differ on purpose: objectdata has the new number 101, while qzobj above
    // still has the 100 stored before the move.
    EXPECT_EQ(stored->Segment->at(0)->marketing_flight_number, "101");
}

TEST_F(TripItImportTest, StartDatesReadTheSameInEveryLanguage) {
    // A default-constructed QLocale copies the current default, which is put back after the loop.
    const QLocale saved;
    // This locale writes digits and dates in its own way, so parsing that followed the default
    // locale would give other results.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"2026-03-10", true},  {"2026-3-10", false},  {"", false},
                 {"2026-02-30", false}, {"10/03/2026", false}, {"٢٠٢٦-٠٣-١٠", false}};
    // Only four-digit year, two-digit month and two-digit day in ASCII digits pass. 2026-3-10
    // lacks a zero, and 2026-02-30 has the right form but is no day.
    for (const auto& c : cases) {
        const auto secs = TripItStore::startDateSeconds(QString::fromUtf8(c.text));
        EXPECT_EQ(secs.has_value(), c.valid) << c.text;
        if (secs) {
            // The seconds stand for midnight in local time, since this QDateTime constructor uses
            // the local time zone.
            EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(*secs)),
                      QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        }
    }
    QLocale::setDefault(saved);
    import({answer(trip(1, "No date", "someday"))});
    // A date that cannot be read does not cost the trip: the row is stored with a null startdate.
    EXPECT_EQ(rows("select startdate is null from tripit"), QStringList({"1"}));
}

// The client against the stand-in: a signed-in user, the list requests in order.
class TripItClientTest : public TripItImportTest {
protected:
    void SetUp() override {
        TripItImportTest::SetUp();
        // Keeps the sign-in secrets in the file backend while the test runs; TearDown switches
        // back to Automatic.
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        service.installOn(server);
        // Port 0 lets the system pick a free port, so the base URL can only be read after the
        // start.
        ASSERT_GT(server.start(0, "127.0.0.2"), 0);
        // Points the client's web root at the local server, before the client is created.
        Deployment::shared().set("tripit/webroot", server.baseUrl() + "/");
        // Records the address the client wants to open instead of starting a browser. signIn and
        // the signed-out import wait for an entry in this list.
        setOpenURLHandler([this](const QUrl& u) {
            opened << u;
            return true;
        });
        client = std::make_unique<TripItClient>(state);
        QObject::connect(client.get(), &TripItClient::importStateChanged,
                         [this] { ++stateChanges; });
        QObject::connect(client.get(), &TripItClient::tripsChanged, [this] { ++rebuilt; });
        QObject::connect(client.get(), &TripItClient::networkUnavailable,
                         [this] { ++unavailable; });
        QObject::connect(client.get(), &TripItClient::loginExpired, [this] { ++expired; });
    }
    void TearDown() override {
        // The client goes first, while the server and the handler it uses still exist, and the
        // base class, which owns the state, comes last.
        client.reset();
        setOpenURLHandler({});
        server.stop();
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        TripItImportTest::TearDown();
    }
    // Plays the whole sign-in: the client asks for a request token and opens a page, the test
    // approves that token on the server as the given account, and authenticate then completes the
    // login. A failed ASSERT here leaves this helper only, not the test that called it.
    void signIn(const std::string& account = "anna") {
        // The wait below looks for any opened address, so one left from an earlier sign-in would
        // end it too soon.
        opened.clear();
        client->loginToTripIt();
        ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
        const std::string token = service.oauth().lastRequestToken();
        ASSERT_TRUE(service.oauth().approve(token, account));
        client->authenticate();
        ASSERT_TRUE(runMainLoopUntil([&] { return client->checkLoginStatus(); }, 5));
        // Drops the requests of the sign-in, so a test sees only what it caused itself.
        server.clearRequests();
    }
    // Keeps the requests whose path starts with /v1/, each with its status, so other traffic such
    // as the sign-in does not disturb the comparison.
    QStringList apiPaths() {
        QStringList out;
        for (const auto& r : server.requests())
            if (r.path.rfind("/v1/", 0) == 0)
                out << QString::fromStdString(r.path) + QLatin1Char(' ') +
                           QString::number(r.status);
        return out;
    }
    void syncAndWait() {
        client->syncWithTripIt();
        ASSERT_TRUE(runMainLoopUntil([&] { return !client->isImporting(); }, 10));
    }

    standin::Server server;
    // The server gets the same consumer key and secret as the client, because both sides need them
    // to agree on a signature.
    standin::TripItService service{tripit::consumerKey().toStdString(),
                                   tripit::consumerSecret().toStdString()};
    // Declared after the server and the service, so it would also be destroyed before them.
    std::unique_ptr<TripItClient> client;
    QList<QUrl> opened;
    // These counters run on through a test; a test that checks several cases sets them back
    // itself.
    int stateChanges = 0, rebuilt = 0, unavailable = 0, expired = 0;
};

TEST_F(TripItClientTest, PastTripsComeInASecondRequestAndOneSweepFollows) {
    signIn();
    service.addDemoTrips("anna", "2026-12-15");
    import({answer(trip(99, "Stale") + air(990, 99))});
    // This setting decides whether the second request, the one for past trips, is sent.
    UserDefaults::standard().setString("DownloadOlderTrips", "YES");

    client->syncWithTripIt();
    EXPECT_TRUE(client->isImporting());
    client->syncWithTripIt();  // refused while the first one runs
    ASSERT_TRUE(runMainLoopUntil([&] { return !client->isImporting(); }, 10));
    // Two requests in all, upcoming before past: the refused second call sent nothing.
    EXPECT_EQ(apiPaths(), QStringList({"/v1/list/trip/include_objects/true 200",
                                       "/v1/list/trip/include_objects/true/past/true 200"}));
    // Trip 99 is gone because neither answer brought it, and 7001, the past trip, survived because
    // the sweep waited for the second answer.
    EXPECT_EQ(rows("select tripitid from tripit order by tripitid"),
              QStringList({"7001", "7101", "7102"}));
    EXPECT_EQ(rows("select tripitobjid from tripitobjects order by tripitobjid"),
              QStringList({"8101", "8201", "8202"}));
    // Counted over both requests: the state changes twice and the trips are rebuilt once, not once
    // per answer.
    EXPECT_EQ(stateChanges, 2);
    EXPECT_EQ(rebuilt, 1);
    for (const auto& r : server.requests())
        EXPECT_EQ(r.query.find("oauth_token=at"), std::string::npos)
            << "tokens are masked in the log";

    // Upcoming trips only: one request; the past trip is swept.
    UserDefaults::standard().setString("DownloadOlderTrips", "NO");
    server.clearRequests();
    syncAndWait();
    EXPECT_EQ(apiPaths(), QStringList({"/v1/list/trip/include_objects/true 200"}));
    EXPECT_EQ(rows("select tripitid from tripit order by tripitid"), QStringList({"7101", "7102"}));

    // Signing out keeps the rows; an import then starts the sign-in instead.
    client->logoutFromTripit();
    // Emptied so that the wait below ends only when the import opens a new sign-in page.
    opened.clear();
    server.clearRequests();
    client->syncWithTripIt();
    ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
    EXPECT_TRUE(apiPaths().isEmpty());
    EXPECT_EQ(rows("select count(*) from tripitobjects"), QStringList({"2"}));
}

TEST_F(TripItClientTest, FailedAnswersKeepTheStoredTrips) {
    signIn();
    service.addDemoTrips("anna", "2026-12-15");
    syncAndWait();
    // The names are compared as well as the ids, so a trip that a failed answer rewrote would be
    // noticed.
    const QStringList stored = rows("select tripitid, tripname from tripit order by tripitid");
    ASSERT_EQ(stored.size(), 2);

    // Only a whole answer of TripIt's with the status 200 is written or sweeps:
    // a proxy's or a captive portal's page, an error page, a cut answer (its first
    // trip was whole) leave the stored trips as they were.
    struct Case {
        standin::TripItService::Failure failure;
        int unavailable, expired;
        bool signedIn;
    } cases[] = {
        {standin::TripItService::Failure::ServerError, 0, 0, true},
        {standin::TripItService::Failure::Malformed, 0, 0, true},
        {standin::TripItService::Failure::Empty, 1, 0, true},
        {standin::TripItService::Failure::HtmlPage, 0, 0, true},
        {standin::TripItService::Failure::Unavailable, 0, 0, true},
        {standin::TripItService::Failure::Cut, 0, 0, true},
        {standin::TripItService::Failure::Unauthorized, 0, 1, false},
    };
    // Unauthorized has to stay last, because it signs the user out and a later case would have no
    // login to import with. Only the empty answer reports the network as unavailable.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.failure));
        unavailable = expired = 0;
        service.scriptFailure(c.failure);
        syncAndWait();
        EXPECT_EQ(unavailable, c.unavailable);
        EXPECT_EQ(expired, c.expired);
        EXPECT_EQ(client->checkLoginStatus(), c.signedIn);
        EXPECT_EQ(rows("select tripitid, tripname from tripit order by tripitid"), stored);
        EXPECT_EQ(rows("select count(*) from tripit where issyncing=0"), QStringList({"0"}));
    }
}

// Signing out ends the running import: the new account's first import runs at
// once, and the old account's answer, arriving later, is dropped.
TEST_F(TripItClientTest, SigningOutEndsARunningImportAndDropsItsAnswer) {
    service.addDemoTrips("anna", "2026-12-15");
    // Ben has one trip and no air objects, which is why the object count at the end is 0.
    service.setTrips("ben", {{9001, "Ben in Oslo", "2026-12-20", "2026-12-22", "Oslo", false}}, {});
    signIn("anna");
    // Long enough for anna's request to be still open while ben signs in and starts his import.
    service.setSlowSeconds(3);
    service.scriptFailure(standin::TripItService::Failure::Slow);
    client->syncWithTripIt();
    ASSERT_TRUE(client->isImporting());
    client->logoutFromTripit();
    // The import ends with the logout itself, without waiting for the open request.
    EXPECT_FALSE(client->isImporting());

    signIn("ben");
    client->syncWithTripIt();
    EXPECT_TRUE(client->isImporting()) << "the new account's import was refused";
    // Both answers in: ben's, and anna's slow one.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return !client->isImporting() && client->oauthAPI()->pendingRequests() == 0; }, 10));
    // The wait ran until no request was pending, so anna's answer has come in by now and none of
    // her trips was stored.
    EXPECT_EQ(rows("select tripitid from tripit order by tripitid"), QStringList({"9001"}));
    EXPECT_EQ(rows("select count(*) from tripitobjects"), QStringList({"0"}));
}

// The window gets its turns while a large answer is stored: the import writes in
// steps, and the loop runs between them.
TEST_F(TripItClientTest, ALargeAnswerIsStoredInStepsBetweenWhichTheLoopRuns) {
    std::vector<standin::TripItService::Trip> trips;
    for (int i = 0; i < 60; ++i)
        trips.push_back(
            {10000 + i, "Trip " + std::to_string(i), "2026-12-20", "2026-12-21", "Oslo", false});
    service.setTrips("anna", trips, {});
    signIn("anna");
    // A budget of 0 asks for the shortest steps, so that control returns to the loop as often as
    // possible.
    client->setStepBudget(0);
    int partial = 0;
    QTimer ticks;
    // Counts the timer calls that find the table partly filled; such a call can only happen if the
    // loop ran during the import.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const int n = rows("select count(*) from tripit").value(0).toInt();
        if (n > 0 && n < 60) ++partial;
    });
    // An interval of 0 makes the timer fire on each pass of the loop.
    ticks.start(0);
    syncAndWait();
    ticks.stop();
    EXPECT_EQ(rows("select count(*) from tripit"), QStringList({"60"}));
    EXPECT_GT(partial, 0) << "the whole answer was stored in one go";
}

TEST_F(TripItClientTest, DeletesAreSignedAndSentOnlyWhileSignedIn) {
    client->deleteFromTripit(8201);
    // Gives a wrongly sent request time to arrive before the list is checked.
    runMainLoopFor(0.2);
    EXPECT_TRUE(service.deletes().empty());

    signIn();
    int answered = 0;
    QObject::connect(client.get(), &TripItClient::deleteAnswered, [&] { ++answered; });
    client->deleteFromTripit(8201);
    client->deleteFromTripitSegment(QStringLiteral("9302"));
    ASSERT_TRUE(runMainLoopUntil([&] { return answered == 2; }, 5));
    auto deletes = service.deletes();
    // The two deletes are independent requests, so the order in which they arrive is not relied
    // on.
    std::sort(deletes.begin(), deletes.end());
    EXPECT_EQ(deletes, (std::vector<std::string>{"air/8201", "segment/9302"}));
    // A segment id stays one segment of the path whatever it holds.
    EXPECT_EQ(TripItClient::deleteSegmentURL(QStringLiteral("a/../b?c")).path(QUrl::FullyEncoded),
              "/v1/delete/segment/id/a%2F..%2Fb%3Fc");
}

}  // namespace
