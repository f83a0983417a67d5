// Screen-side and sync-side writes of the trip store.
#include "core/tripfixture.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// Fixture for tests that write through the trip store and then look at the tables, mostly with SQL
// of their own, so that a check sees what was stored and not just what the objects in memory hold.
class TripWrites : public TripStoreTest {
protected:
    void SetUp() override {
        TripStoreTest::SetUp();
        // The tests need the migrated tables before their first write. A fatal failure here makes
        // googletest skip the test body, so a failed migration shows up once and not as a string
        // of SQL errors.
        ASSERT_TRUE(trips->tripsTableMigration());
    }

    // A booking row of the service with n flights, passengers and booking details.
    qint64 serviceBooking(qint64 localTripId, int n, const char* objectId = "O-1") {
        ArchiveValue flights = ArchiveValue::array();
        // Flight i gets number 100 + i and day i + 1, so n = 3 gives flights 100, 101 and 102 on
        // 1, 2 and 3 April. The tests tell flights apart by these numbers. The day is one digit
        // after a fixed 0, so n must stay at 9 or below.
        for (int i = 0; i < n; ++i) {
            auto f = flight("JL", QString::number(100 + i), "NRT", "SFO",
                            QStringLiteral("2011-04-0%1 09:00:00").arg(i + 1),
                            QStringLiteral("2011-04-0%1 19:00:00").arg(i + 1));
            flights.append(TripStore::flightDictionary(*f, nullptr, false));
        }
        ArchiveValue object = ArchiveValue::dictionary();
        object.insert("flights", flights);
        ArchiveValue people = ArchiveValue::array();
        ArchiveValue p = ArchiveValue::dictionary();
        p.insert("passenger_name", ArchiveValue::string("A. Traveller"));
        people.append(p);
        object.insert("passengers", people);
        ArchiveValue r = ArchiveValue::dictionary();
        r.insert("reservation_site", ArchiveValue::string("agency"));
        object.insert("reservation_info", r);
        // The row goes in by plain SQL, past the store, with Status 0 and Lastupdated 5. A Status
        // other than 0 seen later was therefore written by the call under test.
        sql::Statement s(
            db(),
            "insert into PLENKOOBJECTS(Localtripid,PLENKOOBJECTID,Lastupdated,Status,Objectdata) "
            "values(?,?,5,0,?)");
        // The trip id is stored as given. Passing 0 makes a booking that belongs to no known trip,
        // which the delete test relies on.
        s.bindInt(1, localTripId)
            .bind(2, objectId)
            .bindBlob(3, KeyedArchiver::archivedData(object));
        // EXPECT and not ASSERT, because googletest's fatal assertions can't be used in a function
        // that returns a value.
        EXPECT_EQ(s.step(), SQLITE_DONE);
        // SQLite keeps this id per connection, so it has to be read before anything else is
        // inserted. The tests use it as the row's Objectid.
        return sqlite3_last_insert_rowid(db());
    }

    // Unpacks the row's stored Objectdata and lists the flight numbers in stored order. Comparing
    // the whole list checks positions as well as contents, so a flight put in the wrong place
    // fails too.
    QStringList flightNumbers(qint64 rowId) const {
        QStringList out;
        const ArchiveValue flights = objectData(rowId).value("flights");
        for (const ArchiveValue& f : flights.items())
            out << f.value("operating_flightnumber").toString();
        return out;
    }

    qint64 count(const char* sql) const { return countRows(db(), sql); }
};

