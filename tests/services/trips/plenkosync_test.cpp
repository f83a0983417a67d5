// The trip-sync client against the service's stand-in.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "platform/system/secretstore.h"
#include "services/trips/plenkoobject.h"
#include "standin.h"
#include "support/appfixture.h"
#include "tripsyncservice.h"

using namespace jl;

namespace {

// Both devices sign in with this one account, so the trips one of them uploads come down to the
// other.
const char* kEmail = "ann@example.com";
const char* kPassword = "pw 1";

// One device: a documents folder with its user database, defaults and secrets.
struct Device {
    // Takes only the folder. The database stays closed until use() first runs for this device, so
    // a device that a test never uses opens none.
    explicit Device(const QString& folder) : documents(folder) {}
    QString documents;
    LocalStore store;
    // Declared before trips, which is built from a reference to it. Members are initialised in
    // order of declaration, so swapping the two would hand TripStore a state not yet constructed.
    AppDelegateState state;
    TripStore trips{state};
    TripStore& tripStore() { return trips; }
};

// Runs the sync client against a service in the same process, with two devices on one account. The
// client, paths, defaults, shared store and app state are process-wide, so only one device can be
// current: use() points all of them at it, and the helpers act on that one. A typical test signs
// in, files flights, runs a pass with syncAndWait() and compares listed() with what the service
// holds.
class PlenkoSync : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        service.oauth().addAccount(kEmail, kPassword);
        service.installOn(server);
        // Port 0 leaves the choice of a free port to the system, so the base URL is read only
        // after the start has succeeded.
        ASSERT_GT(server.start(0, "127.0.0.3"), 0);
        Deployment::shared().set("tripsync/apiroot", server.baseUrl() + "/api");
        // Key and secret have to match the pair the service member is constructed with below.
        Deployment::shared().set("tripsync/consumer_key", "sync-key");
        Deployment::shared().set("tripsync/consumer_secret", "sync-secret");
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        a = std::make_unique<Device>(dir.filePath("a"));
        b = std::make_unique<Device>(dir.filePath("b"));
        use(*a);
    }
    // Takes the shared pointers off the devices before closing their databases. The client goes
    // first, because it holds a pointer to the current device's trip store, and the app state goes
    // back to the one of the base fixture.
    void TearDown() override {
        plenko().reset();
        plenko().setTripStore(nullptr);
        server.stop();
        AppDelegateState::setShared(&state);
        LocalStore::setShared(nullptr);
        for (Device* d : {a.get(), b.get()}) d->store.close();
        UserDefaults::setStandardPath({});
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        AppTest::TearDown();
    }

    static PlenkoObject& plenko() { return PlenkoObject::sharedPlenkoObject(); }

    // Makes `d` the running device (as a start with its data folder would).
    void use(Device& d) {
        // Both devices share the one client object, so what it remembers of the previous device is
        // dropped before the folders change under it.
        plenko().reset();
        Paths::setDocuments(d.documents);
        UserDefaults::setStandardPath(d.documents + "/defaults.ini");
        // True only on the first use of a device. Coming back to it later skips the copy and the
        // migration and just points the shared objects at the open database, so its rows are as
        // the device left them.
        if (!d.store.database()) {
            d.store.createEditableCopyOfDatabaseIfNeeded();
            d.store.initializeDatabase();
            // State and store are linked and shared before the migration runs, as the TripStore
            // was given nothing but this state to work with.
            d.state.store = &d.store;
            AppDelegateState::setShared(&d.state);
            ASSERT_TRUE(d.tripStore().tripsTableMigration());
        }
        LocalStore::setShared(&d.store);
        AppDelegateState::setShared(&d.state);
        plenko().setTripStore(&d.tripStore());
        current = &d;
    }
    TripStore& store() { return current->tripStore(); }

    // Signs in in two steps, as the user would: the first call fetches the address of the sign-in
    // page, and the form can be sent only once that address is there. It returns void because a
    // fatal assertion needs that, and such an assertion leaves this helper, not the calling test.
    void signIn() {
        plenko().loginToTripIt_plenko();
        ASSERT_TRUE(
            runMainLoopUntil([] { return !plenko().oauthAPI()->url_plenko().isEmpty(); }, 5));
        plenko().oauthAPI()->loginAuthenticate({{"useremail", kEmail}, {"password", kPassword}});
        ASSERT_TRUE(
            runMainLoopUntil([] { return plenko().oauthAPI()->authenticationState() == 4; }, 5));
    }
    void syncAndWait() {
        // Both halves of the wait are needed. The count rises when the service gets the request,
        // while the client still has the answer to apply; isSync alone would also be false if no
        // pass had started.
        const int before = service.syncCount();
        plenko().syncPlenkoData();
        ASSERT_TRUE(
            runMainLoopUntil([&] { return service.syncCount() > before && !plenko().isSync; }, 5));
    }

    static std::shared_ptr<TripFlight> flight(const QString& number, const char* from,
                                              const char* to, const char* departs,
                                              const char* arrives) {
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = "JL";
        f->AirlineName = "JL Air";
        f->FlightNumber = number;
        f->AirportCode = from;
        f->AirportName = QString(from) + " Airport";
        f->City = QString(from) + " City";
        // The fields with a D hold the arrival airport, although DepartureDate below is the time
        // of leaving. In the sync document AirportCode goes out as depart_airportcode and
        // DAirportCode as arrival_airportcode.
        f->DAirportCode = to;
        f->DAirportName = QString(to) + " Airport";
        f->DCity = QString(to) + " City";
        // Both times are clock times at their own airport, with no zone attached, so an arrival
        // may read earlier than its departure.
        f->DepartureDate = service::wallClock(departs);
        f->ArrivalDate = service::wallClock(arrives);
        f->isDepartureTime = f->isArrivalTime = true;
        f->Status = kTripStatusAdded;
        return f;
    }
    // A new local trip with one new flight, as filing a found flight does.
    std::shared_ptr<TripObject> fileFlight(const QString& trip,
                                           const std::shared_ptr<TripFlight>& f) {
        auto t = std::make_shared<TripObject>();
        t->tripName = trip;
        t->startdate = f->DepartureDate;
        t->Status = kTripStatusAdded;
        // The trip is saved first because saving gives it the tripid that the flight row needs to
        // refer to it. With the two saves swapped, the flight would carry no valid trip.
        store().SaveTrip(t);
        f->localtripid = t->tripid;
        store().saveMyFlight(*f, t);
        // Tells the client that the store has local changes. The tests raise it after changing
        // rows themselves, and a pass that goes through puts it back to "no".
        UserDefaults::standard().setString("isDatabaseQuery", "yes");
        return t;
    }
    QStringList listed() {
        // Reads the list again from the database, so a test compares stored rows and not objects
        // it still holds. A trip without flights adds no line, and sorting makes the result
        // independent of the order of the trips.
        store().populateTripList();
        QStringList out;
        for (const auto& t : current->tripStore().tripList())
            for (const auto& f : t->tripFlights)
                out << t->tripName + ":" + f->AirlineCode + f->FlightNumber;
        out.sort();
        return out;
    }

    standin::Server server;
    standin::TripSyncService service{"sync-key", "sync-secret"};
    std::unique_ptr<Device> a, b;
    // Points into a or b and owns nothing; use() sets it last, after the shared objects have been
    // switched.
    Device* current = nullptr;
};

