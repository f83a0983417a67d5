#pragma once
#include <sqlite3.h>

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/tripmodel.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/sqlite/busyflag.h"

namespace jl {
class AirObject;
class AppDelegateState;
namespace sql {
class Statement;
}

using TripObjectList = QList<std::shared_ptr<TripObject>>;

// Row status of a trip or trip flight towards the trip-sync service.
enum TripRowStatus : int {
    kTripStatusInStep = 0,   // as the service has it
    kTripStatusAdded = 1,    // made on this device, not yet sent
    kTripStatusChanged = 2,  // changed on this device since the last sync
    kTripStatusDeleted = 3,  // deleted on this device; the row stays until the service confirms
};

// The status of a row edited on this device: one the service has not had yet stays
// added (the next pass sends it as an add, with all that was edited on it; the
// service drops an update of a row it does not know); any other becomes changed.
inline int statusAfterEdit(int status) {
    return status == kTripStatusAdded ? int(kTripStatusAdded) : int(kTripStatusChanged);
}

// The user's own trips in the user database, and the trip list built from them
// and from the TripIt tables (tripList(), held here). The trips service owns the
// application's store (services/trips/tripsservice.h).
//
//   PLENKOTRIPS(TRIPID, PLENKOTRIPID, Lastupdated, Status, Tripdata)
//   PLENKOOBJECTS(Objectid, Localtripid, PLENKOTRIPID, PLENKOOBJECTID, Lastupdated,
//                 Status, Objectdata, Objectdetail, isUpdate)
//
// Tripdata is the keyed archive of { name, start_date "yyyy-MM-dd" }. One
// PLENKOOBJECTS row is one booking: Objectdata is the archive of { flights: [flight
// dictionary...], passengers, reservation_info }, a flight's index in `flights` is
// its segmentIndex; Objectdetail is the archive of { tracking id: FlightObject },
// the last status answer saved for each flight. The flight dictionary (see
// flightDictionary()) is also the form in which the trip-sync service sends and
// receives a flight. Columns are read by position.
//
//   OBJECTDEPARTURES(Objectid, Length, Departures)
//
// beside them holds, for a booking row, what the list's order needs of its archive
// without decoding it: Length is the byte length of the Objectdata it was worked
// out from, Departures each flight's departure (seconds since 1970 of its
// wall-clock reading, or the smallest 64-bit number for none) as 8 bytes, little
// endian, in the archive's flight order. Triggers on PLENKOOBJECTS drop a row's
// entry whenever the row is inserted, updated or deleted, by whatever connection
// or build: an entry that is there is the archive's. An entry whose Length
// differs, or a table without its three triggers, counts as none; a row without
// an entry is decoded, and its entry written after the build (storeDepartures).
//
// Every operation runs on the main thread under the user database's busy flag and
// binds every value it writes. A write that touches more than one row is one
// transaction. A statement that does not prepare (a missing table) is skipped
// without a message, as the trip tables may not exist yet on an old database.
//
// Trip flight dates are wall-clock readings (see core/servicevalues.h); the store
// writes and reads them as "yyyy-MM-dd" and "HH:mm:ss" texts of that reading.
class TripStore {
public:
    // Works on the state's user and reference databases and busy flag.
    explicit TripStore(AppDelegateState& state);
    ~TripStore();
    TripStore(const TripStore&) = delete;
    TripStore& operator=(const TripStore&) = delete;

    // Another user database than the state's (tools that open a data folder
    // themselves); the reference database comes from the state as always.
    void setDatabase(sqlite3* db);
    // The user database the store works on.
    sqlite3* userDatabase() const { return db(); }
    // The tablet's variant of the writers (empty texts left out of Tripdata and
    // time-zone keys, a new trip inserted with its service id). By default the
    // device profile decides.
    void setTabletVariant(std::optional<bool> tablet) { tabletOverride_ = tablet; }

