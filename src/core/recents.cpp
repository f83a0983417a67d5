/*
 * Keeps the recently used airports and airlines and the favourite airports in database tables,
 * with a copy of each list in memory. A recent save writes a row and raises that list's modified
 * flag; the matching load rebuilds the list only while the flag is up, so a screen has to call the
 * load before it reads the list. Favourites take another path: the whole record is archived to
 * bytes and stored beside its code, and loading decodes every row again without consulting a flag.
 */
#include "core/recents.h"

#include "core/codelookups.h"
#include "core/localstore.h"
#include "platform/foundation/clock.h"
#include "platform/sqlite/statement.h"

namespace jl {
namespace {

// Time of use: seconds since 1970 as a real.
double nowSeconds() { return double(Clock::now().toMSecsSinceEpoch()) / 1000.0; }

// SQLite's extended result codes keep the primary code in the low byte, so the mask catches the
// constraint variants too: 1555 & 0xff is 19, which is SQLITE_CONSTRAINT.
bool isConstraintError(int rc) { return (rc & 0xff) == SQLITE_CONSTRAINT; }

}  // namespace

// ---- RecentAirports ----

void RecentAirports::encodeWithCoder(KeyedEncoder& c) const {
    // These key strings are the stored format. fromCoder reads the same ones and favourites
    // already in the database hold them, so a renamed key would no longer match existing rows.
    c.encodeString(QStringLiteral("AirportCode"), AirportCode);
    c.encodeString(QStringLiteral("AirportName"), AirportName);
    c.encodeString(QStringLiteral("City"), City);
    c.encodeString(QStringLiteral("Country"), Country);
    c.encodeString(QStringLiteral("latitude"), latitude);
    c.encodeString(QStringLiteral("longitude"), longitude);
    c.encodeString(QStringLiteral("icaoCode"), icaoCode);
    c.encodeString(QStringLiteral("postalCode"), postalCode);
    c.encodeString(QStringLiteral("StateCode"), StateCode);
    c.encodeString(QStringLiteral("FAACode"), FAACode);
}

std::shared_ptr<RecentAirports> RecentAirports::fromCoder(KeyedDecoder& c) {
    auto r = std::make_shared<RecentAirports>();
    r->AirportCode = c.decodeString(QStringLiteral("AirportCode"));
    r->AirportName = c.decodeString(QStringLiteral("AirportName"));
    r->City = c.decodeString(QStringLiteral("City"));
    r->Country = c.decodeString(QStringLiteral("Country"));
    r->latitude = c.decodeString(QStringLiteral("latitude"));
    r->longitude = c.decodeString(QStringLiteral("longitude"));
    r->icaoCode = c.decodeString(QStringLiteral("icaoCode"));
    r->postalCode = c.decodeString(QStringLiteral("postalCode"));
    r->StateCode = c.decodeString(QStringLiteral("StateCode"));
    r->FAACode = c.decodeString(QStringLiteral("FAACode"));
    return r;
}

QByteArray RecentAirports::archived() const { return KeyedArchiver::archivedData(*this); }

std::shared_ptr<RecentAirports> RecentAirports::unarchived(const QByteArray& bytes,
                                                           QString* error) {
    return KeyedUnarchiver::unarchiveObject<RecentAirports>(
        bytes, ArchiveClassSet().add<RecentAirports>(), error);
}

bool RecentAirports::operator==(const RecentAirports& o) const {
    // QString's == treats a null and an empty string as equal; comparing isNull as well keeps an
    // absent field distinct from one that is present but empty.
    auto same = [](const QString& a, const QString& b) {
        return a.isNull() == b.isNull() && a == b;
    };
    return same(AirportCode, o.AirportCode) && same(AirportName, o.AirportName) &&
           same(City, o.City) && same(Country, o.Country) && same(latitude, o.latitude) &&
           same(longitude, o.longitude) && same(icaoCode, o.icaoCode) &&
           same(postalCode, o.postalCode) && same(StateCode, o.StateCode) &&
           same(FAACode, o.FAACode);
}

// ---- RecentLists ----

RecentLists::RecentLists(LocalStore& store) : store_(store) {}

void RecentLists::saveRecentAirport(const QString& name, const QString& code, const QString& city,
                                    const QString& country) {
    sql::BusyGuard guard(store_.busyFlag());
    // Raised before the insert is even prepared, so a save that fails costs no more than one
    // needless rebuild.
    modifiedRecentAirports_ = true;
    const double now = nowSeconds();
    sql::Statement insert(store_.database(), "insert into recentairports values(?,?,?,?,?)");
    if (!insert) return;
    // The binds follow the table's column order, code first, while the parameters start with the
    // name.
    insert.bind(1, code).bind(2, name).bind(3, city).bind(4, country).bind(5, now);
    // The insert doubles as the existence test: a constraint error is taken to mean that the code
    // is already listed. Other failures end here without an update.
    if (isConstraintError(insert.step())) {
        // Ends the failed insert before another statement runs on the same connection.
        insert.reset();
        // Already listed: only its time of use moves forward.
        sql::Statement update(store_.database(),
                              "update recentairports set today=? where airportcode=?");
        update.bind(1, now).bind(2, code);
        update.step();
    }
}

void RecentLists::saveRecentAirline(const QString& name, const QString& code) {
    sql::BusyGuard guard(store_.busyFlag());
    modifiedRecentAirlines_ = true;
    const double now = nowSeconds();
    sql::Statement insert(store_.database(), "insert into recentairlines values(?,?,?)");
    if (!insert) return;
    insert.bind(1, code).bind(2, name).bind(3, now);
    if (isConstraintError(insert.step())) {
        insert.reset();
        sql::Statement update(store_.database(),
                              "update recentairlines set today=? where airlinecode=?");
        update.bind(1, now).bind(2, code);
        update.step();
    }
}

void RecentLists::loadRecentAirports() {
    // A cheap test made without the busy flag. The exchange below decides again once the flag is
    // held, since another load may have rebuilt the list in between.
    if (!modifiedRecentAirports_) return;
    {
        sql::BusyGuard guard(store_.busyFlag());
        // Cleared before the read, under the flag: a save after it marks the list again.
        if (!modifiedRecentAirports_.exchange(false)) return;
        recentAirports_.clear();
        // The columns come back in the order the save bound them, so text(0) is the code and
        // text(1) the name. The literal 30 has to stay equal to kListLimit.
        sql::Statement s(store_.database(),
                         "select * from recentairports order by today desc limit 30");
        while (s.next()) {
            RecentAirports r;
            r.AirportCode = s.text(0);
            r.AirportName = s.text(1);
            // City and country come from the reference table, through a fresh
            // lookup per airport: an airport the table lacks gets neither.
            AirportCodes lookup(store_.staticdatabase());
            if (lookup.getAirportDetails(r.AirportCode)) {
                r.City = lookup.city();
                r.Country = lookup.country();
            }
            recentAirports_.append(std::move(r));
        }
    }
}

void RecentLists::loadRecentAirlines() {
    if (!modifiedRecentAirlines_) return;
    sql::BusyGuard guard(store_.busyFlag());
    if (!modifiedRecentAirlines_.exchange(false)) return;
    recentAirlines_.clear();
    sql::Statement s(store_.database(),
                     "select * from recentairlines order by today desc limit 30");
    while (s.next()) recentAirlines_.append({s.text(0), s.text(1)});
}

void RecentLists::deleteRecentAirPort(const QString& code) {
    // Touches neither the list in memory nor the modified flag, so a later load drops the entry
    // only if something else has raised the flag.
    sql::Statement s(store_.database(), "delete from recentairports where airportcode=?");
    s.bind(1, code);
    s.step();
}

void RecentLists::deleteRecentAirlines(const QString& code) {
    sql::Statement s(store_.database(), "delete from recentairlines where airlinecode=?");
    s.bind(1, code);
    s.step();
}

void RecentLists::saveFavesAirport(const RecentAirports& airport, qint64 roworder) {
    sql::Statement s(store_.database(), "insert into favsairports values(?,?,?)");
    // The code gets a column of its own so that the check and the delete can find the row without
    // decoding the blob. The new favourite reaches favsAirports_ with the next loadFavsAirport.
    s.bind(1, airport.AirportCode).bindBlob(2, airport.archived()).bindInt(3, roworder);
    s.step();
}

void RecentLists::loadFavsAirport() {
    favsAirports_.clear();
    sql::Statement s(store_.database(), "select * from favsairports order by roworder asc");
    while (s.next()) {
        // A blob that does not decode is skipped, so the list can be shorter than the table.
        if (auto r = RecentAirports::unarchived(s.blob(1))) favsAirports_.append(*r);
    }
}

bool RecentLists::checkFavsAirport(const QString& code) {
    // Asks the table rather than favsAirports_, so a favourite saved since the last load is found
    // as well.
    sql::Statement s(store_.database(), "select * from favsairports where airportcode=?");
    s.bind(1, code);
    return s.next();
}

void RecentLists::deleteFavsAirPort(const QString& code) {
    sql::Statement s(store_.database(), "delete from favsairports where airportcode=?");
    s.bind(1, code);
    s.step();
}

}  // namespace jl