TEST_F(PlenkoSync, DocumentOfAPass) {
    // The arrival reads earlier than the departure on purpose: 07:05 in Tokyo is 22:05 UTC the day
    // before, and 01:00 in San Francisco is 08:00 UTC, a flight of 9 h 55 min. The document has to
    // carry both clock times unchanged.
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 07:05:00", "2011-04-01 01:00:00"));
    // A flight without its dates is not sent as an add.
    auto bare = flight("200", "NRT", "SFO", "2011-04-02 09:00:00", "2011-04-02 19:00:00");
    // Only the flight is held back, not its trip: the expected document has two entries under
    // trips but one under objects.
    bare->ArrivalDate = QDateTime();
    fileFlight("Autumn", bare);
    // Collects the rows to send, from which syncDocument() then builds its text. Neither needs a
    // sign-in, so this test looks at the document without sending it.
    plenko().getTripsForSync();
    QJsonObject doc = plenko().syncDocument();
    // The device's details differ from machine to machine, so they are taken out and checked by
    // key alone. What is left can then be compared exactly.
    QJsonObject device = doc.take("device_info").toObject();
    EXPECT_FALSE(device.value("deviceid").toString().isEmpty());
    EXPECT_EQ(device.keys(), (QStringList{"deviceid", "devicemodel", "devicename", "timezone"}));
    // The local ids are the row numbers of a fresh database, written as strings, and each date is
    // split into a day and a time. The time zones are not set by flight(); they follow from the
    // airport codes, NRT giving Asia/Tokyo.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
      "appinfo": {"appid": "org.jetlore.desktop"},
      "filter_objects": ["flight"],
      "trips": [
        {"localtripid": "1", "status": "add", "trip": {"name": "Spring", "start_date": "2011-04-01"}},
        {"localtripid": "2", "status": "add", "trip": {"name": "Autumn", "start_date": "2011-04-02"}}
      ],
      "objects": [
        {"localobjectid": "1", "localtripid": "1", "object_type": "flight", "status": "add",
         "trip": {"name": "Spring"},
         "object": {"flights": [{
            "operating_airline": "JL Air", "operating_airlinecode": "JL", "operating_flightnumber": "100",
            "depart_airportcode": "NRT", "depart_airportname": "NRT Airport", "depart_city": "NRT City",
            "arrival_airportcode": "SFO", "arrival_airportname": "SFO Airport", "arrival_city": "SFO City",
            "depart_date": "2011-04-01", "depart_time": "07:05:00",
            "arrival_date": "2011-04-01", "arrival_time": "01:00:00",
            "depart_timezone": "Asia/Tokyo", "arrival_timezone": "America/Los_Angeles"}]}}
      ]
    })")
                                     .object();
    // Compares the whole object, so a key too many fails as well. Order counts in the arrays,
    // where the trips are expected as they were filed.
    EXPECT_EQ(doc, expected) << QJsonDocument(doc).toJson().toStdString();

    // A stored marker goes with the document; without one the key is left out.
    UserDefaults::standard().setString("last_modified_time", "0");
    EXPECT_EQ(plenko().syncDocument().value("last_modified_time").toString(), "0");
}