    // ---- the trip list
    // The trips as last built (or as the start-up migration read them), always
    // whole: a list the start left to be made (prepareTripList) is made here, on
    // the first read, before it is handed out.
    TripObjectList& tripList();
    const TripObjectList& tripList() const;
    // Rebuilds the list: local trips (without deleted trips and
    // flights) and TripIt trips, flights sorted by departure, trips without
    // flights left out, trips sorted by start date. The trip and flight objects
    // are new at every build; the status answers and TripIt bookings of rows
    // that did not change since the last build are the previous list's objects.
    // While the store has not changed since the last build, a build reads
    // nothing and makes its objects from what that build read.
    void populateTripList();
    // The start's build: reads the rows the list is made of (in one read, as
    // populateTripList does) and works out what the trips screens show of it
    // first (the shown... calls below) without making the list, which is made
    // once, when it is first read. The booking archives whose flights' departures
    // the store keeps beside them (OBJECTDEPARTURES, below) are left in the store:
    // a trip's are read (by row id) and decoded when it is made, the others' when
    // the list is made, while the store is still as that read found it (its
    // Stamp). A store changed in between gives a list made from a new read of the
    // whole store, and the screens are told (setShownListReplaced). The trips'
    // names are decoded when first asked for. A store with TripIt bookings gets its
    // list at once.
    void prepareTripList();
    // Called (at once, by whichever call found the store changed) when the list
    // the start's read showed was replaced by one made from the store as it is
    // now: a screen shown trips, counts or names of the earlier read reads them
    // again.
    void setShownListReplaced(std::function<void()> replaced) {
        shownListReplaced_ = std::move(replaced);
    }
    // Whether the list waits to be made (prepareTripList; no reader yet).
    bool isListWaiting() const { return bool(waiting_); }
    // Makes part of a waiting list: its trips in the order they show, one after
    // another until `budget` has been spent (at least one), and the list once they
    // all are. Answers whether the list is made (or was not waiting). Between two
    // parts the window paints; a reader of the list meanwhile gets it whole.
    bool makeWaitingListPart(std::chrono::nanoseconds budget);
    // Writes the departures of the booking rows the last read decoded and found
    // without a valid entry; nothing while the list waits, inside another
    // transaction, on a store that changed since that read, or on a read-only one.
    void storeDepartures();

    // ---- the list as the trips screens show it, by section (a trip) and row (a
    // flight): the whole list's, or while it waits the same trips, counts and
    // names worked out from the rows, each trip made (whole, as the list will have
    // it) when it is first asked for.
    int shownTripCount() const;
    int shownFlightCount(int section) const;
    QString shownTripName(int section) const;
    std::shared_ptr<TripObject> shownTrip(int section);
    // The first flight that did not depart before yesterday (isOlderFlight), as
    // (section, row); none when every one did.
    std::optional<std::pair<int, int>> firstFlightNotOlder(const QDate& today);
    // The booking archives the list's builds decoded so far.
    int bookingsDecoded() const { return bookingsDecoded_; }
    // The booking archives the list's reads took out of the store so far.
    int archivesRead() const { return archivesRead_; }

    // Whether the list is the list the last build made, as that build left it,
    // and the store has not changed since (no row by this connection or another,
    // no table): a build now would make the same list. What the list's objects
    // hold may still have been changed in memory.
    bool isListCurrent();
    // The builds of the list so far.
    int listBuilds() const { return listBuilds_; }
    // The local trips that still hold a flight, in row order, for the pickers.
    // Trips left without flights are deleted from the store.
    TripObjectList loadTripNames();
    // Whether a row holds that service id.
    bool isFlightExist(const QString& plenkoObjectId);
    bool isTripExist(const QString& plenkoTripId);

    // Comparison of two trip flights by departure (<0, 0, >0); a flight without a
    // departure compares as the same as any other.
    static int tripDateSort(const TripFlight& a, const TripFlight& b);
    static int tripDateSortIPad(const TripFlight& a, const TripFlight& b) {
        return tripDateSort(a, b);
    }
    // The same for two trips by start date.
    static int tripObjDateSort(const TripObject& a, const TripObject& b);
    static int tripObjDateSortIPad(const TripObject& a, const TripObject& b) {
        return tripObjDateSort(a, b);
    }
    // Sorts flights or trips by those dates, the ones without a date last.
    static void sortFlights(TripFlightList& flights);
    static void sortTrips(TripObjectList& trips);

    // Whether a flight's path crosses the 180th meridian, from its airports'
    // offsets from UTC in whole hours: not when both lie on the same side of
    // Greenwich or the offsets are less than 15 hours apart.
    static bool isTimeStampFor(int departureOffset, int arrivalOffset);

    // The rows the trip-sync service has not seen as they are (Status other than
    // 0): trips, and one trip flight per flight of a booking. A list whose
    // statement does not prepare is left as it was.
    void readUnsynchronised(TripObjectList& trips, TripFlightList& segments);

