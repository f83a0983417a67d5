// The alert server's clients and the alerted-flight list, against the stand-in.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <optional>

#include "alertserver.h"
#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/json.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "services.h"
#include "services/alerts/apnsclients.h"
#include "services/alerts/apnstracking.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;

namespace {

// One delegate for all three clients. The prefix of each word tells which client spoke, and the
// list keeps the order of arrival.
struct Outcomes : RegisterForAPNSDelegate, DeleteAPNSFlightDelegate, APNSSettingsDelegate {
    QStringList words;
    int dropped = 0;  // replies dropped without an outcome
    void updateRegistration(const QString& w) override { words << "register:" + w; }
    void registrationDropped() override { ++dropped; }
    void deleteStatus(const QString& w) override { words << "delete:" + w; }
    void updateSettings(APNSSettings*, const QString& w) override { words << "users:" + w; }
};

// A fraction is cut toward zero, so -3.7 reads as -3, and a number in a string counts too.
// 2147483648 is one past the largest int and gives no status rather than a wrapped one.
TEST(AlertReply, ReadsTheStatusOnlyWhenAnIntHoldsIt) {
    struct Case {
        const char* body;
        std::optional<int> status;
    } cases[] = {
        {R"({"status":1})", 1},
        {R"({"status":"0"})", 0},
        {R"({"status":-3.7})", -3},
        {R"({"status":2147483647})", 2147483647},
        {R"({"status":-2147483648})", std::numeric_limits<int>::min()},
        {R"({"status":2147483648})", std::nullopt},
        {R"({"status":1e300})", std::nullopt},
        {R"({"status":-1e300})", std::nullopt},
        {R"({"status":"1e300"})", std::nullopt},
        {R"({"status":true})", std::nullopt},
    };
    for (const auto& c : cases) {
        const AlertReply r = readAlertReply(c.body);
        // Every body here is a JSON object, so the object is reported even where the status is
        // not: an unusable status is a different result from an unreadable reply.
        EXPECT_TRUE(r.object) << c.body;
        EXPECT_EQ(r.status, c.status) << c.body;
    }
}

TEST(AlertReply, ChecksWideIntegersToo) {
    // The largest qint64 is about 9.22e18, so this is just out of range.
    EXPECT_EQ(checkedInteger<qint64>(9.3e18), std::nullopt);
    // The lower limit is a power of two, which a double holds exactly, so it is accepted.
    EXPECT_EQ(checkedInteger<qint64>(-9223372036854775808.0), std::numeric_limits<qint64>::min());
    EXPECT_EQ(checkedInteger<qint64>(std::nan("")), std::nullopt);
    // A value out of range gives the caller's default, just as a missing one would be expected to.
    EXPECT_EQ(jsonInt(QJsonObject{{"n", 1e300}}, "n", 7), 7);
    EXPECT_EQ(jsonText(QJsonValue(1e300)), "1e+300");
}

class AlertClients : public jltest::AppTest {
protected:
    // The defaults are pointed at the test's own directory before the token is written, so the
    // token never reaches the user's real settings. Without a token the clients send nothing.
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        store.migrationforAddingPushNotifications();  // as the start-up does
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        // A failed assertion inside the helper would only leave the helper; the wrapper ends SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
        UserDefaults::standard().setString("APNSDeviceToken", QString(64, QLatin1Char('a')));
        RegisterForAPNS::sharedRegisterForAPNS().setDelegate(&outcomes);
        DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(&outcomes);
    }
    void TearDown() override {
        // The clients are shared objects that outlive the fixture, so they must let go of its
        // delegate before it is destroyed.
        RegisterForAPNS::sharedRegisterForAPNS().setDelegate(nullptr);
        DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(nullptr);
        server.stop();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    standin::AlertServer& alerts() { return standin::AlertServer::on(server); }

    // The tracking id is made from the other fields, so updateTrackingId has to come last; a field
    // changed afterwards leaves the old id in place. The number "0123" gives
    // AA,123,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45.
    static std::shared_ptr<TripFlight> tripFlight(const QString& number) {
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = "AA";
        f->FlightNumber = number;
        f->AirportCode = "JFK";
        f->DAirportCode = "LAX";
        f->DepartureDate = service::wallClock("2011-06-15 10:30:00");
        f->ArrivalDate = service::wallClock("2011-06-15 13:45:00");
        f->updateTrackingId();
        return f;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.path);
        return out;
    }
    // Runs through the whole log so that the latest request to the path wins. The result is empty
    // when there was none or its body was not a JSON object.
    QJsonObject lastBody(const char* path) const {
        QJsonObject o;
        for (const auto& r : server.requests())
            if (r.path == path)
                o = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
        return o;
    }
    // Counts all words since the list was last cleared, so a test that waits twice clears it in
    // between. It returns as soon as n are there and does not notice a later extra one.
    bool waitWords(int n) {
        return runMainLoopUntil([&] { return outcomes.words.size() >= n; }, 5);
    }

