/*
 * Checks how flights, trips, airports, airlines and searches are written to keyed archives and
 * read back. KeyedArchiver turns a record into a binary property list, and KeyedUnarchiver
 * rebuilds it, admitting only the classes in the set it is given. Most tests send a record both
 * ways and compare fields or bytes; rootKeys instead reads the property list directly, so what was
 * written can be checked without the decoder. RawRecord supplies archives with chosen keys and
 * values, for input that the real classes would not produce. The remaining tests cover absent
 * values, date texts, refused archives and an archive from another writer.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "core/flightpathobject.h"
#include "core/historyobj.h"
#include "core/recordclasses.h"
#include "core/tripmodel.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// A record of any class name with keys given by hand (to write archives that our
// own classes would not write).
class RawRecord : public Archivable {
public:
    RawRecord(QString cls, std::vector<std::pair<QString, ArchiveValue>> kv)
        : cls_(std::move(cls)), kv_(std::move(kv)) {}
    // The archive carries this name, so on reading the entry becomes a real record of that class,
    // such as a FlightObject, and never a RawRecord.
    QString archiveClassName() const override { return cls_; }
    // The pairs are written in the order given; a map would lose that order.
    void encodeWithCoder(KeyedEncoder& c) const override {
        for (const auto& [k, v] : kv_) c.encodeValue(k, v);
    }

private:
    QString cls_;
    std::vector<std::pair<QString, ArchiveValue>> kv_;
};

// The root object's keys in archive order (without "$class"), and its text values.
struct RootKeys {
    // The texts hold only keys that lead to a string. A key with a null, a number or a nested
    // record appears in the key list alone, and looking up its text gives a null string.
    QStringList keys;
    QHash<QString, QString> texts;
};

// Follows the layout of a keyed archive: "$top" holds a reference named "root", and that number is
// an index into "$objects", where the root's dictionary lies. Bytes that are no property list give
// an empty result, which then fails the caller's comparison.
RootKeys rootKeys(const QByteArray& bytes) {
    RootKeys out;
    plist_t p = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &p);
    if (!p) return out;
    plist_t objects = plist_dict_get_item(p, "$objects");
    uint64_t root = 0;
    plist_get_uid_val(plist_dict_get_item(plist_dict_get_item(p, "$top"), "root"), &root);
    plist_t obj = plist_array_get_item(objects, uint32_t(root));
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(obj, &it);
    // libplist marks the end of the dictionary with a null key; there is no separate return value
    // to test.
    for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(obj, it, &key, &val);
        if (!key) break;
        const QString k = QString::fromUtf8(key);
        // The key is a copy that the caller owns. It is freed before the "$class" test, so the
        // continue cannot leak it.
        free(key);
        // This entry is the archiver's own link to the class description, not a field of the
        // record.
        if (k == "$class") continue;
        out.keys << k;
        // Objects are stored as references into "$objects", while plain numbers and flags stand in
        // the dictionary itself. Only references can lead to a text.
        if (plist_get_node_type(val) == PLIST_UID) {
            uint64_t uid = 0;
            plist_get_uid_val(val, &uid);
            plist_t target = plist_array_get_item(objects, uint32_t(uid));
            // Reference 0 is the archive's null entry, which is itself the string "$null". Without
            // the test for 0, an absent field would be reported as having that text.
            if (uid != 0 && plist_get_node_type(target) == PLIST_STRING) {
                char* s = nullptr;
                plist_get_string_val(target, &s);
                out.texts.insert(k, QString::fromUtf8(s));
                free(s);
            }
        }
    }
    // The iterator is a separate allocation and is not freed with the tree. The nodes read above
    // belong to the tree, so they must not be freed one by one, and the tree goes last.
    free(it);
    plist_free(p);
    return out;
}

// The keys are compared in this order and spelling, both part of the stored format. The sender's
// name is stored as "wifisendername", unlike the field wifiSenderName. A picture set in imgData
// has no key here and is therefore not stored.
const QStringList kFlightKeys = {"wifisendername",
                                 "FlightHistoryId",
                                 "FlightNumber",
                                 "TailNumber",
                                 "Status",
                                 "StatusCode",
                                 "CreatorCode",
                                 "PublishedDepartureDate",
                                 "PublishedArrivalDate",
                                 "ScheduledGateDepartureDate",
                                 "EstimatedGateDepartureDate",
                                 "ActualGateDepartureDate",
                                 "ScheduledGateArrivalDate",
                                 "EstimatedGateArrivalDate",
                                 "ActualGateArrivalDate",
                                 "ScheduledRunwayDepartureDate",
                                 "EstimatedRunwayDepartureDate",
                                 "ActualRunwayDepartureDate",
                                 "ScheduledRunwayArrivalDate",
                                 "EstimatedRunwayArrivalDate",
                                 "ActualRunwayArrivalDate",
                                 "ScheduledAirTime",
                                 "ActualAirTime",
                                 "ScheduledBlockTime",
                                 "ActualBlockTime",
                                 "DepartureAirportTimeZoneOffset",
                                 "ArrivalAirportTimeZoneOffset",
                                 "DivertedAirportTimeZoneOffset",
                                 "DepartureDate",
                                 "ArrivalDate",
                                 "ScheduledAircraftType",
                                 "ActualAircraftType",
                                 "DepartureGate",
                                 "DepartureTerminal",
                                 "ArrivalGate",
                                 "ArrivalTerminal",
                                 "BaggageClaim",
                                 "AirlineCode",
                                 "AirlineName",
                                 "AirportCode",
                                 "AirportName",
                                 "City",
                                 "StateCode",
                                 "CountryCode",
                                 "DAirportCode",
                                 "DAirportName",
                                 "DCity",
                                 "DStateCode",
                                 "DCountryCode",
                                 "RAirportCode",
                                 "RAirportName",
                                 "RCity",
                                 "RStateCode",
                                 "RCountryCode",
                                 "FlightHistoryCodeshare",
                                 "notes",
                                 "trackingId",
                                 "Latitude",
                                 "Longitude",
                                 "DLatitude",
                                 "DLongitude"};

// "Altimiter" is spelled this way in the archive, and Longitude comes before Latitude here, the
// other way round from the flight's keys. Changing a spelling would make the values already stored
// under the old key unreadable.
const QStringList kAirportKeys = {"AirportCode",
                                  "ICAOCode",
                                  "IATACode",
                                  "FAACode",
                                  "Name",
                                  "Street1",
                                  "Street2",
                                  "City",
                                  "StateCode",
                                  "CountryCode",
                                  "PostalCode",
                                  "Longitude",
                                  "Latitude",
                                  "IsMajorAirport",
                                  "WeatherStationCode",
                                  "WeatherZone",
                                  "WeatherDayForecast",
                                  "IssueDate",
                                  "Station",
                                  "StationType",
                                  "ReportModifier",
                                  "IsWindDirectionVariable",
                                  "WindDirection",
                                  "WindGusts",
                                  "WindSpeed",
                                  "VariableWindDirection",
                                  "IsVisibilityLessThan",
                                  "Visibility",
                                  "Temperature",
                                  "DewPoint",
                                  "Altimiter",
                                  "SeaLevelPressure",
                                  "WeatherForecastDate",
                                  "WeatherForecastZone",
                                  "WeatherForecastGeneral",
                                  "WeatherForecastHeader",
                                  "ClosedDelayDescription",
                                  "ClosedDelayReason",
                                  "ClosedDelayStartTime",
                                  "ClosedDelayEndTime",
                                  "GeneralArrivalDelayDescription",
                                  "GeneralArrivalDelayReason",
                                  "GeneralArrivalDelayMinTime",
                                  "GeneralArrivalDelayMaxTime",
                                  "GeneralArrivalDelayTrend",
                                  "GeneralDepartureDelayDescription",
                                  "GeneralDepartureDelayReason",
                                  "GeneralDepartureDelayMinTime",
                                  "GeneralDepartureDelayMaxTime",
                                  "GeneralDepartureDelayTrend",
                                  "GroundDelayDescription",
                                  "GroundDelayReason",
                                  "GroundDelayAverageTime",
                                  "GroundDelayMaxTime",
                                  "GroundStopDelayDescription",
                                  "GroundStopDelayReason",
                                  "GroundStopDelayEndTime"};

// "CalenadrIdentifier" and "CalTiltle" are the stored spellings and have to stay as they are. The
// nested flight is under "qzobj" with a small o, while a path object uses "qzObj".
const QStringList kTripFlightKeys = {"FlightHistoryId",
                                     "FlightNumber",
                                     "DepartureDate",
                                     "ArrivalDate",
                                     "ConfNumber",
                                     "AirlineCode",
                                     "AirlineName",
                                     "AirportCode",
                                     "AirportName",
                                     "City",
                                     "CountryCode",
                                     "DAirportCode",
                                     "DAirportName",
                                     "DCity",
                                     "DCountryCode",
                                     "isTimeStamp",
                                     "isPlenko",
                                     "CalenadrIdentifier",
                                     "CalTiltle",
                                     "qzobj",
                                     "objectRowId",
                                     "rowId",
                                     "Status",
                                     "localtripid",
                                     "trackingId",
                                     "flightPlenkoid",
                                     "PlenkoTripId",
                                     "LastupdatedTime",
                                     "reservations",
                                     "passengers",
                                     "airlineConfirmationNumber",
                                     "isFirstTimeUpdated"};

// Reads with the class set that T itself declares, so this also shows that the set covers the
// records nested in T. A failure gives a null pointer and, if asked for, the error text, so
// callers assert the result before using it.
template <class T>
std::shared_ptr<T> roundTrip(const Archivable& r, QString* error = nullptr) {
    return KeyedUnarchiver::unarchiveObject<T>(KeyedArchiver::archivedData(r), T::archiveClasses(),
                                               error);
}

// Returns a new flight on each call, so a test may change its own. Some fields are left null on
// purpose, such as ArrivalGate, to be told apart from the empty ArrivalTerminal after a round
// trip.
std::shared_ptr<FlightObject> fullFlight() {
    auto f = std::make_shared<FlightObject>();
    f->FlightHistoryId = "250123456";
    // The leading zero is kept in the field but dropped in the tracking id, which has 100.
    f->FlightNumber = "0100";
    f->TailNumber = "N123AA";
    f->Status = "Landed";
    f->StatusCode = "L";
    f->CreatorCode = "O";
    f->PublishedDepartureDate = "2011-06-15 10:30:00";
    f->PublishedArrivalDate = "2011-06-15 13:45:00";
    f->ScheduledGateDepartureDate = "2011-06-15 10:30:00";
    f->ActualGateDepartureDate = "2011-06-15 10:41:00";
    f->ScheduledGateArrivalDate = "2011-06-15 13:45:00";
    f->ActualGateArrivalDate = "2011-06-15 13:40:00";
    f->ScheduledAirTime = "315";
    f->DepartureAirportTimeZoneOffset = "-4";
    f->ArrivalAirportTimeZoneOffset = "-7";
    f->DepartureGate = "B12";
    f->ArrivalTerminal = "";  // present but empty
    f->AirlineCode = "AA";
    f->AirlineName = "Alpha Air";
    f->AirportCode = "JFK";
    f->DAirportCode = "LAX";
    f->RCity = "Somewhere";
    f->Latitude = "40.64";
    f->DLongitude = "-118.4";
    f->notes = "window seat";
    f->wifiSenderName = "Kim's phone";
    // Not among the archived keys: the round trip is expected to lose it.
    f->imgData = QByteArray("png");
    CodeshareList shares;
    for (int i = 1; i <= 3; ++i) {
        auto c = std::make_shared<FlightHistoryCodeshare>();
        c->FlightNumber = QString::number(1000 + i);
        c->TailNumber = "N123AA";
        c->PublishedDepartureDate = "2011-06-15 10:30:00";
        c->PublishedArrivalDate = "2011-06-15 13:45:00";
        c->Designator = "L";
        c->AirlineCode = QString("C%1").arg(i);
        c->AirlineName = QString("Partner %1").arg(i);
        shares << c;
    }
    f->FlightHistoryCodeshare = shares;
    // Has to come after the fields it is built from: airline, number, both airports and both
    // times. The id takes the planned 10:30 and 13:45, not the actual 10:41 and 13:40.
    f->createTrackingID();
    return f;
}

}  // namespace

// Every record class goes through its archive and back unchanged: re-archiving the
// decoded record gives the same bytes, so every key and every nested record is kept.
TEST(RecordArchive, RoundTripsEveryRecordUnchanged) {
    auto airport = std::make_shared<AggregatedAirport>();
    airport->AirportCode = "JFK";
    airport->Name = "Kennedy";
    airport->Altimiter = "30.01";
    airport->GroundStopDelayDescription = "Ground stop";
    airport->GroundStopDelayReason = "Thunderstorms";
    airport->GroundStopDelayEndTime = "2011-06-15 18:00:00";
    airport->GeneralDepartureDelayMinTime = "15";
    WeatherDayForecastList days;
    // Numbered texts make a changed order visible: the entry at index 4 must read "Sunny 4".
    for (int i = 0; i < 5; ++i) {
        auto d = std::make_shared<WeatherDayForecast>();
        d->Day = QString("Day %1").arg(i);
        d->StartDate = "2011-06-15 06:00:00";
        d->Forecast = QString("Sunny %1").arg(i);
        days << d;
    }
    airport->WeatherDayForecast = days;

    auto airline = std::make_shared<AirlineDetail>();
    airline->AirlineCode = "AA";
    airline->Name = "Alpha Air";
    AirlineContactList contacts;
    for (int i = 0; i < 2; ++i) {
        auto c = std::make_shared<AirlineContact>();
        c->Type = QString("Type %1").arg(i);
        // Only the first contact gets contact points, so the second shows that an absent list
        // stays absent and does not come back as an empty one.
        if (i == 0) {
            AirlineContactPointList points;
            for (const char* t : {"phone", "URL", "fax"}) {
                auto p = std::make_shared<AirlineContactPoint>();
                p->Type = t;
                p->Value = QString("value-%1").arg(t);
                points << p;
            }
            c->AirlineContactPtObj = points;
        }
        contacts << c;
    }
    airline->AirlineContactObj = contacts;

    auto history = std::make_shared<HistoryObj>();
    history->AirlineCode = "AA";
    history->FlightNumber = "100";
    history->DepartureDate = QDateTime(QDate(2011, 6, 15), QTime(0, 0));
    history->QueryTimePeriod = 8;
    history->DepartureType = 1;

    auto trip = std::make_shared<TripObject>();
    trip->tripName = "Summer";
    trip->tripid = 12;
    trip->plenkoid = "pk-1";
    trip->startdate = QDateTime(QDate(2011, 6, 15), QTime(0, 0));
    trip->isAddedToPlenko = true;
    // The half second shows a loss if the time is stored as a whole number.
    trip->LastupdatedTime = 1308130000.5;
    trip->Status = 2;

    auto tf = std::make_shared<TripFlight>();
    tf->AirlineCode = "AA";
    tf->FlightNumber = "12";
    tf->AirportCode = "JFK";
    tf->DAirportCode = "LAX";
    tf->DepartureDate = QDateTime(QDate(2011, 5, 6), QTime(8, 5), QTimeZone::utc());
    tf->ArrivalDate = QDateTime(QDate(2011, 5, 6), QTime(11, 20), QTimeZone::utc());
    tf->qzobj = fullFlight();
    tf->isTimeStamp = true;
    tf->rowId = 7;
    tf->LastupdatedTime = 2.5;
    // Passengers and reservations hold free archive values rather than records, so this covers a
    // list and a dictionary inside a record.
    tf->passengers =
        std::vector<ArchiveValue>{ArchiveValue::string("Kim"), ArchiveValue::string("Lee")};
    tf->reservations = ArchiveValue::dictionary();
    tf->reservations.insert("seat", ArchiveValue::string("12A"));
    tf->updateTrackingId();

    auto path = std::make_shared<FlightPathObject>();
    path->sLocation = GeoLocation(40.64, -73.78);
    path->eLocation = GeoLocation(33.94, -118.41);
    path->flightPosition = 0.42;
    path->airlineName = "Alpha Air";
    path->qzObj = fullFlight();
    // The path holds a trip flight that holds a flight with codeshares, the deepest nesting in
    // this test. The path's class set has to admit all of these classes.
    path->tfObj = tf;
    path->sAirportName = "JFK";
    path->dAirportName = "LAX";

    struct Case {
        const char* what;
        std::shared_ptr<Archivable> record;
        ArchiveClassSet classes;
    };
    const std::vector<Case> cases = {
        {"flight", fullFlight(), FlightObject::archiveClasses()},
        {"airport", airport, AggregatedAirport::archiveClasses()},
        {"airline", airline, AirlineDetail::archiveClasses()},
        {"query", history, HistoryObj::archiveClasses()},
        {"trip", trip, TripObject::archiveClasses()},
        {"trip flight", tf, TripFlight::archiveClasses()},
        {"path", path, FlightPathObject::archiveClasses()},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = KeyedArchiver::archivedData(*c.record);
        auto r = KeyedUnarchiver::unarchive(bytes, c.classes);
        // An assertion, because the following lines use the root, which is null after a failed
        // read.
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
        ASSERT_TRUE(r.root.toObject()) << c.what;
        EXPECT_EQ(r.root.toObject()->archiveClassName(), c.record->archiveClassName()) << c.what;
        // Comparing bytes covers the stored keys without naming them. It cannot notice a field
        // that is never written, since both archives would lack it; imgData is such a field and is
        // checked separately below.
        EXPECT_EQ(KeyedArchiver::archivedData(*r.root.toObject()), bytes) << c.what;
    }

    // Spot checks of nesting and order.
    auto a = roundTrip<AggregatedAirport>(*airport);
    ASSERT_TRUE(a && a->WeatherDayForecast);
    ASSERT_EQ(a->WeatherDayForecast->size(), 5);
    EXPECT_EQ(a->WeatherDayForecast->at(4)->Forecast, "Sunny 4");
    EXPECT_EQ(a->GroundStopDelayReason, "Thunderstorms");
    auto l = roundTrip<AirlineDetail>(*airline);
    // The sizes are asserted together with the pointers, so the index accesses below stay in
    // range.
    ASSERT_TRUE(l && l->AirlineContactObj && l->AirlineContactObj->size() == 2);
    ASSERT_TRUE(l->AirlineContactObj->at(0)->AirlineContactPtObj);
    EXPECT_EQ(l->AirlineContactObj->at(0)->AirlineContactPtObj->at(1)->Type, "URL");
    EXPECT_FALSE(l->AirlineContactObj->at(1)->AirlineContactPtObj.has_value());
    auto f = roundTrip<FlightObject>(*fullFlight());
    ASSERT_TRUE(f && f->FlightHistoryCodeshare && f->FlightHistoryCodeshare->size() == 3);
    EXPECT_EQ(f->FlightHistoryCodeshare->at(2)->AirlineName, "Partner 3");
    EXPECT_EQ(f->wifiSenderName, "Kim's phone");
    // The empty terminal and the gate that was never set must stay different: one comes back as an
    // empty text, the other as null.
    EXPECT_FALSE(f->ArrivalTerminal.isNull());
    EXPECT_TRUE(f->ArrivalGate.isNull());
    EXPECT_TRUE(f->imgData.isNull());
    EXPECT_FALSE(f->updatedData());
    auto p = roundTrip<FlightPathObject>(*path);
    ASSERT_TRUE(p && p->sLocation && p->tfObj && p->tfObj->qzobj);
    EXPECT_EQ(*p->eLocation, GeoLocation(33.94, -118.41));
    // These flags have no key in the path's archive, so a decoded path starts with them false. The
    // nested trip flight's own isTimeStamp is a different field and is stored.
    EXPECT_FALSE(p->isTimeStamp || p->isEnRoute || p->isOlderFlight);
}

// An unset text must come back null, a date invalid, a number zero and a nested record or list
// absent. Callers that test for null would otherwise take an empty value for a given one.
TEST(RecordArchive, EmptyRecordsComeBackAbsent) {
    auto f = roundTrip<FlightObject>(FlightObject());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->FlightNumber.isNull());
    EXPECT_TRUE(f->wifiSenderName.isNull());
    // The decoder computes a missing tracking id, but without airline, airports and times there is
    // nothing to build one from, so it stays null.
    EXPECT_TRUE(f->trackingId().isNull());
    EXPECT_FALSE(f->FlightHistoryCodeshare.has_value());

    auto h = roundTrip<HistoryObj>(HistoryObj());
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->AirlineCode.isNull() && h->DepartureCodeDesc.isNull() &&
                h->FlightNumber.isNull());
    EXPECT_FALSE(h->DepartureDate.isValid());
    EXPECT_EQ(h->QueryTimePeriod, 0);
    EXPECT_EQ(h->DepartureType, 0);

    // Sets just the day and the period, so the texts around them must stay null while both values
    // return.
    HistoryObj only;
    only.DepartureDate = QDateTime(QDate(2011, 6, 15), QTime(0, 0));
    only.QueryTimePeriod = 8;
    h = roundTrip<HistoryObj>(only);
    EXPECT_EQ(h->DepartureDate, only.DepartureDate);
    EXPECT_EQ(h->QueryTimePeriod, 8);
    EXPECT_TRUE(h->AirlineCode.isNull());

    auto a = roundTrip<AggregatedAirport>(AggregatedAirport());
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Altimiter.isNull());
    EXPECT_FALSE(a->WeatherDayForecast.has_value());

    auto t = roundTrip<TripFlight>(TripFlight());
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->DepartureDate.isValid());
    EXPECT_TRUE(t->trackingId.isNull());
    EXPECT_FALSE(t->qzobj);
    EXPECT_FALSE(t->passengers.has_value());
    EXPECT_TRUE(t->reservations.isNull());

    auto p = roundTrip<FlightPathObject>(FlightPathObject());
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->sLocation || p->eLocation || p->qzObj || p->tfObj);
}

// The archives carry exactly the documented keys in the documented order.
TEST(RecordArchive, WritesTheDocumentedKeysInOrder) {
    // Empty records are enough here, because a key is written even when its value is absent. A
    // reader can therefore count on the same keys in each archive of a class.
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(FlightObject())).keys, kFlightKeys);
    // The count guards the expected list itself: dropping a key from both the class and the list
    // would otherwise pass unseen.
    EXPECT_EQ(kFlightKeys.size(), 61);
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(AggregatedAirport())).keys, kAirportKeys);
    EXPECT_EQ(kAirportKeys.size(), 57);
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(TripFlight())).keys, kTripFlightKeys);
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(TripObject())).keys,
              QStringList({"tripName", "tripid", "plenkoid", "startdate", "isAddedToPlenko",
                           "LastupdatedTime", "Status"}));
    // The trip flight is written last, after the two airport names, and not next to the flight
    // under "qzObj".
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(FlightPathObject())).keys,
              QStringList({"sLocation", "eLocation", "flightPosition", "airlineName", "qzObj",
                           "sAirportName", "dAirportName", "tfObj"}));
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(HistoryObj())).keys,
              QStringList({"AirlineCode", "AirlineCodeDesc", "ArrivalCode", "ArrivalCodeDesc",
                           "DepartureCode", "DepartureCodeDesc", "DepartureDate", "FlightNumber",
                           "QueryTimePeriod", "DepartureType"}));
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(FlightHistoryCodeshare())).keys,
              QStringList({"FlightNumber", "TailNumber", "PublishedDepartureDate",
                           "PublishedArrivalDate", "Designator", "AirlineCode", "AirlineName"}));
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(AirlineDetail())).keys,
              QStringList(
                  {"AirlineCode", "IATACode", "ICAOCode", "FAACode", "Name", "AirlineContactObj"}));
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(AirlineContact())).keys,
              QStringList({"AirlineCode", "Type", "Name", "Description", "AirlineContactPtObj"}));
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(AirlineContactPoint())).keys,
              QStringList({"CountryCode", "Type", "Value", "ContactingSituation"}));
    EXPECT_EQ(rootKeys(KeyedArchiver::archivedData(WeatherDayForecast())).keys,
              QStringList({"Day", "StartDate", "EndDate", "Forecast"}));
}

// Each text key is read into its own field and written back under the same key.
TEST(RecordArchive, EveryTextKeyMapsToItsOwnField) {
    struct Case {
        const char* cls;
        QStringList keys;
        ArchiveClassSet classes;
    };
    const std::vector<Case> cases = {
        {"FlightObject", kFlightKeys, FlightObject::archiveClasses()},
        {"AggregatedAirport", kAirportKeys, AggregatedAirport::archiveClasses()},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, ArchiveValue>> kv;
        // The two list keys are left out because they hold lists of records; a text in place of
        // the codeshare list makes the whole archive fail, as the test of refused archives shows.
        for (const QString& k : c.keys)
            if (k != "FlightHistoryCodeshare" && k != "WeatherDayForecast")
                kv.emplace_back(k, ArchiveValue::string("v-" + k));
        auto r = KeyedUnarchiver::unarchive(KeyedArchiver::archivedData(RawRecord(c.cls, kv)),
                                            c.classes);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // The coordinate keys pass as well, since a word such as "v-Latitude" is not a number out
        // of range and is kept. The tracking id passes because a stored id is not computed anew on
        // reading.
        RootKeys back = rootKeys(KeyedArchiver::archivedData(*r.root.toObject()));
        for (const auto& [k, v] : kv)
            EXPECT_EQ(back.texts.value(k), v.toString()) << c.cls << " " << k.toStdString();
    }
}

TEST(RecordArchive, SenderNameKeyIsExactAndTrackingIdIsComputedOnDecoding) {
    // "wifiSenderName" (other case) is not the sender name's key.
    auto r = KeyedUnarchiver::unarchive(
        KeyedArchiver::archivedData(
            RawRecord("FlightObject", {{"wifiSenderName", ArchiveValue::string("x")}})),
        FlightObject::archiveClasses());
    ASSERT_TRUE(r.ok());
    // Keys are matched by exact case. The unknown key is ignored: the archive still reads without
    // an error, and only the name is missing.
    EXPECT_TRUE(r.root.toObject<FlightObject>()->wifiSenderName.isNull());

    // Without a tracking id the decoder computes one; a stored one is kept until the
    // derivation computes it afresh.
    auto f = fullFlight();
    const QString id = f->trackingId();
    // Clears the id but leaves its parts in place, so the decoder can build the same id again from
    // the stored fields.
    f->setTrackingId(QString());
    auto back = roundTrip<FlightObject>(*f);
    EXPECT_EQ(back->trackingId(), id);
    // The parts are airline, number without leading zeros, departure time, departure airport,
    // arrival airport and arrival time. The times have a T between day and hour and stop at the
    // minute.
    EXPECT_EQ(id, "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45");

    f->setTrackingId("stored-id");
    // Without the arrival airport no id can be built. That separates the two steps below: decoding
    // still returns the stored id, while updateData computes it again and ends with null.
    f->DAirportCode = QString();
    back = roundTrip<FlightObject>(*f);
    EXPECT_EQ(back->trackingId(), "stored-id");
    back->updateData();
    EXPECT_TRUE(back->trackingId().isNull());
}

// The dates carry the airport's clock reading as if it were UTC, so no zone rule can shift them.
// The text has a two-digit month and minute but an unpadded day and hour: 6 May 2011 08:05:30
// becomes "2011-05-6 8:05", and the 30 seconds are lost.
TEST(RecordArchive, TripFlightDatesAreMinuteTextsOfTheWallClock) {
    // Even inside New York's spring-forward gap the reading is kept.
    jltest::ScopedTimeZone tz("America/New_York");
    struct Case {
        QDateTime in;
        const char* text;
        QDateTime out;
    };
    const std::vector<Case> cases = {
        {QDateTime(QDate(2011, 5, 6), QTime(8, 5, 30), QTimeZone::utc()), "2011-05-6 8:05",
         QDateTime(QDate(2011, 5, 6), QTime(8, 5), QTimeZone::utc())},
        {QDateTime(QDate(2011, 3, 13), QTime(2, 30), QTimeZone::utc()), "2011-03-13 2:30",
         QDateTime(QDate(2011, 3, 13), QTime(2, 30), QTimeZone::utc())},
        {QDateTime(QDate(2011, 11, 6), QTime(1, 30), QTimeZone::utc()), "2011-11-6 1:30",
         QDateTime(QDate(2011, 11, 6), QTime(1, 30), QTimeZone::utc())},
    };
    for (const Case& c : cases) {
        TripFlight tf;
        tf.AirlineCode = "AA";
        tf.FlightNumber = "0012";
        tf.AirportCode = "JFK";
        tf.DAirportCode = "LAX";
        tf.DepartureDate = c.in;
        tf.ArrivalDate = c.in.addSecs(3 * 3600);
        const QByteArray bytes = KeyedArchiver::archivedData(tf);
        // Checks the stored text itself. A writer and reader that shared a wrong format would
        // still agree with each other in the round trip below.
        EXPECT_EQ(rootKeys(bytes).texts.value("DepartureDate"), c.text);
        auto back =
            KeyedUnarchiver::unarchiveObject<TripFlight>(bytes, TripFlight::archiveClasses());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->DepartureDate, c.out) << c.text;
        // Decoding computed the tracking id from the same reading.
        EXPECT_EQ(back->trackingId.section(',', 2, 2),
                  c.out.toUTC().toString("yyyy-MM-dd'T'HH:mm"));
    }

    TripFlight tf;
    tf.AirlineCode = "AA";
    tf.FlightNumber = "0012";
    tf.AirportCode = "JFK";
    tf.DAirportCode = "LAX";
    tf.DepartureDate = QDateTime(QDate(2011, 5, 6), QTime(8, 5), QTimeZone::utc());
    tf.ArrivalDate = QDateTime(QDate(2011, 5, 6), QTime(11, 20), QTimeZone::utc());
    tf.updateTrackingId();
    EXPECT_EQ(tf.trackingId, "AA,12,2011-05-06T08:05,JFK,LAX,2011-05-06T11:20");
    // A number that cannot be read counts as 0 in the id and does not prevent one, unlike a
    // missing airport.
    tf.FlightNumber = "xyz";
    tf.updateTrackingId();
    EXPECT_EQ(tf.trackingId, "AA,0,2011-05-06T08:05,JFK,LAX,2011-05-06T11:20");
    // The field changes but the id is not updated, so the record holds an id that its fields could
    // no longer produce. Decoding must return it as stored.
    tf.AirportCode = QString();
    auto back = roundTrip<TripFlight>(tf);  // archived without id? it holds one: keep it
    EXPECT_EQ(back->trackingId, tf.trackingId);
    // With neither an id nor a departure airport, the decoder cannot build one and leaves it null.
    tf.trackingId = QString();
    back = roundTrip<TripFlight>(tf);
    EXPECT_TRUE(back->trackingId.isNull());

    // A text that is not a date leaves the date absent.
    auto r = KeyedUnarchiver::unarchive(
        KeyedArchiver::archivedData(
            RawRecord("TripFlight", {{"DepartureDate", ArchiveValue::string("6 May")}})),
        TripFlight::archiveClasses());
    // A bad date costs only that field; the rest of the archive still reads.
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.root.toObject<TripFlight>()->DepartureDate.isValid());
}

// A trip's archive has seven keys. The fields without a key are given values other than their
// defaults, so that one stored by mistake would show.
TEST(RecordArchive, TripKeepsOnlyItsArchivedFields) {
    TripObject t;
    t.tripName = "Summer";
    t.tripid = 12;
    t.plenkoid = "pk";
    t.startdate = QDateTime(QDate(2011, 6, 15), QTime(0, 0));
    t.Status = 1;
    t.isTripit = true;
    t.tripitid = 99;
    t.lastupdated = t.startdate;
    // The flights are set in both places where a trip holds them, the list and the per-day map,
    // and neither comes back. Whoever stores a trip has to store its flights separately.
    t.tripFlights << std::make_shared<TripFlight>();
    t.flights.insert("2011-06-15", t.tripFlights);
    auto back = roundTrip<TripObject>(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->tripName, "Summer");
    EXPECT_EQ(back->tripid, 12);
    EXPECT_EQ(back->plenkoid, "pk");
    EXPECT_EQ(back->startdate, t.startdate);
    EXPECT_EQ(back->Status, 1);
    EXPECT_FALSE(back->isTripit);
    EXPECT_EQ(back->tripitid, 0);
    EXPECT_FALSE(back->lastupdated.isValid());
    EXPECT_TRUE(back->tripFlights.isEmpty());
    EXPECT_TRUE(back->flights.isEmpty());
}

TEST(RecordArchive, RefusesBadArchivesWithAnError) {
    // A good archive as the starting point. The truncated case takes its first half, and the case
    // with too small a class set uses it whole.
    const QByteArray flight = KeyedArchiver::archivedData(*fullFlight());

    // A trip flight whose "qzobj" is the trip flight itself.
    QByteArray cyclic;
    {
        // Archive a trip flight, then point its qzobj at the root (UID 1).
        TripFlight tf;
        // An empty flight is enough: it puts a reference under "qzobj" that can be redirected
        // below.
        tf.qzobj = std::make_shared<FlightObject>();
        QByteArray bytes = KeyedArchiver::archivedData(tf);
        plist_t p = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &p);
        // Index 0 of "$objects" is the null entry and the root follows it, so 1 is the trip
        // flight. This relies on the archiver writing the root first.
        plist_t root = plist_array_get_item(plist_dict_get_item(p, "$objects"), 1);
        // Replaces the old reference; the dictionary takes over the new node, which must not be
        // freed separately. A decoder that followed it without noticing the loop would never
        // finish.
        plist_dict_set_item(root, "qzobj", plist_new_uid(1));
        char* bin = nullptr;
        uint32_t len = 0;
        plist_to_bin(p, &bin, &len);
        // Copies the bytes before libplist's buffer is freed on the next line.
        cyclic = QByteArray(bin, len);
        plist_to_bin_free(bin);
        plist_free(p);
    }

    auto many = fullFlight();
    CodeshareList lots;
    // Three hundred codeshares against a limit of 100 set just below. The limit applies to this
    // case alone; the other cases pass empty braces and use the default limits.
    for (int i = 0; i < 300; ++i) lots << std::make_shared<FlightHistoryCodeshare>();
    many->FlightHistoryCodeshare = lots;
    ArchiveLimits limits;
    limits.maxCount = 100;

    // A codeshare list that holds a flight.
    auto wrongElement = KeyedArchiver::archivedData(RawRecord(
        "FlightObject",
        {{"FlightHistoryCodeshare",
          ArchiveValue::array({ArchiveValue::object(std::make_shared<FlightObject>())})}}));

    struct Case {
        const char* what;
        QByteArray bytes;
        ArchiveClassSet classes;
        ArchiveLimits limits;
    };
    const std::vector<Case> cases = {
        {"truncated", flight.left(flight.size() / 2), FlightObject::archiveClasses(), {}},
        {"wrong class",
         KeyedArchiver::archivedData(TripObject()),
         FlightObject::archiveClasses(),
         {}},
        {"nested class not allowed", flight, ArchiveClassSet().add<FlightObject>(), {}},
        {"cycle", cyclic, TripFlight::archiveClasses(), {}},
        {"oversized count", KeyedArchiver::archivedData(*many), FlightObject::archiveClasses(),
         limits},
        {"wrong element", wrongElement, FlightObject::archiveClasses(), {}},
        {"text where a list belongs",
         KeyedArchiver::archivedData(
             RawRecord("FlightObject", {{"FlightHistoryCodeshare", ArchiveValue::string("x")}})),
         FlightObject::archiveClasses(),
         {}},
    };
    // Each refusal must give both an error and a null root, so a caller can never go on with a
    // half-read record.
    for (const Case& c : cases) {
        auto r = KeyedUnarchiver::unarchive(c.bytes, c.classes, c.limits);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_TRUE(r.root.isNull()) << c.what;
    }
    // Any record class is readable with the full set.
    EXPECT_TRUE(KeyedUnarchiver::unarchive(flight, allRecordClasses()).ok());
}

// An archive written by another property-list writer (a fixture) reads the same, and
// its readable form names every class.
TEST(RecordArchive, ReadsAnArchiveOfAnotherWriterAndDescribesIt) {
    // Other writers may number or order the objects differently. Reading must follow the
    // references and not rely on the positions our own archiver uses.
    auto r = KeyedUnarchiver::unarchive(jltest::readData("flight-other-writer.archive"),
                                        allRecordClasses());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    auto f = r.root.toObject<FlightObject>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FlightNumber, "0100");
    // The list and its size are asserted before index 0 is used.
    ASSERT_TRUE(f->FlightHistoryCodeshare && f->FlightHistoryCodeshare->size() == 1);
    EXPECT_EQ(f->FlightHistoryCodeshare->at(0)->AirlineCode, "AA");

    // Made from the decoded root, not from the archive's bytes, so it describes what the reader
    // understood.
    const QJsonObject json = KeyedArchiver::jsonDescription(r.root).toObject();
    EXPECT_EQ(json.value("$class").toString(), "FlightObject");
    EXPECT_EQ(json.size(), 62);  // 61 keys and the class
    // The key is there with a null value. A missing key would be undefined in Qt's JSON and fail
    // this check, so absent fields stay visible in the description.
    EXPECT_TRUE(json.value("TailNumber").isNull());
    EXPECT_EQ(
        json.value("FlightHistoryCodeshare").toArray().at(0).toObject().value("$class").toString(),
        "FlightHistoryCodeshare");
}