    // Every write of the store (those below, and loadTripNames' deletes) first
    // makes a list the start left to be made, from the start's read: what a write
    // then changes of the list in memory, it changes in that list.

    // ---- screen-side writes (the caller sets Status before)
    // Stores the trip row; sets tripid on insert. A TripIt trip is not written.
    // Answers whether the row is stored (false: the write failed, the disk full,
    // say; a TripIt trip needs no row).
    bool SaveTrip(TripObject* trip);
    bool SaveTrip(const std::shared_ptr<TripObject>& trip) { return SaveTrip(trip.get()); }
    // Stores the flight in its booking row (inserting a one-flight row in `trip`
    // when the flight has none yet, and setting rowId). Answers whether it is stored.
    bool saveMyFlight(TripFlight& flight, const TripObject* trip);
    bool saveMyFlight(TripFlight& flight, const std::shared_ptr<TripObject>& trip) {
        return saveMyFlight(flight, trip.get());
    }
    // Removes the flight from its booking row: Status 2 while other flights remain
    // (the booking's other details kept), else Status 3. The flights of the same
    // booking in the list get their new segment indexes.
    void updateSegment(TripFlight& flight);
    // Told, once a write is done, of the flights that left the user's trips with it
    // (a booking row deleted, or a booking the trip-sync service sent again without
    // them) and of those the service's answer put into them (a row inserted, or a
    // booking sent with them), each as the list would hold it, with its row's ids.
    // A flight whose row was deleted on this device (Status 3) had left before.
    // The trips service keeps the calendar events of the flights with it.
    using FlightsMoved =
        std::function<void(const TripFlightList& left, const TripFlightList& arrived)>;
    void setFlightsMoved(FlightsMoved moved) { flightsMoved_ = std::move(moved); }

    // Delete rows at once, whatever their status. An id below 1 deletes nothing.
    void deleteTrip(qint64 localTripId);
    void deleteSegmentFlights(qint64 localObjectId);
    void deleteFlights(qint64 localTripId);
    // Deletes every row the service knows (with a service id); rows never sent stay.
    void deleteAllTrips();

    // ---- sync-side writes: entries of the trip-sync service's answer. Text
    // values may arrive as texts or numbers.
    // A trip entry { localtripid, tripid, last_modified_time, trip: { name, start_date } }.
    void updateMyTripWithDict(const QJsonObject& entry, int status);
    void SaveMyTripWithDict(const QJsonObject& entry, int status);
    // An object entry { localobjectid, localtripid, objectid, tripid,
    // last_modified_time, object: { flights, passengers, reservation_info } }.
    void updateMyFlight(const QJsonObject& entry, int status);
    void saveMyFlightWithDict(const QJsonObject& entry, int status);
    // Local ids of the rows holding a service id; 0 when none.
    qint64 getObjectid(const QString& plenkoObjectId);
    qint64 getLocaltripid(const QString& plenkoTripId);
    // The service ids a local trip or object row holds; empty when none (never
    // synchronised) or no row.
    QString serviceTripIdOf(qint64 localTripId);
    QString serviceObjectIdOf(qint64 localObjectId);
    // The isUpdate column of an object row (its id as text); null when NULL or no row.
    QString getisFirstTimeUpdated(const QString& localObjectId);

    // ---- start-up migrations of the earlier trips table (no busy flag: they run
    // before any screen exists). Each one is one transaction.
    // Phone: reads the earlier `trips` table into the list.
    void populateOldTripList();
    // Phone: rewrites the earlier table's per-day flight dictionaries as sorted lists.
    void migrationv55();
    // Phone: adds the earlier table's startdate column and fills it; always true.
    bool updateTripMigration();
    // Both: creates the trip tables and moves the earlier table's trips into them,
    // then drops it; always true.
    bool tripsTableMigration();
    // The phone's flag: the earlier table has its startdate column.
    bool TripsMigrated = false;

    // ---- row forms (also for the trip-sync client)
    // The flight dictionary of a trip flight. The airports' time-zone names come
    // from the reference database; null staticdb leaves them out.
    static ArchiveValue flightDictionary(const TripFlight& flight, sqlite3* staticdb, bool tablet);
    // The same with the state's reference database and this device's variant.
    ArchiveValue flightDictionary(const TripFlight& flight) const {
        return flightDictionary(flight, staticdb(), tablet());
    }
    // A trip flight from a flight dictionary (the flight fields, dates and note;
    // ids, offsets and the tracking id are the caller's).
    static std::shared_ptr<TripFlight> flightFromDictionary(const ArchiveValue& dictionary);
    // Tripdata's dictionary of a trip.
    static ArchiveValue tripDataDictionary(const TripObject& trip, bool tablet);