    standin::Server server;
    Outcomes outcomes;
};

// The two forms of the number serve different ends: the server gets "0123" as typed, while the id
// carries 123, so that the same flight entered with or without the zero is tracked once.
TEST_F(AlertClients, RegistrationSendsTheNumberAsTypedAndTracksItsIntegerForm) {
    auto flight = std::make_shared<FlightObject>();
    flight->AirlineCode = "AA";
    flight->FlightNumber = "0123";
    flight->AirportCode = "JFK";
    flight->DAirportCode = "LAX";
    flight->PublishedDepartureDate = "2011-06-15 10:30:00";
    flight->PublishedArrivalDate = "2011-06-15 13:45:00";
    ASSERT_TRUE(RegisterForAPNS::sharedRegisterForAPNS().registerFlight(flight.get()));
    ASSERT_TRUE(waitWords(1));
    const QJsonObject sent = lastBody("/QZAlerts/registerflight");
    EXPECT_EQ(sent.value("FlightNumber").toString(), "0123");
    // The key is spelled this way in the request itself.
    EXPECT_EQ(sent.value("DepartureAriportCode").toString(), "JFK");
    EXPECT_EQ(sent.value("trackingid").toString(),
              "AA,123,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45");
    EXPECT_EQ(sent.value("trackingid").toString(), tripFlight("0123")->trackingId)
        << "a trip flight with the same values has the same id";
    EXPECT_EQ(outcomes.words, QStringList{"register:Success"});
    // Built from "123" instead of "0123", and still the id that the registration stored.
    EXPECT_TRUE(APNSTracking::sharedAPNSTracking().isTracking(tripFlight("123")->trackingId));
}

// A status of 0 or -1 is a success, also when it comes as a string. 5 ends without a word, and 3,
// a missing status or a body that is not JSON is a failure. Only a success puts the flight on the
// list.
TEST_F(AlertClients, RegistrationRepliesTable) {
    struct Case {
        const char* reply;
        const char* word;  // nullptr: no callback at all
        bool tracked;
    } cases[] = {
        {R"({"status":0,"trackingid":"$TRACKING"})", "register:Success", true},
        {R"({"status":"-1","trackingid":"$TRACKING"})", "register:Success", true},
        {R"({"status":5,"trackingid":"$TRACKING"})", nullptr, false},
        {R"({"status":3,"trackingid":"$TRACKING"})", "register:Fail", false},
        {R"({"trackingid":"$TRACKING"})", "register:Fail", false},
        {"<html>garbage", "register:Fail", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        auto f = tripFlight("77");
        // All cases use the same flight, so a row left by an earlier success would make a later
        // refusal look tracked.
        APNSTracking::sharedAPNSTracking().delTracking(f->trackingId);
        outcomes.words.clear();
        // The counter is never reset, so each case compares against its value at the start.
        const int dropped = outcomes.dropped;
        alerts().setReply("/QZAlerts/registerflight", c.reply);
        const int before = int(server.requests().size());
        ASSERT_TRUE(RegisterForAPNS::sharedRegisterForAPNS().registerTripFlight(f.get()));
        // Waits in two steps: first the request has to reach the server, then its reply has to be
        // read.
        ASSERT_TRUE(runMainLoopUntil([&] { return int(server.requests().size()) > before; }, 5));
        // The reply read: an outcome, or a drop without one.
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return !outcomes.words.isEmpty() || outcomes.dropped > dropped; }, 5));
        runMainLoopFor(0.1);  // and no second outcome follows
        // Each reply ends in exactly one way, a word or a drop.
        EXPECT_EQ(outcomes.dropped - dropped, c.word ? 0 : 1);
        EXPECT_EQ(outcomes.words, c.word ? QStringList{c.word} : QStringList());
        EXPECT_EQ(APNSTracking::sharedAPNSTracking().isTracking(f->trackingId), c.tracked);
    }
}