TEST_F(TripWrites, SaveTripInsertsThenUpdates) {
    auto t = newTrip("Spring");
    // The trip from newTrip already has a row id, so the SaveTrip below takes the update path.
    ASSERT_GT(t->tripid, 0);
    t->tripName = QStringLiteral("Spring break");
    // The time of day is there to be dropped: Tripdata is expected to hold the date alone,
    // 2011-03-04.
    t->startdate = service::wallClock("2011-03-04 10:00:00");
    t->plenkoid = QStringLiteral("T-1");
    t->Status = kTripStatusChanged;
    trips->SaveTrip(t);
    sql::Statement s(db(), "select TRIPID,PLENKOTRIPID,Status,Tripdata from PLENKOTRIPS");
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(0), t->tripid);
    EXPECT_EQ(s.text(1), "T-1");
    EXPECT_EQ(s.integer(2), 2);
    const ArchiveValue data = KeyedUnarchiver::unarchive(s.blob(3), ArchiveClassSet()).root;
    EXPECT_EQ(data.value("name").toString(), "Spring break");
    EXPECT_EQ(data.value("start_date").toString(), "2011-03-04");
    // With no second row, the save is shown to have changed the existing row and not added
    // another.
    EXPECT_FALSE(s.next());

    // Neither a trip flagged isTripit nor a null pointer may be written, so the count stays at 1.
    // These paths must also leave the database marked as not in use, which the last check covers.
    auto tripIt = std::make_shared<TripObject>();
    tripIt->isTripit = true;
    trips->SaveTrip(tripIt);
    trips->SaveTrip(std::shared_ptr<TripObject>());
    EXPECT_EQ(count("select count(*) from PLENKOTRIPS"), 1);
    EXPECT_FALSE(store.isDBinuse());
}

// The tablet leaves empty texts out of Tripdata and inserts the trip's service id.
TEST_F(TripWrites, FamiliesDifferInTripdataAndTheNewRow) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        trips->setTabletVariant(pad);
        auto t = std::make_shared<TripObject>();
        t->tripName = QStringLiteral("");
        t->plenkoid = pad ? QStringLiteral("T-pad") : QStringLiteral("T-phone");
        trips->SaveTrip(t);
        sql::Statement s(db(), "select PLENKOTRIPID,Tripdata from PLENKOTRIPS where TRIPID=?");
        // SaveTrip fills in tripid when it inserts, which is how the new row is found. Both passes
        // share one database, so selecting without the id could pick up the phone's row in the
        // tablet pass.
        s.bindInt(1, t->tripid);
        ASSERT_TRUE(s.next());
        const ArchiveValue data = KeyedUnarchiver::unarchive(s.blob(1), ArchiveClassSet()).root;
        // The trip name is set but empty. The phone still stores the key, the tablet leaves it
        // out.
        EXPECT_EQ(data.contains("name"), !pad);
        // On the phone the new row has no service id even though plenkoid was set. Qt treats a
        // null and an empty QString as equal, so this accepts either NULL or an empty text in the
        // column.
        EXPECT_EQ(s.text(0), pad ? QStringLiteral("T-pad") : QString());
    }
}

TEST_F(TripWrites, SavingIntoABookingFollowsTheSegmentIndex) {
    auto trip = newTrip("t");
    struct Case {
        const char* name;
        int stored;  // flights in the row before
        qint64 segmentIndex;
        QStringList expected;
    } cases[] = {
        {"index past the end appends", 2, 2, {"100", "101", "9"}},
        {"index inside replaces", 2, 0, {"9", "101"}},
        {"far past the end appends", 1, 7, {"100", "9"}},
    };
    // An index below the stored count replaces that flight; any other index here appends. With one
    // stored flight and index 7 the result is 100, 9: the new flight lands at position 1 and no
    // gap is filled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the service's object id, which gives every case a booking of
        // its own.
        const qint64 row = serviceBooking(trip->tripid, c.stored, c.name);
        auto f = flight("JL", "9", "NRT", "SFO", "2011-04-09 09:00:00", "2011-04-09 19:00:00");
        f->rowId = row;
        f->localtripid = trip->tripid;
        f->segmentIndex = c.segmentIndex;
        f->flightPlenkoid = QString::fromUtf8(c.name);
        f->Status = kTripStatusChanged;
        f->isFirstTimeUpdated = QStringLiteral("YES");
        // No trip object is passed, so the flight carries its own localtripid and rowId. The rowId
        // is what directs the save to the existing booking.
        trips->saveMyFlight(*f, nullptr);
        EXPECT_EQ(flightNumbers(row), c.expected);
        EXPECT_EQ(rowStatus("PLENKOOBJECTS", "Objectid", row), 2);
        EXPECT_EQ(trips->getisFirstTimeUpdated(QString::number(row)), "YES");
    }
}