    // JSON of the service and the archived dictionaries: objects become
    // dictionaries, whole numbers integers, other numbers reals.
    static ArchiveValue archiveValueFromJson(const QJsonValue& json);
    static QJsonValue jsonFromArchiveValue(const ArchiveValue& value);

    // Day and day-and-time texts of the store, read as wall-clock values.
    static QDateTime dayFromText(const QString& text);
    static QDateTime dayAndTimeFromText(const QString& text);

private:
    sqlite3* db() const;
    sqlite3* staticdb() const;
    sql::BusyFlag& busy();
    bool tablet() const;

    // The reads of the trip list, prepared on the user database on first use and
    // kept: read() answers one reset and ready to step (again prepared when the
    // database changed). Each is reset again when its ReadUse ends.
    enum class Read {
        Trips,
        Bookings,
        PlainBookings,
        TripItTrips,
        TripItObjects,
        DataVersion,
        SchemaVersion,
        DepartureTriggers,
        BookingColumns,
        BookingArchives
    };
    class ReadUse;
    struct Reads;
    ReadUse read(Read which);

    // Reads the PLENKOTRIPS rows (without deleted ones); false when the read failed.
    // With `tripData`, each trip's Tripdata is kept there undecoded (its name and
    // start date are left unset).
    bool readLocalTrips(TripObjectList& out, std::vector<std::optional<QByteArray>>* tripData);
    static std::shared_ptr<TripObject> tripFromRow(const sql::Statement& row, bool decodeData);
    static void readTripData(TripObject& trip, const QByteArray& bytes);
    // The whole-hour UTC offset of an airport at an instant, from the reference database.
    int airportOffsetHours(const QString& code, const QDateTime& at) const;
    QString airportZoneName(const QString& code) const;
    // The airports' offsets at one instant (a build's), each looked up when first
    // asked for; shared by the flights that build made, which may outlive the store.
    struct Zones;
    using ZonesAt = std::shared_ptr<Zones>;
    ZonesAt zonesNow() const;
    // A row's stored status answers (Objectdetail: { tracking id: FlightObject };
    // tripitobjects.qzobj: [FlightObject]): their bytes, decoded in full when a
    // flight's answer is first read. Of the keyed form, what a flight's date-line
    // flag needs (each answer's airports' offsets from UTC) is read on its own, when
    // the first flag is read.
    struct StoredAnswers;
    using Answers = std::shared_ptr<const StoredAnswers>;
    static Answers storedAnswers(const QByteArray& bytes, bool keyed);
    // Gives a booking flight its last answer (by tracking id; decoded when first
    // read) and, from the answer's offsets or else its airports' (both worked out
    // when first read), whether its times are shown as stamps.
    void attachAnswer(TripFlight& f, const Answers& answers, const ZonesAt& zones) const;
    bool deleteWhere(const char* sql, qint64 id);
    // The flights of the booking rows `where` picks (its one parameter bound to `id`,
    // when it has one) that are in the user's trips, for the FlightsMoved watcher:
    // none while no one watches.
    TripFlightList watchedFlights(const char* where, std::optional<qint64> id = std::nullopt);
    void tellMoved(const TripFlightList& left, const TripFlightList& arrived) const;

    // A booking archive decoded, with the flights made from it alone (what the
    // row's other columns and the answers add is not in them). A build hands out
    // copies of these flights, never the flights themselves.
    using FlightForms = std::vector<std::shared_ptr<const TripFlight>>;
    struct PlainBooking {  // PLENKOOBJECTS.Objectdata
        FlightForms flights;
    };
    struct TripItBooking {  // tripitobjects.objectdata
        std::shared_ptr<AirObject> air;
        FlightForms flights;
    };
    static std::shared_ptr<const PlainBooking> plainBooking(const ArchiveValue& object);
    static std::shared_ptr<const TripItBooking> tripItBooking(std::shared_ptr<AirObject> air);

