// The trip rows and the trip list built from them and from the TripIt tables.
#include <QLocale>
#include <optional>

#include "core/neighbours.h"
#include "core/olderflight.h"
#include "core/tripfixture.h"
#include "core/tripitrecords.h"
#include "platform/foundation/clock.h"
#include "support/outsidenumbers.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

class TripList : public TripStoreTest {
protected:
    void SetUp() override {
        TripStoreTest::SetUp();
        ASSERT_TRUE(trips->tripsTableMigration());
    }

    // Inserts an object row by hand: the columns as the service's writers leave them.
    qint64 insertObject(qint64 localTripId, const char* plenkoTripId, const ArchiveValue& object,
                        int status = 0, const QByteArray& detail = {},
                        const char* isUpdate = nullptr) {
        sql::Statement s(
            db(),
            "insert into PLENKOOBJECTS(Localtripid,PLENKOTRIPID,Lastupdated,Status,Objectdata,"
            "Objectdetail,isUpdate) values(?,?,?,?,?,?,?)");
        s.bindInt(1, localTripId)
            .bind(2, plenkoTripId ? QString::fromUtf8(plenkoTripId) : QString())
            .bind(3, 0.0)
            .bind(4, status)
            .bindBlob(5, KeyedArchiver::archivedData(object))
            .bindBlob(6, detail)
            .bind(7, isUpdate ? QString::fromUtf8(isUpdate) : QString());
        EXPECT_EQ(s.step(), SQLITE_DONE);
        return sqlite3_last_insert_rowid(db());
    }

    static ArchiveValue flightDict(
        std::initializer_list<std::pair<const char*, const char*>> keys) {
        ArchiveValue d = ArchiveValue::dictionary();
        for (const auto& [k, v] : keys)
            d.insert(QString::fromUtf8(k), ArchiveValue::string(QString::fromUtf8(v)));
        return d;
    }
    static ArchiveValue objectOf(std::vector<ArchiveValue> flights) {
        ArchiveValue o = ArchiveValue::dictionary();
        o.insert(QStringLiteral("flights"), ArchiveValue::array(std::move(flights)));
        return o;
    }
    static ArchiveValue basicFlight(const char* number, const char* day) {
        return flightDict({{"operating_airlinecode", "JL"},
                           {"operating_flightnumber", number},
                           {"depart_airportcode", "NRT"},
                           {"arrival_airportcode", "SFO"},
                           {"depart_date", day},
                           {"depart_time", "10:00:00"},
                           {"arrival_date", day},
                           {"arrival_time", "20:00:00"}});
    }
};

TEST_F(TripList, ObjectTableHasItsNineColumnsInOrder) {
    QStringList columns;
    sql::Statement s(db(), "pragma table_info(PLENKOOBJECTS)");
    while (s.next())
        columns << s.text(1) + QLatin1Char(' ') + s.text(2).toLower() + QLatin1Char(' ') +
                       s.text(5);
    EXPECT_EQ(columns,
              QStringList({"Objectid integer 1", "Localtripid integer 0", "PLENKOTRIPID text 0",
                           "PLENKOOBJECTID text 0", "Lastupdated double 0", "Status integer 0",
                           "Objectdata blob 0", "Objectdetail blob 0", "isUpdate text 0"}));
    sql::Statement t(db(), "select sql from sqlite_master where name='PLENKOTRIPS'");
    ASSERT_TRUE(t.next());
    EXPECT_TRUE(t.text(0).contains(QLatin1String("PLENKOTRIPID text unique")));
}

// Each flight goes through the writer and comes back from the list with its fields.
TEST_F(TripList, FlightsRoundTripThroughTheirRows) {
    jltest::ScopedNow now(QDateTime(QDate(2011, 1, 10), QTime(12, 0)));
    struct Case {
        const char* name;
        std::function<void(TripFlight&)> change;
        QStringList keys;  // of the stored flight dictionary
    };
    const QStringList basic = {
        "operating_airline",   "operating_airlinecode", "operating_flightnumber",
        "depart_airportcode",  "depart_airportname",    "depart_city",
        "arrival_airportcode", "arrival_airportname",   "arrival_city",
        "depart_date",         "depart_time",           "arrival_date",
        "arrival_time",        "depart_timezone",       "arrival_timezone"};
    const Case cases[] = {
        {"plain", [](TripFlight&) {}, basic},
        {"note and confirmation",
         [](TripFlight& f) {
             f.ConfNumber = QStringLiteral("window seat");
             f.airlineConfirmationNumber = QStringLiteral("Q7X2PL");
         },
         basic + QStringList{"notes", "confirmation"}},
        {"empty confirmation is not written",
         [](TripFlight& f) { f.airlineConfirmationNumber = QStringLiteral(""); }, basic},
        {"unknown airports have no zone",
         [](TripFlight& f) {
             f.AirportCode = QStringLiteral("QQQ");
             f.DAirportCode = QStringLiteral("QQZ");
         },
         QStringList(basic.begin(), basic.end() - 2)},
        {"no airline name, no arrival",
         [](TripFlight& f) {
             f.AirlineName = QString();
             f.ArrivalDate = QDateTime();
         },
         [&] {
             QStringList k = basic;
             k.removeAll("operating_airline");
             k.removeAll("arrival_date");
             k.removeAll("arrival_time");
             return k;
         }()},
        {"with an answer",
         [](TripFlight& f) {
             f.qzobj = std::make_shared<FlightObject>();
             f.qzobj->ActualAircraftType = QStringLiteral("B744");
         },
         basic + QStringList{"aircraft"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto trip = newTrip(QString::fromUtf8(c.name));
        auto f = flight("JL", "1", "NRT", "SFO", "2011-01-20 17:05:00", "2011-01-20 10:10:00");
        c.change(*f);
        trips->saveMyFlight(*f, trip);
        ASSERT_GT(f->rowId, 0);

        const ArchiveValue stored = objectData(f->rowId).value("flights").items().at(0);
        QStringList keys(stored.dictionaryKeys().begin(), stored.dictionaryKeys().end());
        keys.sort();
        QStringList expected = c.keys;
        expected.sort();
        EXPECT_EQ(keys, expected);

        trips->populateTripList();
        auto t = listed(QString::fromUtf8(c.name));
        ASSERT_TRUE(t);
        ASSERT_EQ(t->tripFlights.size(), 1);
        const TripFlight& back = *t->tripFlights[0];
        EXPECT_EQ(back.rowId, f->rowId);
        EXPECT_EQ(back.localtripid, trip->tripid);
        EXPECT_EQ(back.Status, kTripStatusAdded);
        for (auto m : {&TripFlight::AirlineCode, &TripFlight::AirlineName,
                       &TripFlight::FlightNumber, &TripFlight::AirportCode,
                       &TripFlight::AirportName, &TripFlight::City, &TripFlight::DAirportCode,
                       &TripFlight::DAirportName, &TripFlight::DCity, &TripFlight::ConfNumber})
            EXPECT_EQ(back.*m, (*f).*m);
        EXPECT_EQ(back.airlineConfirmationNumber, f->airlineConfirmationNumber.isEmpty()
                                                      ? QString()
                                                      : f->airlineConfirmationNumber);
        EXPECT_TRUE(back.airlineConfirmationNumber.isNull() ||
                    !back.airlineConfirmationNumber.isEmpty());
        EXPECT_EQ(back.DepartureDate, f->DepartureDate);
        EXPECT_EQ(back.ArrivalDate, f->ArrivalDate);
        EXPECT_EQ(back.isDepartureTime, f->DepartureDate.isValid());
        EXPECT_EQ(t->startdate, f->DepartureDate);
        f->updateTrackingId();
        EXPECT_EQ(back.trackingId, f->trackingId);
        EXPECT_EQ(bool(back.qzobj), bool(f->qzobj));
    }
}

TEST_F(TripList, DeletedTripsAndFlightsAreLeftOut) {
    auto kept = newTrip("kept");
    auto gone = newTrip("deleted trip", kTripStatusDeleted);
    auto emptied = newTrip("only flight deleted");
    auto a = flight("JL", "1", "NRT", "SFO", "2011-01-20 17:05:00", "2011-01-20 10:10:00");
    auto b = flight("JL", "2", "NRT", "SFO", "2011-01-21 17:05:00", "2011-01-21 10:10:00");
    b->Status = kTripStatusDeleted;
    auto c = flight("JL", "3", "NRT", "SFO", "2011-01-22 17:05:00", "2011-01-22 10:10:00");
    auto d = flight("JL", "4", "NRT", "SFO", "2011-01-22 17:05:00", "2011-01-22 10:10:00");
    d->Status = kTripStatusDeleted;
    trips->saveMyFlight(*a, kept);
    trips->saveMyFlight(*b, kept);
    trips->saveMyFlight(*c, gone);
    trips->saveMyFlight(*d, emptied);

    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    EXPECT_EQ(trips->tripList()[0]->tripName, "kept");
    ASSERT_EQ(trips->tripList()[0]->tripFlights.size(), 1);
    EXPECT_EQ(trips->tripList()[0]->tripFlights[0]->FlightNumber, "1");

    // The pickers' list: the emptied trip goes from the store as well.
    const TripObjectList names = trips->loadTripNames();
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0]->tripName, "kept");
    EXPECT_EQ(rowStatus("PLENKOTRIPS", "TRIPID", emptied->tripid), -1);
    EXPECT_EQ(rowStatus("PLENKOTRIPS", "TRIPID", gone->tripid), kTripStatusDeleted);
}

