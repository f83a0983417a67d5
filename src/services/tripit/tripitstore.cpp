/*
 * Reads, upserts and deletes the imported trip and air object rows through prepared SQLite
 * statements. A record is written in two stages: a static function flattens it to a plain row
 * holding its keyed archive, then a write function inserts that row, or updates the stored one
 * when the insert meets a constraint. The status answers of an object's flights take another path:
 * one archived list is read, changed and written back. Operations on rows hold the busy flag from
 * start to end, and each statement asks for the database handle anew, so an override applies from
 * the next statement on.
 */
#include "services/tripit/tripitstore.h"

#include <QDate>
#include <QDateTime>

#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/localstore.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/numbers.h"
#include "platform/sqlite/statement.h"

namespace jl {

TripItStore::TripItStore(AppDelegateState& state) : state_(state) {}

sqlite3* TripItStore::db() const { return dbOverride_ ? dbOverride_ : state_.database(); }
// The choice of flag does not look at the override: with a local store its flag is taken even when
// the rows are in another database, and the member flag serves when there is no store.
sql::BusyFlag& TripItStore::busy() { return state_.store ? state_.store->busyFlag() : ownBusy_; }

namespace {
// Takes no busy flag itself; both callers hold it for the whole read.
std::vector<qint64> integers(sqlite3* db, const char* sql) {
    std::vector<qint64> out;
    sql::Statement s(db, sql);
    while (s.next()) out.push_back(s.integer(0));
    return out;
}
}  // namespace

std::vector<qint64> TripItStore::tripItIds() {
    sql::BusyGuard guard(busy());
    return integers(db(), "select tripitid from tripit");
}

std::vector<qint64> TripItStore::tripItObjectIds() {
    sql::BusyGuard guard(busy());
    return integers(db(), "select tripitobjid from tripitobjects");
}

void TripItStore::deleteTripByTripItId(qint64 tripitId) {
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "delete from tripit where tripitid=?");
    if (s) s.bindInt(1, tripitId).run();
}