TEST_F(PlenkoSync, AChangedFlightLackingValuesGoesWithWhatTheStoreHolds) {
    // Never an empty list: that would tell the service the booking lost its flight.
    auto f = flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00");
    // The same gap that holds back an add in the test above. This row gets service ids below, so
    // it goes as an update, just without the arrival.
    f->ArrivalDate = QDateTime();
    fileFlight("Spring", f);
    // Writes straight to the table to make the row look synchronised and then changed: Status 2 is
    // sent as "update", and the ids are the ones a service would have given.
    jl::sql::Statement s(
        current->store.database(),
        "update PLENKOOBJECTS set Status=2, PLENKOOBJECTID='O-9', PLENKOTRIPID='T-9'");
    s.step();
    plenko().getTripsForSync();
    const QJsonArray objects = plenko().syncDocument().value("objects").toArray();
    ASSERT_EQ(objects.size(), 1);
    const QJsonObject entry = objects[0].toObject();
    EXPECT_EQ(entry.value("status").toString(), "update");
    EXPECT_EQ(entry.value("objectid").toString(), "O-9");
    const QJsonArray flights = entry.value("object").toObject().value("flights").toArray();
    ASSERT_EQ(flights.size(), 1);
    EXPECT_EQ(flights[0].toObject().value("operating_flightnumber").toString(), "100");
    EXPECT_FALSE(flights[0].toObject().contains("arrival_date"));
}