// Object rows find their trip by service id or by local id; an absent id never matches.
TEST_F(TripList, ObjectRowsJoinByServiceOrLocalIdAndNullNeverJoins) {
    auto synced = newTrip("synced");
    synced->plenkoid = QStringLiteral("T-9");
    trips->SaveTrip(synced);
    auto local = newTrip("local");

    insertObject(0, "T-9", objectOf({basicFlight("10", "2011-05-01")}));  // by service id
    insertObject(local->tripid, "T-404",
                 objectOf({basicFlight("11", "2011-05-02")}));  // stale service id, local id
    insertObject(0, nullptr, objectOf({basicFlight("12", "2011-05-03")}));    // matches nothing
    insertObject(999, "T-405", objectOf({basicFlight("13", "2011-05-04")}));  // matches nothing

    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 2);
    ASSERT_TRUE(listed("synced"));
    ASSERT_TRUE(listed("local"));
    ASSERT_EQ(listed("synced")->tripFlights.size(), 1);
    EXPECT_EQ(listed("synced")->tripFlights[0]->FlightNumber, "10");
    ASSERT_EQ(listed("local")->tripFlights.size(), 1);
    EXPECT_EQ(listed("local")->tripFlights[0]->FlightNumber, "11");
}

// A row that matches several trips joins the first of them in list order, whichever
// of its two ids matched it.
TEST_F(TripList, ObjectRowsJoinTheFirstTripEitherIdMatches) {
    auto first = newTrip("first");
    first->plenkoid = QStringLiteral("T-1");
    trips->SaveTrip(first);
    auto second = newTrip("second");
    second->plenkoid = QStringLiteral("T-2");
    trips->SaveTrip(second);
    auto twin = newTrip("twin");  // the same service id as the first
    twin->plenkoid = QStringLiteral("T-1");
    trips->SaveTrip(twin);

    // Local id of the first, service id of the second.
    insertObject(first->tripid, "T-2", objectOf({basicFlight("10", "2011-05-01")}));
    // Service id of the first (and of the twin), local id of the second.
    insertObject(second->tripid, "T-1", objectOf({basicFlight("11", "2011-05-02")}));
    // Local id of the second, a service id no trip has.
    insertObject(second->tripid, "T-3", objectOf({basicFlight("12", "2011-05-03")}));
    // Local id of the twin, service id of the second: the second comes first.
    insertObject(twin->tripid, "T-2", objectOf({basicFlight("13", "2011-05-04")}));

    trips->populateTripList();
    ASSERT_TRUE(listed("first"));
    ASSERT_TRUE(listed("second"));
    EXPECT_FALSE(listed("twin"));
    QStringList numbers[2];
    for (int i = 0; i < 2; ++i)
        for (const auto& f : listed(i ? "second" : "first")->tripFlights)
            numbers[i] << f->FlightNumber;
    EXPECT_EQ(numbers[0], QStringList({"10", "11"}));
    EXPECT_EQ(numbers[1], QStringList({"12", "13"}));
}

// A trip without a service id does not collect rows without one.
TEST_F(TripList, TripWithoutServiceIdDoesNotCollectRowsWithoutOne) {
    auto local = newTrip("local");
    auto other = newTrip("other");
    auto f = flight("JL", "1", "NRT", "SFO", "2011-01-20 17:05:00", "2011-01-20 10:10:00");
    trips->saveMyFlight(*f, other);
    insertObject(0, nullptr, objectOf({basicFlight("12", "2011-05-03")}));
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    EXPECT_EQ(trips->tripList()[0]->tripName, "other");
    EXPECT_EQ(trips->tripList()[0]->tripFlights.size(), 1);
    (void)local;
}

TEST_F(TripList, DatesWithAndWithoutTimeAndTheBookingsFields) {
    auto trip = newTrip("days");
    ArchiveValue timed = basicFlight("1", "2011-05-07");
    timed.insert("depart_time", ArchiveValue::string("14:30:00"));
    timed.insert("confirmation", ArchiveValue::string(""));
    ArchiveValue dayOnly = flightDict({{"operating_airlinecode", "JL"},
                                       {"operating_flightnumber", "2"},
                                       {"depart_airportcode", "SFO"},
                                       {"arrival_airportcode", "NRT"},
                                       {"depart_date", "2011-05-08"},
                                       {"depart_time", ""}});
    dayOnly.insert("confirmation", ArchiveValue::integer(4711));  // the service may send a number
    ArchiveValue object = objectOf({timed, dayOnly});
    ArchiveValue passengers = ArchiveValue::array();
    ArchiveValue p = ArchiveValue::dictionary();
    p.insert("passenger_name", ArchiveValue::string("A. Traveller"));
    passengers.append(p);
    object.insert("passengers", passengers);
    ArchiveValue reservation = ArchiveValue::dictionary();
    reservation.insert("reservation_site", ArchiveValue::string("agency"));
    object.insert("reservation_info", reservation);
    const qint64 row = insertObject(trip->tripid, nullptr, object, 2, {}, "YES");

    trips->populateTripList();
    auto t = listed("days");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->tripFlights.size(), 2);
    const TripFlight& a = *t->tripFlights[0];
    const TripFlight& b = *t->tripFlights[1];
    EXPECT_EQ(a.DepartureDate, service::wallClock("2011-05-07 14:30:00"));
    EXPECT_TRUE(a.isDepartureTime);
    EXPECT_TRUE(a.airlineConfirmationNumber.isNull());
    EXPECT_EQ(b.DepartureDate, service::wallClock("2011-05-08 00:00:00"));
    EXPECT_FALSE(b.isDepartureTime);
    EXPECT_FALSE(b.ArrivalDate.isValid());
    EXPECT_EQ(b.airlineConfirmationNumber, "4711");
    EXPECT_TRUE(b.trackingId.isNull());  // no arrival: no tracking id
    for (const TripFlight* f : {&a, &b}) {
        EXPECT_EQ(f->rowId, row);
        EXPECT_EQ(f->Status, 2);
        EXPECT_EQ(f->isFirstTimeUpdated, "YES");
        ASSERT_TRUE(f->passengers);
        EXPECT_EQ(f->passengers->at(0).value("passenger_name").toString(), "A. Traveller");
        EXPECT_EQ(f->reservations.value("reservation_site").toString(), "agency");
    }
    EXPECT_EQ(a.segmentIndex, 0);
    EXPECT_EQ(b.segmentIndex, 1);
    EXPECT_EQ(t->startdate, a.DepartureDate);
}

