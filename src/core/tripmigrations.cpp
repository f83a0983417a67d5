// Start-up conversions of the earlier trips table `trips`(TRIPID, tripname,
// flights[, startdate]) into the synchronised trip tables. `flights` holds the
// keyed archive of either a dictionary of day texts to arrays of TripFlight (the
// older form) or one array of TripFlight (the list form).
//
// Each conversion is one transaction and finds its own work by a probe, so a
// conversion cut off half-way (the process killed) leaves the database as it was
// and runs again in full at the next start.
#include <QMap>

#include "core/appstate.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "platform/foundation/numbers.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"

namespace jl {

namespace {

constexpr const char* kUpdateV55Key = "updatev55";

const char* const kCreateTrips =
    "CREATE TABLE PLENKOTRIPS(TRIPID integer primary key,PLENKOTRIPID text unique,Lastupdated "
    "double,Status "
    "integer,Tripdata blob);";
const char* const kCreateObjects =
    "CREATE TABLE PLENKOOBJECTS(Objectid integer primary key,Localtripid integer,PLENKOTRIPID "
    "text,PLENKOOBJECTID "
    "text unique,Lastupdated double,Status integer,Objectdata blob,Objectdetail blob,isUpdate "
    "text);";

enum class FlightsForm { None, Dictionary, List };

struct OldTrip {
    std::shared_ptr<TripObject> trip;
    FlightsForm form = FlightsForm::None;
};

const ArchiveClassSet& tripFlightClasses() {
    static const ArchiveClassSet set = TripFlight::archiveClasses();
    return set;
}

// One row's flights blob, in whichever form it holds.
FlightsForm readFlights(const QByteArray& blob, TripObject& t) {
    if (blob.isEmpty()) return FlightsForm::None;
    const UnarchiveResult r = KeyedUnarchiver::unarchive(blob, tripFlightClasses());
    if (!r.ok()) return FlightsForm::None;
    auto flightsOf = [](const ArchiveValue& array) {
        TripFlightList out;
        for (const ArchiveValue& v : array.items())
            if (auto f = v.toObject<TripFlight>()) out.append(std::move(f));
        return out;
    };
    if (r.root.type() == ArchiveValue::Type::Dictionary) {
        const auto& keys = r.root.dictionaryKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            t.flights.insert(keys[i], flightsOf(r.root.items()[i]));
        return FlightsForm::Dictionary;
    }
    if (r.root.type() == ArchiveValue::Type::Array) {
        t.tripFlights = flightsOf(r.root);
        return FlightsForm::List;
    }
    return FlightsForm::None;
}

// Every flight of the dictionary form in one list, in departure order.
TripFlightList flattened(const TripObject& t) {
    TripFlightList all;
    for (const auto& day : t.flights) all.append(day);
    TripStore::sortFlights(all);
    return all;
}

QByteArray archiveFlights(const TripFlightList& flights) {
    std::vector<ArchiveValue> items;
    items.reserve(size_t(flights.size()));
    for (const auto& f : flights) items.push_back(ArchiveValue::object(f));
    return KeyedArchiver::archivedData(ArchiveValue::array(std::move(items)));
}

// The earlier table's row the statement is on; its start date too when asked.
OldTrip oldTripFromRow(const sql::Statement& s, bool withStartDate) {
    OldTrip row;
    row.trip = std::make_shared<TripObject>();
    row.trip->tripid = s.integer(0);
    row.trip->tripName = s.text(1);
    row.form = readFlights(s.blob(2), *row.trip);
    // A start no whole number of seconds holds is no start, as a missing one.
    if (withStartDate && s.columnCount() > 3 && s.real(3) > 0)
        if (const std::optional<qint64> secs = checkedInteger<qint64>(s.real(3)))
            row.trip->startdate = service::wallClockFromSecs(*secs);
    return row;
}

// The rows of the earlier table; nullopt when it cannot be read.
std::optional<QList<OldTrip>> readOldTrips(sqlite3* db, bool byStartDate) {
    sql::Statement s(db, byStartDate ? "select * from trips order by startdate desc"
                                     : "select * from trips order by tripid desc");
    if (!s) return std::nullopt;
    QList<OldTrip> out;
    while (s.next()) out.append(oldTripFromRow(s, byStartDate));
    return out;
}

}  // namespace

void TripStore::populateOldTripList() {
    auto rows = readOldTrips(db(), TripsMigrated);
    if (!rows) return;
    TripObjectList list;
    for (const OldTrip& r : *rows) list.append(r.trip);
    tripList() = list;
}

void TripStore::migrationv55() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.hasKey(QLatin1String(kUpdateV55Key))) return;
    auto markDone = [&] {
        defaults.setString(QLatin1String(kUpdateV55Key), QStringLiteral("updated"));
        defaults.synchronize();
        tripList().clear();
    };

    const auto rows = readOldTrips(db(), TripsMigrated);
    if (!rows) {
        markDone();
        return;
    }
    sql::Transaction tx(db());
    for (const OldTrip& r : *rows) {
        if (r.form == FlightsForm::List) break;  // already converted
        if (r.form != FlightsForm::Dictionary) continue;
        sql::Statement s(db(), "update trips set flights=? where TRIPID=?");
        s.bindBlob(1, archiveFlights(flattened(*r.trip))).bindInt(2, r.trip->tripid);
        if (s.step() != SQLITE_DONE) return;  // rolled back; tried again at the next start
    }
    if (tx.isActive() && !tx.commit()) return;
    markDone();
}