// Saving a flight read without the booking's passengers and details (as the
// pickers' list reads them) keeps the booking's; a flight that has them writes them.
TEST_F(TripWrites, SavingAFlightKeepsTheBookingsDetails) {
    auto trip = newTrip("t");
    const qint64 row = serviceBooking(trip->tripid, 2);
    const TripObjectList names = trips->loadTripNames();
    ASSERT_EQ(names.size(), 1);
    ASSERT_EQ(names[0]->tripFlights.size(), 2);
    TripFlight& f = *names[0]->tripFlights[1];
    // An unset passengers value means "not read", which is different from a list that was read and
    // is empty. The save depends on this difference to decide whether to leave the stored
    // passengers alone.
    EXPECT_FALSE(f.passengers);
    f.ConfNumber = QStringLiteral("changed");
    trips->saveMyFlight(f, names[0]);
    ArchiveValue stored = objectData(row);
    EXPECT_EQ(stored.value("passengers").size(), 1);
    EXPECT_EQ(stored.value("reservation_info").value("reservation_site").toString(), "agency");
    // The flight's ConfNumber is stored under the key notes, and index 1 shows that the second
    // flight was the one changed.
    EXPECT_EQ(stored.value("flights").items().at(1).value("notes").toString(), "changed");

    // Now the list is set but empty, so it counts as the booking's real passengers and replaces
    // the stored one. Treating empty like unset would make it impossible to clear the passengers.
    f.passengers = std::vector<ArchiveValue>{};
    trips->saveMyFlight(f, names[0]);
    EXPECT_EQ(objectData(row).value("passengers").size(), 0);
}

// A row without a flights list gets a one-element list; a missing row is not made.
TEST_F(TripWrites, SavingIntoARowWithoutFlightsOrWithoutARow) {
    auto trip = newTrip("t");
    sql::Statement s(db(),
                     "insert into PLENKOOBJECTS(Localtripid,Status,Objectdata) values(?,0,NULL)");
    s.bindInt(1, trip->tripid);
    ASSERT_EQ(s.step(), SQLITE_DONE);
    const qint64 row = sqlite3_last_insert_rowid(db());
    auto f = flight("JL", "9", "NRT", "SFO", "2011-04-09 09:00:00", "2011-04-09 19:00:00");
    f->rowId = row;
    // Index 3 lies past the end of a list that doesn't exist yet. The flight must still become the
    // first and sole element, with no filler before it.
    f->segmentIndex = 3;
    trips->saveMyFlight(*f, trip);
    EXPECT_EQ(flightNumbers(row), QStringList{"9"});

    // The flight names a row that isn't there. A rowId that is set means update, so the save must
    // change nothing rather than fall back to an insert; the count stays at 1.
    f->rowId = row + 100;
    trips->saveMyFlight(*f, trip);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS"), 1);
    EXPECT_FALSE(store.isDBinuse());
}

TEST_F(TripWrites, NewFlightGoesIntoItsTripsRowWithItsAnswer) {
    auto saved = newTrip("saved");
    auto f = flight("JL", "9", "NRT", "SFO", "2011-04-09 09:00:00", "2011-04-09 19:00:00");
    f->qzobj = std::make_shared<FlightObject>();
    f->qzobj->ActualAircraftType = QStringLiteral("B744");
    trips->saveMyFlight(*f, saved);
    sql::Statement s(db(),
                     "select Localtripid,PLENKOOBJECTID,isUpdate,Objectdetail from PLENKOOBJECTS "
                     "where Objectid=?");
    // The insert has put the new row's id into the flight, and later saves of the same booking
    // rely on it.
    s.bindInt(1, f->rowId);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(0), saved->tripid);
    // Both columns stay NULL for a flight entered locally: it has no service id yet and no
    // first-answer mark.
    EXPECT_TRUE(s.isNull(1));
    EXPECT_TRUE(s.isNull(2));
    const ArchiveValue detail =
        KeyedUnarchiver::unarchive(s.blob(3), FlightObject::archiveClasses()).root;
    // Objectdetail is a dictionary keyed by tracking id, so an empty id would leave the answer
    // without a usable key. Reading it back needs the FlightObject class set, since the archive
    // holds objects and not just plain values.
    ASSERT_FALSE(f->trackingId.isEmpty());
    EXPECT_EQ(detail.value(f->trackingId).toObject<FlightObject>()->ActualAircraftType, "B744");
    EXPECT_EQ(f->localtripid, 0) << "the flight's own trip id is the caller's";

    // A second answer for another flight of the row is kept beside the first.
    auto g = flight("JL", "10", "NRT", "SFO", "2011-04-10 09:00:00", "2011-04-10 19:00:00");
    // Sharing the rowId and using index 1 makes this the second flight of the same booking. Its
    // number and day differ from the first flight's, so its answer gets a different key and the
    // dictionary grows to 2.
    g->rowId = f->rowId;
    g->segmentIndex = 1;
    g->qzobj = std::make_shared<FlightObject>();
    trips->saveMyFlight(*g, saved);
    sql::Statement d(db(), "select Objectdetail from PLENKOOBJECTS where Objectid=?");
    d.bindInt(1, f->rowId);
    ASSERT_TRUE(d.next());
    const ArchiveValue both =
        KeyedUnarchiver::unarchive(d.blob(0), FlightObject::archiveClasses()).root;
    EXPECT_EQ(both.size(), 2);

    // A trip not saved yet gives the flight no trip.
    auto unsaved = std::make_shared<TripObject>();
    auto h = flight("JL", "11", "NRT", "SFO", "2011-04-11 09:00:00", "2011-04-11 19:00:00");
    trips->saveMyFlight(*h, unsaved);
    sql::Statement u(db(), "select Localtripid from PLENKOOBJECTS where Objectid=?");
    u.bindInt(1, h->rowId);
    ASSERT_TRUE(u.next());
    EXPECT_EQ(u.integer(0), 0);
}