TEST(TripTimeStamp, RuleTable) {
    struct Case {
        int d, a;
        bool expected;
    } cases[] = {{9, -8, true},  {9, -5, false},   {5, -10, true}, {2, 12, false},  {10, -5, true},
                 {-5, 1, false}, {-3, -12, false}, {0, 15, true},  {0, -14, false}, {-10, 5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(TripStore::isTimeStampFor(c.d, c.a), c.expected) << c.d << " " << c.a;
}

// Flights and trips sort by their date, those without one last; equal ones and
// those without a date keep their order.
TEST(TripSorts, ByDateWithoutDatesLastAndTiesInOrder) {
    struct Case {
        const char* what;
        std::vector<const char*> dates;  // nullptr: no date
        QList<int> order;                // the input indexes, sorted
    } cases[] = {
        {"empty", {}, {}},
        {"one without a date", {nullptr}, {0}},
        {"ties and gaps",
         {nullptr, "2011-05-03", "2011-05-01", nullptr, "2011-05-01"},
         {2, 4, 1, 0, 3}},
        {"already sorted", {"2011-05-01", "2011-05-02", "2011-05-03"}, {0, 1, 2}},
        {"reversed", {"2011-05-03 10:00:00", "2011-05-03 09:59:00", "2010-12-31"}, {2, 1, 0}},
    };
    const auto date = [](const char* text) {
        if (!text) return QDateTime();
        const QString t = QString::fromLatin1(text);
        return service::wallClock(t.size() == 10 ? t + QStringLiteral(" 00:00:00") : t);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TripFlightList flights;
        TripObjectList trips;
        for (size_t i = 0; i < c.dates.size(); ++i) {
            auto f = std::make_shared<TripFlight>();
            f->segmentIndex = qint64(i);
            f->DepartureDate = date(c.dates[i]);
            flights.append(f);
            auto t = std::make_shared<TripObject>();
            t->tripid = qint64(i);
            t->startdate = f->DepartureDate;
            trips.append(t);
        }
        TripStore::sortFlights(flights);
        TripStore::sortTrips(trips);
        QList<int> flightOrder, tripOrder;
        for (const auto& f : flights) flightOrder << int(f->segmentIndex);
        for (const auto& t : trips) tripOrder << int(t->tripid);
        EXPECT_EQ(flightOrder, c.order);
        EXPECT_EQ(tripOrder, c.order);
    }
}

// The offsets come from the saved status answer, else from the airports' zones now.
TEST_F(TripList, DateLineFlagFromTheAnswerOrTheAirportZones) {
    jltest::ScopedNow now(QDateTime(QDate(2011, 1, 10), QTime(12, 0)));
    auto trip = newTrip("pacific");
    auto byZones =
        flight("JL", "1", "NRT", "LAX", "2011-01-20 17:05:00", "2011-01-20 10:10:00");  // +9, -8
    auto nearby =
        flight("JL", "2", "NRT", "JFK", "2011-01-21 17:05:00", "2011-01-21 17:10:00");  // +9, -5
    auto byAnswer = flight("JL", "3", "NRT", "JFK", "2011-01-22 17:05:00", "2011-01-22 17:10:00");
    byAnswer->qzobj = std::make_shared<FlightObject>();
    byAnswer->qzobj->DepartureAirportTimeZoneOffset = QStringLiteral("9");
    byAnswer->qzobj->ArrivalAirportTimeZoneOffset = QStringLiteral("-8.0");
    for (auto f : {byZones, nearby, byAnswer}) trips->saveMyFlight(*f, trip);

    trips->populateTripList();
    auto t = listed("pacific");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->tripFlights.size(), 3);
    EXPECT_TRUE(t->tripFlights[0]->isTimeStamp);
    EXPECT_FALSE(t->tripFlights[1]->isTimeStamp);
    EXPECT_TRUE(t->tripFlights[2]->isTimeStamp);
    EXPECT_TRUE(t->tripFlights[2]->qzobj);
}

// A build leaves each flight's date-line flag to be worked out when it is first
// read: it is then what the build found, the airports' zones at the build's
// moment and the answer stored then, whatever changed since. A flag set by hand
// stays as set; a copy of the flight shares the flag. The next build finds the
// store and the zones as they are then.
TEST_F(TripList, DateLineFlagIsWorkedOutWhenReadAsTheBuildFoundIt) {
    jltest::ScopedNow now(QDateTime(QDate(2011, 1, 10), QTime(12, 0)));
    auto trip = newTrip("pacific");
    // Tokyo +9 and Chicago -6 in January, -5 in July.
    auto byZones = flight("JL", "1", "NRT", "ORD", "2011-01-20 17:05:00", "2011-01-20 15:10:00");
    auto byAnswer = flight("JL", "3", "NRT", "JFK", "2011-01-22 17:05:00", "2011-01-22 17:10:00");
    byAnswer->qzobj = std::make_shared<FlightObject>();
    byAnswer->qzobj->DepartureAirportTimeZoneOffset = QStringLiteral("9");
    byAnswer->qzobj->ArrivalAirportTimeZoneOffset = QStringLiteral("-8");
    auto byHand = flight("JL", "5", "NRT", "LAX", "2011-01-24 17:05:00", "2011-01-24 10:10:00");
    for (auto f : {byZones, byAnswer, byHand}) trips->saveMyFlight(*f, trip);

    trips->populateTripList();
    const auto built = listed("pacific");
    ASSERT_TRUE(built);
    ASSERT_EQ(built->tripFlights.size(), 3);
    for (const auto& f : built->tripFlights)
        EXPECT_TRUE(f->isTimeStamp.isUnread()) << f->FlightNumber.toStdString();
    const TripFlight copy = *built->tripFlights[0];
    built->tripFlights[2]->isTimeStamp = false;  // Tokyo to Los Angeles crosses

    // July, and an answer stored since whose path does not cross.
    Clock::setNow(QDateTime(QDate(2011, 7, 10), QTime(12, 0)));
    TripFlight answered = *built->tripFlights[1];
    answered.qzobj = std::make_shared<FlightObject>();
    answered.qzobj->DepartureAirportTimeZoneOffset = QStringLiteral("9");
    answered.qzobj->ArrivalAirportTimeZoneOffset = QStringLiteral("5");
    trips->saveMyFlight(answered, built);

    EXPECT_TRUE(built->tripFlights[0]->isTimeStamp) << "the zones at the build";
    EXPECT_FALSE(copy.isTimeStamp.isUnread()) << "the copy shares the flag";
    EXPECT_TRUE(copy.isTimeStamp);
    EXPECT_TRUE(built->tripFlights[1]->isTimeStamp) << "the answer stored at the build";
    EXPECT_FALSE(built->tripFlights[2]->isTimeStamp) << "set by hand";

    trips->populateTripList();
    const auto rebuilt = listed("pacific");
    ASSERT_TRUE(rebuilt);
    ASSERT_EQ(rebuilt->tripFlights.size(), 3);
    EXPECT_FALSE(rebuilt->tripFlights[0]->isTimeStamp) << "the zones in July";
    EXPECT_FALSE(rebuilt->tripFlights[1]->isTimeStamp) << "the answer stored since";
    EXPECT_TRUE(rebuilt->tripFlights[2]->isTimeStamp);
}

// A build leaves each stored answer as stored: a flight's answer is decoded when
// it is first read, and then holds what was stored, in a record of its own.
TEST_F(TripList, AnswersAreDecodedWhenFirstRead) {
    auto trip = newTrip("t");
    const QStringList gates = {"A1", "B2", QString()};  // the last flight has no answer
    for (int i = 0; i < gates.size(); ++i) {
        auto f = flight("JL", QString::number(i + 1), "NRT", "SFO",
                        QStringLiteral("2011-03-0%1 09:00:00").arg(i + 2),
                        QStringLiteral("2011-03-0%1 19:00:00").arg(i + 2));
        if (!gates[i].isNull()) {
            f->qzobj = std::make_shared<FlightObject>();
            f->qzobj->DepartureGate = gates[i];
        }
        trips->saveMyFlight(*f, trip);
    }
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    const TripFlightList flights = trips->tripList().at(0)->tripFlights;
    ASSERT_EQ(flights.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flights[i]->qzobj.isUndecoded(), !gates[i].isNull()) << i;

    ASSERT_TRUE(flights[1]->qzobj);
    EXPECT_EQ(flights[1]->qzobj->DepartureGate, "B2");
    EXPECT_FALSE(flights[1]->qzobj.isUndecoded());
    EXPECT_TRUE(flights[0]->qzobj.isUndecoded()) << "only the answer read is decoded";
    ASSERT_TRUE(flights[0]->qzobj);
    EXPECT_EQ(flights[0]->qzobj->DepartureGate, "A1");
    EXPECT_EQ(flights[2]->qzobj, nullptr);

    // The next build over the same rows: records of its own, as stored.
    flights[0]->qzobj->DepartureGate = QStringLiteral("edited in memory");
    trips->populateTripList();
    const auto again = trips->tripList().at(0)->tripFlights.at(0);
    ASSERT_TRUE(again->qzobj);
    EXPECT_NE(again->qzobj, flights[0]->qzobj);
    EXPECT_EQ(again->qzobj->DepartureGate, "A1");
}

TEST_F(TripList, TripsByStartDateAndFlightsByDeparture) {
    auto late = newTrip("late");
    auto early = newTrip("early");
    auto f1 = flight("JL", "1", "NRT", "SFO", "2011-03-02 09:00:00", "2011-03-02 19:00:00");
    auto f2 = flight("JL", "2", "NRT", "SFO", "2011-03-01 09:00:00", "2011-03-01 19:00:00");
    auto f3 = flight("JL", "3", "NRT", "SFO", "2011-02-01 09:00:00", "2011-02-01 19:00:00");
    trips->saveMyFlight(*f1, late);
    trips->saveMyFlight(*f2, late);
    trips->saveMyFlight(*f3, early);
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 2);
    EXPECT_EQ(trips->tripList()[0]->tripName, "early");
    EXPECT_EQ(trips->tripList()[1]->tripName, "late");
    EXPECT_EQ(trips->tripList()[1]->tripFlights[0]->FlightNumber, "2");
    EXPECT_EQ(trips->tripList()[1]->startdate, f2->DepartureDate);
}