TEST_F(PlenkoSync, NotSignedInSendsNothingAndLeavesNoPassOpen) {
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    plenko().syncPlenkoData();
    // Gives a request sent by mistake the time to reach the service; without this the count would
    // be 0 either way.
    runMainLoopFor(0.1);
    EXPECT_EQ(service.syncCount(), 0);
    // A flag left up here would matter later, since a pass under way makes the client refuse the
    // next one.
    EXPECT_FALSE(plenko().isSync);
    EXPECT_FALSE(plenko().isPlenkoLoading);
}

TEST_F(PlenkoSync, APassInFlightRefusesAnotherAndTheAnswerMovesTheTimer) {
    signIn();
    // With a period of 300 s, one second of running leaves about 299,000 ms. If the answer starts
    // the period again, about 299,900 ms remain after the short wait below, above the limit of
    // 299,500; a timer left alone could show no more than 299,000.
    plenko().plenkoTimer = std::make_unique<RepeatingTimer>(300.0, [] {});
    runMainLoopFor(1.0);
    const int before = plenko().plenkoTimer->remainingMs();
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    plenko().syncPlenkoData();
    // The flags are up as soon as the call returns, before the main loop has run. That is what
    // lets the second call be refused, and why waiting for isSync alone is enough here.
    EXPECT_TRUE(plenko().isSync);
    EXPECT_TRUE(plenko().isPlenkoLoading);
    plenko().syncPlenkoData();  // refused: the first is still on its way
    ASSERT_TRUE(runMainLoopUntil([] { return !plenko().isSync; }, 5));
    // Time for a wrongly sent second request to arrive before the passes are counted.
    runMainLoopFor(0.1);
    EXPECT_EQ(service.syncCount(), 1);
    EXPECT_GT(plenko().plenkoTimer->remainingMs(), before + 500);
    EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "no");
    // The echo gave the rows their service ids and put them in step.
    store().populateTripList();
    ASSERT_EQ(current->tripStore().tripList().size(), 1);
    EXPECT_FALSE(current->tripStore().tripList()[0]->plenkoid.isEmpty());
    EXPECT_EQ(current->tripStore().tripList()[0]->tripFlights[0]->Status, kTripStatusInStep);
    EXPECT_FALSE(current->tripStore().tripList()[0]->tripFlights[0]->flightPlenkoid.isEmpty());
}

TEST_F(PlenkoSync, AnswersAsTheyAreApplied) {
    signIn();
    const QString marker = "77";
    // A known value, so that the two bad answers can be told apart: the first must leave it, the
    // second must remove the key.
    UserDefaults::standard().setString("last_modified_time", marker);
    // An error answer ends the pass and keeps the marker.
    service.setSyncAnswer(R"({"error":"busy"})");
    syncAndWait();
    EXPECT_EQ(UserDefaults::standard().stringForKey("last_modified_time"), marker);
    EXPECT_FALSE(plenko().isPlenkoLoading);
    // An unreadable answer removes it (the next pass asks for everything).
    service.setSyncAnswer("<html>");
    syncAndWait();
    EXPECT_FALSE(UserDefaults::standard().hasKey("last_modified_time"));

    // A trip the service says is gone goes by its service id; an entry of an
    // unknown kind between two others changes nothing.
    service.setSyncAnswer({});
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    fileFlight("Autumn", flight("300", "HND", "CTS", "2011-10-01 09:00:00", "2011-10-01 11:00:00"));
    syncAndWait();
    ASSERT_EQ(listed(), (QStringList{"Autumn:JL300", "Spring:JL100"}));
    // Picks Spring by name, as the order of the list is not assumed. With two trips, it is the
    // first if it is not the last.
    const QString springId = current->tripStore().tripList().last()->tripName == "Spring"
                                 ? current->tripStore().tripList().last()->plenkoid
                                 : current->tripStore().tripList().first()->plenkoid;
    // Hands the answer to the client directly, without a request. The unknown status comes first
    // and names the same trip, so Spring must outlast that entry and go with the next one, which
    // also shows that the rest of the answer is still read.
    plenko().syncAnswered(QString(R"({"trips":[{"status":"bogus","tripid":")" + springId +
                                  R"("},{"status":"notrip","tripid":")" + springId +
                                  R"("}],"last_modified_time":"90"})"));
    EXPECT_EQ(listed(), (QStringList{"Autumn:JL300"}));
    EXPECT_EQ(UserDefaults::standard().stringForKey("last_modified_time"), "90");
}

