/*
 * Moves status answers between the shared state, the history table and the store's in-memory
 * answer memo. save archives the three lists into one row, and lookup brings them back, from the
 * memo when it holds that same row and otherwise by decoding the blobs. The column LASTUPDATED
 * holds the query's key, while LUD holds the save time in seconds. Rows are read by position, so
 * the table's column order matters: 0 pk, 1 query kind, 2 query, 3 airlines, 4 airports, 5
 * flights, 7 LUD.
 */
#include "historycache.h"

#include <optional>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"
#include "platform/sqlite/busyflag.h"
#include "platform/sqlite/statement.h"

namespace jl {
namespace {

// A list of records stored as one archive whose root is the list itself.
template <class T>
QByteArray archiveRecords(const QList<std::shared_ptr<T>>& list) {
    std::vector<ArchiveValue> items;
    items.reserve(size_t(list.size()));
    for (const auto& r : list) items.push_back(ArchiveValue::object(r));
    return KeyedArchiver::archivedData(ArchiveValue::array(std::move(items)));
}

// The list in an archive; absent (std::nullopt) when the bytes are not such a list.
template <class T>
std::optional<QList<std::shared_ptr<T>>> unarchiveRecords(const QByteArray& bytes,
                                                          const ArchiveClassSet& classes) {
    if (bytes.isEmpty()) return std::nullopt;
    UnarchiveResult r = KeyedUnarchiver::unarchive(bytes, classes);
    if (!r.ok() || r.root.type() != ArchiveValue::Type::Array) return std::nullopt;
    QList<std::shared_ptr<T>> out;
    out.reserve(r.root.size());
    for (const ArchiveValue& v : r.root.items()) {
        auto t = v.toObject<T>();
        // One item that is not a T rejects the whole list, so a caller never takes a shortened
        // answer for a full one.
        if (!t) return std::nullopt;
        out.push_back(std::move(t));
    }
    return out;
}

// Seconds since the epoch with milliseconds as the fraction, the unit of LUD: 1500 ms gives 1.5.
double nowSecs() { return double(Clock::now().toMSecsSinceEpoch()) / 1000.0; }

// The purge's statement; the caller holds the busy flag.
void purgeHeld(sqlite3* db) {
    // With the clock at 1000000 the cutoff is 568000; a row saved exactly then stays, because the
    // comparison is strict.
    const double cutoff = nowSecs() - double(HistoryCache::kPurgeSeconds);
    sql::Statement st(db, "delete from history where LUD < ?");
    if (!st.ok()) return;
    st.bind(1, cutoff);
    st.step();
}

}  // namespace

QString HistoryCache::key(const QString& url) { return query::cacheKey(url); }

bool HistoryCache::lookup() {
    AppDelegateState& s = state_;
    sqlite3* db = s.database();
    // The guard sits in an optional so that a hit can let go of the flag before it sorts and
    // announces; without a store no flag is taken.
    std::optional<sql::BusyGuard> guard;
    if (s.store) guard.emplace(s.store->busyFlag());
    // Every miss clears the bypass mark, so it holds for one lookup only. A hit need not clear it,
    // since a hit requires it to be unset.
    auto miss = [&] {
        s.updateWithOutCache = false;
        return false;
    };
    sql::Statement st(db, "select * from history where LASTUPDATED=? limit 1");
    if (!st.ok()) return miss();
    const QString k = key(s.requestedURL);
    st.bind(1, k);
    if (!st.next()) {
        // The previous answer is dropped at once.
        s.JetloreObjects = std::make_shared<FlightList>();
        s.AggregatedAirportObjects = std::make_shared<AirportList>();
        s.AirlineDetailObjects = std::make_shared<AirlineList>();
        return miss();
    }
    const double age = nowSecs() - st.real(7);
    // A row saved at 1000 is fresh at 1179 (age 179) and too old at 1180, unless isAboveTheeDays
    // is set. This miss leaves the state's lists as they are, unlike the miss without a row.
    if (!((age < kFreshSeconds || s.isAboveTheeDays) && !s.updateWithOutCache)) return miss();

    // An answer already read in this run comes from memory (as copies).
    const AnswerMemo::Row row{k, st.integer(0), st.real(7)};
    // The time shown for the answer is when it was saved, not when it was looked up; LUD goes from
    // seconds back to milliseconds.
    s.answerFetchedAt = QDateTime::fromMSecsSinceEpoch(qint64(st.real(7) * 1000.0));
    std::optional<AnswerMemo::Answer> held;
    if (s.store) held = s.store->answerMemo().recall(row);
    if (held) {
        s.JetloreObjects = std::make_shared<FlightList>(std::move(held->flights));
        s.AggregatedAirportObjects = std::make_shared<AirportList>(std::move(held->airports));
        s.AirlineDetailObjects = std::make_shared<AirlineList>(std::move(held->airlines));
        // The select is finished before the purge deletes from the same table; nothing may be read
        // from st after this.
        st = sql::Statement();
        purgeHeld(db);
        guard.reset();
        return announceHit();
    }

    static const ArchiveClassSet flightClasses = FlightObject::archiveClasses();
    static const ArchiveClassSet airportClasses = AggregatedAirport::archiveClasses();
    static const ArchiveClassSet airlineClasses = AirlineDetail::archiveClasses();
    auto flights = unarchiveRecords<FlightObject>(st.blob(5), flightClasses);
    if (!flights || flights->isEmpty()) {
        // Only answers with flights are saved: a row whose flights do not decode is
        // damaged. It is no answer: drop it and fetch.
        const qint64 pk = st.integer(0);
        // The pk was copied out first because it cannot be read once the select is finished.
        st = sql::Statement();
        sql::Statement drop(db, "delete from history where pk=?");
        if (drop.ok()) {
            drop.bindInt(1, pk);
            drop.step();
        }
        s.JetloreObjects = std::make_shared<FlightList>();
        s.AggregatedAirportObjects = std::make_shared<AirportList>();
        s.AirlineDetailObjects = std::make_shared<AirlineList>();
        return miss();
    }
    auto airports = unarchiveRecords<AggregatedAirport>(st.blob(4), airportClasses);
    auto airlines = unarchiveRecords<AirlineDetail>(st.blob(3), airlineClasses);
    s.JetloreObjects = std::make_shared<FlightList>(std::move(*flights));
    // Only the flights decide whether a row is usable; airports or airlines that do not decode
    // become empty lists.
    s.AggregatedAirportObjects = std::make_shared<AirportList>(airports.value_or(AirportList()));
    s.AirlineDetailObjects = std::make_shared<AirlineList>(airlines.value_or(AirlineList()));
    st = sql::Statement();
    purgeHeld(db);  // every hit purges, under the same hold of the flag
    guard.reset();
    // Sorting comes before remember, so the memo gets the sorted list and announceHit is told not
    // to sort again.
    s.sortFlights(*s.JetloreObjects);
    if (s.store)
        s.store->answerMemo().remember(row, *s.JetloreObjects, *s.AggregatedAirportObjects,
                                       *s.AirlineDetailObjects);
    return announceHit(false);
}

bool HistoryCache::announceHit(bool sort) {
    AppDelegateState& s = state_;
    // Answers from the memo are sorted here because save remembers the flights in whatever order
    // the state holds them.
    if (sort) s.sortFlights(*s.JetloreObjects);
    s.XMLResult = QStringLiteral("YES");
    s.parsingState = ParsingState::Ready;
    const bool tablet = DeviceProfile::current().isTablet();
    if (!tablet) qCInfo(lcParse, "Setting Parsing State to 3 in getHistoryData:");
    if (tablet) {
        // The delayed call keeps a bare pointer to the state, which must still exist when the
        // delay ends.
        AppDelegateState* target = &s;
        performAfterDelay(target, kTabletAnnounceDelay, [target] { target->showQZ(); });
    }
    return true;
}

void HistoryCache::save() {
    AppDelegateState& s = state_;
    sqlite3* db = s.database();
    if (!db || !s.store) return;
    // Declared before the transaction and so destroyed after it: the flag is still held while the
    // write commits or, on an early return, is abandoned.
    sql::BusyGuard guard(s.store->busyFlag());
    // The row and the purge are one write: one commit to wait for on the disk.
    sql::Transaction write(db, true);
    const QString k = key(s.requestedURL);
    // Stays -1 when the key has no row, which selects the insert below. The inner block ends the
    // search statement before the write starts.
    qint64 pk = -1;
    {
        sql::Statement find(db,
                            "select * from history where LASTUPDATED = ? order by pk desc limit 1");
        if (!find.ok()) return;
        find.bind(1, k);
        if (find.next()) pk = find.integer(0);
    }
    // Both statements take their first seven values in the same order, so the binds are shared;
    // only the update has an eighth, the pk.
    sql::Statement st(db, pk >= 0 ? "update history set STATUSQUERY=?, REQUESTQUERY=?,AIRLINE=?,"
                                    "AIRPORT=?,STATUS=?,LASTUPDATED=?,LUD=? where pk=?"
                                  : "insert into history(STATUSQUERY,REQUESTQUERY,AIRLINE,AIRPORT,"
                                    "STATUS,LASTUPDATED,LUD) values(?,?,?,?,?,?,?)");
    if (!st.ok()) return;
    st.bindInt(1, s.StatusQuery);
    st.bindBlob(2, s.history ? KeyedArchiver::archivedData(*s.history) : QByteArray());
    st.bindBlob(3, archiveRecords(*s.AirlineDetailObjects));
    st.bindBlob(4, archiveRecords(*s.AggregatedAirportObjects));
    st.bindBlob(5, archiveRecords(*s.JetloreObjects));
    st.bind(6, k);
    // Kept in a variable because the row and the memo entry must carry the same time; a second
    // clock reading could differ and the entry would not describe the row.
    const double savedAt = nowSecs();
    st.bind(7, savedAt);
    if (pk >= 0) st.bindInt(8, pk);
    if (!st.run()) return;
    // An insert's pk is known only now and must be read before another insert on this connection
    // replaces it.
    const qint64 rowid = pk >= 0 ? pk : sqlite3_last_insert_rowid(db);
    st = sql::Statement();
    purgeHeld(db);  // every save purges, under the same hold of the flag
    // The memo is filled only after the commit, so it never offers an answer that the table failed
    // to keep.
    if (!write.commit()) return;
    // The answer just stored is the one a fresh hit on this row will read.
    s.store->answerMemo().remember({k, rowid, savedAt}, *s.JetloreObjects,
                                   *s.AggregatedAirportObjects, *s.AirlineDetailObjects);
}

// Takes the busy flag itself; code already holding it uses purgeHeld instead.
void HistoryCache::purge() {
    AppDelegateState& s = state_;
    sqlite3* db = s.database();
    if (!db || !s.store) return;
    sql::BusyGuard guard(s.store->busyFlag());
    purgeHeld(db);
}

void HistoryCache::restoreNewest() {
    AppDelegateState& s = state_;
    sqlite3* db = s.database();
    if (!db || !s.store) return;
    sql::BusyGuard guard(s.store->busyFlag());
    // Age plays no part here: the row with the highest LUD is restored even if lookup would call
    // it too old.
    sql::Statement st(db, "select * from history order by LUD desc");
    if (!st.ok()) return;
    std::shared_ptr<HistoryObj> restored;
    if (st.next()) {
        s.StatusQuery = int(st.integer(1));
        restored =
            KeyedUnarchiver::unarchiveObject<HistoryObj>(st.blob(2), HistoryObj::archiveClasses());
        // Each list is decoded on its own, so a damaged one becomes empty without costing the
        // others.
        s.AirlineDetailObjects = std::make_shared<AirlineList>(
            unarchiveRecords<AirlineDetail>(st.blob(3), AirlineDetail::archiveClasses())
                .value_or(AirlineList()));
        s.AggregatedAirportObjects = std::make_shared<AirportList>(
            unarchiveRecords<AggregatedAirport>(st.blob(4), AggregatedAirport::archiveClasses())
                .value_or(AirportList()));
        s.JetloreObjects = std::make_shared<FlightList>(
            unarchiveRecords<FlightObject>(st.blob(5), FlightObject::archiveClasses())
                .value_or(FlightList()));
    }
    // With no row or no readable query the state gets a blank query rather than a null pointer;
    // with no row the lists and StatusQuery stay untouched.
    s.history = restored ? restored : std::make_shared<HistoryObj>();
}

}  // namespace jl