// Removing flights one by one from a booking of three: the booking's other
// details stay, each removal takes the flight asked for, the last one marks the
// row deleted and keeps its data.
TEST_F(TripWrites, RemovingFlightsFromABooking) {
    auto trip = newTrip("t");
    const qint64 row = serviceBooking(trip->tripid, 3);
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    // A separate copy of the list, so positions 0 to 2 go on naming flights 100 to 102 whatever
    // the removals do to the store's own list.
    const TripFlightList listed = trips->tripList()[0]->tripFlights;
    ASSERT_EQ(listed.size(), 3);

    trips->updateSegment(*listed[0]);  // flight 100
    // While other flights remain, a removal is a change to the booking, so both the flight and the
    // row become changed and not deleted.
    EXPECT_EQ(listed[0]->Status, kTripStatusChanged);
    EXPECT_EQ(flightNumbers(row), (QStringList{"101", "102"}));
    EXPECT_EQ(rowStatus("PLENKOOBJECTS", "Objectid", row), kTripStatusChanged);
    const ArchiveValue kept = objectData(row);
    EXPECT_EQ(kept.value("passengers").items().at(0).value("passenger_name").toString(),
              "A. Traveller");
    EXPECT_EQ(kept.value("reservation_info").value("reservation_site").toString(), "agency");

    // The third flight's index was 2; the booking now holds two.
    trips->updateSegment(*listed[2]);  // flight 102
    EXPECT_EQ(flightNumbers(row), QStringList{"101"});

    // Flight 101 is the last one left. The list isn't emptied this time: the row turns to deleted
    // with 101 still in it.
    trips->updateSegment(*listed[1]);
    EXPECT_EQ(listed[1]->Status, kTripStatusDeleted);
    EXPECT_EQ(rowStatus("PLENKOOBJECTS", "Objectid", row), kTripStatusDeleted);
    EXPECT_EQ(flightNumbers(row), QStringList{"101"})
        << "the deleted row keeps its data for the sync";
}

// The flight is found by its tracking id, whatever its segment index says (an
// index left stale by a change of the booking since the list was built).
TEST_F(TripWrites, RemovalFindsTheFlightByTrackingIdNotByAStaleIndex) {
    // Flight 100 really sits at index 0. Indexes 2 and 1 would point at flights 102 and 101, and 7
    // lies past the end, so going by the index would remove a wrong flight or none.
    for (const qint64 staleIndex : {qint64(2), qint64(1), qint64(7)}) {
        SCOPED_TRACE(staleIndex);
        auto trip = newTrip(QStringLiteral("t%1").arg(staleIndex));
        // Kept in a named variable because the helper takes a raw pointer into its bytes, which
        // must stay valid during the call.
        const QByteArray objectId = "O-" + QByteArray::number(staleIndex);
        const qint64 row = serviceBooking(trip->tripid, 3, objectId.constData());
        trips->populateTripList();
        TripFlightList listed;
        // The trips of earlier passes are still in the database and so in the list; the one just
        // made has to be picked by its id.
        for (const auto& t : trips->tripList())
            if (t->tripid == trip->tripid) listed = t->tripFlights;
        ASSERT_EQ(listed.size(), 3);
        ASSERT_EQ(listed[0]->FlightNumber, "100");
        listed[0]->segmentIndex = staleIndex;
        trips->updateSegment(*listed[0]);
        EXPECT_EQ(flightNumbers(row), (QStringList{"101", "102"}));
    }
}