// A rebuild shows what the rows hold now; unchanged rows give the same records.
TEST_F(TripList, RebuildReadsChangedRowsAgain) {
    auto trip = newTrip("t");
    auto a = flight("JL", "1", "NRT", "SFO", "2011-03-02 09:00:00", "2011-03-02 19:00:00");
    auto b = flight("JL", "2", "NRT", "SFO", "2011-03-03 09:00:00", "2011-03-03 19:00:00");
    for (auto f : {a, b}) {
        f->qzobj = std::make_shared<FlightObject>();
        trips->saveMyFlight(*f, trip);
    }
    trips->populateTripList();
    const TripFlightList first = trips->tripList().at(0)->tripFlights;
    ASSERT_EQ(first.size(), 2);

    // An edit made in place on one list's record (as a screen may) is not stored.
    first[0]->qzobj->DepartureGate = QStringLiteral("edited, not saved");
    first[1]->ConfNumber = QStringLiteral("new note");
    first[1]->qzobj = std::make_shared<FlightObject>();
    first[1]->qzobj->DepartureGate = QStringLiteral("44");
    trips->saveMyFlight(*first[1], trip);
    trips->populateTripList();
    const TripFlightList second = trips->tripList().at(0)->tripFlights;
    ASSERT_EQ(second.size(), 2);
    EXPECT_NE(second[0], first[0]) << "flights are new objects at each build";
    ASSERT_TRUE(second[0]->qzobj);
    EXPECT_NE(second[0]->qzobj, first[0]->qzobj) << "each build has records of its own";
    EXPECT_EQ(second[0]->qzobj->DepartureGate, "") << "the edit in place outlived the rebuild";
    EXPECT_EQ(second[1]->ConfNumber, "new note");
    EXPECT_EQ(second[1]->qzobj->DepartureGate, "44");
    EXPECT_NE(second[1]->qzobj, first[1]->qzobj);
}

// A build over a store that did not change since the last one still hands out new
// objects with the stored values (an edit made in memory goes); a change written by
// another connection, a rolled back one and a table dropped are each seen.
TEST_F(TripList, BuildsOverAnUnchangedStoreMakeNewObjectsAndSeeEveryChange) {
    auto trip = newTrip("t");
    auto a = flight("JL", "1", "NRT", "SFO", "2011-03-02 09:00:00", "2011-03-02 19:00:00");
    a->qzobj = std::make_shared<FlightObject>();
    trips->saveMyFlight(*a, trip);
    trips->saveMyFlight(
        *flight("JL", "2", "NRT", "SFO", "2011-03-03 09:00:00", "2011-03-03 19:00:00"), trip);
    trips->populateTripList();
    auto only = [&]() -> TripObject& { return *trips->tripList().at(0); };
    ASSERT_EQ(only().tripFlights.size(), 2);

    const auto first = trips->tripList().at(0);
    const auto flight0 = first->tripFlights.at(0);
    flight0->ConfNumber = QStringLiteral("edited in memory");
    flight0->qzobj->DepartureGate = QStringLiteral("edited in memory");
    first->tripName = QStringLiteral("renamed in memory");
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    EXPECT_NE(trips->tripList().at(0), first);
    ASSERT_EQ(only().tripFlights.size(), 2);
    EXPECT_NE(only().tripFlights.at(0), flight0);
    EXPECT_EQ(only().tripFlights.at(0)->ConfNumber, QString());
    ASSERT_TRUE(only().tripFlights.at(0)->qzobj);
    EXPECT_NE(only().tripFlights.at(0)->qzobj, flight0->qzobj);
    EXPECT_EQ(only().tripFlights.at(0)->qzobj->DepartureGate, QString());
    EXPECT_EQ(only().tripName, "t");
    EXPECT_EQ(only().tripFlights.at(0)->trackingId, flight0->trackingId);

    // Another connection renames the trip.
    {
        sql::Connection other = sql::Connection::open(LocalStore::userDatabasePath());
        TripObject renamed = only();
        renamed.tripName = QStringLiteral("renamed elsewhere");
        sql::Statement s(other.handle(), "update PLENKOTRIPS set Tripdata=? where TRIPID=?");
        s.bindBlob(1, KeyedArchiver::archivedData(TripStore::tripDataDictionary(renamed, false)))
            .bindInt(2, trip->tripid);
        ASSERT_EQ(s.step(), SQLITE_DONE);
    }
    trips->populateTripList();
    EXPECT_EQ(only().tripName, "renamed elsewhere");

    // A change rolled back leaves the rows as they were.
    {
        sql::Transaction tx(db());
        ASSERT_TRUE(sql::execScript(db(), "delete from PLENKOOBJECTS"));
        tx.rollback();
    }
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    EXPECT_EQ(only().tripFlights.size(), 2);

    // A dropped table: the trip is left without flights and goes.
    ASSERT_TRUE(sql::execScript(db(), "drop table PLENKOOBJECTS"));
    trips->populateTripList();
    EXPECT_TRUE(trips->tripList().isEmpty());
}

// The list's reads stay prepared between builds: each build reads the rows as
// they are then, leaves no read open on the database, and another database set
// on the store is the one read.
TEST_F(TripList, KeptReadsSeeNewRowsFinishAndFollowTheDatabase) {
    auto busyStatements = [](sqlite3* handle) {
        int busy = 0;
        for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st;
             st = sqlite3_next_stmt(handle, st))
            busy += sqlite3_stmt_busy(st);
        return busy;
    };
    auto trip = newTrip("one");
    trips->saveMyFlight(
        *flight("JL", "1", "NRT", "SFO", "2011-03-02 09:00:00", "2011-03-02 19:00:00"), trip);
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    EXPECT_EQ(busyStatements(db()), 0);

    trips->saveMyFlight(
        *flight("JL", "2", "NRT", "SFO", "2011-03-03 09:00:00", "2011-03-03 19:00:00"),
        newTrip("two"));
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 2);
    EXPECT_EQ(
        trips->tripList().at(0)->tripFlights.size() + trips->tripList().at(1)->tripFlights.size(),
        2);
    EXPECT_EQ(busyStatements(db()), 0);

    sql::Connection other = sql::Connection::open(QStringLiteral(":memory:"));
    trips->setDatabase(other.handle());
    ASSERT_TRUE(trips->tripsTableMigration());
    trips->populateTripList();
    EXPECT_TRUE(trips->tripList().isEmpty()) << "the former database was read";
    trips->setDatabase(nullptr);
}

// The launch steps of the delegate's trip services reach the store handed to
// them; without one they touch nothing.
TEST_F(TripList, TripsNeighbourHandTheLaunchStepsToTheirStore) {
    auto trip = newTrip("t");
    auto a = flight("JL", "1", "NRT", "SFO", "2011-03-02 09:00:00", "2011-03-02 19:00:00");
    trips->saveMyFlight(*a, trip);
    TripsNeighbour services;
    services.deleteSegmentFlights(a->rowId);
    services.setTripStore(trips.get());
    services.populateTripList();
    EXPECT_EQ(trips->tripList().size(), 1) << "the row stayed while no store was handed";
    services.deleteSegmentFlights(a->rowId);
    services.populateTripList();
    EXPECT_TRUE(trips->tripList().isEmpty());
}