TEST_F(PlenkoSync, TheServiceDeletesOnlyWhatItHolds) {
    signIn();
    fileFlight("Synced", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    fileFlight("Other", flight("500", "LHR", "JFK", "2011-07-01 09:00:00", "2011-07-01 12:00:00"));
    syncAndWait();
    // Filed after the pass: never synchronised, no service ids.
    fileFlight("Local", flight("300", "HND", "CTS", "2011-10-01 09:00:00", "2011-10-01 11:00:00"));
    store().populateTripList();
    // Looks the trips up by name. The shared pointers keep the objects alive while listed() reads
    // the list again, and the size check proves that no two trips share a name.
    std::map<QString, std::shared_ptr<TripObject>> trips;
    for (const auto& t : current->tripStore().tripList()) trips[t->tripName] = t;
    ASSERT_EQ(trips.size(), 3u);
    const auto synced = trips["Synced"], other = trips["Other"], local = trips["Local"];
    ASSERT_FALSE(synced->plenkoid.isEmpty());
    ASSERT_TRUE(local->plenkoid.isEmpty());
    auto num = [](qint64 n) { return QString::number(n); };
    const QString localTrip = num(local->tripid), localObject = num(local->tripFlights[0]->rowId);
    const QString syncedObject = num(synced->tripFlights[0]->rowId);
    const QString syncedObjectId = synced->tripFlights[0]->flightPlenkoid;
    ASSERT_FALSE(syncedObjectId.isEmpty());
    const QStringList all{"Local:JL300", "Other:JL500", "Synced:JL100"};

    // The answers are applied in turn to the same store, so each expected list starts from the one
    // before and the order matters. A local id alone deletes nothing, and neither does a local id
    // paired with a foreign service id: naming Other's row with Synced's id leaves both trips.
    // Synced leaves the list when its only flight goes.
    struct Case {
        QString answer;
        QStringList left;
    } cases[] = {
        {R"({"trips":[{"status":"delete","localtripid":")" + localTrip + R"("}]})", all},
        {R"({"trips":[{"status":"notrip","localtripid":")" + localTrip + R"(","tripid":""}]})",
         all},
        {R"({"objects":[{"status":"tripdeleted","localtripid":")" + localTrip + R"("}]})", all},
        {R"({"objects":[{"status":"delete","localobjectid":")" + localObject + R"("}]})", all},
        // Another trip's or object's service id does not match the row.
        {R"({"trips":[{"status":"delete","localtripid":")" + num(other->tripid) +
             R"(","tripid":")" + synced->plenkoid + R"("}]})",
         all},
        {R"({"objects":[{"status":"delete","localobjectid":")" + syncedObject +
             R"(","objectid":"x9"}]})",
         all},
        // What the service holds goes.
        {R"({"objects":[{"status":"delete","localobjectid":")" + syncedObject +
             R"(","objectid":")" + syncedObjectId + R"("}]})",
         {"Local:JL300", "Other:JL500"}},
        {R"({"trips":[{"status":"delete","localtripid":")" + num(other->tripid) +
             R"(","tripid":")" + other->plenkoid + R"("}]})",
         {"Local:JL300"}},
    };
    for (const auto& c : cases) {
        plenko().syncAnswered(c.answer);
        EXPECT_EQ(listed(), c.left) << c.answer.toStdString();
    }
}

