#include "services/status/historycache.h"

#include <optional>
#include <type_traits>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/numbers.h"
#include "platform/sqlite/busyflag.h"
#include "platform/sqlite/statement.h"
#include "services/status/answermemo.h"
#include "services/status/statusservice.h"

namespace jl {
namespace {

// A list of records stored as one archive whose root is the list itself.
template <class T>
QByteArray archiveRecords(const QList<std::shared_ptr<T>>& list) {
    std::vector<ArchiveValue> items;
    items.reserve(size_t(list.size()));
    // (Writing an archive only reads its records.)
    for (const auto& r : list)
        items.push_back(ArchiveValue::object(std::const_pointer_cast<std::remove_const_t<T>>(r)));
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
        if (!t) return std::nullopt;
        out.push_back(std::move(t));
    }
    return out;
}

double nowSecs() { return double(Clock::now().toMSecsSinceEpoch()) / 1000.0; }

// The purge's statement (kept prepared: every hit and save purges); the caller
// holds the busy flag.
void purgeHeld(LocalStore& store) {
    const double cutoff = nowSecs() - double(HistoryCache::kPurgeSeconds);
    sql::KeptStatement st = store.keptStatement("delete from history where LUD < ?");
    if (!st->ok()) return;
    st->bind(1, cutoff);
    st->step();
}

}  // namespace

QString HistoryCache::key(const QString& url) { return query::cacheKey(url); }

AnswerMemo& HistoryCache::memo() {
    const quint64 g = state_.store ? state_.store->generation() : 0;
    if (g != memoGeneration_) {
        memo_.clear();
        memoGeneration_ = g;
    }
    return memo_;
}

HistoryCache::Lookup HistoryCache::lookup(const StatusRequest& request, bool bypass) {
    Lookup out;
    if (!state_.store) return out;
    sqlite3* db = state_.database();
    std::optional<sql::BusyGuard> guard(std::in_place, state_.store->busyFlag());
    // Prepared once per opening of the database (every query looks its row up).
    sql::KeptStatement st =
        state_.store->keptStatement("select * from history where LASTUPDATED=? limit 1");
    if (!st->ok()) return out;
    const QString k = key(request.url);
    st->bind(1, k);
    if (!st->next()) {
        out.noStoredAnswer = true;
        return out;
    }
    // When the row was saved; a time no date can hold reads as a missing one (0).
    const std::optional<qint64> savedMs = checkedMSecs(st->real(7));
    const double age = nowSecs() - (savedMs ? st->real(7) : 0.0);
    if (!((age < kFreshSeconds || request.aboveThreeDays) && !bypass)) return out;

    // An answer already read in this run comes from memory (as copies).
    const AnswerMemo::Row row{k, st->integer(0), st->real(7)};
    const QDateTime savedAt = QDateTime::fromMSecsSinceEpoch(savedMs.value_or(0));
    std::optional<AnswerMemo::Answer> held = memo().recall(row);
    if (held) {
        st.end();
        purgeHeld(*state_.store);
        out.hit = Stored{std::move(held->flights), std::move(held->airports),
                         std::move(held->airlines), savedAt};
        return out;
    }

    static const ArchiveClassSet flightClasses = FlightObject::archiveClasses();
    static const ArchiveClassSet airportClasses = AggregatedAirport::archiveClasses();
    static const ArchiveClassSet airlineClasses = AirlineDetail::archiveClasses();
    auto flights = unarchiveRecords<FlightObject>(st->blob(5), flightClasses);
    if (!flights || flights->isEmpty()) {
        // Only answers with flights are saved: a row whose flights do not decode is
        // damaged. It is no answer: drop it and fetch.
        const qint64 pk = st->integer(0);
        st.end();
        sql::Statement drop(db, "delete from history where pk=?");
        if (drop.ok()) {
            drop.bindInt(1, pk);
            drop.step();
        }
        out.noStoredAnswer = true;
        return out;
    }
    auto airports = unarchiveRecords<const AggregatedAirport>(st->blob(4), airportClasses);
    auto airlines = unarchiveRecords<const AirlineDetail>(st->blob(3), airlineClasses);
    Stored hit{std::move(*flights), airports.value_or(AirportList()),
               airlines.value_or(AirlineList()), savedAt};
    st.end();
    purgeHeld(*state_.store);  // every hit purges, under the same hold of the flag
    guard.reset();
    StatusService::sortFlights(hit.flights, request);
    out.letGo = memo().remember(row, hit.flights, hit.airports, hit.airlines);
    out.hit = std::move(hit);
    return out;
}

