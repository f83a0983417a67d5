#include "core/codelookups.h"

#include "core/localstore.h"
#include "platform/sqlite/statement.h"

namespace jl {
namespace {

sqlite3* sharedReference() {
    LocalStore* store = LocalStore::shared();
    return store ? store->staticdatabase() : nullptr;
}

// Page start for a row: kPageLead rows before it, never before the first.
int pageStart(int row) { return row - kPageLead < 0 ? 0 : row - kPageLead; }

constexpr const char* kAirportColumns =
    "select airportcode,airportname,city,country,latitude,longitude,FAACode,ICAOCode,postalCode,StateCode,"
    "timezone from allairportsdata";

AirportCodes::Entry airportRow(const sql::Statement& s, int rowid) {
    AirportCodes::Entry e;
    e.rowid = rowid;
    e.airportcode = s.textOrEmpty(0);
    e.airportname = s.textOrEmpty(1);
    e.city = s.textOrEmpty(2);
    e.country = s.textOrEmpty(3);
    e.latitude = s.textOrEmpty(4);
    e.longitude = s.textOrEmpty(5);
    e.faaCode = s.textOrEmpty(6);
    e.icaoCode = s.textOrEmpty(7);
    e.postalCode = s.textOrEmpty(8);
    e.StateCode = s.textOrEmpty(9);
    e.timeZone = s.textOrEmpty(10);
    return e;
}

}  // namespace

// ---- AirportCodes ----

AirportCodes::AirportCodes() = default;
AirportCodes::AirportCodes(sqlite3* staticdatabase) : db_(staticdatabase), useShared_(false) {}

sqlite3* AirportCodes::db() const { return useShared_ ? sharedReference() : db_; }

void AirportCodes::take(const Entry& e) {
    code_ = e.airportcode;
    desc_ = e.airportname;
    city_ = e.city;
    country_ = e.country;
    latitude_ = e.latitude;
    longitude_ = e.longitude;
    faaCode_ = e.faaCode;
    icaoCode_ = e.icaoCode;
    postalCode_ = e.postalCode;
    stateCode_ = e.StateCode;
    timeZone_ = e.timeZone;
}

void AirportCodes::clear() { take(Entry{}); }

void AirportCodes::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeString(QStringLiteral("AirportCode"), code_);
    c.encodeString(QStringLiteral("AirportName"), desc_);
    c.encodeString(QStringLiteral("City"), city_);
    c.encodeString(QStringLiteral("Country"), country_);
    c.encodeString(QStringLiteral("latitude"), latitude_);
    c.encodeString(QStringLiteral("longitude"), longitude_);
    c.encodeString(QStringLiteral("faaCode"), faaCode_);
    c.encodeString(QStringLiteral("icaoCode"), icaoCode_);
    c.encodeString(QStringLiteral("postalCode"), postalCode_);
    c.encodeString(QStringLiteral("StateCode"), stateCode_);
    c.encodeString(QStringLiteral("timeZone"), timeZone_);
}

std::shared_ptr<AirportCodes> AirportCodes::fromCoder(KeyedDecoder& c) {
    auto a = std::make_shared<AirportCodes>();
    a->code_ = c.decodeString(QStringLiteral("AirportCode"));
    a->desc_ = c.decodeString(QStringLiteral("AirportName"));
    a->city_ = c.decodeString(QStringLiteral("City"));
    a->country_ = c.decodeString(QStringLiteral("Country"));
    a->latitude_ = c.decodeString(QStringLiteral("latitude"));
    a->longitude_ = c.decodeString(QStringLiteral("longitude"));
    a->faaCode_ = c.decodeString(QStringLiteral("faaCode"));
    a->icaoCode_ = c.decodeString(QStringLiteral("icaoCode"));
    a->postalCode_ = c.decodeString(QStringLiteral("postalCode"));
    a->stateCode_ = c.decodeString(QStringLiteral("StateCode"));
    a->timeZone_ = c.decodeString(QStringLiteral("timeZone"));
    return a;
}

int AirportCodes::getCount() {
    if (searchStr_.isNull()) {
        searchStr_ = QStringLiteral("");
        searchStrCode_ = QStringLiteral("");
    }
    int count = 0;
    if (searchStr_.isEmpty()) {
        sql::Statement s(db(), "select count(*) from allairportsdata");
        if (s.next()) count = int(s.integer(0));
    } else {
        sql::Statement s(db(),
                         "select count(*) from allairportsdata where airportcode like ? or airportname like ? or "
                         "city like ?");
        s.bind(1, searchStrCode_).bind(2, searchStr_).bind(3, searchStr_);
        if (s.next()) count = int(s.integer(0));
    }
    searchUpdate_ = true;
    return count;
}