TEST_F(PlenkoSync, AnEditSavedDuringAPassIsSentByTheNext) {
    signIn();
    auto f = flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00");
    fileFlight("Spring", f);
    syncAndWait();
    store().populateTripList();
    auto listedFlight = current->tripStore().tripList()[0]->tripFlights[0];
    ASSERT_EQ(listedFlight->Status, kTripStatusInStep);

    // The request is out but its answer can be handled only when the main loop runs, so the lines
    // up to the wait all happen during the pass.
    plenko().syncPlenkoData();             // a pass with nothing to send is on its way...
    listedFlight->ConfNumber = "seat 2A";  // ...when the user saves a note
    listedFlight->Status = kTripStatusChanged;
    store().saveMyFlight(*listedFlight, current->tripStore().tripList()[0]);
    // Raised while the first pass is open. When that pass ends, the edit must still count as
    // unsent, or the second pass would leave it out.
    UserDefaults::standard().setString("isDatabaseQuery", "yes");
    ASSERT_TRUE(runMainLoopUntil([] { return !plenko().isSync; }, 5));
    syncAndWait();
    EXPECT_NE(service.lastSyncBody().find("seat 2A"), std::string::npos) << service.lastSyncBody();
}

// Rows an earlier version held back: a note saved on a flight before its first
// upload marked the flight and its trip changed, and each pass sent them as
// updates without service ids, which the service drops. Such rows go up as adds,
// the flight into the trip the service holds when its trip went up since.
TEST_F(PlenkoSync, ARowChangedBeforeItWasEverSentGoesUpAsAnAdd) {
    signIn();
    fileFlight("Summer", flight("500", "LHR", "JFK", "2011-07-01 09:00:00", "2011-07-01 12:00:00"));
    syncAndWait();
    store().populateTripList();
    // value(0) gives a null pointer for an empty list, which the next check catches, where
    // indexing would be out of range.
    const auto summer = current->tripStore().tripList().value(0);
    ASSERT_TRUE(summer && !summer->plenkoid.isEmpty());
    auto behind = flight("600", "JFK", "LHR", "2011-07-09 18:00:00", "2011-07-10 06:00:00");
    behind->ConfNumber = "aisle";
    // Marked changed although it has no service id, which is the held-back state. It is saved
    // without fileFlight() because its trip is already there and known to the service.
    behind->Status = kTripStatusChanged;
    behind->localtripid = summer->tripid;
    store().saveMyFlight(*behind, summer);

    auto spring = flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00");
    spring->ConfNumber = "window";
    // Filed as an ordinary new trip first; the statements below then turn both of its rows to
    // Status 2 in the database, while the objects in memory keep the old status.
    const auto springTrip = fileFlight("Spring", spring);
    for (const char* sql : {"update PLENKOTRIPS set Status=2 where TRIPID=?",
                            "update PLENKOOBJECTS set Status=2 where Localtripid=?"}) {
        jl::sql::Statement s(current->store.database(), sql);
        s.bindInt(1, springTrip->tripid);
        ASSERT_EQ(s.step(), SQLITE_DONE);
    }

    syncAndWait();
    QStringList held;
    const QJsonObject snapshot = service.snapshot(kEmail);
    // The snapshot maps each trip's name to its flights. Flight 500 has no note, so its expected
    // line ends in a space.
    for (auto t = snapshot.begin(); t != snapshot.end(); ++t)
        for (const QJsonValue& f : t.value().toArray())
            held << t.key() + ": " + f["operating_flightnumber"].toString() + " " +
                        f["notes"].toString();
    held.sort();
    EXPECT_EQ(held, (QStringList{"Spring: 100 window", "Summer: 500 ", "Summer: 600 aisle"}))
        << QJsonDocument(snapshot).toJson().toStdString();
    // Each row now in step with the service, with its ids.
    plenko().getTripsForSync();
    // Nothing left to collect means the rows took over their service ids; otherwise they would be
    // sent again with each pass.
    EXPECT_TRUE(plenko().trips.isEmpty());
    EXPECT_TRUE(plenko().segments.isEmpty());
}