TEST_F(TripList, MissingTripTablesKeepTheListAsItWas) {
    sql::execScript(db(), "drop table PLENKOTRIPS; drop table PLENKOOBJECTS;");
    auto t = std::make_shared<TripObject>();
    t->tripName = QStringLiteral("in memory");
    t->tripFlights.append(
        flight("JL", "1", "NRT", "SFO", "2011-03-02 09:00:00", "2011-03-02 19:00:00"));
    trips->tripList() = {t};
    trips->populateTripList();
    ASSERT_EQ(trips->tripList().size(), 1);
    EXPECT_EQ(trips->tripList()[0], t);
}

// ---- TripIt trips ------------------------------------------------------------------------

std::shared_ptr<AirSegment> segment(const char* from, const char* to, const char* date,
                                    const char* time, const char* offset, const char* endDate,
                                    const char* endTime, const char* endOffset) {
    auto s = std::make_shared<AirSegment>();
    s->start_airport_code = QString::fromUtf8(from);
    s->end_airport_code = QString::fromUtf8(to);
    s->start_city_name = QString::fromUtf8(from) + QStringLiteral(" City");
    s->end_city_name = QString::fromUtf8(to) + QStringLiteral(" City");
    s->StartDateTime = std::make_shared<DateAndTime>();
    s->StartDateTime->date = QString::fromUtf8(date);
    if (time) s->StartDateTime->time = QString::fromUtf8(time);
    s->StartDateTime->utc_offset = QString::fromUtf8(offset);
    s->EndDateTime = std::make_shared<DateAndTime>();
    s->EndDateTime->date = QString::fromUtf8(endDate);
    s->EndDateTime->time = QString::fromUtf8(endTime);
    s->EndDateTime->utc_offset = QString::fromUtf8(endOffset);
    return s;
}

// A TripIt trip's stored time of its last change that no date holds (a row an
// earlier build stored, or a damaged one) lists the trip without one, as a
// missing time (0) does.
TEST_F(TripList, ATripItUpdateTimeNoDateHoldsListsAsNone) {
    auto air = std::make_shared<AirObject>();
    air->Segment = QList<std::shared_ptr<AirSegment>>{segment(
        "NRT", "SFO", "2011-06-05", "17:05:00", "+09:00", "2011-06-05", "10:10:00", "-07:00")};
    air->objObject = std::make_shared<ObjectData>();
    ASSERT_TRUE(sql::execScript(
        db(),
        "insert into Tripit(tripid,tripitid,tripname,tripitdata,startdate,lastupdated,issyncing) "
        "values(7,555,'Summer',NULL,0,0,0)"));
    sql::Statement o(db(),
                     "insert into tripitobjects(objid,tripitobjid,tripitid,objectdata,issyncing) "
                     "values(3,77,555,?,0)");
    o.bindBlob(1, KeyedArchiver::archivedData(*air));
    ASSERT_EQ(o.step(), SQLITE_DONE);

    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        sql::Statement u(db(), "update Tripit set lastupdated=? where tripitid=555");
        u.bind(1, n.value);
        ASSERT_EQ(u.step(), SQLITE_DONE);
        trips->populateTripList();
        const auto trip = listed("Summer");
        ASSERT_TRUE(trip);
        if (n.msecsFit && n.value > 0)
            EXPECT_EQ(trip->lastupdated,
                      QDateTime::fromMSecsSinceEpoch(qint64(n.value * 1000), Qt::UTC));
        else
            EXPECT_FALSE(trip->lastupdated.isValid()) << trip->lastupdated.toString().toStdString();
    }
}

TEST_F(TripList, TripItTripsJoinTheListWithTheirSegments) {
    // The device's locale must not matter to the stored dates.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));

    auto air = std::make_shared<AirObject>();
    auto first = segment("NRT", "SFO", "2011-06-05", "17:05:00", "+09:00", "2011-06-05", "10:10:00",
                         "-07:00");
    first->marketing_airline_code = QStringLiteral("JL");
    first->marketing_airline = QStringLiteral("Japan Air");
    first->marketing_flight_number = QStringLiteral("2");
    first->operating_flight_number = QStringLiteral("9002");
    auto second =
        segment("SFO", "JFK", "2011-06-04", nullptr, "-07:00", "2011-06-04", "21:00:00", "-04:00");
    second->operating_airline_code = QStringLiteral("UA");
    second->operating_airline = QStringLiteral("United");
    second->operating_flight_number = QStringLiteral("15");
    air->Segment = QList<std::shared_ptr<AirSegment>>{first, second};
    air->objObject = std::make_shared<ObjectData>();

    // The status answer saved for the first segment.
    TripFlight probe;
    probe.AirlineCode = QStringLiteral("JL");
    probe.FlightNumber = QStringLiteral("2");
    probe.AirportCode = QStringLiteral("NRT");
    probe.DAirportCode = QStringLiteral("SFO");
    probe.DepartureDate = service::wallClock("2011-06-05 17:05:00");
    probe.ArrivalDate = service::wallClock("2011-06-05 10:10:00");
    probe.updateTrackingId();
    auto answer = std::make_shared<FlightObject>();
    answer->setTrackingId(probe.trackingId);

    sql::Statement t(
        db(),
        "insert into Tripit(tripid,tripitid,tripname,tripitdata,startdate,lastupdated,issyncing) "
        "values(7,555,'Summer',NULL,0,1300000000,0)");
    ASSERT_EQ(t.step(), SQLITE_DONE);
    sql::Statement o(
        db(),
        "insert into tripitobjects(objid,tripitobjid,tripitid,objectdata,issyncing,qzobj) "
        "values(3,77,555,?,0,?)");
    o.bindBlob(1, KeyedArchiver::archivedData(*air))
        .bindBlob(2,
                  KeyedArchiver::archivedData(ArchiveValue::array({ArchiveValue::object(answer)})));
    ASSERT_EQ(o.step(), SQLITE_DONE);

    trips->populateTripList();
    QLocale::setDefault(saved);

    auto trip = listed("Summer");
    ASSERT_TRUE(trip);
    EXPECT_TRUE(trip->isTripit);
    EXPECT_EQ(trip->tripid, 7);
    EXPECT_EQ(trip->tripitid, 555);
    EXPECT_EQ(trip->lastupdated.toSecsSinceEpoch(), 1300000000);
    ASSERT_EQ(trip->tripFlights.size(), 2);
    const TripFlight& a = *trip->tripFlights[0];  // the day-only segment sorts first
    const TripFlight& b = *trip->tripFlights[1];
    EXPECT_EQ(a.DepartureDate, service::wallClock("2011-06-04 00:00:00"));
    EXPECT_EQ(a.FlightNumber, "15");
    EXPECT_EQ(a.AirlineCode, "UA");
    EXPECT_EQ(a.AirlineName, "United");
    EXPECT_EQ(a.segmentIndex, 1);
    EXPECT_FALSE(a.isTimeStamp);
    EXPECT_EQ(b.FlightNumber, "2");
    EXPECT_EQ(b.AirlineName, "Japan Air");
    EXPECT_EQ(b.DepartureDate, service::wallClock("2011-06-05 17:05:00"));
    EXPECT_EQ(b.City, "NRT City");
    EXPECT_EQ(b.DCity, "SFO City");
    EXPECT_EQ(b.objectRowId, 3);
    EXPECT_EQ(b.airObj, a.airObj);
    EXPECT_TRUE(b.isTimeStamp);  // +9 and -7
    EXPECT_TRUE(b.qzobj.isUndecoded()) << "answers are decoded when first read";
    ASSERT_TRUE(b.qzobj) << "answers are matched by tracking id";
    EXPECT_EQ(b.qzobj->trackingId(), b.trackingId);
    EXPECT_EQ(a.qzobj, nullptr);
    EXPECT_EQ(trip->startdate, a.DepartureDate);
}