// Without a tracking id the index decides; the flights of the booking in the
// list are renumbered after each removal.
TEST_F(TripWrites, RemovalWithoutTrackingIdsUsesRenumberedIndexes) {
    auto trip = newTrip("t");
    const qint64 row = serviceBooking(trip->tripid, 3);
    trips->populateTripList();
    const TripFlightList listed = trips->tripList()[0]->tripFlights;
    for (const auto& f : listed) {
        f->ArrivalDate = QDateTime();  // no tracking id
        f->trackingId = QString();
    }
    // Removing 101 at index 1 leaves 100 and 102, and 102 moves from index 2 to 1. The renumbering
    // has to reach the flight object held here, because the next removal goes by that index; the
    // old value 2 would lie past the end of the two that are left.
    trips->updateSegment(*listed[1]);
    EXPECT_EQ(listed[2]->segmentIndex, 1);
    trips->updateSegment(*listed[2]);
    EXPECT_EQ(flightNumbers(row), QStringList{"100"});
}

TEST_F(TripWrites, DeletesSkipAnUnresolvedIdAndKeepNeverSyncedRows) {
    auto local = newTrip("local, never synced");
    auto synced = newTrip("synced");
    // The second save gives the row its service id. Without one it would count as never synced,
    // like the local trip, and deleteAllTrips would keep it.
    synced->plenkoid = QStringLiteral("T-1");
    trips->SaveTrip(synced);
    auto mine = flight("JL", "9", "NRT", "SFO", "2011-04-09 09:00:00", "2011-04-09 19:00:00");
    trips->saveMyFlight(*mine, local);
    serviceBooking(synced->tripid, 1, "O-1");
    serviceBooking(0, 1, "O-2");  // a service booking whose trip is not known here
    auto orphan = flight("JL", "8", "NRT", "SFO", "2011-04-08 09:00:00", "2011-04-08 19:00:00");
    trips->saveMyFlight(*orphan, std::make_shared<TripObject>());  // Localtripid 0, never synced

    // 0 stands for an id that couldn't be resolved. Two of the four bookings have Localtripid 0,
    // so a delete that took 0 literally would remove both of them.
    trips->deleteFlights(0);
    trips->deleteTrip(0);
    trips->deleteSegmentFlights(0);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS"), 4);
    EXPECT_EQ(count("select count(*) from PLENKOTRIPS"), 2);

    // What has a service id goes: the synced trip and bookings O-1 and O-2. The local trip, its
    // flight and the orphan flight stay, since the service holds no copy to fetch them from again.
    // That leaves one trip and two bookings.
    trips->deleteAllTrips();
    EXPECT_EQ(count("select count(*) from PLENKOTRIPS"), 1);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS"), 2);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS where PLENKOOBJECTID is not null"), 0);

    // This removes the local trip's flight by trip id. The orphan belongs to trip 0, so it stays
    // until it is deleted by its own row id.
    trips->deleteFlights(local->tripid);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS"), 1);
    trips->deleteSegmentFlights(orphan->rowId);
    trips->deleteTrip(local->tripid);
    EXPECT_EQ(
        count("select count(*) from PLENKOOBJECTS") + count("select count(*) from PLENKOTRIPS"), 0);
    EXPECT_FALSE(store.isDBinuse());
}

// ---- sync side ----------------------------------------------------------------------------