    // Archives decoded by the last trip list build, by their stored bytes: a row
    // that did not change since is not decoded again, and its records (status
    // answers, TripIt bookings) are the same objects as in the previous list.
    struct Decoded {
        QHash<QByteArray, std::shared_ptr<const PlainBooking>> plain;
        QHash<QByteArray, Answers> answers;        // Objectdetail
        QHash<QByteArray, Answers> tripItAnswers;  // tripitobjects.qzobj
        QHash<QByteArray, std::shared_ptr<const TripItBooking>> bookings;
    };
    // An archive's booking or answers, through the decode cache (`next` is what the
    // build in hand has decoded).
    std::shared_ptr<const PlainBooking> decodePlain(const QByteArray& bytes, Decoded& next);
    // The flights of the booking row the statement is on.
    TripFlightList bookingFlights(sql::Statement& row, const ZonesAt& zones);
    Answers decodeAnswers(const QByteArray& bytes, Decoded& next, bool keyed);
    std::shared_ptr<const TripItBooking> decodeBooking(const sql::Statement& s, int column,
                                                       Decoded& next);

    // What the store is now: a build whose stamp equals the last build's would read
    // what that one read (no row changed by this connection, none by another
    // connection, no table made or changed).
    struct Stamp {
        sqlite3* db = nullptr;
        qint64 changes = -1, dataVersion = -1, schemaVersion = -1;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp();
    struct BookingRow;
    struct TripItRow;
    struct Rows;
    // Reads every row the list is made of (the archives through the decode cache;
    // with `keep`, a booking archive whose departures are stored is left in the
    // store, and each trip's Tripdata undecoded).
    std::unique_ptr<Rows> readRows(const Stamp& stamp, bool keep);
    // Reads and decodes (through the decode cache with `next`) the archives of the
    // given bookings of `rows` that were left in the store, by row id; the caller
    // holds a read of the store that has the rows' stamp.
    void readArchives(Rows& rows, const std::vector<size_t>& which, Decoded& next);
    // The same in a read of its own; false (nothing read) when the store changed
    // since the rows were read.
    bool readLeftArchives(const std::vector<size_t>& which);
    // The bookings of the rows whose archives are still in the store.
    static std::vector<size_t> archivesLeft(const Rows& rows);
    // A trip of the rows, its Tripdata decoded when first asked for.
    static const TripObject& tripForm(Rows& rows, qsizetype i);
    // The list a store changed since the start's read gets: made from a read of
    // the whole store as it is now; the screens are told.
    void replaceWaitingList();
    // A booking row's columns and the departures stored beside its archive (valid
    // when `stored`), its archives left alone.
    BookingRow bookingColumns(const sql::Statement& s);
    // The row with its archives decoded (through the decode cache with `next`).
    BookingRow bookingRow(const sql::Statement& s, Decoded* next);
    // Each flight's departure as the departures table keeps it.
    static std::vector<qint64> departuresOf(const PlainBooking& booking);
    // The booking's flights as the archive gives them (decoded when first asked for).
    const PlainBooking& bookingOf(BookingRow& row);
    TripFlightList flightsOf(BookingRow& row, const ZonesAt& zones);
    // Whether the stored departures can be trusted: the triggers that drop an entry
    // when its row is written are all there.
    bool departuresKept();
    // Makes the list of the rows read (a local trip the waiting list made is taken
    // as it is), then sorts it.
    struct Waiting;
    void makeList(Rows& rows, Waiting* waiting);
    std::shared_ptr<TripObject> makeLocalTrip(qsizetype form, const ZonesAt& zones);
    void finishWaitingList();

    AppDelegateState& state_;
    TripObjectList list_;
    std::unique_ptr<Waiting> waiting_;
    int bookingsDecoded_ = 0;
    int archivesRead_ = 0;
    std::function<void()> shownListReplaced_;
    FlightsMoved flightsMoved_;
    Decoded decoded_;
    std::unique_ptr<Rows> rows_;  // what the last build read
    // The last build: the store as it read it, and the list it made.
    Stamp builtStamp_;
    TripObjectList builtList_;
    int listBuilds_ = 0;
    sqlite3* dbOverride_ = nullptr;
    std::unique_ptr<Reads> reads_;
    std::optional<bool> tabletOverride_;
    sql::BusyFlag ownBusy_;
    // Held while the store lives: the zones a build handed out ask it for the
    // reference database, and find nothing once it has gone.
    std::shared_ptr<const TripStore*> self_;
};

}  // namespace jl