// An unreadable or hostile archive gives no flights for its row, never a crash.
TEST_F(TripList, UnreadableArchivesGiveNoFlights) {
    auto trip = newTrip("broken");
    sql::Statement s(db(),
                     "insert into PLENKOOBJECTS(Localtripid,Status,Objectdata) values(?,0,?)");
    s.bindInt(1, trip->tripid).bindBlob(2, QByteArray("bplist00 not really"));
    ASSERT_EQ(s.step(), SQLITE_DONE);
    // An archive that holds a class the store does not allow.
    auto stray = std::make_shared<TripObject>();
    ArchiveValue object = ArchiveValue::dictionary();
    object.insert("flights", ArchiveValue::array({ArchiveValue::object(stray)}));
    sql::Statement s2(db(),
                      "insert into PLENKOOBJECTS(Localtripid,Status,Objectdata) values(?,0,?)");
    s2.bindInt(1, trip->tripid).bindBlob(2, KeyedArchiver::archivedData(object));
    ASSERT_EQ(s2.step(), SQLITE_DONE);
    trips->populateTripList();
    EXPECT_TRUE(trips->tripList().isEmpty());
}

}  // namespace

namespace {

// What the trips screens are shown of a store's list, section by section: each
// trip's name, its flight count and its flights' numbers, and the first flight
// that did not depart before yesterday.
struct Shown {
    QStringList names;
    QList<int> counts;
    QList<QStringList> numbers;
    std::optional<std::pair<int, int>> current;
    bool operator==(const Shown&) const = default;
};

Shown shownBy(TripStore& store, const QDate& today) {
    Shown s;
    for (int i = 0; i < store.shownTripCount(); ++i) {
        s.names << store.shownTripName(i);
        s.counts << store.shownFlightCount(i);
        QStringList numbers;
        if (const auto trip = store.shownTrip(i))
            for (const auto& f : trip->tripFlights) numbers << f->FlightNumber;
        s.numbers << numbers;
    }
    s.current = store.firstFlightNotOlder(today);
    return s;
}

// The same read off the whole list.
Shown wholeList(TripStore& store, const QDate& today) {
    Shown s;
    const TripObjectList& list = store.tripList();
    for (int i = 0; i < list.size(); ++i) {
        s.names << list[i]->tripName;
        s.counts << int(list[i]->tripFlights.size());
        QStringList numbers;
        for (const auto& f : list[i]->tripFlights) {
            numbers << f->FlightNumber;
            if (!s.current && !isOlderFlight(*f, today))
                s.current = std::pair{i, int(numbers.size() - 1)};
        }
        s.numbers << numbers;
    }
    return s;
}

std::string describe(const Shown& s) {
    QStringList out;
    for (int i = 0; i < s.names.size(); ++i)
        out << QStringLiteral("%1(%2: %3)")
                   .arg(s.names[i])
                   .arg(s.counts[i])
                   .arg(s.numbers[i].join(u','));
    if (s.current)
        out << QStringLiteral("current %1,%2").arg(s.current->first).arg(s.current->second);
    return out.join(u' ').toStdString();
}

qint64 storedDepartures(sqlite3* db) {
    sql::Statement s(db, "select count(*) from OBJECTDEPARTURES");
    return s.next() ? s.integer(0) : -1;
}

}  // namespace

// Before the list is made, the start shows its trips from the rows alone: the same
// trips in the same order, with the same counts, names, flights and first current
// flight as the whole list, whether the departures come from the decoded archives
// (none stored yet) or from those stored beside them; the whole list is made once,
// each archive decoded once, and a stored departure keeps its archive undecoded
// until its trip is asked for.
TEST_F(TripList, TheStartShowsTheTripsTheWholeListHasBeforeMakingIt) {
    const QDate today(2011, 3, 2);
    auto dateOnly = [](const char* number, const char* day) {
        return flightDict({{"operating_flightnumber", number}, {"depart_date", day}});
    };
    ArchiveValue numericDay = basicFlight("n1", "2011-03-05");
    numericDay.insert(QStringLiteral("depart_date"), ArchiveValue::integer(20110305));
    // Trips saved in an order the list does not keep.
    auto late = newTrip("late");
    auto undated = newTrip("undated");
    auto early = newTrip("early");
    auto empty = newTrip("empty");
    auto tieA = newTrip("tie a");
    auto tieB = newTrip("tie b");
    auto served = newTrip("served");
    served->plenkoid = QStringLiteral("S-1");
    served->Status = kTripStatusInStep;
    trips->SaveTrip(served);
    insertObject(
        late->tripid, nullptr,
        objectOf({basicFlight("l2", "2011-04-02"), ArchiveValue::string(QStringLiteral("x")),
                  basicFlight("l1", "2011-04-01"), dateOnly("l3", "2011-04-01")}));
    insertObject(late->tripid, nullptr, objectOf({flightDict({{"operating_flightnumber", "l0"}})}));
    insertObject(undated->tripid, nullptr,
                 objectOf({flightDict({{"operating_flightnumber", "u1"}}), numericDay}));
    insertObject(early->tripid, nullptr, objectOf({basicFlight("e2", "2011-03-01")}));
    insertObject(early->tripid, nullptr, objectOf({basicFlight("e1", "2011-02-27")}));
    insertObject(early->tripid, nullptr, objectOf({basicFlight("gone", "2011-01-01")}),
                 kTripStatusDeleted);
    insertObject(empty->tripid, nullptr, objectOf({}));
    ArchiveValue notFlights = ArchiveValue::dictionary();
    notFlights.insert(QStringLiteral("flights"), ArchiveValue::string(QStringLiteral("none")));
    insertObject(empty->tripid, nullptr, notFlights);
    insertObject(tieB->tripid, nullptr, objectOf({basicFlight("b1", "2011-03-03")}));
    insertObject(tieA->tripid, nullptr, objectOf({basicFlight("a1", "2011-03-03")}));
    insertObject(0, "S-1",
                 objectOf({basicFlight("s1", "2011-03-02"), basicFlight("s0", "2011-03-02")}));
    const int bookings = 10;  // the deleted one is not read

    // Without stored departures (a file of an earlier build): every archive is
    // decoded as the rows are read, and each only then.
    Shown first;
    {
        TripStore start(state);
        start.prepareTripList();
        ASSERT_TRUE(start.isListWaiting());
        EXPECT_EQ(start.bookingsDecoded(), bookings);
        first = shownBy(start, today);
        EXPECT_EQ(start.listBuilds(), 0);
        const Shown whole = wholeList(start, today);
        EXPECT_EQ(first, whole) << describe(first) << "\n" << describe(whole);
        EXPECT_EQ(start.listBuilds(), 1);
        EXPECT_EQ(start.bookingsDecoded(), bookings);
        start.tripList();
        EXPECT_EQ(start.listBuilds(), 1) << "made once";
        start.storeDepartures();
    }
    EXPECT_EQ(first.names, (QStringList{"early", "served", "tie a", "tie b", "late", "undated"}));
    EXPECT_EQ(storedDepartures(db()), bookings);

    // With them: nothing decoded until a trip is asked for, then its archives alone.
    TripStore start(state);
    start.prepareTripList();
    ASSERT_TRUE(start.isListWaiting());
    EXPECT_EQ(start.bookingsDecoded(), 0);
    EXPECT_EQ(start.shownTripCount(), 6);
    EXPECT_EQ(start.shownFlightCount(4), 4);
    EXPECT_EQ(start.firstFlightNotOlder(today), first.current);
    EXPECT_EQ(start.bookingsDecoded(), 0);
    ASSERT_NE(start.shownTrip(0), nullptr);
    EXPECT_EQ(start.bookingsDecoded(), 2) << "the first trip's two bookings";
    const Shown second = shownBy(start, today);
    EXPECT_EQ(second, first) << describe(second) << "\n" << describe(first);
    const auto made = start.shownTrip(0);
    const Shown whole = wholeList(start, today);
    EXPECT_EQ(whole, first) << describe(whole);
    EXPECT_EQ(start.tripList().at(0), made) << "a trip made for the screens is the list's";
    EXPECT_EQ(start.listBuilds(), 1);
    EXPECT_EQ(start.bookingsDecoded(), bookings) << "each archive decoded once";
}