TEST_F(TripWrites, SyncTripEntries) {
    auto known = newTrip("known");
    known->plenkoid = QStringLiteral("T-7");
    trips->SaveTrip(known);
    auto local = newTrip("local");

    struct Case {
        // Null stands for the byLocal entry, whose text contains a row id known only at run time.
        const char* entry;
        int status;
        const char* expectRowName;  // the row written, found by name; none: nothing written
        const char* expectPlenkoid;
        int expectStatus;
        bool inserted;
    } cases[] = {
        // Known service id, no local id: the known row is updated.
        {R"({"tripid":"T-7","last_modified_time":1300000000.5,"trip":{"name":"known renamed"}})", 0,
         "known renamed", "T-7", 0, false},
        // A local id and no service id: a new row, status added, no service id.
        {R"({"localtripid":"5","last_modified_time":1,"trip":{"name":"echo"}})", 0, "echo", nullptr,
         1, true},
        // An unknown service id: a new row with it.
        {R"({"tripid":42,"last_modified_time":"12","trip":{"name":"new from service","start_date":"2011-09-01"}})",
         0, "new from service", "42", 0, true},
        // The local id given as a number, with the service id: that row is updated.
        {nullptr, 0, "local renamed", "T-8", 0, false},
        // An unresolved local id of 0 with a known service id: that row, not a new one.
        {R"({"localtripid":0,"tripid":"T-7","last_modified_time":1300000000.5,"trip":{"name":"known again"}})",
         0, "known again", "T-7", 0, false},
        // Neither id: nothing.
        {R"({"last_modified_time":1,"trip":{"name":"nothing"}})", 0, nullptr, nullptr, 0, false},
    };
    const QByteArray byLocal =
        QStringLiteral(R"({"localtripid":%1,"tripid":"T-8","trip":{"name":"local renamed"}})")
            .arg(local->tripid)
            .toUtf8();
    // The cases run in order on one database, and later ones build on earlier ones: T-7 is renamed
    // twice. The new names differ from case to case, so that a row found by name is the one this
    // case wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : byLocal.constData());
        const qint64 before = count("select count(*) from PLENKOTRIPS");
        trips->updateMyTripWithDict(json(c.entry ? c.entry : byLocal.constData()), c.status);
        EXPECT_EQ(count("select count(*) from PLENKOTRIPS"), before + (c.inserted ? 1 : 0));
        // For the entry with neither id there is no row to look for; the unchanged count above is
        // its whole check.
        if (!c.expectRowName) continue;
        bool found = false;
        sql::Statement s(db(), "select PLENKOTRIPID,Status,Tripdata from PLENKOTRIPS");
        while (s.next()) {
            const ArchiveValue d = KeyedUnarchiver::unarchive(s.blob(2), ArchiveClassSet()).root;
            if (d.value("name").toString() != QLatin1String(c.expectRowName)) continue;
            found = true;
            EXPECT_EQ(s.text(0),
                      c.expectPlenkoid ? QString::fromUtf8(c.expectPlenkoid) : QString());
            EXPECT_EQ(s.integer(1), c.expectStatus);
        }
        EXPECT_TRUE(found);
    }
    // The entry that named the row by local id also brought T-8, and that id must now lead back to
    // the same row.
    EXPECT_EQ(trips->getLocaltripid("T-8"), local->tripid);
    // Doubling makes the half second visible in a whole number: 1300000000.5 * 2 = 2600000001. A
    // time cut to whole seconds on the way in would give 2600000000.
    EXPECT_DOUBLE_EQ(
        countRows(db(), "select Lastupdated*2 from PLENKOTRIPS where PLENKOTRIPID='T-7'"),
        2600000001.0);
    trips->SaveMyTripWithDict(
        json(R"({"tripid":"T-9","last_modified_time":3,"trip":{"name":"saved"}})"), 0);
    EXPECT_TRUE(trips->isTripExist("T-9"));
    EXPECT_FALSE(trips->isTripExist("T-10"));
    EXPECT_FALSE(store.isDBinuse());
}