TEST_F(AlertClients, NothingIsSentWithoutATokenOrAValue) {
    auto f = tripFlight("77");
    // Cleared after the id was made, so the flight still has a tracking id and lacks only the
    // value.
    f->AirportCode.clear();
    EXPECT_FALSE(RegisterForAPNS::sharedRegisterForAPNS().registerTripFlight(f.get()));
    EXPECT_FALSE(RegisterForAPNS::sharedRegisterForAPNS().registerTripFlight(nullptr));
    UserDefaults::standard().removeObject("APNSDeviceToken");
    // This flight is complete, so the missing token is the only reason left to refuse it. The
    // calls below run without a token too.
    EXPECT_FALSE(
        RegisterForAPNS::sharedRegisterForAPNS().registerTripFlight(tripFlight("77").get()));
    APNSSettings settings;
    settings.setDelegate(&outcomes);
    settings.updateSettings();
    DeleteAPNSFlight::sharedDeleteAPNSFlight().deRegisterFlight(QString());
    // The settings and withdrawal calls return nothing to check, so the loop gets time to send
    // whatever they might have queued before the log is read.
    runMainLoopFor(0.2);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(outcomes.words.isEmpty());
}

TEST_F(AlertClients, WithdrawalAndPreferencesReplies) {
    auto f = tripFlight("77");
    // Put on the list directly; no registration is needed to test a withdrawal.
    APNSTracking::sharedAPNSTracking().addTracking(f->trackingId);
    // A refusal in any form, a status with or without an id or plain text, must leave the flight
    // on the list, since the server may still send alerts for it.
    for (const char* refused :
         {R"({"status":3,"trackingid":"$TRACKING"})", R"({"status":4})", "nope"}) {
        alerts().setReply("/QZAlerts/deleteflight", refused);
        outcomes.words.clear();
        DeleteAPNSFlight::sharedDeleteAPNSFlight().deRegisterFlight(f->trackingId);
        ASSERT_TRUE(waitWords(1));
        EXPECT_EQ(outcomes.words, QStringList{"delete:Fail"});
        EXPECT_TRUE(APNSTracking::sharedAPNSTracking().isTracking(f->trackingId));
    }
    alerts().clearReplies();
    outcomes.words.clear();
    DeleteAPNSFlight::sharedDeleteAPNSFlight().deRegisterFlight(f->trackingId);
    ASSERT_TRUE(waitWords(1));
    EXPECT_EQ(outcomes.words, QStringList{"delete:Success"});
    EXPECT_FALSE(APNSTracking::sharedAPNSTracking().isTracking(f->trackingId));

    // Preferences never set go as "true"; the server's word comes back with the client.
    UserDefaults::standard().setString("TimeChange", "false");
    // This client is an object of the test's own, not a shared one, so its delegate needs no
    // clearing in TearDown.
    APNSSettings settings;
    settings.setDelegate(&outcomes);
    outcomes.words.clear();
    settings.updateSettings();
    ASSERT_TRUE(waitWords(1));
    EXPECT_EQ(outcomes.words, QStringList{"users:Success"});
    const QJsonObject users = alerts().lastUsers();
    EXPECT_EQ(users.value("status_change").toString(), "true");
    EXPECT_EQ(users.value("time_change").toString(), "false");
    EXPECT_EQ(users.value("gtb_change").toString(), "true");
    EXPECT_EQ(users.value("device_token").toString(), QString(64, QLatin1Char('a')));
    // For the preferences a status of 1 is a failure.
    alerts().setReply("/QZAlerts/users", R"({"status":1})");
    outcomes.words.clear();
    settings.updateSettings();
    ASSERT_TRUE(waitWords(1));
    EXPECT_EQ(outcomes.words, QStringList{"users:Fail"});
}

