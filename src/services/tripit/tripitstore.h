#pragma once
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sqlite/busyflag.h"

namespace jl {
class AirObject;
class AppDelegateState;
class Trip;
class TripFlight;

// The imported TripIt data in the user database:
//
//   Tripit(tripid, tripitid unique, tripname, tripitdata, startdate, lastupdated, issyncing)
//   tripitobjects(objid, tripitobjid unique, tripitid, objectdata, issyncing, qzobj)
//
// tripitdata is the keyed archive of a Trip, objectdata of an AirObject, qzobj of
// the list of status answers stored for the object's flights (never written by
// an import). An import renews each row an answer holds (issyncing 1) and after
// its last answer deletes the rows no answer renewed; which rows those are it
// keeps in memory while it runs (lowering every row's mark first would rewrite
// every stored row). Each operation takes the user database's busy flag once;
// SQLite failures other than the unique-key clash of an upsert are not reported.
class TripItStore {
public:
    explicit TripItStore(AppDelegateState& state);
    // Another user database than the state's (tools that open a data folder).
    void setDatabase(sqlite3* db) { dbOverride_ = db; }
    // The database the rows are in (an import writes one answer in one transaction).
    sqlite3* database() const { return db(); }

    // TripIt's ids of the stored trips and air objects (what an import may sweep).
    std::vector<qint64> tripItIds();
    std::vector<qint64> tripItObjectIds();
    // Deletes one trip by TripIt's id (the sweep).
    void deleteTripByTripItId(qint64 tripitId);
    // Upserts, renewing the row's mark. A trip's local tripid and an object's
    // objid and qzobj survive the update; an object that moved to another trip
    // takes its new trip id.
    void updateTripDatabase(const Trip& trip, const QString& timestamp);
    void updateTripitObjectDatabase(const AirObject& object);
    // The same in two halves: the row as it will be stored (the record archived as
    // it is now), and its upsert.
    struct TripRow {
        qint64 tripitid = 0;
        QString name;
        QByteArray archive;
        std::optional<double> start;
        double updated = 0;
    };
    struct ObjectRow {
        qint64 objid = 0, tripid = 0;
        QByteArray archive;
    };
    static TripRow tripRow(const Trip& trip, const QString& timestamp);
    static ObjectRow objectRow(const AirObject& object);
    void writeTrip(const TripRow& row);
    void writeObject(const ObjectRow& row);
    // Deletes one trip by its local id / one object by TripIt's id.
    void deleteTripIt(qint64 localTripId);
    void deleteTripitObject(qint64 tripitObjectId);
    // Stores the trip flight's current answer (its qzobj) in its object's row,
    // at its segment index (appended when the list is shorter).
    void updateQZOBJforTripit(const TripFlight& flight);

    // The start date column of a trip: local midnight of its "yyyy-MM-dd" day in
    // seconds since 1970, read the same whatever the device's language; none
    // when the text is not such a day.
    static std::optional<double> startDateSeconds(const QString& startDate);

private:
    sqlite3* db() const;
    sql::BusyFlag& busy();

    AppDelegateState& state_;
    sqlite3* dbOverride_ = nullptr;
    sql::BusyFlag ownBusy_;
};

}  // namespace jl