// The start's list made in parts (the window painting between them): with no
// time to spend, each part makes one more trip, in the order they show; the list
// comes out as one build would make it, made once, each archive read once; a
// reader between two parts gets it whole at once; a write between two parts
// gives the list of the store as it is then, and the screens are told.
TEST_F(TripList, TheStartsListMadeInPartsIsTheWholeList) {
    const QDate today(2011, 3, 2);
    auto late = newTrip("late");
    auto early = newTrip("early");
    auto middle = newTrip("middle");
    insertObject(late->tripid, nullptr,
                 objectOf({basicFlight("l2", "2011-04-02"), basicFlight("l1", "2011-04-01")}));
    insertObject(early->tripid, nullptr, objectOf({basicFlight("e1", "2011-02-27")}));
    insertObject(early->tripid, nullptr, objectOf({basicFlight("e2", "2011-03-01")}));
    const qint64 middleBooking =
        insertObject(middle->tripid, nullptr, objectOf({basicFlight("m1", "2011-03-03")}));
    const int bookings = 4;
    Shown whole;
    {
        TripStore build(state);
        build.populateTripList();  // stores the departures, as a start's build does
        whole = wholeList(build, today);
    }
    ASSERT_EQ(whole.names, (QStringList{"early", "middle", "late"}));

    {
        SCOPED_TRACE("parts to the end");
        TripStore start(state);
        start.prepareTripList();
        ASSERT_TRUE(start.isListWaiting());
        QList<int> decodedAfterEach;
        bool made = false;
        for (int part = 0; part < 10 && !made; ++part) {
            made = start.makeWaitingListPart(std::chrono::nanoseconds(0));
            decodedAfterEach << start.bookingsDecoded();
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(decodedAfterEach, (QList<int>{2, 3, 4, 4})) << "a trip a part, in shown order";
        EXPECT_FALSE(start.isListWaiting());
        EXPECT_EQ(start.listBuilds(), 1);
        EXPECT_EQ(start.archivesRead(), bookings) << "each archive read once";
        const Shown parts = wholeList(start, today);
        EXPECT_EQ(parts, whole) << describe(parts);
        EXPECT_TRUE(start.makeWaitingListPart(std::chrono::nanoseconds(0)));
        EXPECT_EQ(start.listBuilds(), 1);
    }
    {
        SCOPED_TRACE("a reader between two parts");
        TripStore start(state);
        start.prepareTripList();
        ASSERT_FALSE(start.makeWaitingListPart(std::chrono::nanoseconds(0)));
        const Shown read = wholeList(start, today);
        EXPECT_EQ(read, whole) << describe(read);
        EXPECT_FALSE(start.isListWaiting());
        EXPECT_TRUE(start.makeWaitingListPart(std::chrono::nanoseconds(0)));
        EXPECT_EQ(start.listBuilds(), 1);
        EXPECT_EQ(start.archivesRead(), bookings);
    }
    {
        SCOPED_TRACE("a write between two parts");
        TripStore start(state);
        int replaced = 0;
        start.setShownListReplaced([&replaced] { ++replaced; });
        start.prepareTripList();
        ASSERT_FALSE(start.makeWaitingListPart(std::chrono::nanoseconds(0)));
        sql::Statement drop(db(), "delete from PLENKOOBJECTS where Objectid=?");
        drop.bindInt(1, middleBooking);
        ASSERT_EQ(drop.step(), SQLITE_DONE);
        bool made = false;
        for (int part = 0; part < 10 && !made; ++part)
            made = start.makeWaitingListPart(std::chrono::nanoseconds(0));
        ASSERT_TRUE(made);
        EXPECT_EQ(replaced, 1);
        const Shown now = wholeList(start, today);
        EXPECT_EQ(now.names, (QStringList{"early", "late"})) << describe(now);
    }
}

// A stored departure goes with any write of its row, by this store or another
// connection: an archive rewritten elsewhere to the same length with another
// departure, a row deleted and one added elsewhere are all shown as the whole list
// has them.
TEST_F(TripList, StoredDeparturesGoWithEveryWriteOfTheirRow) {
    const QDate today(2011, 3, 2);
    auto first = newTrip("first");
    auto second = newTrip("second");
    const qint64 moved =
        insertObject(first->tripid, nullptr, objectOf({basicFlight("f1", "2011-03-01")}));
    const qint64 dropped =
        insertObject(second->tripid, nullptr, objectOf({basicFlight("s1", "2011-03-05")}));
    insertObject(second->tripid, nullptr, objectOf({basicFlight("s2", "2011-03-06")}));
    trips->populateTripList();
    ASSERT_EQ(storedDepartures(db()), 3);
    {
        sql::Connection other = sql::Connection::open(LocalStore::userDatabasePath());
        const QByteArray before =
            KeyedArchiver::archivedData(objectOf({basicFlight("f1", "2011-03-01")}));
        const QByteArray after =
            KeyedArchiver::archivedData(objectOf({basicFlight("f1", "2011-03-09")}));
        ASSERT_EQ(after.size(), before.size());
        sql::Statement rewrite(other.handle(),
                               "update PLENKOOBJECTS set Objectdata=? where Objectid=?");
        rewrite.bindBlob(1, after).bindInt(2, moved);
        ASSERT_EQ(rewrite.step(), SQLITE_DONE);
        sql::Statement drop(other.handle(), "delete from PLENKOOBJECTS where Objectid=?");
        drop.bindInt(1, dropped);
        ASSERT_EQ(drop.step(), SQLITE_DONE);
        sql::Statement add(
            other.handle(),
            "insert into PLENKOOBJECTS(Localtripid,Status,Objectdata) values(?,0,?)");
        add.bindInt(1, first->tripid)
            .bindBlob(2, KeyedArchiver::archivedData(objectOf({basicFlight("f0", "2011-03-08")})));
        ASSERT_EQ(add.step(), SQLITE_DONE);
    }
    TripStore start(state);
    start.prepareTripList();
    const Shown shown = shownBy(start, today);
    EXPECT_EQ(shown.names, (QStringList{"second", "first"})) << describe(shown);
    EXPECT_EQ(shown.numbers, (QList<QStringList>{{"s2"}, {"f0", "f1"}})) << describe(shown);
    const Shown whole = wholeList(start, today);
    EXPECT_EQ(shown, whole) << describe(whole);
}

// A file without the departures' table (an earlier build's) opens and gets the
// table, its triggers and an entry per booking after its first build; entries
// of a table that lost a trigger are not trusted, and the next write makes them
// again.
TEST_F(TripList, StoredDeparturesAreMadeForOlderFilesAndTrustedOnlyWithTheirTriggers) {
    const QDate today(2011, 3, 2);
    auto trip = newTrip("one");
    auto other = newTrip("two");
    const qint64 row =
        insertObject(trip->tripid, nullptr, objectOf({basicFlight("o1", "2011-03-01")}));
    insertObject(other->tripid, nullptr, objectOf({basicFlight("t1", "2011-03-04")}));
    ASSERT_FALSE(sql::hasTable(db(), QStringLiteral("OBJECTDEPARTURES")));
    {
        TripStore start(state);
        start.prepareTripList();
        EXPECT_EQ(shownBy(start, today).names, (QStringList{"one", "two"}));
        start.storeDepartures();
        EXPECT_FALSE(sql::hasTable(db(), QStringLiteral("OBJECTDEPARTURES")))
            << "written only once the list is made";
        start.tripList();
        start.storeDepartures();
    }
    EXPECT_EQ(storedDepartures(db()), 2);

    // A trigger gone, the rows' entries stay as they were written.
    ASSERT_TRUE(sql::execScript(db(), "drop trigger OBJECTDEPARTURES_update"));
    {
        sql::Statement s(db(), "update PLENKOOBJECTS set Objectdata=? where Objectid=?");
        s.bindBlob(1, KeyedArchiver::archivedData(objectOf({basicFlight("o1", "2011-03-09")})))
            .bindInt(2, row);
        ASSERT_EQ(s.step(), SQLITE_DONE);
    }
    {
        TripStore start(state);
        start.prepareTripList();
        EXPECT_EQ(start.bookingsDecoded(), 2);
        const Shown shown = shownBy(start, today);
        EXPECT_EQ(shown.names, (QStringList{"two", "one"})) << describe(shown);
        EXPECT_EQ(shown, wholeList(start, today));
        start.storeDepartures();
    }
    TripStore start(state);
    start.prepareTripList();
    EXPECT_EQ(start.bookingsDecoded(), 0);
    EXPECT_EQ(shownBy(start, today).names, (QStringList{"two", "one"}));
    {
        sql::Statement s(db(), "update PLENKOOBJECTS set Objectdata=? where Objectid=?");
        s.bindBlob(1, KeyedArchiver::archivedData(objectOf({basicFlight("o1", "2011-03-01")})))
            .bindInt(2, row);
        ASSERT_EQ(s.step(), SQLITE_DONE);
    }
    TripStore again(state);
    again.prepareTripList();
    EXPECT_EQ(shownBy(again, today).names, (QStringList{"one", "two"})) << "the trigger is back";
}

// The start's read leaves the archives of bookings with stored departures in the
// store and each trip's Tripdata undecoded; they are read when a trip is made and
// when the list is made. A write between that read and either, by another
// connection or by this one, gives the list of the store as it is then, never one
// of the two reads mixed: what the screens are shown is the list's, the list is
// what a build now gives, the screens are told once, and a section the new list
// lacks gives no trip.
TEST_F(TripList, AWriteAfterTheStartsReadGivesTheListOfTheStoreAsItIsThen) {
    const QDate today(2011, 3, 2);
    struct Ids {
        qint64 first = 0, second = 0, firstBooking = 0, secondBooking = 0;
    };
    // Three trips, their departures stored by a build.
    auto fill = [&]() {
        EXPECT_TRUE(sql::execScript(db(), "delete from PLENKOOBJECTS; delete from PLENKOTRIPS"));
        Ids ids;
        auto first = newTrip("first");
        auto second = newTrip("second");
        auto third = newTrip("third");
        ids.first = first->tripid;
        ids.second = second->tripid;
        ids.firstBooking =
            insertObject(first->tripid, nullptr, objectOf({basicFlight("f1", "2011-03-01")}));
        ids.secondBooking =
            insertObject(second->tripid, nullptr, objectOf({basicFlight("s1", "2011-03-05")}));
        insertObject(second->tripid, nullptr, objectOf({basicFlight("s2", "2011-03-06")}));
        insertObject(third->tripid, nullptr, objectOf({basicFlight("t1", "2011-03-07")}));
        TripStore build(state);
        build.populateTripList();
        EXPECT_EQ(storedDepartures(db()), 4);
        return ids;
    };
    auto run = [](sqlite3* on, const char* sqlText, const QByteArray& blob, qint64 id) {
        sql::Statement s(on, sqlText);
        if (!blob.isNull()) s.bindBlob(1, blob);
        s.bindInt(blob.isNull() ? 1 : 2, id);
        EXPECT_EQ(s.step(), SQLITE_DONE) << sqlText;
    };
    const struct {
        const char* what;
        bool otherConnection;
        std::function<void(sqlite3*, const Ids&)> write;
    } writes[] = {
        {"a booking rewritten to the same length with another departure", true,
         [&](sqlite3* on, const Ids& ids) {
             run(on, "update PLENKOOBJECTS set Objectdata=? where Objectid=?",
                 KeyedArchiver::archivedData(objectOf({basicFlight("f1", "2011-03-09")})),
                 ids.firstBooking);
         }},
        {"the first trip's only booking deleted", true,
         [&](sqlite3* on, const Ids& ids) {
             run(on, "delete from PLENKOOBJECTS where Objectid=?", {}, ids.firstBooking);
         }},
        {"a booking deleted", true,
         [&](sqlite3* on, const Ids& ids) {
             run(on, "delete from PLENKOOBJECTS where Objectid=?", {}, ids.secondBooking);
         }},
        {"a booking added", true,
         [&](sqlite3* on, const Ids& ids) {
             sql::Statement s(
                 on, "insert into PLENKOOBJECTS(Localtripid,Status,Objectdata) values(?,0,?)");
             s.bindInt(1, ids.first)
                 .bindBlob(
                     2, KeyedArchiver::archivedData(objectOf({basicFlight("f0", "2011-03-08")})));
             EXPECT_EQ(s.step(), SQLITE_DONE);
         }},
        {"a trip renamed", true,
         [&](sqlite3* on, const Ids& ids) {
             TripObject renamed;
             renamed.tripName = QStringLiteral("renamed");
             run(on, "update PLENKOTRIPS set Tripdata=? where TRIPID=?",
                 KeyedArchiver::archivedData(TripStore::tripDataDictionary(renamed, false)),
                 ids.second);
         }},
        {"a trip renamed by this connection", false,
         [&](sqlite3* on, const Ids& ids) {
             TripObject renamed;
             renamed.tripName = QStringLiteral("renamed here");
             run(on, "update PLENKOTRIPS set Tripdata=? where TRIPID=?",
                 KeyedArchiver::archivedData(TripStore::tripDataDictionary(renamed, false)),
                 ids.first);
         }},
    };
    for (const auto& w : writes) {
        // Between the read and a trip's making, and between a trip's making and the
        // list's.
        for (const bool afterFirstTrip : {false, true}) {
            SCOPED_TRACE(std::string(w.what) + (afterFirstTrip ? " after a trip was made" : ""));
            const Ids ids = fill();
            TripStore start(state);
            int replaced = 0;
            start.setShownListReplaced([&replaced] { ++replaced; });
            start.prepareTripList();
            ASSERT_TRUE(start.isListWaiting());
            ASSERT_EQ(start.archivesRead(), 0);
            const int sections = start.shownTripCount();
            ASSERT_EQ(sections, 3);
            if (afterFirstTrip) {
                ASSERT_NE(start.shownTrip(0), nullptr);
            }
            {
                sql::Connection other = sql::Connection::open(LocalStore::userDatabasePath());
                w.write(w.otherConnection ? other.handle() : db(), ids);
            }
            if (afterFirstTrip) {
                start.tripList();
            } else {
                const auto trip = start.shownTrip(0);
                EXPECT_EQ(trip, start.tripList().value(0));
            }
            EXPECT_EQ(replaced, 1);
            EXPECT_FALSE(start.isListWaiting());
            const Shown shown = shownBy(start, today);  // the screens read again
            const Shown whole = wholeList(start, today);
            EXPECT_EQ(shown, whole) << describe(shown) << "\n" << describe(whole);
            TripStore now(state);
            now.populateTripList();
            const Shown expected = wholeList(now, today);
            EXPECT_EQ(whole, expected) << describe(whole) << "\n" << describe(expected);
            for (int s = int(expected.names.size()); s < sections; ++s) {
                EXPECT_EQ(start.shownTrip(s), nullptr);
                EXPECT_EQ(start.shownFlightCount(s), 0);
            }
            EXPECT_EQ(start.listBuilds(), 1);
        }
    }

    // Nothing written: the list is made from the start's read, each archive read
    // once, the trips handed out its own.
    fill();
    TripStore start(state);
    int replaced = 0;
    start.setShownListReplaced([&replaced] { ++replaced; });
    start.prepareTripList();
    const auto made = start.shownTrip(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(start.archivesRead(), 1);
    const Shown whole = wholeList(start, today);
    EXPECT_EQ(whole.names, (QStringList{"first", "second", "third"}));
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(start.tripList().at(0), made);
    EXPECT_EQ(start.archivesRead(), 4);
}

// A write through the store while the start's list waits comes after the list is
// made from the start's read: the trips handed out are the list's, the screens are
// not told of another list, and what the write changes of the list in memory (the
// other flights of a booking renumbered) it changes once.
TEST_F(TripList, TheStoresOwnWriteWhileTheListWaitsComesAfterItIsMade) {
    auto one = newTrip("one");
    auto two = newTrip("two");
    insertObject(one->tripid, nullptr,
                 objectOf({basicFlight("a", "2011-03-01"), basicFlight("b", "2011-03-02"),
                           basicFlight("c", "2011-03-03")}));
    insertObject(two->tripid, nullptr, objectOf({basicFlight("d", "2011-03-04")}));
    trips->populateTripList();  // the departures stored

    TripStore start(state);
    int replaced = 0;
    start.setShownListReplaced([&replaced] { ++replaced; });
    start.prepareTripList();
    ASSERT_TRUE(start.isListWaiting());
    const auto shown = start.shownTrip(0);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->tripFlights.size(), 3);
    start.updateSegment(*shown->tripFlights[0]);  // "a" leaves the booking
    EXPECT_EQ(replaced, 0);
    const TripObjectList& list = start.tripList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], shown);
    ASSERT_EQ(list[0]->tripFlights.size(), 3);
    EXPECT_EQ(list[0]->tripFlights[1]->segmentIndex, 0) << "b moved up once";
    EXPECT_EQ(list[0]->tripFlights[2]->segmentIndex, 1) << "c moved up once";
    EXPECT_EQ(start.listBuilds(), 1);
}