TEST_F(AlertClients, ATransportErrorIsReportedByItsWord) {
    server.stop();  // nothing listens on the stand-in's port any more
    APNSSettings settings;
    settings.setDelegate(&outcomes);
    settings.updateSettings();
    // True means only that the request went out; that it failed is told later, through the
    // delegate.
    ASSERT_TRUE(
        RegisterForAPNS::sharedRegisterForAPNS().registerTripFlight(tripFlight("77").get()));
    DeleteAPNSFlight::sharedDeleteAPNSFlight().deRegisterFlight("x");
    ASSERT_TRUE(waitWords(3));
    QStringList words = outcomes.words;
    // The three requests run side by side and may fail in any order. The preferences client has a
    // word of its own for a transport error, while the other two use the same word as for a
    // refusal.
    words.sort();
    EXPECT_EQ(words, (QStringList{"delete:Fail", "register:Fail", "users:FailNetowrk"}));
}

TEST_F(AlertClients, AlertedFlightList) {
    APNSTracking& t = APNSTracking::sharedAPNSTracking();
    EXPECT_FALSE(t.isTracking("AA,123,x"));
    EXPECT_FALSE(t.isTracking(QString()));
    t.addTracking("AA,123,x");
    t.addTracking("AA,123,x");  // twice: one row, no error
    EXPECT_TRUE(t.isTracking("AA,123,x"));
    EXPECT_FALSE(t.isTracking("AA,0123,x")) << "one character apart is another flight";
    // Reads the table itself, because isTracking gives the same answer for one row and for two.
    sql::Statement count(store.database(), "select count(*) from flightNotifications");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.integer(0), 1);
    t.delTracking("AA,999,x");  // absent: nothing happens
    t.delTracking("AA,123,x");
    EXPECT_FALSE(t.isTracking("AA,123,x"));
}

// The list as another connection (another instance, an older build) left it is
// what the next ask answers, after asks that found a row and asks that did not.
TEST_F(AlertClients, TheAlertedFlightListAsAnotherConnectionWroteIt) {
    APNSTracking& t = APNSTracking::sharedAPNSTracking();
    t.addTracking("AA,123,x");
    ASSERT_TRUE(t.isTracking("AA,123,x"));
    // Both kinds of answer, yes and no, are asked for before the table changes, so either one kept
    // from here would show up as wrong below.
    ASSERT_FALSE(t.isTracking("AA,456,x"));
    // Takes the file's path from the open store, so that the second connection works on the same
    // database.
    sql::Connection other =
        sql::Connection::open(QString::fromUtf8(sqlite3_db_filename(store.database(), "main")));
    ASSERT_TRUE(other);
    // Swaps the two flights: the one just found goes and the one just missed comes in, so both
    // answers have to turn round.
    ASSERT_TRUE(sql::execScript(other.handle(),
                                "delete from flightNotifications;"
                                "insert into flightNotifications(trackingid) values('AA,456,x');"));
    EXPECT_FALSE(t.isTracking("AA,123,x"));
    EXPECT_TRUE(t.isTracking("AA,456,x"));
    EXPECT_TRUE(t.isTracking("AA,456,x")) << "asked again";
}

// All three must be turned off. One that was never set counts as on, and "no" turns one off as
// well as "false".
TEST(AlertPreferences, IsAllOffTable) {
    struct Case {
        const char *s, *t, *g;  // nullptr: never set
        bool off;
    } cases[] = {
        {nullptr, nullptr, nullptr, false}, {"false", "false", "false", true},
        {"false", "false", "no", true},     {"false", "true", "false", false},
        {"false", "false", nullptr, false},
    };
    QTemporaryDir dir;
    // Keeps the cases away from the real settings; the path is reset at the end, before the
    // temporary directory goes.
    UserDefaults::setStandardPath(dir.filePath("d.ini"));
    for (const auto& c : cases) {
        // Null has to remove the key, not skip it. The last case would otherwise keep "false" for
        // the third preference from the case before it and read as all off.
        auto put = [](const char* key, const char* v) {
            if (v)
                UserDefaults::standard().setString(key, v);
            else
                UserDefaults::standard().removeObject(key);
        };
        // The spelling is the one isAllOFF reads. Under another key the value would look never
        // set, and the second and third cases would fail.
        put("StausChange", c.s);
        put("TimeChange", c.t);
        put("TermChange", c.g);
        EXPECT_EQ(isAllOFF(), c.off);
    }
    UserDefaults::setStandardPath({});
}

}  // namespace
