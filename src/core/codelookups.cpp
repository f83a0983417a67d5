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

// How the picker lists of the two reference tables are counted and paged: the
// code pattern goes against the code column, the name pattern against each of
// the text columns after it.
struct SearchableTable {
    const char* select;  // the row columns, "select ... from table"
    const char* count;   // "select count(*) from table"
    const char* match;   // "code like ? or name like ? ..."
    int namePatterns;    // how many "like ?" after the code's take the name pattern
    const char* order;   // " order by code asc"
};

constexpr SearchableTable kAirportTable{
    kAirportColumns, "select count(*) from allairportsdata",
    "airportcode like ? or airportname like ? or city like ?", 2, " order by airportcode asc"};
constexpr SearchableTable kAirlineTable{"select code,desc from airlinecodes",
                                        "select count(*) from airlinecodes",
                                        "code like ? or desc like ?", 1, " order by code asc"};

// A null name pattern means every row, as an empty one does.
void normalisePatterns(QString& name, QString& code) {
    if (name.isNull()) {
        name = QStringLiteral("");
        code = QStringLiteral("");
    }
}

// Binds the patterns from index 1; answers the next free index.
int bindPatterns(sql::Statement& s, const SearchableTable& t, const QString& name, const QString& code) {
    if (name.isEmpty()) return 1;
    s.bind(1, code);
    for (int i = 0; i < t.namePatterns; ++i) s.bind(2 + i, name);
    return 2 + t.namePatterns;
}

int countMatches(sqlite3* db, const SearchableTable& t, const QString& name, const QString& code) {
    std::string sql = t.count;
    if (!name.isEmpty()) sql += std::string(" where ") + t.match;
    sql::Statement s(db, sql);
    bindPatterns(s, t, name, code);
    return s.next() ? int(s.integer(0)) : 0;
}

// The page of up to kPageSize matching rows from `start` (0-based), in code order.
sql::Statement pageOfMatches(sqlite3* db, const SearchableTable& t, const QString& name, const QString& code,
                             int start) {
    std::string sql = t.select;
    if (!name.isEmpty()) sql += std::string(" where (") + t.match + ")";
    sql += t.order;
    sql += " limit ?,200";
    sql::Statement s(db, sql);
    const int next = bindPatterns(s, t, name, code);
    s.bindInt(next, start);
    return s;
}

// Reads a page into `list`, numbering rows from start + 1; answers the entry of
// `row` (0-based) when the page holds it.
template <class Entry, class Read>
const Entry* readPage(sql::Statement& s, QList<Entry>& list, int start, int row, Read read) {
    list.clear();
    list.reserve(kPageSize);
    int rowid = start;
    qsizetype hit = -1;
    while (s.next()) {
        list.append(read(s, ++rowid));
        if (rowid == row + 1) hit = list.size() - 1;
    }
    return hit < 0 ? nullptr : &list.at(hit);
}

// The entry of `row` in the held page, if it holds it.
template <class Entry>
const Entry* heldRow(const QList<Entry>& list, int row) {
    for (const Entry& e : list)
        if (e.rowid == row + 1) return &e;
    return nullptr;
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
    normalisePatterns(searchStr_, searchStrCode_);
    const int count = countMatches(db(), kAirportTable, searchStr_, searchStrCode_);
    searchUpdate_ = true;
    return count;
}

bool AirportCodes::getCurrentCell(int row) {
    if (!searchUpdate_) {
        if (const Entry* e = heldRow(currentList_, row)) {
            take(*e);
            return true;
        }
    }
    searchUpdate_ = false;
    const int start = pageStart(row);
    normalisePatterns(searchStr_, searchStrCode_);
    sql::Statement s = pageOfMatches(db(), kAirportTable, searchStr_, searchStrCode_, start);
    if (!s) return false;  // the record and the held page stay as they were
    const Entry* e = readPage(s, currentList_, start, row, airportRow);
    if (e) take(*e);
    return e != nullptr;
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
    normalisePatterns(searchStr_, searchStrCode_);
    const int count = countMatches(db(), kAirlineTable, searchStr_, searchStrCode_);
    searchUpdate_ = true;
    return count;
}

bool FlightCodes::getCurrentCell(int row) {
    const Entry* e = nullptr;
    if (!searchUpdate_) e = heldRow(currentList_, row);
    if (!e) {
        searchUpdate_ = false;
        const int start = pageStart(row);
        normalisePatterns(searchStr_, searchStrCode_);
        sql::Statement s = pageOfMatches(db(), kAirlineTable, searchStr_, searchStrCode_, start);
        if (!s) return false;
        e = readPage(s, currentList_, start, row, [](const sql::Statement& st, int rowid) {
            return Entry{rowid, st.textOrEmpty(0), st.textOrEmpty(1)};
        });
        if (!e) return false;
    }
    code_ = e->code;
    desc_ = e->desc;
    return true;
}

}  // namespace jl