TEST_F(PlenkoSync, TwoDevicesConvergeOnTheSameTrips) {
    signIn();
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    fileFlight("Autumn", flight("300", "HND", "CTS", "2011-10-01 09:00:00", "2011-10-01 11:00:00"));
    syncAndWait();

    use(*b);
    signIn();
    fileFlight("Summer", flight("500", "LHR", "JFK", "2011-07-01 09:00:00", "2011-07-01 12:00:00"));
    syncAndWait();
    // One pass works in both directions: B's own trip goes up and the two filed on A come down.
    EXPECT_EQ(listed(), (QStringList{"Autumn:JL300", "Spring:JL100", "Summer:JL500"}));
    // B deletes Autumn's flight.
    store().populateTripList();
    for (const auto& t : current->tripStore().tripList())
        if (t->tripName == "Autumn") {
            auto fl = t->tripFlights[0];
            // This is the call that deletes the flight here. The next pass has to carry the
            // deletion to the service, or A would still list Autumn at the end.
            store().updateSegment(*fl);
        }
    UserDefaults::standard().setString("isDatabaseQuery", "yes");
    syncAndWait();
    EXPECT_EQ(listed(), (QStringList{"Spring:JL100", "Summer:JL500"}));

    use(*a);
    // A is not signed in again: its sign-in has to outlast the switch to B and the reset of the
    // client.
    ASSERT_TRUE(plenko().checkLoginStatus_plenko());
    syncAndWait();
    EXPECT_EQ(listed(), (QStringList{"Spring:JL100", "Summer:JL500"}));
    const QJsonObject held = service.snapshot(kEmail);
    EXPECT_EQ(held.value("Summer").toArray().size(), 1);
    // A missing trip also reads as an empty array, so this holds whether the service drops the
    // emptied trip or keeps it.
    EXPECT_EQ(held.value("Autumn").toArray().size(), 0);
}

TEST_F(PlenkoSync, SignOutResetsTheMarkerAndKeepsLocalTrips) {
    signIn();
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    syncAndWait();
    plenko().logoutFromTripit_plenko();
    EXPECT_FALSE(plenko().checkLoginStatus_plenko());
    // Signing out sets the marker to "0", whereas an unreadable answer removes the key.
    EXPECT_EQ(UserDefaults::standard().stringForKey("last_modified_time"), "0");
    EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "no");
    EXPECT_EQ(listed(), QStringList{"Spring:JL100"});
    signIn();
    syncAndWait();
    // Searches the raw text of the request, so it relies on compact JSON with no space after the
    // colon.
    EXPECT_NE(service.lastSyncBody().find("\"last_modified_time\":\"0\""), std::string::npos);
}

// The service refuses a pass with 401 (it no longer knows the sign-in): the user
// is told once and signed out; the local trips stay.
TEST_F(PlenkoSync, APassRefusedWith401SignsOutAndSaysSo) {
    signIn();
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    syncAndWait();
    int expired = 0;
    const auto told = QObject::connect(&plenko(), &PlenkoObject::signInExpired, [&] { ++expired; });
    service.oauth().rejectTokens(true);
    plenko().syncPlenkoData();
    ASSERT_TRUE(runMainLoopUntil([&] { return !plenko().isSync; }, 5));
    // The client outlives this test and the handler writes to a local variable, so the connection
    // must not stay.
    QObject::disconnect(told);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(plenko().checkLoginStatus_plenko());
    EXPECT_FALSE(plenko().isPlenkoLoading);
    // The refusal leaves the same state as a sign-out by the user: no sign-in, the marker at "0"
    // and the trips still listed.
    EXPECT_EQ(UserDefaults::standard().stringForKey("last_modified_time"), "0");
    EXPECT_EQ(listed(), QStringList{"Spring:JL100"});
}