bool TripStore::updateTripMigration() {
    TripsMigrated = false;
    {
        sql::Statement probe(db(), "select startdate from trips limit 1");
        if (probe) {
            TripsMigrated = true;
            return true;
        }
    }
    sql::Transaction tx(db());
    {
        sql::Statement alter(db(), "alter table Trips add column startdate double;");
        if (!alter) return true;  // no earlier table
        if (alter.step() != SQLITE_DONE) return true;
    }
    const auto rows = readOldTrips(db(), true);
    if (rows) {
        for (const OldTrip& r : *rows) {
            const TripFlightList flights =
                r.form == FlightsForm::Dictionary ? flattened(*r.trip) : r.trip->tripFlights;
            QDateTime earliest;
            for (const auto& f : flights)
                if (f->DepartureDate.isValid() &&
                    (!earliest.isValid() || f->DepartureDate < earliest))
                    earliest = f->DepartureDate;
            if (!earliest.isValid()) continue;
            sql::Statement s(db(), "update trips set startdate=? where TRIPID=?");
            s.bind(1, double(earliest.toSecsSinceEpoch())).bindInt(2, r.trip->tripid);
            if (s.step() != SQLITE_DONE) return true;  // rolled back
        }
    }
    if (tx.commit()) TripsMigrated = true;
    return true;
}

bool TripStore::tripsTableMigration() {
    {
        sql::Statement probe(db(), "select * from PLENKOTRIPS limit 1");
        if (probe) return true;
    }
    sql::Transaction tx(db(), true);
    if (!sql::execScript(db(), kCreateTrips) || !sql::execScript(db(), kCreateObjects)) return true;

    QList<OldTrip> rows;
    {
        sql::Statement s(db(), "select * from trips;");
        if (!s) {
            tx.commit();
            return true;
        }
        while (s.next()) rows.append(oldTripFromRow(s, true));
        if (s.lastResult() != SQLITE_DONE)
            return true;  // unreadable: rolled back, tried again next start
    }

    const bool pad = tablet();
    TripObjectList moved;
    sql::Statement insertTrip(db(),
                              "insert into PLENKOTRIPS(Lastupdated,Status,Tripdata) values(?,?,?)");
    sql::Statement insertObject(
        db(),
        "insert into PLENKOOBJECTS(Localtripid,Lastupdated,Status,Objectdata,"
        "Objectdetail) values(?,?,?,?,?)");
    if (!insertTrip || !insertObject) return true;
    for (OldTrip& r : rows) {
        TripObject& t = *r.trip;
        // A table still in the dictionary form (never converted here) moves too.
        if (r.form == FlightsForm::Dictionary) t.tripFlights = flattened(t);
        sortFlights(t.tripFlights);
        moved.append(r.trip);

        t.Status = kTripStatusAdded;
        insertTrip.reset();
        insertTrip.bind(1, t.LastupdatedTime)
            .bind(2, t.Status)
            .bindBlob(3, KeyedArchiver::archivedData(tripDataDictionary(t, pad)));
        if (insertTrip.step() != SQLITE_DONE) return true;
        t.tripid = sqlite3_last_insert_rowid(db());

        for (const auto& f : t.tripFlights) {
            f->Status = kTripStatusAdded;
            TripFlight copy = *f;
            copy.airlineConfirmationNumber = QString();
            ArchiveValue dictionary = flightDictionary(copy, staticdb(), pad);
            if (!pad)
                dictionary.insert(QStringLiteral("localobjectid"),
                                  ArchiveValue::string(QString::number(f->rowId)));
            ArchiveValue object = ArchiveValue::dictionary();
            object.insert(QStringLiteral("flights"), ArchiveValue::array({dictionary}));

            QByteArray detail;
            if (f->qzobj) {
                if (f->trackingId.isEmpty()) f->updateTrackingId();
                if (!f->trackingId.isEmpty()) {
                    ArchiveValue answers = ArchiveValue::dictionary();
                    answers.insert(f->trackingId, ArchiveValue::object(f->qzobj.record()));
                    detail = KeyedArchiver::archivedData(answers);
                }
            }
            insertObject.reset();
            insertObject.bindInt(1, t.tripid)
                .bind(2, f->LastupdatedTime)
                .bind(3, f->Status)
                .bindBlob(4, KeyedArchiver::archivedData(object))
                .bindBlob(5, detail);
            if (insertObject.step() != SQLITE_DONE) return true;
            f->rowId = sqlite3_last_insert_rowid(db());
        }
    }
    insertTrip = sql::Statement();
    insertObject = sql::Statement();
    if (!sql::execScript(db(), "drop table trips;")) return true;
    if (tx.commit()) tripList() = moved;
    return true;
}

}  // namespace jl
