#include "core/codelookups.h"

#include <optional>

#include "core/localstore.h"
#include "core/searchgrams.h"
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
    "select "
    "airportcode,airportname,city,country,latitude,longitude,FAACode,ICAOCode,postalCode,StateCode,"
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

// How the picker lists of the two reference tables are counted and paged: the
// code pattern goes against the code column, the name pattern against each of
// the text columns after it.
struct SearchableTable {
    const char* name;     // the table
    const char* select;   // the row columns, "select ... from table"
    const char* count;    // "select count(*) from table"
    const char* match;    // "code like ? or name like ? ..."
    int namePatterns;     // how many "like ?" after the code's take the name pattern
    const char* order;    // " order by code asc"
    const char* columns;  // the row columns again, as read through the grams: "a.code,a.name"
};

namespace {

constexpr SearchableTable kAirportTable{"allairportsdata",
                                        kAirportColumns,
                                        "select count(*) from allairportsdata",
                                        "airportcode like ? or airportname like ? or city like ?",
                                        2,
                                        " order by airportcode asc",
                                        "a.airportcode,a.airportname,a.city,a.country,a.latitude,a."
                                        "longitude,a.FAACode,a.ICAOCode,a.postalCode,"
                                        "a.StateCode,a.timezone"};
constexpr SearchableTable kAirlineTable{"airlinecodes",
                                        "select code,desc from airlinecodes",
                                        "select count(*) from airlinecodes",
                                        "code like ? or desc like ?",
                                        1,
                                        " order by code asc",
                                        "a.code,a.desc"};

// A null name pattern means every row, as an empty one does.
void normalisePatterns(QString& name, QString& code) {
    if (name.isNull()) {
        name = QStringLiteral("");
        code = QStringLiteral("");
    }
}

// The text typed into a picker when the patterns are the pickers' own ("%text%"
// for the names, "text%" for the code) and the text holds no LIKE wildcard: such
// a search can read the search grams. A null text otherwise.
QString typedText(const QString& name, const QString& code) {
    if (name.size() < 3 || !name.startsWith(QLatin1Char('%')) || !name.endsWith(QLatin1Char('%')))
        return {};
    const QString text = name.mid(1, name.size() - 2);
    if (text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'))) return {};
    if (code.size() != text.size() + 1 || !code.startsWith(text) ||
        !code.endsWith(QLatin1Char('%')))
        return {};
    return text;
}

// Binds the patterns from index `first`; answers the next free index.
int bindPatterns(sql::Statement& s, const SearchableTable& t, const QString& name,
                 const QString& code, int first = 1) {
    if (name.isEmpty()) return first;
    s.bind(first, code);
    for (int i = 0; i < t.namePatterns; ++i) s.bind(first + 1 + i, name);
    return first + 1 + t.namePatterns;
}

int countMatches(sqlite3* db, const SearchableTable& t, const QString& name, const QString& code) {
    std::string sql = t.count;
    if (!name.isEmpty()) sql += std::string(" where ") + t.match;
    sql::Statement s(db, sql);
    bindPatterns(s, t, name, code);
    return s.next() ? int(s.integer(0)) : 0;
}

// The same count through the search grams: a short text is one gram, whose count
// is stored; a longer one is matched among the rows that have its first gram.
// Absent when the grams cannot be read.
std::optional<int> countMatchesByGram(sqlite3* db, const SearchableTable& t, const QString& name,
                                      const QString& code, const QString& typed) {
    const searchgrams::Lookup l = searchgrams::lookupOf(typed);
    sql::Statement s(
        db, l.exact ? std::string("select n from ") + t.name + "_gramcounts where gram=?"
                    : std::string("select count(*) from ") + t.name + "_grams g cross join " +
                          t.name + " a on a.rowid=g.rid where g.gram=? and (" + t.match + ")");
    if (!s) return std::nullopt;
    s.bind(1, l.gram);
    if (!l.exact) bindPatterns(s, t, name, code, 2);
    const int rc = s.step();
    if (rc == SQLITE_ROW) return int(s.integer(0));
    if (rc == SQLITE_DONE) return 0;  // a gram no row has
    return std::nullopt;
}

// The page of up to kPageSize matching rows from `start` (0-based), in code order.
sql::Statement pageOfMatches(sqlite3* db, const SearchableTable& t, const QString& name,
                             const QString& code, int start) {
    std::string sql = t.select;
    if (!name.isEmpty()) sql += std::string(" where (") + t.match + ")";
    sql += t.order;
    sql += " limit ?,200";
    sql::Statement s(db, sql);
    const int next = bindPatterns(s, t, name, code);
    s.bindInt(next, start);
    return s;
}

// The same page through the search grams, whose row ids run in code order.
sql::Statement pageOfMatchesByGram(sqlite3* db, const SearchableTable& t, const QString& name,
                                   const QString& code, const QString& typed, int start) {
    const searchgrams::Lookup l = searchgrams::lookupOf(typed);
    std::string sql = std::string("select ") + t.columns + " from " + t.name +
                      "_grams g cross join " + t.name + " a on a.rowid=g.rid where g.gram=?";
    if (!l.exact) sql += std::string(" and (") + t.match + ")";
    sql += " order by g.rid limit ?,200";
    sql::Statement s(db, sql);
    s.bind(1, l.gram);
    const int next = l.exact ? 2 : bindPatterns(s, t, name, code, 2);
    s.bindInt(next, start);
    return s;
}

// Reads a page into `list`, numbering rows from start + 1.
template <class Entry, class Read>
void readPage(sql::Statement& s, QList<Entry>& list, int start, Read read) {
    list.clear();
    list.reserve(kPageSize);
    int rowid = start;
    while (s.next()) list.append(read(s, ++rowid));
}

// The entry of `row` in the held page, if it holds it.
template <class Entry>
const Entry* heldRow(const QList<Entry>& list, int row) {
    if (list.isEmpty()) return nullptr;
    const qsizetype i = row + 1 - list.first().rowid;  // rows are numbered one after another
    return i >= 0 && i < list.size() ? &list.at(i) : nullptr;
}

}  // namespace

// ---- CodeSearchCursor ----

sqlite3* CodeSearchCursor::db() const { return useShared_ ? sharedReference() : db_; }

bool CodeSearchCursor::hasGrams(sqlite3* db) {
    if (!db) return false;
    if (gramsCheckedFor_ != db) {
        gramsCheckedFor_ = db;
        grams_ =
            sql::hasTable(db, QString::fromLatin1(table_->name) + QStringLiteral("_grams")) &&
            sql::hasTable(db, QString::fromLatin1(table_->name) + QStringLiteral("_gramcounts"));
    }
    return grams_;
}

int CodeSearchCursor::getCount() {
    normalisePatterns(searchStr_, searchStrCode_);
    sqlite3* d = db();
    const QString typed = typedText(searchStr_, searchStrCode_);
    std::optional<int> count;
    if (!typed.isNull() && hasGrams(d)) {
        count = countMatchesByGram(d, *table_, searchStr_, searchStrCode_, typed);
        if (!count) grams_ = false;  // unreadable: search as without them
    }
    if (!count) count = countMatches(d, *table_, searchStr_, searchStrCode_);
    searchUpdate_ = true;
    return *count;
}

bool CodeSearchCursor::getCurrentCell(int row) {
    if (!searchUpdate_ && takeHeldRow(row)) return true;
    searchUpdate_ = false;
    const int start = pageStart(row);
    normalisePatterns(searchStr_, searchStrCode_);
    sqlite3* d = db();
    const QString typed = typedText(searchStr_, searchStrCode_);
    sql::Statement s;
    if (!typed.isNull() && hasGrams(d)) {
        s = pageOfMatchesByGram(d, *table_, searchStr_, searchStrCode_, typed, start);
        if (!s) grams_ = false;  // unreadable: search as without them
    }
    if (!s) s = pageOfMatches(d, *table_, searchStr_, searchStrCode_, start);
    if (!s) return false;  // the current values and the held page stay as they were
    holdPage(s, start);
    return takeHeldRow(row);
}

// ---- AirportCodes ----

AirportCodes::AirportCodes() : CodeSearchCursor(kAirportTable, nullptr, true) {}
AirportCodes::AirportCodes(sqlite3* staticdatabase)
    : CodeSearchCursor(kAirportTable, staticdatabase, false) {}

bool AirportCodes::takeHeldRow(int row) {
    const Entry* e = heldRow(currentList_, row);
    if (e) take(*e);
    return e != nullptr;
}

void AirportCodes::holdPage(sql::Statement& rows, int start) {
    readPage(rows, currentList_, start, airportRow);
}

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

bool AirportCodes::getAirportDetails(const QString& airportCode) {
    sqlite3* const current = db();
    if (!details_ || detailsDb_ != current) {
        details_ = std::make_shared<sql::Statement>(
            current, std::string(kAirportColumns) + " where airportcode=?");
        detailsDb_ = current;
    }
    sql::Statement& s = *details_;
    s.reset();
    s.bind(1, airportCode);
    const bool found = s.next();
    if (found) take(airportRow(s, 0));
    s.reset();  // no read stays open between lookups
    if (!found) clear();
    return found;
}

QString AirportCodes::getCountryName(const QString& countryCode) {
    return getCountryName(countryCode, sharedReference());
}

QString AirportCodes::getCountryName(const QString& countryCode, sqlite3* staticdatabase) {
    sql::Statement s(staticdatabase,
                     "select country from allairportsdata where countrycode=? limit 1");
    s.bind(1, countryCode);
    if (!s.next()) return {};
    return s.text(0);  // NULL gives a null text
}

// ---- FlightCodes ----

FlightCodes::FlightCodes() : CodeSearchCursor(kAirlineTable, nullptr, true) {}
FlightCodes::FlightCodes(sqlite3* staticdatabase)
    : CodeSearchCursor(kAirlineTable, staticdatabase, false) {}

bool FlightCodes::takeHeldRow(int row) {
    const Entry* e = heldRow(currentList_, row);
    if (!e) return false;
    code_ = e->code;
    desc_ = e->desc;
    return true;
}

void FlightCodes::holdPage(sql::Statement& rows, int start) {
    readPage(rows, currentList_, start, [](const sql::Statement& st, int rowid) {
        return Entry{rowid, st.textOrEmpty(0), st.textOrEmpty(1)};
    });
}

}  // namespace jl