std::optional<double> TripItStore::startDateSeconds(const QString& startDate) {
    if (startDate.size() != 10) return std::nullopt;
    // Digits and hyphens only, read by position: no locale, era or calendar of
    // the device takes part.
    for (int i = 0; i < 10; ++i) {
        const QChar c = startDate.at(i);
        // The conditional covers the whole test: positions 4 and 7 must be hyphens, the others
        // digits. isDigit() also accepts digits of other scripts, which lie above '9', hence the
        // second comparison.
        if (i == 4 || i == 7 ? c != QLatin1Char('-') : !c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    const QDate day(startDate.left(4).toInt(), startDate.mid(5, 2).toInt(),
                    startDate.mid(8, 2).toInt());
    // Ten well-placed characters can still name no day: "2023-02-30" passes the loop and is
    // refused here.
    if (!day.isValid()) return std::nullopt;
    // Midnight is that of the device's zone: "2024-01-01" gives 1704067200 in UTC and 1704060000
    // two hours east of it.
    return double(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
}

TripItStore::TripRow TripItStore::tripRow(const Trip& trip, const QString& timestamp) {
    // A time no date can hold is kept as none, as a missing one is.
    const double updated = timestamp.toDouble();
    return {trip.Tripid, trip.display_name, KeyedArchiver::archivedData(trip),
            startDateSeconds(trip.start_date), checkedMSecs(updated) ? updated : 0};
}

TripItStore::ObjectRow TripItStore::objectRow(const AirObject& object) {
    // An object without its base record gets 0 for both ids instead of a null access.
    return {object.objObject ? object.objObject->Objid : 0,
            object.objObject ? object.objObject->trip_id : 0, KeyedArchiver::archivedData(object)};
}

void TripItStore::updateTripDatabase(const Trip& trip, const QString& timestamp) {
    writeTrip(tripRow(trip, timestamp));
}

void TripItStore::updateTripitObjectDatabase(const AirObject& object) {
    writeObject(objectRow(object));
}

void TripItStore::writeTrip(const TripRow& row) {
    sql::BusyGuard guard(busy());
    sql::Statement ins(db(),
                       "insert into Tripit(tripitid,tripname,tripitdata,startdate,lastupdated,"
                       "issyncing) values(?,?,?,?,?,?)");
    if (!ins) return;
    ins.bindInt(1, row.tripitid).bind(2, row.name).bindBlob(3, row.archive);
    // A missing start is stored as NULL, since 0 would read as a day in 1970.
    if (row.start)
        ins.bind(4, *row.start);
    else
        ins.bindNull(4);
    ins.bind(5, row.updated).bindInt(6, 1);
    // The low byte is the primary result code, so extended codes match too: a unique-key clash may
    // come as 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Any other result, success or
    // failure, ends the write here.
    if ((ins.step() & 0xff) != SQLITE_CONSTRAINT) return;
    sql::Statement up(db(),
                      "update tripit set tripname = ?,tripitdata =?,startdate=? , "
                      "lastupdated=?,issyncing=? where tripitid= ?");
    if (!up) return;
    up.bind(1, row.name).bindBlob(2, row.archive);
    if (row.start)
        up.bind(3, *row.start);
    else
        up.bindNull(3);
    up.bind(4, row.updated).bindInt(5, 1).bindInt(6, row.tripitid);
    up.run();
}

void TripItStore::writeObject(const ObjectRow& row) {
    sql::BusyGuard guard(busy());
    sql::Statement ins(db(),
                       "insert into tripitobjects(tripitobjid,tripitid,objectdata,issyncing) "
                       "values(?,?,?,?)");
    if (!ins) return;
    ins.bindInt(1, row.objid).bindInt(2, row.tripid).bindBlob(3, row.archive).bindInt(4, 1);
    if ((ins.step() & 0xff) != SQLITE_CONSTRAINT) return;
    // The object is known by its TripIt id alone: one that TripIt moved to another
    // trip is renewed under its new trip, keeping its local id and answers.
    sql::Statement up(db(),
                      "update tripitobjects set objectdata = ?,issyncing=?,tripitid=? "
                      "where tripitobjid=?");
    if (!up) return;
    up.bindBlob(1, row.archive).bindInt(2, 1).bindInt(3, row.tripid).bindInt(4, row.objid);
    up.run();
}

void TripItStore::deleteTripIt(qint64 localTripId) {
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "delete from tripit where tripid=?");
    if (s) s.bindInt(1, localTripId).run();
}

void TripItStore::deleteTripitObject(qint64 tripitObjectId) {
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "delete from tripitobjects where tripitobjid=?");
    if (s) s.bindInt(1, tripitObjectId).run();
}

void TripItStore::updateQZOBJforTripit(const TripFlight& flight) {
    // A flight without a stored row or without an answer leaves the table untouched.
    if (flight.objectRowId <= 0 || !flight.qzobj) return;
    sql::BusyGuard guard(busy());
    // The key here is the local objid, unlike writeObject() and deleteTripitObject(), which go by
    // tripitobjid.
    sql::Statement sel(db(), "select qzobj from tripitobjects where objid =?");
    if (!sel) return;
    sel.bindInt(1, flight.objectRowId);
    if (!sel.next()) return;
    const QByteArray blob = sel.blob(0);
    std::vector<ArchiveValue> answers;
    if (!blob.isEmpty()) {
        // A list that cannot be unarchived, or whose root is no array, counts as empty, so the
        // write below replaces it with a list holding just the new answer.
        UnarchiveResult r = KeyedUnarchiver::unarchive(blob, FlightObject::archiveClasses());
        if (r.ok() && r.root.type() == ArchiveValue::Type::Array) answers = r.root.items();
    }
    const ArchiveValue entry = ArchiveValue::object(flight.qzobj.record());
    // With two stored answers, index 1 replaces the second and index 2 is appended as the third; a
    // negative index is appended as well.
    if (flight.segmentIndex >= 0 && flight.segmentIndex < qint64(answers.size()))
        answers[size_t(flight.segmentIndex)] = entry;
    else
        answers.push_back(entry);
    const QByteArray archive = KeyedArchiver::archivedData(ArchiveValue::array(std::move(answers)));
    sql::Statement up(db(), "update tripitobjects set qzobj = ? where objid=?");
    if (up) up.bindBlob(1, archive).bindInt(2, flight.objectRowId).run();
}

}  // namespace jl
