#include "earlierimport.h"

#include <QFile>
#include <QHash>
#include <vector>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/dateformatters.h"
#include "core/localstore.h"
#include "core/recents.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/numbers.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"

namespace jl {

namespace {

// A day stored by the earlier version: seconds since 1970, as a device date. One
// that no date can hold reads as a missing one (NULL reads as 0).
QDateTime deviceDate(double secs) {
    return QDateTime::fromMSecsSinceEpoch(checkedMSecs(secs).value_or(0), Clock::deviceZone());
}

// Whether a write changed at least one row of the user database.
class WriteCheck {
public:
    explicit WriteCheck(sqlite3* db) : db_(db), before_(sqlite3_total_changes(db)) {}
    bool wrote() const { return sqlite3_total_changes(db_) > before_; }

private:
    sqlite3* db_;
    int before_;
};

// A statement on the earlier database: one that does not prepare (a table the
// file lacks) skips its step; one that stops with an error makes the file unreadable.
bool endedCleanly(const sql::Statement& st) { return !st.ok() || st.lastResult() == SQLITE_DONE; }

}  // namespace

QString EarlierVersionImport::path() { return Paths::inDocuments(QString::fromLatin1(kFileName)); }

void EarlierVersionImport::restoreNewestHistory() {
    if (restoreNewest_) restoreNewest_();
}

namespace {

// The record that the import happened, written in the import's own transaction:
// a start killed after the commit but before the file went finds it and only
// deletes the file.
constexpr const char* kMarkTable =
    "CREATE TABLE IF NOT EXISTS earlierimports(file text primary key, importedat real);";

bool alreadyImported(sqlite3* db) {
    sql::Statement st(db, "select 1 from earlierimports where file=?");
    if (!st.ok()) return false;  // no such table: never imported
    st.bind(1, QString::fromLatin1(EarlierVersionImport::kFileName));
    return st.next();
}

bool markImported(sqlite3* db) {
    if (!sql::execScript(db, kMarkTable)) return false;
    sql::Statement st(db, "insert or replace into earlierimports(file, importedat) values(?,?)");
    st.bind(1, QString::fromLatin1(EarlierVersionImport::kFileName))
        .bind(2, double(Clock::now().toMSecsSinceEpoch()) / 1000.0);
    return st.step() == SQLITE_DONE;
}

}  // namespace

void EarlierVersionImport::finish(const QString& file) {
    sqlite3* db = store_.database();
    state_.history = std::make_shared<HistoryObj>();
    {
        sql::Statement st(db, "select * from history where pk=1");
        if (st.next()) {
            state_.StatusQuery = int(st.integer(1));
            auto restored = KeyedUnarchiver::unarchiveObject<HistoryObj>(
                st.blob(2), HistoryObj::archiveClasses());
            if (restored) state_.history = restored;
        }
    }
    QFile::remove(file);
}

EarlierVersionImport::Result EarlierVersionImport::run() {
    const QString file = path();
    if (!QFile::exists(file)) {
        restoreNewestHistory();
        return Result::Restored;
    }

    if (sqlite3* db = store_.database(); db && alreadyImported(db)) {
        finish(file);
        return Result::Imported;
    }

    sql::Connection earlier = sql::Connection::openReadOnly(file);
    if (!earlier) return Result::KeptUnreadable;
    {
        sql::Statement probe(earlier.handle(), "select count(*) from sqlite_master");
        if (!probe.ok() || !probe.next()) return Result::KeptUnreadable;
    }
    sqlite3* db = store_.database();
    if (!db) return Result::KeptWriteFailed;

    // What the import changes in memory, put back when it does not commit.
    const int savedStatusQuery = state_.StatusQuery;
    const std::shared_ptr<HistoryObj> savedHistoryRef = state_.history;
    const HistoryObj savedHistory = state_.history ? *state_.history : HistoryObj();
    auto giveUp = [&](Result r) {
        state_.StatusQuery = savedStatusQuery;
        state_.history = savedHistoryRef;
        if (state_.history) *state_.history = savedHistory;
        return r;
    };
    if (!state_.history) state_.history = std::make_shared<HistoryObj>();

    sql::Transaction tx(db, /*immediate=*/true);
    if (!tx.isActive()) return giveUp(Result::KeptWriteFailed);

    // Recent airlines, oldest first: each save stamps the time of use.
    {
        sql::Statement st(
            earlier.handle(),
            "SELECT airlinecode,airlinecodedesc FROM flighthistory where statusquery=0 "
            "order by syncdate asc limit 30");
        while (st.next()) {
            if (st.isNull(0)) continue;
            WriteCheck check(db);
            recents_.saveRecentAirline(st.text(1), st.text(0));
            if (!check.wrote()) return giveUp(Result::KeptWriteFailed);
        }
        if (!endedCleanly(st)) return giveUp(Result::KeptUnreadable);
    }

    // Recent airports: arrival before departure, each looked up afresh. A code the
    // reference table lacks keeps its code, with empty name, city and country.
    {
        sql::Statement st(
            earlier.handle(),
            "SELECT departurecode,arrivalcode FROM flighthistory where statusquery =1 "
            "order by syncdate asc limit 15");
        while (st.next()) {
            for (int column : {1, 0}) {
                if (st.isNull(column)) continue;
                const QString code = st.text(column);
                AirportCodes lookup(store_.staticdatabase());
                WriteCheck check(db);
                if (lookup.getAirportDetails(code))
                    recents_.saveRecentAirport(lookup.desc(), lookup.code(), lookup.city(),
                                               lookup.country());
                else
                    recents_.saveRecentAirport(QStringLiteral(""), code, QStringLiteral(""),
                                               QStringLiteral(""));
                if (!check.wrote()) return giveUp(Result::KeptWriteFailed);
            }
        }
        if (!endedCleanly(st)) return giveUp(Result::KeptUnreadable);
    }

    // The last query.
    {
        sql::Statement st(earlier.handle(), "SELECT * FROM flighthistory ORDER BY pk desc limit 1");
        if (st.next()) {
            HistoryObj& h = *state_.history;
            state_.StatusQuery = int(st.integer(1));
            h.AirlineCode = st.text(2);
            h.AirlineCodeDesc = st.text(3);
            h.ArrivalCode = st.text(4);
            h.ArrivalCodeDesc = st.text(5);
            h.DepartureCode = st.text(6);
            h.DepartureCodeDesc = st.text(7);
            h.FlightNumber = st.text(8);
            h.DepartureDate = deviceDate(st.real(10));
            h.DepartureType = int(st.integer(11));
            h.QueryTimePeriod = int(st.integer(13));
        } else if (!endedCleanly(st)) {
            return giveUp(Result::KeptUnreadable);
        }
    }

    // Trips: one row each in Trips, its flights grouped by departure day.
    {
        sql::Statement trips(earlier.handle(), "select * from trips order by tripid asc");
        while (trips.next()) {
            const qint64 tripid = trips.integer(0);
            const QString tripName = trips.text(1);
            std::vector<QString> days;
            QHash<QString, std::vector<ArchiveValue>> byDay;
            sql::Statement flights(earlier.handle(),
                                   "select * from flights where tripid=? order by datedesc asc");
            flights.bindInt(1, tripid);
            while (flights.next()) {
                auto f = std::make_shared<TripFlight>();
                f->FlightNumber = flights.text(2);
                f->AirlineCode = flights.text(3);
                f->AirlineName = flights.text(4);
                const QDateTime departure = deviceDate(flights.real(5));
                f->DepartureDate = service::wallClockOfLocal(departure);
                f->ConfNumber = flights.text(7);
                f->DAirportCode = flights.text(8);
                f->DAirportName = flights.text(9);
                f->DCity = flights.text(10);
                f->DCountryCode = flights.text(11);
                f->AirportCode = flights.text(12);
                f->AirportName = flights.text(13);
                f->City = flights.text(14);
                f->CountryCode = flights.text(15);
                const QString day = formatters::dateFormatter().stringFromDate(departure);
                if (!byDay.contains(day)) days.push_back(day);
                byDay[day].push_back(ArchiveValue::object(f));
            }
            if (!endedCleanly(flights)) return giveUp(Result::KeptUnreadable);

            ArchiveValue dictionary = ArchiveValue::dictionary();
            for (const QString& day : days)
                dictionary.insert(day, ArchiveValue::array(byDay.value(day)));
            sql::Statement insert(db,
                                  "insert into Trips(TRIPID,tripname,flights) values(NULL,?,?)");
            insert.bind(1, tripName).bindBlob(2, KeyedArchiver::archivedData(dictionary));
            if (insert.step() != SQLITE_DONE) return giveUp(Result::KeptWriteFailed);
        }
        if (!endedCleanly(trips)) return giveUp(Result::KeptUnreadable);
    }

    // The query record: kept only where the user database has its first history row.
    {
        sql::Statement update(db, "update history set STATUSQUERY=?,requestquery=? where pk=1");
        update.bindInt(1, state_.StatusQuery)
            .bindBlob(2, KeyedArchiver::archivedData(*state_.history));
        if (update.step() != SQLITE_DONE) return giveUp(Result::KeptWriteFailed);
    }
    if (!markImported(db)) return giveUp(Result::KeptWriteFailed);
    if (!tx.commit()) return giveUp(Result::KeptWriteFailed);

    earlier.close();
    finish(file);
    return Result::Imported;
}

}  // namespace jl