TEST_F(TripWrites, SyncObjectEntries) {
    auto trip = newTrip("t");
    trip->plenkoid = QStringLiteral("T-1");
    trips->SaveTrip(trip);
    // The flight number is a JSON number here, while the list below is expected to give it as the
    // text 2. The entry names its trip only by service id, so the store must turn T-1 into the
    // local trip id.
    const char* object =
        R"("object":{"flights":[{"operating_airlinecode":"JL","operating_flightnumber":2,
        "depart_airportcode":"NRT","arrival_airportcode":"SFO","depart_date":"2011-06-05","depart_time":"17:05:00",
        "arrival_date":"2011-06-05","arrival_time":"10:10:00"}],"passengers":[{"passenger_name":"B"}]})";

    // A new object of the service, into the trip named by its service id.
    trips->saveMyFlightWithDict(
        json(QStringLiteral(R"({"tripid":"T-1","objectid":"O-1","last_modified_time":4,%1})")
                 .arg(QLatin1String(object))
                 .toUtf8()),
        0);
    const qint64 row = trips->getObjectid("O-1");
    ASSERT_GT(row, 0);
    EXPECT_TRUE(trips->isFlightExist("O-1"));
    EXPECT_FALSE(trips->isFlightExist("O-2"));
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    ASSERT_EQ(trips->tripList()[0]->tripFlights.size(), 1);
    EXPECT_EQ(trips->tripList()[0]->tripFlights[0]->FlightNumber, "2");
    EXPECT_EQ(trips->tripList()[0]->tripFlights[0]->localtripid, trip->tripid);

    // The first answer's mark survives a sync update.
    sql::execScript(db(), "update PLENKOOBJECTS set isUpdate='YES'");
    // The empty flights list replaces the stored one, and Status is 0 because the entry carries
    // its service id.
    trips->updateMyFlight(
        json(R"({"objectid":"O-1","tripid":"T-1","last_modified_time":9,"object":{"flights":[]}})"),
        0);
    sql::Statement s(
        db(), "select Localtripid,Lastupdated,Status,isUpdate from PLENKOOBJECTS where Objectid=?");
    s.bindInt(1, row);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(0), trip->tripid);
    EXPECT_EQ(s.real(1), 9.0);
    EXPECT_EQ(s.integer(2), 0);
    EXPECT_EQ(s.text(3), "YES");

    // Only an unknown service id: nothing changes.
    trips->updateMyFlight(
        json(R"({"objectid":"O-404","object":{"flights":[{"operating_flightnumber":"1"}]}})"), 0);
    // The list was emptied by the update before, so a flight appearing here would mean that the
    // O-404 entry had been written into the wrong row.
    EXPECT_EQ(objectData(row).value("flights").size(), 0);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS"), 1);

    // An unresolved local object id of 0 with a known service id: that row.
    trips->updateMyFlight(
        json(R"({"localobjectid":0,"localtripid":0,"objectid":"O-1","tripid":"T-1",
        "last_modified_time":10,"object":{"flights":[]}})"),
        0);
    // The new time shows that the entry did reach the row. The local trip id of 0 in the entry
    // must not be stored, or the booking would lose its trip.
    EXPECT_EQ(countRows(db(), "select Lastupdated from PLENKOOBJECTS"), 10);
    EXPECT_EQ(count("select count(*) from PLENKOOBJECTS where Localtripid=0"), 0);

    // A local object id without a service id: status added.
    trips->updateMyFlight(
        json(QStringLiteral(R"({"localobjectid":"%1","object":{"flights":[]}})").arg(row).toUtf8()),
        0);
    // The status follows the ids in the entry, not those in the row: the row still belongs to O-1,
    // yet an entry without a service id makes it added.
    EXPECT_EQ(rowStatus("PLENKOOBJECTS", "Objectid", row), kTripStatusAdded);
    EXPECT_FALSE(store.isDBinuse());
}

// Ids from the service reach SQL only as bound values.
TEST_F(TripWrites, ServiceIdsAreValuesNotSql) {
    // Pasted between quotes in a query, this text would turn the condition into one that is true
    // for every row.
    const QString hostile = QStringLiteral("x' or '1'='1");
    trips->SaveMyTripWithDict(json(R"({"tripid":"x' or '1'='1","trip":{"name":"odd"}})"), 0);
    // A second trip, so that a condition matching every row would have some other row to return.
    // The lookup must find the trip stored under the exact text and not this one.
    auto plain = newTrip("plain");
    plain->plenkoid = QStringLiteral("T-2");
    trips->SaveTrip(plain);
    EXPECT_TRUE(trips->isTripExist(hostile));
    EXPECT_NE(trips->getLocaltripid(hostile), plain->tripid);
    EXPECT_FALSE(trips->isTripExist(QStringLiteral("' or 1=1 --")));
    // 0 is the answer for an object id that isn't stored, the same value that the deletes above
    // treat as unresolved.
    EXPECT_EQ(trips->getObjectid(QStringLiteral("' or 1=1 --")), 0);
}

}  // namespace