// The stand-in keeps its sign-ins and its accounts' trips in its folder: after a
// restart the same sign-in syncs, and a change to a trip it held goes through
// (a service that forgot the trip would answer "notrip", and the trip would go).
TEST_F(PlenkoSync, TheStandInKeepsSignInsAndTripsAcrossARestart) {
    const QString folder = dir.filePath("standin");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set before the sign-in, so that both the sign-in and the trips synchronised after it end up
    // in the folder.
    service.keepIn(folder);
    signIn();
    fileFlight("Spring", flight("100", "NRT", "SFO", "2011-04-01 09:00:00", "2011-04-01 19:00:00"));
    syncAndWait();

    server.stop();
    // A new service object that shares nothing with the first but the folder and the account added
    // again below. If the sign-in is accepted, it was read from there.
    standin::TripSyncService restarted{"sync-key", "sync-secret"};
    restarted.oauth().addAccount(kEmail, kPassword);
    restarted.keepIn(folder);
    standin::Server again;
    restarted.installOn(again);
    ASSERT_GT(again.start(0, "127.0.0.3"), 0);
    // The second server has a port of its own, so the client must be pointed at the new address.
    Deployment::shared().set("tripsync/apiroot", again.baseUrl() + "/api");
    // Drops what the client holds in memory, so the sign-in checked below has to come from what
    // the device stored.
    plenko().reset();
    plenko().setTripStore(&store());
    ASSERT_TRUE(plenko().checkLoginStatus_plenko());

    store().populateTripList();
    auto trip = current->tripStore().tripList().value(0);
    ASSERT_TRUE(trip);
    trip->tripName = "Spring again";
    trip->Status = kTripStatusChanged;
    store().SaveTrip(trip);
    UserDefaults::standard().setString("isDatabaseQuery", "yes");
    plenko().syncPlenkoData();
    // syncAndWait() would not do, as it watches the first service's count. The restarted one
    // begins at 0, so 1 means exactly this pass.
    ASSERT_TRUE(
        runMainLoopUntil([&] { return restarted.syncCount() == 1 && !plenko().isSync; }, 5));
    EXPECT_TRUE(plenko().checkLoginStatus_plenko());
    EXPECT_EQ(listed(), QStringList{"Spring again:JL100"});
    // The new name alone shows that the trip was changed in place; had it gone up as a new one,
    // "Spring" would still be there.
    EXPECT_EQ(restarted.snapshot(kEmail).keys(), QStringList{"Spring again"});
    again.stop();
}

// Each answer code must lead to one notification, and codes 0 and 4 also to a message for the
// user. The last check fixes the text form of the request: keys in alphabetical order, and quotes
// around values such as "Ann B" or an address, while x-1 stands bare.
TEST_F(PlenkoSync, RegistrationAnswers) {
    struct Case {
        const char* code;
        QString alert;
    } cases[] = {{"0",
                  "Account created. An email has been sent to your email address. Please click on "
                  "the link in the email to confirm your email address."},
                 {"2", ""},
                 {"4", "An account already exists with this email address"},
                 {"9", ""}};
    for (const auto& c : cases) {
        service.setRegistrationAnswer(c.code);
        int told = 0;
        QStringList log;
        // Both handlers write to the same log, which records their order. They are removed at the
        // end of each round, since they refer to that round's variables and would otherwise be
        // called in the next.
        NotificationCenter::defaultCenter().addObserver(this, "kPlenkoRegSuccessNotification",
                                                        [&](const Notification&) {
                                                            ++told;
                                                            log << "told";
                                                        });
        const auto said = QObject::connect(&plenko(), &PlenkoObject::message,
                                           [&](const QString& text) { log << text; });
        plenko().registerUser({{"email", "x@example.com"}, {"password", "p"}, {"username", "X"}});
        ASSERT_TRUE(runMainLoopUntil([&] { return told > 0; }, 5)) << c.code;
        // The notification first, then the word for the user (nothing is shown here).
        QStringList expected{"told"};
        // An empty alert means that no message may come, so the log must then hold the
        // notification alone.
        if (!c.alert.isEmpty()) expected << c.alert;
        EXPECT_EQ(log, expected) << c.code;
        QObject::disconnect(said);
        NotificationCenter::defaultCenter().removeObserver(this);
    }
    // The form's body is the dictionary's OpenStep text.
    EXPECT_EQ(PlenkoObject::openStepDescription(
                  {{"username", "Ann B"}, {"email", "a@b.example"}, {"id", "x-1"}}),
              "{\n    email = \"a@b.example\";\n    id = x-1;\n    username = \"Ann B\";\n}");
}

}  // namespace