std::vector<AnswerMemo::Answer> HistoryCache::save(const StatusReply& reply) {
    sqlite3* db = state_.database();
    if (!db || !state_.store) return {};
    sql::BusyGuard guard(state_.store->busyFlag());
    // The row and the purge are one write: one commit to wait for on the disk.
    sql::Transaction write(db, true);
    const QString k = key(reply.request.url);
    qint64 pk = -1;
    {
        sql::Statement find(db,
                            "select * from history where LASTUPDATED = ? order by pk desc limit 1");
        if (!find.ok()) return {};
        find.bind(1, k);
        if (find.next()) pk = find.integer(0);
    }
    sql::Statement st(db, pk >= 0 ? "update history set STATUSQUERY=?, REQUESTQUERY=?,AIRLINE=?,"
                                    "AIRPORT=?,STATUS=?,LASTUPDATED=?,LUD=? where pk=?"
                                  : "insert into history(STATUSQUERY,REQUESTQUERY,AIRLINE,AIRPORT,"
                                    "STATUS,LASTUPDATED,LUD) values(?,?,?,?,?,?,?)");
    if (!st.ok()) return {};
    st.bindInt(1, reply.request.kind);
    st.bindBlob(2, reply.request.history ? KeyedArchiver::archivedData(*reply.request.history)
                                         : QByteArray());
    st.bindBlob(3, archiveRecords(*reply.AirlineDetailObjects));
    st.bindBlob(4, archiveRecords(*reply.AggregatedAirportObjects));
    st.bindBlob(5, archiveRecords(*reply.JetloreObjects));
    st.bind(6, k);
    const double savedAt = nowSecs();
    st.bind(7, savedAt);
    if (pk >= 0) st.bindInt(8, pk);
    if (!st.run()) return {};
    const qint64 rowid = pk >= 0 ? pk : sqlite3_last_insert_rowid(db);
    st = sql::Statement();
    purgeHeld(*state_.store);  // every save purges, under the same hold of the flag
    if (!write.commit()) return {};
    // The answer just stored is the one a fresh hit on this row will read.
    return memo().remember({k, rowid, savedAt}, *reply.JetloreObjects,
                           *reply.AggregatedAirportObjects, *reply.AirlineDetailObjects);
}

void HistoryCache::purge() {
    sqlite3* db = state_.database();
    if (!db || !state_.store) return;
    sql::BusyGuard guard(state_.store->busyFlag());
    purgeHeld(*state_.store);
}

std::optional<HistoryCache::Newest> HistoryCache::newest() {
    sqlite3* db = state_.database();
    if (!db || !state_.store) return std::nullopt;
    sql::BusyGuard guard(state_.store->busyFlag());
    sql::Statement st(db, "select * from history order by LUD desc");
    if (!st.ok() || !st.next()) return std::nullopt;
    Newest n;
    n.kind = int(st.integer(1));
    n.history =
        KeyedUnarchiver::unarchiveObject<HistoryObj>(st.blob(2), HistoryObj::archiveClasses());
    n.answer.airlines =
        unarchiveRecords<const AirlineDetail>(st.blob(3), AirlineDetail::archiveClasses())
            .value_or(AirlineList());
    n.answer.airports =
        unarchiveRecords<const AggregatedAirport>(st.blob(4), AggregatedAirport::archiveClasses())
            .value_or(AirportList());
    n.answer.flights = unarchiveRecords<FlightObject>(st.blob(5), FlightObject::archiveClasses())
                           .value_or(FlightList());
    return n;
}

}  // namespace jl