bool AirportCodes::getCurrentCell(int row) {
    if (!searchUpdate_) {
        for (const Entry& e : currentList_) {
            if (e.rowid == row + 1) {
                take(e);
                return true;
            }
        }
    }
    searchUpdate_ = false;
    const int start = pageStart(row);
    if (searchStr_.isNull()) {
        searchStr_ = QStringLiteral("");
        searchStrCode_ = QStringLiteral("");
    }
    sql::Statement s;
    if (searchStr_.isEmpty()) {
        s = sql::Statement(db(), std::string(kAirportColumns) + " order by airportcode asc limit ?,200");
        s.bindInt(1, start);
    } else if (start == 0) {
        s = sql::Statement(db(), std::string(kAirportColumns) +
                                     " where (airportcode like ? or airportname like ? or city like ?) order by "
                                     "airportcode asc limit 200");
        s.bind(1, searchStrCode_).bind(2, searchStr_).bind(3, searchStr_);
    } else {
        s = sql::Statement(db(), std::string(kAirportColumns) +
                                     " where (airportcode like ? or airportname like ? or city like ?)  order by "
                                     "airportcode asc limit ?,200");
        s.bind(1, searchStrCode_).bind(2, searchStr_).bind(3, searchStr_).bindInt(4, start);
    }
    if (!s) return false;  // the record and the held page stay as they were

    currentList_.clear();
    currentList_.reserve(kPageSize);
    bool found = false;
    int rowid = start;
    while (s.next()) {
        currentList_.append(airportRow(s, ++rowid));
        if (rowid == row + 1) {
            take(currentList_.constLast());
            found = true;
        }
    }
    return found;
}

bool AirportCodes::getAirportDetails(const QString& airportCode) {
    sql::Statement s(db(), std::string(kAirportColumns) + " where airportcode=?");
    s.bind(1, airportCode);
    if (s.next()) {
        take(airportRow(s, 0));
        return true;
    }
    clear();
    return false;
}

QString AirportCodes::getCountryName(const QString& countryCode) {
    return getCountryName(countryCode, sharedReference());
}

QString AirportCodes::getCountryName(const QString& countryCode, sqlite3* staticdatabase) {
    sql::Statement s(staticdatabase, "select country from allairportsdata where countrycode=? limit 1");
    s.bind(1, countryCode);
    if (!s.next()) return {};
    return s.text(0);  // NULL gives a null text
}

// ---- FlightCodes ----

FlightCodes::FlightCodes() = default;
FlightCodes::FlightCodes(sqlite3* staticdatabase) : db_(staticdatabase), useShared_(false) {}

sqlite3* FlightCodes::db() const { return useShared_ ? sharedReference() : db_; }

int FlightCodes::getCount() {
    if (searchStr_.isNull()) {
        searchStr_ = QStringLiteral("");
        searchStrCode_ = QStringLiteral("");
    }
    int count = 0;
    if (searchStr_.isEmpty()) {
        sql::Statement s(db(), "select count(*) from airlinecodes");
        if (s.next()) count = int(s.integer(0));
    } else {
        sql::Statement s(db(), "select count(*) from airlinecodes where code like ? or desc like ?");
        s.bind(1, searchStrCode_).bind(2, searchStr_);
        if (s.next()) count = int(s.integer(0));
    }
    searchUpdate_ = true;
    return count;
}

bool FlightCodes::getCurrentCell(int row) {
    if (!searchUpdate_) {
        for (const Entry& e : currentList_) {
            if (e.rowid == row + 1) {
                code_ = e.code;
                desc_ = e.desc;
                return true;
            }
        }
    }
    searchUpdate_ = false;
    const int start = pageStart(row);
    if (searchStr_.isNull()) {
        searchStr_ = QStringLiteral("");
        searchStrCode_ = QStringLiteral("");
    }
    sql::Statement s;
    if (searchStr_.isEmpty()) {
        s = sql::Statement(db(), "select code,desc from airlinecodes order by code asc limit ?,200");
        s.bindInt(1, start);
    } else if (start == 0) {
        s = sql::Statement(db(),
                           "select code,desc from airlinecodes where (code like ? or desc like ?) order by code asc "
                           "limit 200");
        s.bind(1, searchStrCode_).bind(2, searchStr_);
    } else {
        s = sql::Statement(db(),
                           "select code,desc from airlinecodes where (code like ? or desc like ?) order by code asc "
                           "limit ?,200");
        s.bind(1, searchStrCode_).bind(2, searchStr_).bindInt(3, start);
    }
    if (!s) return false;

    currentList_.clear();
    currentList_.reserve(kPageSize);
    bool found = false;
    int rowid = start;
    while (s.next()) {
        currentList_.append({++rowid, s.textOrEmpty(0), s.textOrEmpty(1)});
        if (rowid == row + 1) {
            code_ = currentList_.constLast().code;
            desc_ = currentList_.constLast().desc;
            found = true;
        }
    }
    return found;
}

}  // namespace jl
